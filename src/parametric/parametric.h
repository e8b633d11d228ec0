// Parametric regression samplers: whole-run Gibbs samplers for the linear
// regression (on the variance, on the precision, with group variances), the
// Student-t regression (fixed or gridded degrees of freedom), the probit, the
// Poisson, the skew-normal regression and seemingly-unrelated regressions,
// each ending with the log marginal likelihood at the posterior means; the
// closed-form conjugate normal-inverse-gamma regression and its prior
// predictive simulation.  The pieces the samplers share are in
// parametric/internal.h.
//
// Priors of variances given by a mean m and a standard deviation s are
// inverse gamma IG(nu0/2, scale d0/2) with a = m^2/s^2 + 2, nu0 = 2a and
// d0 = 2(a - 1)m.  Draw matrices hold one column per kept draw.
#ifndef KORVEL_PARAMETRIC_H
#define KORVEL_PARAMETRIC_H

#include "toolkit/toolkit.h"
#include "blocks/blocks.h"

// Prior predictive summary of the outcomes, one value per observation.
struct zelpriorysim {
    arma::Col<double> ymean;
    arma::Col<double> ylower;  // ymean - 2 sd
    arma::Col<double> yupper;  // ymean + 2 sd
};

// Gaussian linear regression, N(b0, B0) prior on beta, IG prior on s2.
zelreg gaussreg_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> b0,
                 arma::Mat<double> B0, double s2mean, double s2sd, int burnin, int ndraws);
// The same on the error precision h ~ Gamma(nu0/2, rate d0/2).
zelreg gaussreg1_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> b0,
                  arma::Mat<double> B0, double nu0, double d0, int burnin, int ndraws);
// Rows stacked group by group, one error variance per group (only the sizes
// of the elements of groups are read).
zelreg gaussregh_(arma::Col<double> y, arma::Mat<double> X,
                  arma::field<arma::Col<unsigned int> > groups, arma::Col<double> b0,
                  arma::Mat<double> B0, double s2mean, double s2sd, int burnin, int ndraws);
// Student-t errors with nu degrees of freedom as a scale mixture of normals.
zelreg tregnufixed_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> b0,
                    arma::Mat<double> B0, double s2mean, double s2sd, double nu, int prtint,
                    int burnin, int ndraws);
// Student-t errors with nu drawn on a grid with prior probabilities.
zelreg treg_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> b0,
             arma::Mat<double> B0, double s2mean, double s2sd, arma::Col<double> nugrid,
             arma::Col<double> nuprior, int burnin, int ndraws);

// Probit regression of 0/1 outcomes by data augmentation, N(b0, B0) prior.
zelreg binprobit_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> b0,
                  arma::Mat<double> B0, int burnin, int ndraws);
// Regression of 0/1 outcomes with a Student-t link, P(y = 1) = F_nu(x'beta),
// by data augmentation with scale-mixture weights, N(b0, B0) prior; more than
// 20 kept draws.  bintprobit_ draws nu on nugrid with prior weights nuprior
// (not normalised) and writes beta, nu, nuprob; bintprobitnufixed_ keeps nu
// at nuval and writes beta.  Both write loglik, priorbeta, pdfb, logmarg, nse.
zelreg bintprobit_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> b0,
                   arma::Mat<double> B0, arma::Col<double> nugrid, arma::Col<double> nuprior,
                   int burnin, int ndraws);
zelreg bintprobitnufixed_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> b0,
                          arma::Mat<double> B0, double nuval, int burnin, int ndraws);

// Poisson regression with an offset, log mu = X beta + offset.  Posterior mode
// by Newton-Raphson under the prior precision B0inv: bmode, the gradient and
// the negative Hessian (B1inv) at the point before the last step, B1 its
// inverse.
zelreg betanewtpoiss_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> offset,
                      arma::Col<double> b0, arma::Mat<double> B0inv);
