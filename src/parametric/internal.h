// Internals the parametric samplers share between their files: the progress
// block and the main run on one scale parameter, the log marginal likelihood's
// terms, the coefficient prior in precision form and the coefficient draw, the
// Student-t and Poisson steps, and the pieces of the skew-normal samplers.
#ifndef KORVEL_PARAMETRIC_INTERNAL_H
#define KORVEL_PARAMETRIC_INTERNAL_H

#include "parametric/parametric.h"
#include "mcmc/mcmc.h"

namespace parametric {

// ---------------------------------------------------------------------------
// Shared pieces of the samplers
// ---------------------------------------------------------------------------

// The progress block of sweep g: the iteration line, beta under betalabel,
// the second quantity under label, the closing row.
void printprogress(int g, const char* betalabel, const arma::Col<double>& beta,
                   const char* label, double x);
void printprogress(int g, const char* betalabel, const arma::Col<double>& beta,
                   const char* label, const arma::Col<double>& v);
// The kept draws of a run on one scale parameter q (a variance, a precision
// or a squared scale): beta (k x ndraws), q and the parameters (nu1, d1) of
// q's full conditional, one column a kept sweep.
struct scaledraws {
    arma::Mat<double> beta;
    arma::Row<double> q, nu1, d1;
};
// The main run of burnin + ndraws sweeps from (beta, q): sweep(beta, q, nu1,
// d1) draws the coefficients and then q in place, writing the parameters of
// q's full conditional; the progress block (beta under betalabel, q under
// label) every interval sweeps.  beta and q end at the last sweep's values.
template <class Sweep>
scaledraws scalerun(int burnin, int ndraws, double interval, const char* betalabel,
                    const char* label, arma::Col<double>& beta, double& q, Sweep sweep) {
    scaledraws d{arma::Mat<double>(beta.n_elem, ndraws, arma::fill::zeros),
                 arma::Row<double>(ndraws, arma::fill::zeros),
                 arma::Row<double>(ndraws, arma::fill::zeros),
                 arma::Row<double>(ndraws, arma::fill::zeros)};
    double nu1 = 0.0, d1 = 0.0;
    for (int g = 0; g < burnin + ndraws; ++g) {
        korvel::detail::pollinterrupt();
        sweep(beta, q, nu1, d1);
        if (sampling::report(g, interval)) printprogress(g, betalabel, beta, label, q);
        sampling::keep(g, burnin, d.beta, beta, d.q, q, d.nu1, nu1, d.d1, d1);
    }
    return d;
}
// (priorbeta + priorvar + loglik) - (pdfvar + pdfb): the log marginal
// likelihood from the terms at the posterior means.
double logmarg(double loglik, double priorbeta, double priorvar, double pdfb, double pdfvar);
// Stores the terms of the log marginal likelihood in out: the coefficient
// terms alone, with the variance terms as priors2/pdfs2 or, for a precision
// or scale, as priortau2/pdftau2.
void keepterms(zelreg& out, double loglik, double priorbeta, double pdfb, double logmarg);
void keeps2terms(zelreg& out, double loglik, double priorbeta, double priors2, double pdfb,
                 double pdfs2, double logmarg);
void keeptau2terms(zelreg& out, double loglik, double priorbeta, double priortau2, double pdfb,
                   double pdftau2, double logmarg);
// Refuses, before any draw, a prior covariance B0 that is not a finite,
// symmetric (up to rounding) positive definite matrix:
// "routine: the prior covariance B0 must be symmetric positive definite, got
// one whose smallest eigenvalue is -1".
void checkpriorcovariance(const char* routine, const arma::Mat<double>& B0);
// The coefficient prior N(b0, B0) in precision form.
struct precisionform {
    arma::Mat<double> B0inv;    // B0^-1
    arma::Col<double> B0invb0;  // B0^-1 b0
};
precisionform precisionprior(const arma::Col<double>& b0, const arma::Mat<double>& B0);
// Least-squares start: beta solves X beta = y; s2 = e'e / (n - k).
arma::Col<double> lsstart(const arma::Col<double>& y, const arma::Mat<double>& X, double& s2);
// ys = y .* w and Xs = X with row i multiplied by w(i).
void weightrows(const arma::Col<double>& y, const arma::Mat<double>& X,
                const arma::Col<double>& w, arma::Col<double>& ys, arma::Mat<double>& Xs);
// Coefficient draw from the normal full conditional given (y, X) and s2, the
// prior in precision form: betareggen_ (draw b1 + R^-1 z, R'R = B1inv) with
// its moments dropped; with flag 1 ord is its log ordinate at betastar.
arma::Col<double> betagen(const arma::Col<double>& y, const arma::Mat<double>& X, double s2,
                          const arma::Col<double>& B0invb0, const arma::Mat<double>& B0inv,
                          const arma::Col<double>& betastar, int flag, double& ord);
// The same full conditional on the fixed cross-products X'y and X'X:
// betareggen1_ (draw b1 + R'z, R'R = B1) with its moments dropped.
arma::Col<double> crossbetagen(const arma::Col<double>& Xty, int n, const arma::Mat<double>& XtX,
                               double s2, const arma::Col<double>& B0invb0,
                               const arma::Mat<double>& B0inv,
                               const arma::Col<double>& betastar, int flag, double& ord);

// Student-t regression: the data with the prior settings (precision form of
// the coefficient prior, (nu0, d0) of the scale).
struct tmodel {
    const arma::Col<double>& y;
    const arma::Mat<double>& X;
    arma::Col<double> B0invb0;
    arma::Mat<double> B0inv;
    double nu0, d0;
};
tmodel maketmodel(const arma::Col<double>& y, const arma::Mat<double>& X,
                   const arma::Col<double>& b0, const arma::Mat<double>& B0, double s2mean,
                  double s2sd);
// Mixture weights at (beta, tau2), then the coefficient draw on the weighted
// data; ys and Xs receive the weighted data.
arma::Col<double> weightedbetastep(const tmodel& m, const arma::Col<double>& beta, double tau2,
                                   double nu, const arma::Col<double>& betastar, int flag,
                                   double& ord, arma::Col<double>& ys, arma::Mat<double>& Xs);
// Scale draw from the weighted residuals.
double tau2step(const tmodel& m, const arma::Col<double>& ys, const arma::Mat<double>& Xs,
                const arma::Col<double>& beta, double& nu1, double& d1);
// Reduced run with tau2 and nu fixed, continuing from beta: the log ordinates
// of the coefficients' full conditional at betastar, one per sweep.
arma::Row<double> betaordinates(const tmodel& m, arma::Col<double>& beta, double tau2star,
                                double nu, const arma::Col<double>& betastar, int sweeps);
// The scale and coefficient ordinates, Rao-Blackwell averages of the log
// ordinates lptau2 and lpb; their weights are the rows of H.
void tordinates(const arma::Row<double>& lptau2, const arma::Row<double>& lpb, double& pdftau2,
                double& pdfb, arma::Mat<double>& H);
// Log likelihood and log priors at (betastar, tau2star) with nu degrees of freedom.
void tterms(const tmodel& m, const arma::Col<double>& b0, const arma::Col<double>& betastar,
            double tau2star, double nu, double& loglik, double& priorbeta, double& priortau2);

// Poisson regression: a multivariate-t proposal (location bmode, scale B1,
// inverse scale B1inv) with its log target lp and log proposal density lq.
arma::Col<double> poissproposal(const arma::Col<double>& y, const arma::Mat<double>& X,
                                const arma::Col<double>& offset, const arma::Col<double>& b0,
                                const arma::Mat<double>& B0inv, double nuprop,
                                const arma::Col<double>& bmode, const arma::Mat<double>& B1,
                                const arma::Mat<double>& B1inv, double& lp, double& lq);

// ---------------------------------------------------------------------------
// Pieces of the skew-normal samplers
// ---------------------------------------------------------------------------

// n half-normal draws.
arma::Col<double> snhalfnormal(int n);
// The latent half-normal values given beta, om and w2 = s2t + om^2.
arma::Col<double> snlatent(const arma::Col<double>& y, const arma::Mat<double>& X,
                           const arma::Col<double>& beta, double om, double w2);
// Progress block of sweep g (beta, s2t, om) at the samplers' interval.
void snprint(int g, const arma::Col<double>& beta, double s2t, double om);
// Rao-Blackwell ordinate of s2t* from the stored (nu1, d1); row 0 of H
// receives its weights.
double s2tordinate(double s2tstar, const arma::Row<double>& nu1s, const arma::Row<double>& d1s,
                   arma::Mat<double>& H);
// Draw of om given the residuals e = y - X beta, z and s2t.
double omstep(const arma::Col<double>& e, const arma::Col<double>& z, double s2t, double om0,
              double Vom, double omstar, int flag, double& ord);
// Joint draw of (beta, om) on [X z].
arma::Col<double> thetastep(const arma::Col<double>& y, const arma::Mat<double>& X,
                            const arma::Col<double>& z, double s2t, const precisionform& prior,
                            const arma::Col<double>& thetastar, int flag, double& ord);
// Sets B0s(k,k) = s2t B0(k,k) and returns the prior N(b0, B0s) in precision form.
precisionform scaledprior(const arma::Col<double>& b0, const arma::Mat<double>& B0,
                          arma::Mat<double>& B0s, double s2t);
// The joint-block samplers (scaled: gaussregsn00_).
zelreg jointsn(const char* routine, bool scaled, const arma::Col<double>& y,
               const arma::Mat<double>& X, const arma::Col<double>& b0,
               const arma::Mat<double>& B0, double s2mean, double s2sd, int burnin, int ndraws);

}  // namespace parametric

#endif
