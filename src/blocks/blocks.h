// Likelihoods and conditional draws: the one-block Gibbs and
// Metropolis-Hastings steps the samplers are made of, and the log-likelihoods
// of the regression models.
//
// Gamma and inverse-gamma parameters come as (nu, delta) pairs: shape nu/2 and
// rate (gamma) or scale (inverse gamma) delta/2.  Draw routines taking an int
// flag also evaluate a full-conditional ordinate when the flag is exactly 1
// and set it to 0 otherwise.
#ifndef KORVEL_BLOCKS_H
#define KORVEL_BLOCKS_H

#include "toolkit/toolkit.h"

#include <functional>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Conjugate coefficient draws (normal full conditional given the variance)
// ---------------------------------------------------------------------------

// Precision form on (y, X): B1inv = X'X/s2 + B0inv.
arma::Mat<double> betaregupdate_(arma::Col<double> y, int n, arma::Mat<double> X, int k,
                                 double s2, arma::Col<double> B0invb0,
                                 arma::Mat<double> B0inv, arma::Col<double>& b1,
                                 arma::Mat<double>& B1);
arma::Col<double> betareggen_(arma::Col<double> y, int n, arma::Mat<double> X, int k,
                              double s2, arma::Col<double> B0invb0,
                              arma::Mat<double> B0inv, arma::Col<double> betastar,
                              int flag, arma::Col<double>& b1, arma::Mat<double>& B1,
                              arma::Mat<double>& B1inv, double& ordinate);

// The coefficient draw b1 + R'z with R'R = B1 from k standard normals
// (rndmvn_); a count k other than the number of coefficients is refused
// before any draw: "who: k must equal the number of coefficients (<n>), got <k>".
namespace coefficients {
arma::Col<double> covariancedraw(const std::string& who, const arma::Col<double>& b1,
                                 const arma::Mat<double>& B1, int k);
}  // namespace coefficients

// Cross-product form on X'y and X'X.
arma::Mat<double> betaregupdate1_(arma::Col<double> Xty, int n, arma::Mat<double> XtX,
                                  int k, double s2, arma::Col<double> B0invb0,
                                  arma::Mat<double> B0inv, arma::Col<double>& b1,
                                  arma::Mat<double>& B1);
arma::Col<double> betareggen1_(arma::Col<double> Xty, int n, arma::Mat<double> XtX,
                               int k, double s2, arma::Col<double> B0invb0,
                               arma::Mat<double> B0inv, arma::Col<double> betastar,
                               int flag, arma::Col<double>& b1, arma::Mat<double>& B1,
                               arma::Mat<double>& B1inv, double& ordinate);

// Two-part form: one coefficient vector, one variance per part.
arma::Mat<double> betaregupdate_(arma::Col<double> y0, arma::Col<double> y1,
                                 arma::Mat<double> X0, arma::Mat<double> X1, double s20,
                                 double s21, arma::Col<double> B0invb0,
                                 arma::Mat<double> B0inv, arma::Col<double>& b1,
                                 arma::Mat<double>& B1);
arma::Col<double> betareggen_(arma::Col<double> y0, arma::Col<double> y1,
                              arma::Mat<double> X0, arma::Mat<double> X1, int k,
                              double s20, double s21, arma::Col<double> B0invb0,
                              arma::Mat<double> B0inv, arma::Col<double> betastar,
                              int flag, arma::Col<double>& b1, arma::Mat<double>& B1,
                              arma::Mat<double>& B1inv, double& ordinate);

// Single-regressor form on scalars.
double betaregupdate_(arma::Col<double> y, int n, arma::Col<double> x, int k, double s2,
                      double B0invb0, double B0inv, double& b1, double& B1);
double betareggen_(arma::Col<double> y, int n, arma::Col<double> x, int k, double s2,
                   double B0invb0, double B0inv, double betastar, int flag, double& b1,
                   double& B1, double& B1inv, double& ordinate);

// Joint (beta, s2) draw under the conjugate normal-inverse-gamma prior; sets
// s2draw, betadraw and, with flag 1, pdfbcond and pdfs2cond (else 0).
zelreg betas2reggen1_(double yty, arma::Col<double> Xty, int n, arma::Mat<double> XtX,
                      int k, arma::Col<double> b0, arma::Col<double> B0invb0,
                      arma::Mat<double> B0inv, double nu0, double d0,
                      arma::Col<double> betastar, double s2star, int flag);
