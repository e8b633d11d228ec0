// Dirichlet-process mixture samplers: whole runs of the smoothness-prior
// spline regression (and of additive regressions) whose errors follow a
// Dirichlet-process mixture of scales or of means and variances, and the
// sequential-importance-sampling estimates of the log-likelihood with the
// mixture integrated out.
//
// Scale mixture: e_i ~ N(0, s2 / lambda_i), the lambda_i drawn from a random
// distribution with a Dirichlet-process prior of concentration alpha and base
// measure Gamma(nu/2, rate nu/2).
// Mean-and-variance mixture: e_i ~ N(mu_i, s2_i), the pairs (mu_i, s2_i) drawn
// in the same way with the base measure s2 ~ IG(nu0/2, delta0/2), mu | s2 ~
// N(0, kappa s2).
#ifndef KORVEL_DPM_H
#define KORVEL_DPM_H

#include "toolkit/toolkit.h"

// ---------------------------------------------------------------------------
// Sequential-importance-sampling log-likelihood of the scale mixture
// ---------------------------------------------------------------------------

// One log-likelihood estimate per random ordering of the observations (M of
// them): in each ordering the observations enter one by one, the predictive
// density of each given the allocation of those before it is multiplied into
// the estimate, and the observation is then allocated by a draw.  Draws per
// ordering: n uniforms for the permutation, then one uniform per observation
// from the second on.
arma::Row<double> likdp3_(arma::Col<double> y, arma::Col<double> mfit, double s2, double alpha,
                          double nu, int M);

// The doubles likdp3_ holds at once for M orderings of n observations on the
// thread count set now: its copies of y and the fit, the squared residuals,
// the t constants and the log counts (5 n), the uniforms of the batches of
// orderings in flight (2n - 1 an ordering) and each thread's ordering of the
// observations (n unsigned words).
double likdp3doubles(arma::uword n, int M);

// The same estimate for the mixture over observation means and variances:
// e_i = y_i - mfit_i ~ N(mu_i, s2_i), (mu_i, s2_i) from a Dirichlet process of
// concentration alpha with base measure s2 ~ IG(nu0/2, delta0/2), mu | s2 ~
// N(0, kappa s2); nord orderings, with the draws of likdp3_.
arma::Row<double> likdp3muis2i_(arma::Col<double> y, arma::Col<double> mfit, double alpha,
                                double kappa, double nu0, double delta0, int nord);

// ---------------------------------------------------------------------------
// Two-sided Dirichlet-process scale-mixture sampler
// ---------------------------------------------------------------------------

// Rows 0..nsplit-1 of y and X form side 0, the others side 1; each side has
// its own scale tau2_s and its own mixture with concentration alpha_s.
// Prior settings are means and standard deviations (scales: inverse gamma;
// concentrations and smoothness precisions: gamma); burnin sweeps, then
// ndraws kept draws (more than 20).  Returns beta, tau2, s2, lam, lambda,
// B0inv, a0_, b0_, v0_, d0_, loglik, priorbeta, priortau2, priorlam,
// prioralpha, pdfb, pdftau2, pdflam, logmarg and nse.
zelreg dpmregnufixedlamk1_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta0r_,
                           arma::field<arma::Col<double> > beta0ls, arma::Mat<double> A0inv_,
                           arma::field<arma::Mat<double> > A0invls, arma::Mat<double> A0_,
                           arma::field<arma::Mat<double> > A0ls,
                           arma::field<arma::Mat<double> > cholA0invls, arma::Col<int> kf,
                           double s2mean, double s2sd, int nsplit, arma::Col<double> lam0,
                           arma::Col<double> lamsd, arma::Col<double> lamc, double alphamean,
                           double alphasd, double nu, int burnin, int ndraws);

// The doubles the likelihood of dpmregnufixedlamk1_ holds on a side of n
// observations (likdp3doubles of its orderings).
double dpmreglikelihooddoubles(arma::uword n);

// The same run; ordjoint receives the log posterior ordinate of (alpha0,
// alpha1, beta) that enters logmarg with prioralpha:
//   logmarg = loglik + priorbeta + priorlam + priortau2 + prioralpha
//             - (pdflam + pdftau2 + ordjoint).
zelreg dpmregnufixedlamk1_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta0r_,
                           arma::field<arma::Col<double> > beta0ls, arma::Mat<double> A0inv_,
                           arma::field<arma::Mat<double> > A0invls, arma::Mat<double> A0_,
                           arma::field<arma::Mat<double> > A0ls,
                           arma::field<arma::Mat<double> > cholA0invls, arma::Col<int> kf,
                           double s2mean, double s2sd, int nsplit, arma::Col<double> lam0,
                           arma::Col<double> lamsd, arma::Col<double> lamc, double alphamean,
                           double alphasd, double nu, int burnin, int ndraws, double& ordjoint);

// ---------------------------------------------------------------------------
// Dirichlet-process mean-and-variance mixture sampler
// ---------------------------------------------------------------------------

