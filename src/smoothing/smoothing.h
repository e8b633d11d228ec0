// Smoothness-prior regression samplers: whole MCMC runs of the spline
// regression y = X beta + e whose coefficient prior has one smoothness
// precision per block, with Gaussian or Student-t errors and a common or a
// side-specific variance, each ending with the log marginal likelihood
// (log-likelihood + log priors - log posterior ordinates at the posterior
// means) and its numerical standard error.
//
// The frame the samplers share (also used by the Dirichlet-process samplers):
//   smoothframe      the run (sampling::run: run lengths, RNG scope), prior
//                    conversion, smoothness state, prior precision, draw
//                    stores, posterior means, smoothness ordinate, ordinate
//                    matrix, priors and result members;
//   smoothcross      cross-products of fixed or weighted data, formed once
//                    per run or in one pass per sweep;
//   smoothbetadraw_  coefficient draws from those cross-products, with the
//                    random stream and results of betareggen_;
//   smoothprintscales_ and the frame's print members  the progress and
//                    posterior-mean lines, on the run layer's printer
//                    (sampling::print).
#ifndef KORVEL_SMOOTHING_H
#define KORVEL_SMOOTHING_H

#include "toolkit/toolkit.h"
#include "blocks/blocks.h"
#include "distributions/distributions.h"

#include <initializer_list>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Cross-products
// ---------------------------------------------------------------------------

// X'X, X'y and y'y of one data set (or of its weighted form).
struct smoothcross {
    arma::Mat<double> XtX;
    arma::Col<double> Xty;
    double yty = NA_REAL;
};

// Cross-products of (y, X).
smoothcross smoothcrossprod_(const arma::Mat<double>& X, const arma::Col<double>& y);

// Cross-products of the weighted data (w_i y_i, w_i x_i'): X'diag(w^2)X,
// X'diag(w^2)y and y'diag(w^2)y, in one pass over the rows of X (no weighted
// copy of X, no n x n matrix).
smoothcross smoothcrossprod_(const arma::Mat<double>& X, const arma::Col<double>& y,
                             const arma::Col<double>& w);

// The rows of a design grouped by the columns in which they are non-zero
// (for the spline design one group a segment, with the covariates' columns),
// found once per run.  With more than 64 groups of fewer than 256 rows on
// average, one group of every row and column.
struct smoothbands {
    std::vector<arma::uvec> cols;  // non-zero columns of each group, ascending
    std::vector<arma::uvec> rows;  // rows of each group, ascending
};
smoothbands smoothbands_(const arma::Mat<double>& X);

// The weighted cross-products as above, in one pass over each group's rows
// and non-zero columns: the zero blocks of X'diag(w^2)X are not visited.
// With empty bands (none found), the pass over every column.
smoothcross smoothcrossprod_(const smoothbands& bands, const arma::Mat<double>& X,
                             const arma::Col<double>& y, const arma::Col<double>& w);

// The sum of the cross-products of two parts, each divided by its variance:
// the cross-products of [y0/sqrt(s20); y1/sqrt(s21)] and [X0/sqrt(s20); X1/sqrt(s21)].
smoothcross smoothcrossscaled_(const smoothcross& c0, double s20, const smoothcross& c1,
                               double s21);

// ---------------------------------------------------------------------------
// Coefficient draws from cross-products
// ---------------------------------------------------------------------------

// Normal full conditional of the coefficients from the data part of the
// posterior precision P = X'X/s2 and v = X'y/s2: B1inv = P + B0inv,
// B1 = inv_sympd(B1inv), b1 = B1 (v + B0invb0).
void smoothbetamoments_(const arma::Mat<double>& P, const arma::Col<double>& v,
                        const arma::Col<double>& B0invb0, const arma::Mat<double>& B0inv,
                        arma::Mat<double>& B1inv, arma::Mat<double>& B1, arma::Col<double>& b1);