// The same draw given B0root, a factor of the prior precision (B0root'B0root
// = B0inv; empty for none) through which the variance scale takes the prior's
// quadratic form (b - b0)'B0inv (b - b0) where the direct form cancels: a
// prior mean b0 far larger than the fit it places (a smoothness prior's mean
// through its root over long knot intervals) keeps its digits through the
// root's rows, not through B0inv.
zelreg betas2reggen1_(double yty, arma::Col<double> Xty, int n, arma::Mat<double> XtX,
                      int k, arma::Col<double> b0, arma::Col<double> B0invb0,
                      arma::Mat<double> B0inv, double nu0, double d0,
                      arma::Col<double> betastar, double s2star, int flag,
                      const arma::Mat<double>& B0root);

// ---------------------------------------------------------------------------
// Variance, precision and smoothness-precision draws
// ---------------------------------------------------------------------------

double s2regupdate_(arma::Col<double> e, int n, double nu0, double d0, double& nu1);
double s2reggen_(arma::Col<double> e, int n, double nu0, double d0, double& nu1,
                 double& d1);
// The same draw from the residual sum of squares ssr = e'e.
double s2reggen_(double ssr, int n, double nu0, double d0, double& nu1, double& d1);
double tau2reggen_(arma::Col<double> e, int n, double nu0, double d0, double& nu1,
                   double& d1);
arma::Col<double> lamstgen_(arma::Col<double> beta, arma::field<arma::Col<double> > b0,
                            arma::field<arma::Mat<double> > R, arma::Col<int> kf,
                            arma::Col<double> nu0, arma::Col<double> d0, int L,
                            arma::Col<double> c, arma::Col<double>& nu1,
                            arma::Col<double>& d1, arma::Col<double>& lam);
double s2treggensn_(arma::Col<double> y, int n, arma::Mat<double> X, arma::Col<double> beta,
                    arma::Col<double> z, double delta0, double w, double nu0, double d0,
                    double& nu1, double& d1);

// ---------------------------------------------------------------------------
// Student-t scale weights (returned as square roots) and grid draws of nu
// ---------------------------------------------------------------------------

// The helpers of these draws, shared with the seemingly-unrelated-regression
// draws (parametric): checkdf refuses degrees of freedom that are not
// positive and finite ("who: ..."); drawgrid draws nu from the grid with
// probabilities proportional to prior_g exp(ll_g - max ll), ll_g =
// loglik(grid_g), and writes the normalised probabilities to prob.
namespace studentt {
void checkdf(const char* who, double nu);
double drawgrid(const char* who, const arma::Col<double>& grid, const arma::Col<double>& prior,
                const std::function<double(double)>& loglik, arma::Col<double>& prob);
}  // namespace studentt

arma::Col<double> lamreggen_(arma::Col<double> y, int n, arma::Mat<double> X,
                             arma::Col<double> beta, double s2, double nu);
double nureggen_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta,
                 double s2, arma::Col<double> grid, arma::Col<double> prior,
                 arma::Col<double>& prob);
double nubinreggen_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta,
                    arma::Col<double> grid, arma::Col<double> prior,
                    arma::Col<double>& prob);

// ---------------------------------------------------------------------------
// Log-likelihoods of the regression models
// ---------------------------------------------------------------------------

double likreg_(const arma::Col<double>& y, const arma::Mat<double>& X,
               const arma::Col<double>& beta, double s2);
double likreg1_(const arma::Col<double>& y, const arma::Mat<double>& X,
                const arma::Col<double>& beta, double h);
double likregv_(const arma::Col<double>& y, const arma::Mat<double>& X,
                const arma::Col<double>& beta, const arma::Col<double>& s2);
double likreg_(const arma::Col<double>& y0, const arma::Col<double>& y1,
               const arma::Mat<double>& X0, const arma::Mat<double>& X1,
               const arma::Col<double>& beta, double s20, double s21);
double likregt_(const arma::Col<double>& y, const arma::Mat<double>& X,
                const arma::Col<double>& beta, double s2, double nu);
double likregtv_(const arma::Col<double>& y, const arma::Mat<double>& X,
                 const arma::Col<double>& beta, const arma::Col<double>& s2, double nu);
double likregt_(const arma::Col<double>& y0, const arma::Col<double>& y1,
                const arma::Mat<double>& X0, const arma::Mat<double>& X1,
                const arma::Col<double>& beta, double s20, double s21, double nu);
double likbinprob_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta);
double likbinregt_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta,
                   double nu);
double likbinprobl_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta);
double likpoiss_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> offset,
                 arma::Col<double> beta);
double likpoissnc_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> offset,
                   arma::Col<double> beta);
