// Internals the smoothness-prior samplers share between their files, and
// with the Dirichlet-process samplers:
//   frame        the run (sampling::run: run lengths, RNG scope), prior
//                conversion, smoothness state, prior precision, draw stores,
//                posterior means, smoothness ordinate, ordinate matrix, priors
//                and result members;
//   cross        cross-products of fixed or weighted data, formed once per
//                run or in one pass per sweep;
//   betadraw     coefficient draws from those cross-products, with the random
//                stream and results of betareggen_;
//   datapart     the rows of a part of the data with a variance (or scale) of
//                its own, and the steps that visit the parts in order;
//   printscales and the frame's print members  the progress and
//                posterior-mean lines, on the run layer's printer
//                (sampling::print).
#ifndef KORVEL_SMOOTHING_INTERNAL_H
#define KORVEL_SMOOTHING_INTERNAL_H

#include "smoothing/smoothing.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace smoothing {

// ---------------------------------------------------------------------------
// Cross-products
// ---------------------------------------------------------------------------

// X'X, X'y and y'y of one data set (or of its weighted form).
struct cross {
    arma::Mat<double> XtX;
    arma::Col<double> Xty;
    double yty = NA_REAL;
};

// Cross-products of (y, X).
cross crossprod(const arma::Mat<double>& X, const arma::Col<double>& y);

// Cross-products of the weighted data (w_i y_i, w_i x_i'): X'diag(w^2)X,
// X'diag(w^2)y and y'diag(w^2)y, in one pass over the rows of X (no weighted
// copy of X, no n x n matrix).
cross crossprod(const arma::Mat<double>& X, const arma::Col<double>& y,
                const arma::Col<double>& w);

// The rows of a design grouped by the columns in which they are non-zero
// (for the spline design one group a segment, with the covariates' columns),
// found once per run.  With more than 64 groups of fewer than 256 rows on
// average, one group of every row and column.
struct rowbands {
    std::vector<arma::uvec> cols;  // non-zero columns of each group, ascending
    std::vector<arma::uvec> rows;  // rows of each group, ascending
};
rowbands findbands(const arma::Mat<double>& X);

// The weighted cross-products as above, in one pass over each group's rows
// and non-zero columns: the zero blocks of X'diag(w^2)X are not visited.
// With empty bands (none found), the pass over every column.
cross crossprod(const rowbands& bands, const arma::Mat<double>& X,
                const arma::Col<double>& y, const arma::Col<double>& w);

// The sum of the cross-products of two parts, each divided by its variance:
// the cross-products of [y0/sqrt(s20); y1/sqrt(s21)] and [X0/sqrt(s20); X1/sqrt(s21)].
cross crossscaled(const cross& c0, double s20, const cross& c1,
                  double s21);

// ---------------------------------------------------------------------------
// Coefficient draws from cross-products
// ---------------------------------------------------------------------------

// Draw of beta from N(b1, B1) with B1inv = X'X/s2 + B0inv and
// b1 = B1 (X'y/s2 + B0invb0): the same moments, random numbers (k normals,
// drawn as b1 + R^-1 z with R'R = B1inv) and ordinate as the one-sample
// betareggen_ on (y, X).  With flag 1 ordinate = log N(betastar; b1, B1),
// otherwise 0.
arma::Col<double> betadraw(const cross& c, double s2,
                           const arma::Col<double>& B0invb0,
                           const arma::Mat<double>& B0inv,
                           const arma::Col<double>& betastar, int flag,
                           double& ordinate);

// The same for two parts with variances s20 and s21, as the two-part
// betareggen_ (draw b1 + R'z with R'R = B1).
arma::Col<double> betadraw(const cross& c0, const cross& c1, double s20,
                           double s21, const arma::Col<double>& B0invb0,
                           const arma::Mat<double>& B0inv,
                           const arma::Col<double>& betastar, int flag,
                           double& ordinate);

// ---------------------------------------------------------------------------
// Student-t errors
// ---------------------------------------------------------------------------

// sqrt(lambda_i) of the Student-t scale weights given beta (lamreggen_'s draw
// and stream), without copying X.
arma::Col<double> tweights(const arma::Col<double>& y, const arma::Mat<double>& X,
                           const arma::Col<double>& beta, double tau2, double nu);
