// Smoothness-prior regression samplers: whole MCMC runs of the spline
// regression y = X beta + e whose coefficient prior has one smoothness
// precision per block, with Gaussian or Student-t errors and a common or a
// side-specific variance, each ending with the log marginal likelihood
// (log-likelihood + log priors - log posterior ordinates at the posterior
// means) and its numerical standard error.  The frame, parts and steps the
// samplers share are in mcmc/mcmc.h.
#ifndef KORVEL_SMOOTHING_H
#define KORVEL_SMOOTHING_H

#include "toolkit/toolkit.h"
#include "mcmc/mcmc.h"
#include "distributions/distributions.h"

#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Samplers
// ---------------------------------------------------------------------------

// Gaussian errors, one variance s2 ~ IG(mean s2mean, sd s2sd); n0 burn-in and
// m kept sweeps (m > 20); progress every 10,000 sweeps.
zelreg gaussregnclamk_(arma::Col<double> y, const arma::Mat<double>& X, arma::Col<double> beta0r_,
                       arma::field<arma::Col<double> > beta0ls, arma::Mat<double> A0inv_,
                       arma::field<arma::Mat<double> > A0invls, arma::Mat<double> A0_,
                       arma::field<arma::Mat<double> > A0ls,
                       arma::field<arma::Mat<double> > cholA0invls, arma::Col<int> kf,
                       double s2mean, double s2sd, arma::Col<double> lam0,
                       arma::Col<double> lamsd, arma::Col<double> lamc, int n0, int m);

// Gaussian errors with variance s20 for rows 0..nsplit-1 and s21 for the rest.
zelreg gaussregnclamk1_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta0r_,
                        arma::field<arma::Col<double> > beta0ls, arma::Mat<double> A0inv_,
                        arma::field<arma::Mat<double> > A0invls, arma::Mat<double> A0_,
                        arma::field<arma::Mat<double> > A0ls,
                        arma::field<arma::Mat<double> > cholA0invls, arma::Col<int> kf,
                        double s2mean, double s2sd, int nsplit, arma::Col<double> lam0,
                        arma::Col<double> lamsd, arma::Col<double> lamc, int n0, int m);

// Student-t errors of nu degrees of freedom with one squared scale tau2;
// progress every 15,000 sweeps.
zelreg tregnufixedlamk_(arma::Col<double> y, const arma::Mat<double>& X, arma::Col<double> beta0r_,
                        arma::field<arma::Col<double> > beta0ls, arma::Mat<double> A0inv_,
                        arma::field<arma::Mat<double> > A0invls, arma::Mat<double> A0_,
                        arma::field<arma::Mat<double> > A0ls,
                        arma::field<arma::Mat<double> > cholA0invls, arma::Col<int> kf,
                        double s2mean, double s2sd, arma::Col<double> lam0,
                        arma::Col<double> lamsd, arma::Col<double> lamc, double nu, int n0,
                        int m);

// Student-t errors with scale tau20 for rows 0..nsplit-1 and tau21 for the rest.
zelreg tregnufixedlamk1_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta0r_,
                         arma::field<arma::Col<double> > beta0ls, arma::Mat<double> A0inv_,
                         arma::field<arma::Mat<double> > A0invls, arma::Mat<double> A0_,
                         arma::field<arma::Mat<double> > A0ls,
                         arma::field<arma::Mat<double> > cholA0invls, arma::Col<int> kf,
                         double s2mean, double s2sd, int nsplit, arma::Col<double> lam0,
                         arma::Col<double> lamsd, arma::Col<double> lamc, double nu, int n0,
                         int m);

// Student-t errors, exactly two smoothness blocks (the argument list of
// gaussregclam2_ with nu before n0): least-squares start, no output, H of the
// two reduced-run rows.  Writes lambda0, lambda1, priorlam0 and priorlam1 in
// place of lambda and priorlam, neither pdflam nor v0_ nor d0_.
zelreg tregnufixedlam2_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta0r_,
                        arma::Mat<double> A0inv_, arma::field<arma::Mat<double> > unused,
                        arma::field<arma::Mat<double> > A0invls, double s2mean, double s2sd,
                        arma::Col<double> lam0, arma::Col<double> lamsd, arma::Col<double> lamc,
                        double nu, int n0, int m);

// Student-t errors on the additive design that makebasisdatOU_(W0, W,
// nknots, quantflag, beta0) builds (one block for W0, one per column of W):
// least-squares start, H of the two reduced-run rows, no line announcing the
// marginal-likelihood calculation.
zelreg tregnufixedlamk0_(arma::Col<double> y, arma::Mat<double> W0, arma::Mat<double> W,
                         arma::Col<int> nknots, arma::Col<int> quantflag,
                         arma::Col<double> beta0, double s2mean, double s2sd,
                         arma::Col<double> lam0, arma::Col<double> lamsd,
                         arma::Col<double> lamc, double nu, int n0, int m);