// One independence Metropolis-Hastings step with a multivariate-t proposal
// (location bmode, scale B1, inverse scale B1inv); lp and lq are the log
// target and log proposal density of the state, updated with it.
arma::Col<double> betapoissgen_(arma::Col<double> y, arma::Mat<double> X,
                                arma::Col<double> offset, arma::Col<double> beta, double& lp,
                                double& lq, arma::Col<double> b0, arma::Mat<double> B0inv,
                                double nuprop, arma::Col<double> bmode, arma::Mat<double> B1,
                                arma::Mat<double> B1inv, int& flag);
// Log probability of accepting a fresh proposal from the point (lpstar, lqstar).
double rstpoiss_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> offset,
                 double lpstar, double lqstar, arma::Col<double> b0, arma::Mat<double> B0inv,
                 double nuprop, arma::Col<double> bmode, arma::Mat<double> B1,
                 arma::Mat<double> B1inv);
// The sampler, N(b0, B0) prior; beta holds one ROW per kept draw.
zelreg poissreg_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> offset,
                 arma::Col<double> b0, arma::Mat<double> B0, double nuprop, double prtint,
                 int burnin, int ndraws);

// Exact posterior of the conjugate regression: beta | s2 ~ N(b0, s2 B0inv^-1),
// s2 ~ IG; B0 is not read.
zelreg gaussregc_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> b0,
                  arma::Mat<double> B0, arma::Mat<double> B0inv, double s2mean,
                  double s2sd);
// Prior predictive simulation of the conjugate regression with
// beta | s2 ~ N(b0, s2 B0).
zelpriorysim gaussregcpriorysim_(arma::Mat<double> X, arma::Col<double> b0,
                                 arma::Mat<double> B0, double s2mean, double s2sd,
                                 int nsim);

// Seemingly-unrelated regressions, data stacked observation by observation
// (rows t*m .. t*m + m - 1 of y and X belong to observation t), error
// precision Omega, coefficient prior in precision form (B0inv b0, B0inv).
// The stacked design: row e + m t of the result holds the regressors of
// equation e at observation t in that equation's own columns, zeros elsewhere.
arma::Mat<double> suremat_(arma::Mat<double> X, arma::Col<int> k);
// Row t is b times the t-th block of length(b) rows of W.
arma::Mat<double> multbpWsure_(arma::Row<double> b, arma::Mat<double> W);
// Log-likelihood of the system with Gaussian errors of covariance Sigma, and
// with multivariate-t errors of precision P and nu degrees of freedom.
double liksure_(arma::Col<double> y, int n, int m, arma::Mat<double> X,
                arma::Col<double> beta, arma::Mat<double> Sigma);
double liksuret_(arma::Col<double> y, int n, int m, arma::Mat<double> X,
                 arma::Col<double> beta, arma::Mat<double> P, double nu);
// Student-t weights of the system: sqrt(lambda_t), lambda_t ~ Gamma((m + nu)/2,
// rate (nu + e_t' Omega e_t)/2) with e_t the residuals y_t - mu_t of
// observation t; n chi-square variates in one call.
arma::Col<double> lamsuregen_(arma::Col<double> y, int n, int m, arma::Col<double> mu,
                              arma::Mat<double> Omega, double nu);
// nu drawn from the grid with probabilities proportional to prior_g times the
// likelihood liksuret_ at grid_g (one uniform variate); prob receives them.
double nusuregen_(arma::Col<double> y, int n, int m, arma::Mat<double> X,
                  arma::Col<double> beta, arma::Mat<double> Omega, arma::Col<double> grid,
                  arma::Col<double> prior, arma::Col<double>& prob);
// The Wishart full conditional of the error precision given the residual
// vectors e_t: returns the scale (R0 + sum_t e_t e_t')^-1, writes nu1 = n + nu0
// and S = vech(sum_t e_t e_t'); the t form weights observation t by w_t^2.
arma::Mat<double> ominvsureupdate_(arma::Col<double> y, int n, arma::Mat<double> X, int K,
                                   arma::Col<double> beta, int m, double nu0,
                                   arma::Mat<double> R0, double& nu1, arma::Col<double>& S);
arma::Mat<double> ominvsuretupdate_(arma::Col<double> y, int n, arma::Mat<double> X, int K,
                                    arma::Col<double> beta, int m, arma::Col<double> w,
                                    double nu0, arma::Mat<double> R0, double& nu1,
                                    arma::Col<double>& S);