// The spline regression y = X beta + mu_i + sqrt(s2_i) eps_i in one sample,
// the pairs (mu_i, s2_i) from the mean-and-variance mixture with
// concentration alpha ~ Gamma(mean alphamean, sd alphasd) and base measure
// s2 ~ IG(mean s2mean, sd s2sd), mu | s2 ~ N(0, kappa s2); smoothness priors
// as in dpmregnufixedlamk_; burnin sweeps, then ndraws kept draws (more than
// 20), which are also the reduced run's length and the likelihood's number
// of orderings.  Reads neither A0invls, A0_ nor A0ls.  Returns beta, lam,
// lambda, B0inv, a0_, b0_, loglik, priorbeta, priorlam, pdfb (the joint
// ordinate of alpha and beta), pdflam, logmarg and nse, with v0_, d0_,
// priortau2 and pdftau2 0; logmarg = loglik + priorbeta + priorlam +
// prioralpha - (pdflam + pdfb), prioralpha not stored.
zelreg dpmmuis2ireglamk_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta0r_,
                         arma::field<arma::Col<double> > beta0ls, arma::Mat<double> A0inv_,
                         arma::field<arma::Mat<double> > A0invls, arma::Mat<double> A0_,
                         arma::field<arma::Mat<double> > A0ls,
                         arma::field<arma::Mat<double> > cholA0invls, arma::Col<int> kf,
                         double kappa, double s2mean, double s2sd, arma::Col<double> lam0,
                         arma::Col<double> lamsd, arma::Col<double> lamc, double alphamean,
                         double alphasd, int burnin, int ndraws);

// ---------------------------------------------------------------------------
// One-sample Dirichlet-process scale-mixture sampler
// ---------------------------------------------------------------------------

// One mixture, one scale tau2 and one concentration alpha over all n
// observations; priors and run lengths as in dpmregnufixedlamk1_ (ndraws
// more than 20).  Returns beta, tau2, s2, lam, lambda, B0inv, a0_, b0_, v0_,
// d0_, loglik, priorbeta, priortau2, priorlam, prioralpha, pdfb, pdftau2,
// pdflam, logmarg and nse.
zelreg dpmregnufixedlamk_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta0r_,
                          arma::field<arma::Col<double> > beta0ls, arma::Mat<double> A0inv_,
                          arma::field<arma::Mat<double> > A0invls, arma::Mat<double> A0_,
                          arma::field<arma::Mat<double> > A0ls,
                          arma::field<arma::Mat<double> > cholA0invls, arma::Col<int> kf,
                          double s2mean, double s2sd, arma::Col<double> lam0,
                          arma::Col<double> lamsd, arma::Col<double> lamc, double alphamean,
                          double alphasd, double nu, int burnin, int ndraws);

// The same run; ordjoint receives the log posterior ordinate of (alpha, beta)
// that enters logmarg with prioralpha:
//   logmarg = loglik + priorbeta + priorlam + prioralpha + priortau2
//             - (pdflam + pdftau2 + ordjoint).
zelreg dpmregnufixedlamk_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta0r_,
                          arma::field<arma::Col<double> > beta0ls, arma::Mat<double> A0inv_,
                          arma::field<arma::Mat<double> > A0invls, arma::Mat<double> A0_,
                          arma::field<arma::Mat<double> > A0ls,
                          arma::field<arma::Mat<double> > cholA0invls, arma::Col<int> kf,
                          double s2mean, double s2sd, arma::Col<double> lam0,
                          arma::Col<double> lamsd, arma::Col<double> lamc, double alphamean,
                          double alphasd, double nu, int burnin, int ndraws, double& ordjoint);

// ---------------------------------------------------------------------------
// Additive-regression Dirichlet-process mixture samplers
// ---------------------------------------------------------------------------

// y = Xadd beta + e with Xadd = makebasisdatorig_(W, X, nknots, quantflag),
// beta ~ N(b0, B0), e_i ~ N(0, s2 / lambda_i) with the lambda_i from a
// Dirichlet-process scale mixture (base measure Gamma(nu/2, rate nu/2)), s2
// inverse gamma and alpha gamma with the given means and standard
// deviations; burnin sweeps, then ndraws kept draws (more than 20), then a
// reduced run of ndraws sweeps with s2 at its posterior mean.  Needs more
// observations than design columns.  Returns Xadd, beta, s2, alpha, loglik,
// priorbeta, priors2, prioralpha, pdfb (the joint ordinate of beta and
// alpha), pdfs2, logmarg = loglik + priorbeta + priors2 + prioralpha -
// (pdfb + pdfs2), and nse.
zelreg bayesadddpmreg_(arma::Col<double> y, arma::Mat<double> W, arma::Mat<double> X,
                       arma::Col<int> nknots, arma::Col<int> quantflag, double nu,
                       arma::Col<double> b0, arma::Mat<double> B0, double s2mean, double s2sd,
                       double alphamean, double alphasd, int burnin, int ndraws);

// The additive regression of bayesadddpmreg_ with y_i = (Xadd beta)_i + mu_i +
// sqrt(s2_i) eps_i: the pairs (mu_i, s2_i) from a Dirichlet-process mixture
// with base measure s2 ~ inverse gamma of mean s2mean and standard deviation
// s2sd, mu | s2 ~ N(0, kappa s2) (kappa > 0); no common variance; nu is
// accepted and not read.  The reduced run of ndraws sweeps holds nothing
// fixed, the likelihood takes ndraws orderings.  Returns Xadd, beta, alpha,
// loglik, priorbeta, prioralpha, pdfb (the joint ordinate of beta and alpha),
// logmarg = loglik + priorbeta + prioralpha - pdfb, and nse.
zelreg bayesadddpmmuis2ireg_(arma::Col<double> y, arma::Mat<double> W, arma::Mat<double> X,
                             arma::Col<int> nknots, arma::Col<int> quantflag, double nu,
                             arma::Col<double> b0, arma::Mat<double> B0, double kappa,
                             double s2mean, double s2sd, double alphamean, double alphasd,
                             int burnin, int ndraws);

#endif