// Draw of beta from N(b1, B1) with B1inv = X'X/s2 + B0inv and
// b1 = B1 (X'y/s2 + B0invb0): the same moments, random numbers (k normals,
// drawn as b1 + R^-1 z with R'R = B1inv) and ordinate as the one-sample
// betareggen_ on (y, X).  With flag 1 ordinate = log N(betastar; b1, B1),
// otherwise 0.
arma::Col<double> smoothbetadraw_(const smoothcross& c, double s2,
                                  const arma::Col<double>& B0invb0,
                                  const arma::Mat<double>& B0inv,
                                  const arma::Col<double>& betastar, int flag,
                                  double& ordinate);

// The same for two parts with variances s20 and s21, as the two-part
// betareggen_ (draw b1 + R'z with R'R = B1).
arma::Col<double> smoothbetadraw_(const smoothcross& c0, const smoothcross& c1, double s20,
                                  double s21, const arma::Col<double>& B0invb0,
                                  const arma::Mat<double>& B0inv,
                                  const arma::Col<double>& betastar, int flag,
                                  double& ordinate);

// ---------------------------------------------------------------------------
// Student-t errors
// ---------------------------------------------------------------------------

// sqrt(lambda_i) of the Student-t scale weights given beta (lamreggen_'s draw
// and stream), without copying X.
arma::Col<double> smoothtweights_(const arma::Col<double>& y, const arma::Mat<double>& X,
                                  const arma::Col<double>& beta, double tau2, double nu);
// The same from the residuals e = y - X beta.
arma::Col<double> smoothtweights_(const arma::Col<double>& e, double tau2, double nu);

// Refuses degrees of freedom that are not positive and finite.
void smoothchecknu_(double nu, const std::string& who);

// The error variance tau2 nu/(nu - 2) of every scale draw; +Inf where it does
// not exist (nu <= 2).
arma::Mat<double> smoothtvariance_(const arma::Mat<double>& tau2, double nu);

// ---------------------------------------------------------------------------
// Output lines (R's console; every line ends with std::endl)
// ---------------------------------------------------------------------------

// One labelled line pair per scale: prefix + base for one scale, prefix + base0
// and prefix + base1 for two.
void smoothprintscales_(const std::string& prefix, const std::string& base,
                        const arma::Col<double>& scales);

// ---------------------------------------------------------------------------
// The shared frame of a whole run
// ---------------------------------------------------------------------------

// Left-to-right sum of the log terms minus the left-to-right sum of the log
// posterior ordinates: the log marginal likelihood.
double smoothlogmarg_(std::initializer_list<double> terms,
                      std::initializer_list<double> ordinates);

// Argument checks; each throws std::invalid_argument("who: ...").
void smoothcheckpositive_(double v, const std::string& what, const std::string& who);
// A split of n observations that leaves a part empty.
void smoothchecksplit_(int nsplit, arma::uword n, const std::string& who);
// y and X of different row counts, or a prior mean not of X's column count.
void smoothcheckdata_(const arma::Col<double>& y, const arma::Mat<double>& X,
                      const arma::Col<double>& beta0r_, const std::string& who);