// Gradients; V receives the inverse of the negated Hessian.
arma::Col<double> likpoissgradhess_(arma::Col<double> y, arma::Mat<double> X,
                                    arma::Col<double> offset, arma::Col<double> beta,
                                    arma::Mat<double>& V);
arma::Col<double> likbinproblgradhess_(arma::Col<double> y, arma::Mat<double> X,
                                       arma::Col<double> beta, arma::Mat<double>& V);

// ---------------------------------------------------------------------------
// Latent data for binary responses
// ---------------------------------------------------------------------------

// n uniforms first, then z_i from N(mu_i, 1/w_i^2) (probit) or from the
// Student t with nu degrees of freedom, location mu_i and unit scale (t link),
// truncated to z_i > 0 where y_i = 1 and to z_i <= 0 elsewhere; y, n and mu
// (and w) must agree in length.
arma::Col<double> zgenbinprobit_(arma::Col<double> y, int n, arma::Col<double> mu,
                                 arma::Col<double> w);
arma::Col<double> zgenbintprobit_(arma::Col<double> y, int n, arma::Col<double> mu,
                                  double nu);

namespace latent {
// Refuses an outcome holding anything other than 0 and 1 with
// std::invalid_argument("who: y must hold only 0 and 1, ...").
void checkbinary(const arma::Col<double>& y, const std::string& who);
}  // namespace latent

// ---------------------------------------------------------------------------
// Dirichlet-process scale mixture (Polya-urn allocation, cluster values,
// concentration)
// ---------------------------------------------------------------------------

arma::Col<double> sregdpgen_(arma::Col<double> y, arma::Col<double> m, double s2,
                             arma::Col<double> lam, double nu, double alpha,
                             arma::Col<double>& counts, arma::Col<int>& labels);
arma::Row<double> regdplamgen_(arma::Col<double> e, double s2, arma::Col<int> labels,
                               arma::Col<double> counts, double nu, arma::Col<double>& lam,
                               arma::Col<double>& root, arma::Col<double>& invroot);
double udpmgen_(arma::Col<double> x, arma::Row<double> v, double alpha);
double udpmgen_(arma::Mat<double> x, arma::Mat<double> v, double alpha);
double alphadpmgen_(arma::Col<double> x, arma::Row<double> v, double eta, double a, double b,
                    int flag, double alphastar, double& ord);
double alphadpmgen_(arma::Mat<double> x, arma::Mat<double> v, double eta, double a, double b,
                    int flag, double alphastar, double& ord);

namespace dpscale {

constexpr double logroottwopi = 0.9189385332046727;  // log(sqrt(2 pi))

// The clusters of one Polya-urn sweep in urn order (empty ones keep their
// place): members, the normal's mean and precision, and the cached part of
// each log weight, lead_k = log(count_k) - log(sqrt(2 pi)) + log(prec_k)/2,
// updated only for the cluster an observation leaves or joins.  The buffers
// keep their storage from one sweep to the next.
struct urn {
    std::vector<arma::uword> count;
    std::vector<double> mean, prec, halflogprec, lead;
    std::vector<double> prob;          // [new cluster, cluster 1..K] of one observation
    const double* logcount = nullptr;  // log(c) for every count c that can occur
    arma::uword K = 0;

    // No clusters; counts up to logs.size() - 1.
    void clear(const std::vector<double>& logs);
    void open(double mu, double precision, arma::uword members);
    void setcount(arma::uword k, arma::uword members) {
        count[k] = members;
        lead[k] = logcount[members] - logroottwopi + halflogprec[k];
    }
    // Observation of cluster k taken out (when the cluster has a member), or added.
    void leave(arma::uword k) {
        if (count[k] >= 1) setcount(k, count[k] - 1);
    }
    void join(arma::uword k) { setcount(k, count[k] + 1); }
};

// log(c) for c = 0, 1, ..., n (log 0 = -inf).
std::vector<double> logcounts(arma::uword n);

// What a scale-mixture sampler carries from one sweep to the next for a
// sample of n observations: the 1-based cluster of every observation and, in
// label order, the clusters' sizes, values lambda_k and sums of
// r_i = e_i^2 / s2 over their members, with the buffers a sweep reuses.
struct allocation {
    arma::Col<int> labels;
    arma::Col<double> counts;
    arma::Row<double> values;
    arma::Col<double> ssq;
    urn u;
    std::vector<double> logcount, sums, roots;
    std::vector<arma::uword> map, order;