// The same from the residuals e = y - X beta.
arma::Col<double> tweights(const arma::Col<double>& e, double tau2, double nu);

// Refuses degrees of freedom that are not positive and finite.
void checknu(double nu, const std::string& who);

// The error variance tau2 nu/(nu - 2) of every scale draw; +Inf where it does
// not exist (nu <= 2).
arma::Mat<double> tvariance(const arma::Mat<double>& tau2, double nu);

// ---------------------------------------------------------------------------
// Output lines (R's console; every line ends with std::endl)
// ---------------------------------------------------------------------------

// One labelled line pair per scale: prefix + base for one scale, prefix + base0
// and prefix + base1 for two.
void printscales(const std::string& prefix, const std::string& base,
                 const arma::Col<double>& scales);

// ---------------------------------------------------------------------------
// The shared frame of a whole run
// ---------------------------------------------------------------------------

// Left-to-right sum of the log terms minus the left-to-right sum of the log
// posterior ordinates: the log marginal likelihood.
double logmarginal(std::initializer_list<double> terms,
                   std::initializer_list<double> ordinates);

// Argument checks; each throws std::invalid_argument("who: ...").
void checkpositive(double v, const std::string& what, const std::string& who);
// A split of n observations that leaves a part empty.
void checksplit(int nsplit, arma::uword n, const std::string& who);
// y and X of different row counts, or a prior mean not of X's column count.
void checkdata(const arma::Col<double>& y, const arma::Mat<double>& X,
               const arma::Col<double>& beta0r_, const std::string& who);