class smoothframe {
public:
    // Checks the run settings (sampling::run of n0 and m, positive finite prior
    // means and standard deviations, lam0, lamsd and lamc of one length L
    // with kf, beta0ls(j) and cholA0invls(j) of block j's size) and refuses
    // them with "who: ..." before any draw; converts the priors (inverse gamma
    // of the variance by paramig_, gamma of lamst_j by paramgv_) and refuses
    // derived values out of range (checkshape, checkderived: nu0, d0, a0, b0,
    // lam0/lamc); holds the RNG scope for the life of the run; starts
    // lamst = lam0, lam = lam0 ./ lamc with the prior precision at that lam;
    // refuses stores beyond physical memory (checkstores), then allocates
    // zero-filled stores for m kept sweeps (beta k x m, scale nscale x m, lam,
    // lamst, nu1, d1 L x m) and the ordinate matrix H (nordinates x m).
    smoothframe(const std::string& who, const arma::Col<double>& beta0r_,
                const arma::field<arma::Col<double> >& beta0ls, const arma::Mat<double>& A0inv_,
                const arma::field<arma::Mat<double> >& cholA0invls, const arma::Col<int>& kf,
                double s2mean, double s2sd, const arma::Col<double>& lam0,
                const arma::Col<double>& lamsd, const arma::Col<double>& lamc, int n0, int m,
                int nscale, int nordinates);
    // The same for a model without a variance (binary responses): no
    // variance prior, nu0 and d0 stay NA.
    smoothframe(const std::string& who, const arma::Col<double>& beta0r_,
                const arma::field<arma::Col<double> >& beta0ls, const arma::Mat<double>& A0inv_,
                const arma::field<arma::Mat<double> >& cholA0invls, const arma::Col<int>& kf,
                const arma::Col<double>& lam0, const arma::Col<double>& lamsd,
                const arma::Col<double>& lamc, int n0, int m, int nscale, int nordinates);

    const sampling::run run;  // run lengths checked; the run's RNG scope
    int k, L, n0, m;
    double nu0 = NA_REAL, d0 = NA_REAL;  // inverse-gamma prior of the variance or scale
    arma::Col<double> a0, b0;   // gamma priors of lamst (L each)

    // Current smoothness state and the prior precision at the current lam.
    arma::Col<double> lamst, lam, nu1, d1;
    arma::Mat<double> B0inv;
    arma::Col<double> B0invb0;  // B0inv beta0r_

    // Draw stores, one column per kept sweep.
    arma::Mat<double> betastore, scalestore, lamstore, lamststore, nu1store, d1store;
    arma::Mat<double> H;        // ordinate matrix, one row per averaged ordinate

    // Posterior means, set by posteriormeans().
    arma::Col<double> betastar, scalestar, lamstar, lamststar;

    // B0inv = makeB0inv_(A0inv_, lam, kf, k, L) and B0invb0.
    void setprior();
    // Joint conjugate start draw (betas2reggen1_, flag 0) at the current prior;
    // writes beta and the variance.
    void startdraw(const smoothcross& c, int n, arma::Col<double>& beta, double& s2) const;
    // The same start draw; returns its variance once for every scale of the
    // stores (nscale).
    arma::Col<double> startdraw(const smoothcross& c, int n, arma::Col<double>& beta) const;
    // lamst, lam, nu1, d1 from lamstgen_ given beta (one gamma per block).
    void drawsmoothness(const arma::Col<double>& beta);
    // Column g - n0 of the stores when g >= n0.  Every main-run sweep ends
    // here, so this is also where R's interrupt is polled.
    void keep(int g, const arma::Col<double>& beta, const arma::Col<double>& scale);
    // Prints "this is lamst1", lamst, "this is lam1", lam.
    void printsmoothness() const;
    // The progress lines of sweep g: "this is g" g + 1, the current scales
    // labelled "this is " + base (as smoothprintscales_), then printsmoothness.
    void printsweep(int g, const std::string& base, const arma::Col<double>& scales) const;

    // Posterior means of the stores.
    void posteriormeans();
    // Prints "POSTERIOR MEAN", the scale means labelled from base (as
    // smoothprintscales_), "lambast", lamst*, "lambda", lam*.
    void printmeans(const std::string& base) const;
    // Rao-Blackwell ordinate of lamst* from the nu1 and d1 stores; its
    // weights go to row `row` of H (nowhere for a negative row).
    double smoothordinate(int row = 0);
    // lam = lam*, and the prior precision at lam*, fixed from here on.
    void fixprior();
    // pdfavg_ of a row of m log ordinates; its weights go to row `row` of H
    // (nowhere for a negative row).
    double average(int row, const arma::Row<double>& lp);
    // A reduced run of m sweeps, sweep(i) returning the log ordinate term of
    // sweep i; returns their average (row `row` of H).  R's interrupt is
    // polled before every sweep.
    template <class F>
    double reducedrun(int row, F sweep) {
        arma::Row<double> lp(m);
        for (int i = 0; i < m; ++i) {
            korvel::detail::pollinterrupt();
            lp(i) = sweep(i);
        }
        return average(row, lp);
    }