    allocation() = default;
    // All n observations in one cluster of value lambda.
    allocation(arma::uword n, double lambda);
    // The clusters of the per-observation values lam (matuniq_): ascending
    // distinct values; refuses NaN ("unique(): detected NaN").
    explicit allocation(const arma::Col<double>& lam);
};

// One Polya-urn sweep of sregdpgen_ (the same draws and the same allocation)
// from the carried clusters, taken in ascending order of their values with
// equal values as one: afterwards labels, counts and ssq describe the
// clusters in use, renumbered 1..K' in urn order; values are left for
// drawvalues.  Refuses y and m whose lengths differ from the allocation's.
void reallocate(allocation& a, const arma::Col<double>& y, const arma::Col<double>& m, double s2,
                double nu, double alpha);
// The cluster values of regdplamgen_ (the same draws) for the allocation
// after reallocate, into values; root_i = sqrt(lambda of i's cluster).
void drawvalues(allocation& a, double nu, arma::Col<double>& root);

// eta ~ Beta(alpha + 1, n) (udpmgen_), and the concentration given eta for n
// observations in k clusters (alphadpmgen_).
double etadraw(arma::uword n, double alpha);
double alphadraw(double n, double k, double eta, double a, double b, int flag, double alphastar,
                 double& ord);

}  // namespace dpscale

// Dirichlet-process mixture over means and variances, e_i = y_i - mfit_i ~
// N(mu_i, s2_i), base measure s2 ~ IG(nu0/2, delta0/2), mu | s2 ~ N(0, kappa s2).
// One Polya-urn sweep over the observations in index order, starting from the
// clusters of the distinct (mean, variance) rows of theta (n x 2) in
// ascending order of the means; writes the sizes and 1-based labels of the new
// allocation (its clusters in use, renumbered in order) and returns e.  Draws:
// per observation one uniform, and for a fresh pair one gamma and one normal.
arma::Col<double> sregdpmuis2igen_(arma::Col<double> y, arma::Col<double> mfit,
                                   arma::Mat<double> theta, double kappa, double nu0,
                                   double delta0, double alpha, arma::Col<double>& counts,
                                   arma::Col<int>& labels);
// Cluster (mu, s2) draws given the allocation.
arma::Mat<double> regdpmuis2ilamgen_(arma::Col<double> e, arma::Col<int> labels,
                                     arma::Col<double> counts, double h, double nu0,
                                     double d0, arma::Mat<double>& theta,
                                     arma::Col<double>& sd, arma::Col<double>& invsd);

// ---------------------------------------------------------------------------
// Metropolis-Hastings steps and the log-scale step of Student-t errors
// ---------------------------------------------------------------------------

double mhstep_(double x1, double x0, double lp1, double lp0, double lq0, double lq1,
               double& lp, double& lq, int& accepted);
arma::Col<double> mhstep_(arma::Col<double> x1, arma::Col<double> x0, double lp1, double lp0,
                          double lq0, double lq1, double& lp, double& lq, int& accepted);
double alphaq_(double lp0, double lp1, double lq0, double lq1);
double logliktpsi_(double psi, arma::Col<double> e, double nu);
double psigenmh_(arma::Col<double> e, double psi0, double nu, double m, double v, double nuq,
                 double muq, double s2q, double unused, double psistar, int flag,
                 int& accepted, double& term);
double rst_(arma::Col<double> e, double nu, double m, double v, double nuq, double muq,
            double s2q, double unused, double psistar);

// ---------------------------------------------------------------------------
// Random-effects panel model (units stacked, T(i) rows each)
// ---------------------------------------------------------------------------

double likpanelg(arma::Col<double> y, int N, arma::Mat<double> X, int k, arma::Mat<double> W,
                 int q, arma::Col<int> T, arma::Col<double> beta, double s2,
                 arma::Mat<double> Dinv);
double likpanelgformax(arma::Col<double> theta, arma::Col<double> y, int N,
                       arma::Mat<double> X, int k, arma::Mat<double> W, int q,
                       arma::Col<int> T);
arma::Mat<double> betapanelupdate_(arma::Col<double> y, int N, arma::Mat<double> X, int k,
                                   arma::Mat<double> W, int q, arma::Col<int> T, double s2,
                                   arma::Mat<double> Dinv, arma::Mat<double> B0invb0,
                                   arma::Mat<double> B0inv, arma::Col<double>& b1,
                                   arma::Mat<double>& B1);
arma::Mat<double> bipanelgen_(arma::Col<double> y, int N, arma::Mat<double> X, int k,
                              arma::Mat<double> W, int q, arma::Col<int> T,
                              arma::Col<double> beta, double s2, arma::Mat<double> Dinv,
                              arma::Col<double>& fitted);