// Student-t errors whose log scale psi = log tau2, with the normal prior of
// psiprior_(s2mean, s2sd), is drawn by an independence Metropolis-Hastings
// step (Student-t proposal with 10 degrees of freedom at the Newton mode);
// the psi ordinate from two reduced runs (numerator and denominator terms),
// all ordinates and the likelihood at psi* and tau2* = exp(psi*); nse by
// margmhnse_.  The arguments of tregnufixedlamk_.
zelreg tregnufixedlamkMH_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta0r_,
                          arma::field<arma::Col<double> > beta0ls, arma::Mat<double> A0inv_,
                          arma::field<arma::Mat<double> > A0invls, arma::Mat<double> A0_,
                          arma::field<arma::Mat<double> > A0ls,
                          arma::field<arma::Mat<double> > cholA0invls, arma::Col<int> kf,
                          double s2mean, double s2sd, arma::Col<double> lam0,
                          arma::Col<double> lamsd, arma::Col<double> lamc, double nu, int n0,
                          int m);

// ---------------------------------------------------------------------------
// Gaussian samplers with a joint coefficient-and-variance draw
// ---------------------------------------------------------------------------

// Conjugate prior beta | s2, lam ~ N(beta0r_, s2 B0inv(lam)^-1), one variance
// s2 ~ IG(mean s2mean, sd s2sd): (beta, s2) drawn jointly every sweep, then
// the smoothness precisions; exact ordinates of s2 and beta, the smoothness
// ordinate averaged over the main run (m > 20); progress every 15,000 sweeps.
// Reads the same arguments as gaussregnclamk_ (not A0invls, A0_, A0ls).
zelreg gaussregclamk_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta0r_,
                      arma::field<arma::Col<double> > beta0ls, arma::Mat<double> A0inv_,
                      arma::field<arma::Mat<double> > A0invls, arma::Mat<double> A0_,
                      arma::field<arma::Mat<double> > A0ls,
                      arma::field<arma::Mat<double> > cholA0invls, arma::Col<int> kf,
                      double s2mean, double s2sd, arma::Col<double> lam0,
                      arma::Col<double> lamsd, arma::Col<double> lamc, int n0, int m);

// The same for exactly two blocks, whose sizes are the column counts of
// A0invls(0) and A0invls(1) (rows of beta0r_ in that order); the fifth
// argument is not read; entries of lam0, lamsd, lamc and A0invls beyond the
// second are ignored.  Writes lambda0, lambda1, priorlam0 and priorlam1 in
// place of lambda and priorlam, and neither v0_ nor d0_.
zelreg gaussregclam2_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta0r_,
                      arma::Mat<double> A0inv_, arma::field<arma::Mat<double> > unused,
                      arma::field<arma::Mat<double> > A0invls, double s2mean, double s2sd,
                      arma::Col<double> lam0, arma::Col<double> lamsd, arma::Col<double> lamc,
                      int n0, int m);

// ---------------------------------------------------------------------------
// Binary responses
// ---------------------------------------------------------------------------

// A 0/1 outcome by data augmentation, y_i = 1 exactly when the latent utility
// x_i'beta + e_i is positive, e_i standard normal (binprobnufixedlamk_) or
// Student t with nu degrees of freedom and unit scale (tbinprobnufixedlamk_);
// no variance.  n0 burn-in and m kept sweeps (m > 20); progress every 500
// sweeps.  A0invls, A0_ and A0ls are not read.  Writes beta, lam, lambda,
// B0inv, a0_, b0_, loglik, priorbeta, priorlam, pdflam, pdfb, logmarg, nse.
zelreg binprobnufixedlamk_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta0r_,
                           arma::field<arma::Col<double> > beta0ls, arma::Mat<double> A0inv_,
                           arma::field<arma::Mat<double> > A0invls, arma::Mat<double> A0_,
                           arma::field<arma::Mat<double> > A0ls,
                           arma::field<arma::Mat<double> > cholA0invls, arma::Col<int> kf,
                           arma::Col<double> lam0, arma::Col<double> lamsd,
                           arma::Col<double> lamc, int n0, int m);
zelreg tbinprobnufixedlamk_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta0r_,
                            arma::field<arma::Col<double> > beta0ls, arma::Mat<double> A0inv_,
                            arma::field<arma::Mat<double> > A0invls, arma::Mat<double> A0_,
                            arma::field<arma::Mat<double> > A0ls,
                            arma::field<arma::Mat<double> > cholA0invls, arma::Col<int> kf,
                            arma::Col<double> lam0, arma::Col<double> lamsd,
                            arma::Col<double> lamc, double nu, int n0, int m);

#endif