    double priorbeta() const;             // log N(beta*; beta0r_, B0inv)
    double priorlam() const;              // sum of log gamma priors of lamst*_j
    double priorscale(double s2) const;   // log inverse-gamma prior of a variance
    double priorscales() const;           // sum of priorscale over the scale means
    double nse() const;                   // margnse_(H, sampling::nselags)

    // Sets beta (store), lam (store), lambda (lam*), B0inv, a0_, b0_, v0_, d0_.
    void fill(zelreg& r) const;
    // fill, then tau2 (scale store) and s2 (its variances under t errors of
    // nu degrees of freedom).
    void fillt(zelreg& r, double nu) const;

private:
    arma::Col<double> beta0r_;
    arma::field<arma::Col<double> > beta0ls;
    arma::Mat<double> A0inv_;
    arma::field<arma::Mat<double> > cholA0invls;
    arma::Col<int> kf;
    arma::Col<double> lamc;
};

// ---------------------------------------------------------------------------
// Parts of the data with a variance (or scale) of their own
// ---------------------------------------------------------------------------

// One part: its rows of y and X, their cross-products and, for Student-t
// errors, the current square roots of the scale weights (empty otherwise);
// with weights, c holds the weighted cross-products.
struct smoothpart {
    arma::Col<double> y;
    arma::Mat<double> X;
    arma::Col<double> w;
    smoothcross c;
    smoothbands bands;  // X's rows grouped by their non-zero columns
};

// The whole data as one part.
std::vector<smoothpart> smoothparts_(arma::Col<double> y, arma::Mat<double> X);
// Rows 0..nsplit-1 as part 0, the others as part 1.
std::vector<smoothpart> smoothparts_(const arma::Col<double>& y, const arma::Mat<double>& X,
                                     int nsplit);

// Coefficient draw given the parts' cross-products and variances: the
// one-sample form for one part, the two-part form for two.
arma::Col<double> smoothpartsbeta_(const std::vector<smoothpart>& parts,
                                   const arma::Col<double>& s2, const smoothframe& f,
                                   const arma::Col<double>& betastar, int flag,
                                   double& ordinate);
// Residuals of a part (weighted when the part carries weights).
arma::Col<double> smoothresiduals_(const smoothpart& part, const arma::Col<double>& beta);
// The residual sum of squares e'e of a part (weighted when the part carries
// weights) from its cross-products, y'y - 2 beta'X'y + beta'X'X beta, which
// costs nothing in n; from the residuals when the fit is so tight that the
// difference would cancel (e'e below 1e-3 y'y).
double smoothssr_(const smoothpart& part, const arma::Col<double>& beta);
// Variance draw of every part in order (s2reggen_ on its residual sum of
// squares, smoothssr_); with
// ordinates, returns the sum of the log inverse-gamma full-conditional
// densities at star, else 0.
double smoothscalestep_(const std::vector<smoothpart>& parts, const arma::Col<double>& beta,
                        const smoothframe& f, arma::Col<double>& s2, bool ordinates,
                        const arma::Col<double>& star);
// One main-run sweep after any reweighting of the parts: the prior precision
// at the current lam, the coefficients (no ordinate), the scales of the parts,
// the smoothness precisions.
void smoothsweep_(const std::vector<smoothpart>& parts, smoothframe& f, arma::Col<double>& beta,
                  arma::Col<double>& scales);