// The normal full conditional of the stacked coefficients: returns the
// posterior precision B1inv, writes the mean b1 and the covariance B1.
arma::Mat<double> betasureupdate_(arma::Col<double> y, int n, arma::Mat<double> X, int K,
                                  arma::Mat<double> Omega, int m, arma::Mat<double> B0invb0,
                                  arma::Mat<double> B0inv, arma::Col<double>& b1,
                                  arma::Mat<double>& B1);
// One draw from it; with flag 1 ord is its log density at bstar, else 0.
arma::Col<double> betasuregen_(arma::Col<double> y, int n, arma::Mat<double> X, int K,
                               arma::Mat<double> Omega, int m, arma::Mat<double> B0invb0,
                               arma::Mat<double> B0inv, arma::Col<double> bstar, int flag,
                               arma::Col<double>& b1, arma::Mat<double>& B1,
                               arma::Mat<double>& B1inv, double& ord);
// The same moments with observation t weighted by w_t^2; B1 is not written.
arma::Mat<double> betasuretupdate_(arma::Col<double> y, int n, arma::Mat<double> X, int K,
                                   arma::Mat<double> Omega, int m, arma::Col<double> w,
                                   arma::Mat<double> B0invb0, arma::Mat<double> B0inv,
                                   arma::Col<double>& b1, arma::Mat<double>& B1);
// Gibbs samplers with a N(b0, B0) prior on the coefficients and a Wishart
// prior (nu0 degrees of freedom, prior mean S0 of the error covariance) on
// the error precision; the log marginal likelihood at the posterior medians.
// gausssure_ stacks Y (n x m) and X (the columns of each equation in turn,
// k of them per equation) itself; gausssure1_ takes the stacked data.
zelsure gausssure_(arma::Mat<double> Y, arma::Mat<double> X, arma::Col<int> k,
                   arma::Col<double> b0, arma::Mat<double> B0, double nu0, arma::Mat<double> S0,
                   int burnin, int ndraws);
zelsure gausssure1_(arma::Col<double> y, int n, arma::Mat<double> X, int K,
                    arma::Col<double> b0, arma::Mat<double> B0, double nu0,
                    arma::Mat<double> S0, int burnin, int ndraws);

// Skew-normal regression y_i = x_i beta + om z_i + e_i, z_i half-normal,
// e_i ~ N(0, s2t).  Log-likelihood at theta = (beta, om) (further elements
// of theta are ignored).
double likregsn_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> theta,
                 double s2t);
// Coefficient draw given z and s2t with om ~ N(om0, Vom s2t) integrated out;
// writes the posterior moments and, with flag 1, the log ordinate at bstar
// (else 0).  n is not read.
arma::Col<double> betareggensn_(arma::Col<double> y, int n, arma::Mat<double> X, int k,
                                arma::Mat<double> XtX, arma::Col<double> z, double om0,
                                double Vom, double s2t, arma::Col<double> B0invb0,
                                arma::Mat<double> B0inv, arma::Col<double> bstar, int flag,
                                arma::Col<double>& b1, arma::Mat<double>& B1,
                                arma::Mat<double>& B1inv, double& ord);
// Gibbs samplers; b0, B0 hold the prior of (beta, om), om last.  beta of the
// result holds (beta, om) per draw.  gaussregsn_: beta ~ N(b0k, B0 block)
// independent of om ~ N(b0(k), B0(k,k) s2t); gaussregsn0_: (beta, om) ~
// N(b0, B0); gaussregsn00_: as gaussregsn0_ with B0(k,k) scaled by s2t.
zelreg gaussregsn_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> b0,
                   arma::Mat<double> B0, double s2mean, double s2sd, int burnin, int ndraws);
zelreg gaussregsn0_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> b0,
                    arma::Mat<double> B0, double s2mean, double s2sd, int burnin, int ndraws);
zelreg gaussregsn00_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> b0,
                     arma::Mat<double> B0, double s2mean, double s2sd, int burnin, int ndraws);

#endif
