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
// Scale-mixture steps of one part of the data
// ---------------------------------------------------------------------------

#include "smoothing/smoothing.h"

#include <functional>
#include <vector>

// The scale mixture of one part: fitted values, the multipliers the next
// allocation starts from, the cluster counts and 1-based labels, the cluster
// values, lambda_i of every observation (with 1/sqrt(lambda_i)) and the
// concentration.
struct dpmscalemix {
    arma::Col<double> m, lambda, counts, lamobs, isq;
    arma::Col<int> labels;
    arma::Row<double> clusters;
    double alpha = 5.0;
};

// One pass of the mixture steps on a part: Polya-urn allocation, cluster
// values, the auxiliary eta, the concentration under Gamma(aalpha, rate
// balpha) (with flag 1 its full-conditional density at astar is returned,
// else 0), then the part's weights sqrt(lambda_i) and weighted
// cross-products.
double dpmmixsteps_(smoothpart& part, dpmscalemix& mix, double tau2, double nu, double aalpha,
                    double balpha, int flag, double astar);
// Carry-over to the next sweep: fitted values at beta; the next allocation
// starts from this sweep's lambda_i.
void dpmmixcarry_(const smoothpart& part, dpmscalemix& mix, const arma::Col<double>& beta);

// ---------------------------------------------------------------------------
// Pieces both mixture samplers share
// ---------------------------------------------------------------------------

// Refuses alphamean, alphasd and nu that are not positive and finite ("who:
// ..."), then gives the gamma prior of the concentrations with that mean and
// standard deviation: shape aalpha = m^2/s^2, rate balpha = m/s^2; refuses a
// shape or rate that leaves the range of checkshape and checkderived.
void dpmalphaprior_(double alphamean, double alphasd, double nu, const std::string& who,
                    double& aalpha, double& balpha);
// The same without degrees of freedom.
void dpmalphaprior_(double alphamean, double alphasd, const std::string& who, double& aalpha,
                    double& balpha);

// Log-likelihood at the posterior means (beta*, scale* of part p, alphastar(p))
// with the mixtures integrated out: the likdp3_ estimates of every part in
// order over `orderings` random orderings (ordering r of each part paired),
// summed and averaged by pdfavg_; between its progress lines.
double dpmloglik_(const std::vector<smoothpart>& parts, const smoothframe& f,
                  const arma::Col<double>& alphastar, double nu, int orderings);

// The result members of a mixture run but logmarg: fillt, loglik, priorbeta,
// priorlam, priortau2, prioralpha, pdflam, pdftau2, pdfb and nse.
zelreg dpmresult_(const smoothframe& f, double nu, double loglik, double prioralpha,
                  double pdflam, double pdftau2, double pdfb);

// The progress lines a scale-mixture run takes from its sampler, each between
// the run's own lines: after the frame's sweep lines (every part's mixture),
// after the posterior means (the concentration means), in the first reduced
// run after its "this is g in first reduced run" line (the scale ordinate
// term; no lines at all when empty) and in the second reduced run after its
// "this is g in second reduced run" line (the concentration ordinates).
struct dpmscalelines {
    std::function<void(const std::vector<dpmscalemix>&)> sweep;
    std::function<void(const arma::Col<double>&)> means;
    std::function<void(double)> reduced1;
    std::function<void(const arma::Col<double>&)> reduced2;
};

// The whole run of a scale-mixture sampler on the given parts, each with its
// own mixture, scale and concentration: the start draw on the cross-products
// whole of all n rows (one cluster per part), the main run (mixture steps,
// the frame's sweep), the smoothness ordinate, a reduced run for the scale
// ordinate (row 1 of H) and one with the scales at their means for the joint
// ordinate ordjoint of the concentrations and beta (row 2), the likelihood
// over `orderings` orderings per part; progress every 1,000 sweeps.  Returns
// the members of dpmresult_; the caller adds logmarg.
zelreg dpmscalerun_(smoothframe& f, const smoothcross& whole, int n,
                    std::vector<smoothpart>& parts, double nu, double aalpha, double balpha,
                    int orderings, const dpmscalelines& lines, double& ordjoint);

// ---------------------------------------------------------------------------
// Mean-and-variance mixture steps of one part of the data
// ---------------------------------------------------------------------------

// The mixture over observation means and variances of one part: e_i =
// y_i - m_i ~ N(mu_i, s2_i), (mu_i, s2_i) from a Dirichlet process of
// concentration alpha with base measure s2 ~ IG(nu0/2, delta0/2), mu | s2 ~
// N(0, kappa s2).  Holds the base measure, the fitted values m, the n x 2
// pairs theta the next allocation starts from, and what one pass writes: the
// cluster counts and 1-based labels, the 2 x K cluster pairs, the sweep's
// n x 2 pairs thetai with sqrt(s2_i) and 1/sqrt(s2_i), and the concentration.
struct dpmmeanvarmix {
    double kappa = NA_REAL, nu0 = NA_REAL, delta0 = NA_REAL;
    arma::Col<double> m;
    arma::Mat<double> theta, thetai, clusters;
    arma::Col<double> counts, sd, invsd;
    arma::Col<int> labels;
    double alpha = 10.0;
};

// Refuses kappa that is not positive and finite ("who: ...").
void dpmcheckkappa_(double kappa, const std::string& who);

// One pass of the mixture steps on a part: Polya-urn allocation
// (sregdpmuis2igen_), cluster pairs (regdpmuis2ilamgen_), the auxiliary eta,
// the concentration under Gamma(aalpha, rate balpha) (with flag 1 its
// full-conditional density at astar is returned, else 0), then the part's
// standardised data ((y_i - mu_i)/sd_i, x_i/sd_i) as cross-products in part.c,
// whose error variance is 1.
double dpmmeanvarsteps_(smoothpart& part, dpmmeanvarmix& mix, double aalpha, double balpha,
                        int flag, double astar);
// Carry-over to the next sweep: fitted values at beta; the next allocation
// starts from this sweep's pairs.
void dpmmeanvarcarry_(const smoothpart& part, dpmmeanvarmix& mix, const arma::Col<double>& beta);

// ---------------------------------------------------------------------------
// Dirichlet-process mean-and-variance mixture sampler
// ---------------------------------------------------------------------------

// The spline regression y = X beta + mu_i + sqrt(s2_i) eps_i in one sample,
// the pairs (mu_i, s2_i) from the mixture of dpmmeanvarmix with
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

// The likelihood lines around estimates() (one log-likelihood estimate per
// random ordering), then the log of the mean of their exponentials.
double dpmloglik_(const std::function<arma::Row<double>()>& estimates);

#endif