// ---------------------------------------------------------------------------
// Kronecker-form coefficient updates
// ---------------------------------------------------------------------------

zelupdate Bregupdate_(arma::Col<double> y, arma::Mat<double> A, int a, arma::Mat<double> S,
                      arma::Col<double> p0, arma::Mat<double> B0inv);
zelupdate Bregupdate1_(arma::Col<double> y, arma::Mat<double> A, int a, arma::Mat<double> S,
                       arma::Col<double> p0, double g, arma::Col<double> d);
zelupdate Bregupdate3_(arma::Col<double> y, arma::Mat<double> A, int a, arma::Mat<double> S,
                       arma::Col<double> p0, arma::Mat<double> M1, arma::Mat<double> M2);
zelupdate Bregupdate2_(arma::Col<double> y, double s, arma::Mat<double> A,
                       arma::Col<double> p0, double g, arma::Col<double> d);

// ---------------------------------------------------------------------------
// Multivariate tobit latent draws
// ---------------------------------------------------------------------------

int fcdn_(arma::Col<double> x, arma::Col<double> mu, arma::Mat<double> unused,
          arma::Mat<double> P, int j, double& mean, double& sd);
arma::Col<double> zigenmvtobit_(arma::Col<double> z, arma::Col<double> censored,
                                arma::Col<double> mu, arma::Mat<double> unused,
                                arma::Mat<double> P, arma::Col<double> zstar, int flag,
                                double& ordinate);

// ---------------------------------------------------------------------------
// Instrumental-variable log-likelihoods
// ---------------------------------------------------------------------------

double likiv1_(arma::Col<double> theta, arma::Mat<double> data);
double likivlogchol_(arma::Col<double> theta, arma::Mat<double> data);
double likivlogcholN_(arma::Col<double> theta, arma::Mat<double> data);
double likivlogcholN1_(arma::Col<double> theta, arma::Col<double> theta0,
                       arma::Col<unsigned int> pos, arma::Mat<double> data);
double likiv_(arma::Col<double> y, arma::Col<double> x, arma::Mat<double> W,
              arma::Mat<double> Z, arma::Col<double> beta, arma::Col<double> gamma,
              double s2, arma::Mat<double> P);

// ---------------------------------------------------------------------------
// Fuzzy-design latent-type log-likelihoods (2 x 2 cells: assignment,
// treatment received)
// ---------------------------------------------------------------------------

double liktype_(arma::field<arma::Col<double> > Y, arma::field<arma::Mat<double> > Xc,
                arma::field<arma::Mat<double> > Xo, arma::field<arma::Col<double> > beta,
                arma::field<double> V, arma::Col<double> q);
double liktyperdd_(arma::field<arma::Col<double> > Y, arma::field<arma::Mat<double> > Xc,
                   arma::field<arma::Mat<double> > Xn, arma::field<arma::Mat<double> > Xa,
                   arma::field<arma::Col<double> > beta, arma::field<double> V,
                   arma::Col<double> q);
double liktyperddh_(arma::field<arma::Col<double> > Y, arma::field<arma::Mat<double> > Xc,
                    arma::field<arma::Mat<double> > Xn, arma::field<arma::Mat<double> > Xa,
                    arma::field<arma::Col<double> > beta, arma::field<double> V,
                    arma::Col<double> q);
double liktyperddr_(arma::field<arma::Col<double> > Y, arma::field<arma::Mat<double> > Xc,
                    arma::field<arma::Mat<double> > Xo, arma::Col<double> beta,
                    arma::field<double> V, arma::Col<double> q);
double likttyperdd_(arma::field<arma::Col<double> > Y, arma::field<arma::Mat<double> > Xc,
                    arma::field<arma::Mat<double> > Xn, arma::field<arma::Mat<double> > Xa,
                    arma::field<arma::Col<double> > beta, arma::field<double> V,
                    arma::Col<double> q, double nu);
double likttyperddh_(arma::field<arma::Col<double> > Y, arma::field<arma::Mat<double> > Xc,
                     arma::field<arma::Mat<double> > Xn, arma::field<arma::Mat<double> > Xa,
                     arma::field<arma::Col<double> > beta, arma::field<double> V,
                     arma::Col<double> q, double nu);
arma::field<arma::Col<double> > fieldBinvfieldb0(arma::field<arma::Mat<double> > B,
                                                 arma::field<arma::Col<double> > b0);

#endif