// Student-t scale weights of one part from its residuals e = y - X beta,
// and its weighted cross-products.
void smoothweighpart_(smoothpart& part, const arma::Col<double>& e, double tau2, double nu);
// Student-t scale weights of every part in order, and the weighted
// cross-products.
void smoothweighparts_(std::vector<smoothpart>& parts, const arma::Col<double>& beta,
                       const arma::Col<double>& tau2, double nu);
// Gaussian (nu NA) or Student-t log-likelihood of the parts.
double smoothloglik_(const std::vector<smoothpart>& parts, const arma::Col<double>& beta,
                     const arma::Col<double>& s2, double nu);
// Given r.pdflam, r.pdfb and the scale ordinate pdfscale of a Gaussian (nu
// NA) or Student-t run on the parts: loglik, priorbeta, the scale prior
// priorscale (a member of r), priorlam, logmarg and nse.
void smoothmarginal_(zelreg& r, const std::vector<smoothpart>& parts, const smoothframe& f,
                     double nu, double& priorscale, double pdfscale);
// Label of the variance of part p: base for one part, base0 and base1 for two.
std::string smoothscalelabel_(const std::string& base, std::size_t p, std::size_t nparts);

// ---------------------------------------------------------------------------
// Samplers
// ---------------------------------------------------------------------------

// Gaussian errors, one variance s2 ~ IG(mean s2mean, sd s2sd); n0 burn-in and
// m kept sweeps (m > 20); progress every 10,000 sweeps.
zelreg gaussregnclamk_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta0r_,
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
zelreg tregnufixedlamk_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta0r_,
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

// ---------------------------------------------------------------------------
// The Student-t run and the samplers built on it
// ---------------------------------------------------------------------------

// What differs among the Student-t runs of smoothtrun_.
struct smoothtsettings {
    bool printing = true;   // progress blocks and posterior-mean lines
    bool announce = true;   // the line opening the marginal-likelihood calculation
    bool smoothnse = true;  // the smoothness ordinate is row 0 of H; otherwise H
                            // holds only the two reduced-run rows
};

// A whole Student-t run from the start values beta and tau2 (one scale per
// part): n0 + m sweeps (weights, coefficients, scales, smoothness), the
// smoothness ordinate, reduced run 1 at lam* for the scale ordinate and
// reduced run 2 at (lam*, tau2*) for the coefficient ordinate, both
// continuing the chain.  Sets the members of fillt, pdflam, pdftau2, pdfb,
// loglik, priorbeta, priortau2, priorlam, logmarg and nse.
zelreg smoothtrun_(smoothframe& f, std::vector<smoothpart>& parts, double nu,
                   const smoothtsettings& s, arma::Col<double> beta, arma::Col<double> tau2);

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

// The prior blocks a smoothness step reads: per block the prior mean, the
// upper Cholesky factor R_j of the base precision, the size and the divisor.
struct smoothblocks {
    arma::field<arma::Col<double> > beta0ls;
    arma::field<arma::Mat<double> > chol;
    arma::Col<int> kf;
    arma::Col<double> lamc;
};

// Exactly two blocks: sizes from the column counts of A0invls(0) and
// A0invls(1), their Cholesky factors formed once, prior means cut from
// beta0r_, the first two divisors; refuses fewer than two entries of lam0,
// lamsd (as many as lam0), lamc or A0invls, blocks that are not square
// positive definite, and blocks with more columns than beta0r_ has rows.
smoothblocks smoothtwoblocks_(const arma::Col<double>& beta0r_,
                              const arma::field<arma::Mat<double> >& A0invls,
                              const arma::Col<double>& lam0, const arma::Col<double>& lamsd,
                              const arma::Col<double>& lamc, const std::string& who);
// The members of a two-block run: lambda0 and lambda1 (lam*), priorlam0 and
// priorlam1 (the gamma priors at lamst*), and a0_ and b0_ converted from
// every entry of lam0 and lamsd.
void smoothfilltwoblocks_(zelreg& r, const smoothframe& f, const arma::Col<double>& lam0,
                          const arma::Col<double>& lamsd);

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