class frame {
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
    frame(const std::string& who, const arma::Col<double>& beta0r_,
          const arma::field<arma::Col<double> >& beta0ls, const arma::Mat<double>& A0inv_,
          const arma::field<arma::Mat<double> >& cholA0invls, const arma::Col<int>& kf,
          double s2mean, double s2sd, const arma::Col<double>& lam0,
          const arma::Col<double>& lamsd, const arma::Col<double>& lamc, int n0, int m,
          int nscale, int nordinates);
    // The same for a model without a variance (binary responses): no
    // variance prior, nu0 and d0 stay NA.
    frame(const std::string& who, const arma::Col<double>& beta0r_,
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
    void startdraw(const cross& c, int n, arma::Col<double>& beta, double& s2) const;
    // The same start draw; returns its variance once for every scale of the
    // stores (nscale).
    arma::Col<double> startdraw(const cross& c, int n, arma::Col<double>& beta) const;
    // lamst, lam, nu1, d1 from lamstgen_ given beta (one gamma per block).
    void drawsmoothness(const arma::Col<double>& beta);
    // Column g - n0 of the stores when g >= n0.  Every main-run sweep ends
    // here, so this is also where R's interrupt is polled.
    void keep(int g, const arma::Col<double>& beta, const arma::Col<double>& scale);
    // Prints "this is lamst1", lamst, "this is lam1", lam.
    void printsmoothness() const;
    // The progress lines of sweep g: "this is g" g + 1, the current scales
    // labelled "this is " + base (as printscales), then printsmoothness.
    void printsweep(int g, const std::string& base, const arma::Col<double>& scales) const;

    // Posterior means of the stores.
    void posteriormeans();
    // Prints "POSTERIOR MEAN", the scale means labelled from base (as
    // printscales), "lambast", lamst*, "lambda", lam*.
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
struct datapart {
    arma::Col<double> y;
    arma::Mat<double> X;
    arma::Col<double> w;
    cross c;
    rowbands bands;  // X's rows grouped by their non-zero columns
};

// The whole data as one part.
std::vector<datapart> makeparts(arma::Col<double> y, arma::Mat<double> X);
// The whole data as one part that reads X in place: X must outlive the parts.
std::vector<datapart> viewparts(arma::Col<double> y, const arma::Mat<double>& X);
// Rows 0..nsplit-1 as part 0, the others as part 1.
std::vector<datapart> makeparts(const arma::Col<double>& y, const arma::Mat<double>& X,
                                int nsplit);

// Coefficient draw given the parts' cross-products and variances: the
// one-sample form for one part, the two-part form for two.
arma::Col<double> partsbeta(const std::vector<datapart>& parts,
                            const arma::Col<double>& s2, const frame& f,
                            const arma::Col<double>& betastar, int flag,
                            double& ordinate);
// The part's fitted values m = X beta, each row from its group's columns
// (summed in column order, as X beta sums them); into m, whose storage is
// reused.
void fitted(const datapart& part, const arma::Col<double>& beta, arma::Col<double>& m);
// Residuals of a part (weighted when the part carries weights).
arma::Col<double> residuals(const datapart& part, const arma::Col<double>& beta);
// The residual sum of squares e'e of a part (weighted when the part carries
// weights) from its cross-products, y'y - 2 beta'X'y + beta'X'X beta, which
// costs nothing in n; from the residuals when the fit is so tight that the
// difference would cancel (e'e below 1e-3 y'y).
double ssr(const datapart& part, const arma::Col<double>& beta);
// Variance draw of every part in order (s2reggen_ on its residual sum of
// squares, ssr); with
// ordinates, returns the sum of the log inverse-gamma full-conditional
// densities at star, else 0.
double scalestep(const std::vector<datapart>& parts, const arma::Col<double>& beta,
                 const frame& f, arma::Col<double>& s2, bool ordinates,
                 const arma::Col<double>& star);
// One main-run sweep after any reweighting of the parts: the prior precision
// at the current lam, the coefficients (no ordinate), the scales of the parts,
// the smoothness precisions.
void mainsweep(const std::vector<datapart>& parts, frame& f, arma::Col<double>& beta,
               arma::Col<double>& scales);
// Student-t scale weights of one part from its residuals e = y - X beta
// (the draws of tweights), and its weighted cross-products, in one pass over
// the rows.
void weighpart(datapart& part, const arma::Col<double>& e, double tau2, double nu);
// The same given beta: each row's residual is formed in the pass from the
// row's own columns (no X beta).
void weighpartat(datapart& part, const arma::Col<double>& beta, double tau2, double nu);
// Student-t scale weights of every part in order, and the weighted
// cross-products.
void weighparts(std::vector<datapart>& parts, const arma::Col<double>& beta,
                const arma::Col<double>& tau2, double nu);
// Gaussian (nu NA) or Student-t log-likelihood of the parts.
double loglikelihood(const std::vector<datapart>& parts, const arma::Col<double>& beta,
                     const arma::Col<double>& s2, double nu);
// Given r.pdflam, r.pdfb and the scale ordinate pdfscale of a Gaussian (nu
// NA) or Student-t run on the parts: loglik, priorbeta, the scale prior
// priorscale (a member of r), priorlam, logmarg and nse.
void marginal(zelreg& r, const std::vector<datapart>& parts, const frame& f,
              double nu, double& priorscale, double pdfscale);
// Label of the variance of part p: base for one part, base0 and base1 for two.
std::string scalelabel(const std::string& base, std::size_t p, std::size_t nparts);


// ---------------------------------------------------------------------------
// The Student-t run and the samplers built on it
// ---------------------------------------------------------------------------

// What differs among the Student-t runs of trun.
struct tsettings {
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
zelreg trun(frame& f, std::vector<datapart>& parts, double nu,
            const tsettings& s, arma::Col<double> beta, arma::Col<double> tau2);


// ---------------------------------------------------------------------------
// Two-block priors of the joint and least-squares samplers
// ---------------------------------------------------------------------------

// The prior blocks a smoothness step reads: per block the prior mean, the
// upper Cholesky factor R_j of the base precision, the size and the divisor.
struct priorblocks {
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
priorblocks twoblocks(const arma::Col<double>& beta0r_,
                      const arma::field<arma::Mat<double> >& A0invls,
                      const arma::Col<double>& lam0, const arma::Col<double>& lamsd,
                      const arma::Col<double>& lamc, const std::string& who);
// The members of a two-block run: lambda0 and lambda1 (lam*), priorlam0 and
// priorlam1 (the gamma priors at lamst*), and a0_ and b0_ converted from
// every entry of lam0 and lamsd.
void filltwoblocks(zelreg& r, const frame& f, const arma::Col<double>& lam0,
                   const arma::Col<double>& lamsd);


}  // namespace smoothing

#endif
