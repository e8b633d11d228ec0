// The run machinery every sampler shares, between the one-block draws
// (blocks) and the sampler families (smoothing, dpm, parametric):
//   the run layer  run lengths, the RNG scope of a run, the stores of kept
//                  draws and the progress lines;
//   cross          cross-products of fixed or weighted data, formed once per
//                  run or in one pass per sweep, and the coefficient draws
//                  from them (betadraw);
//   frame          the smoothness-prior state of a whole run: prior
//                  conversion, prior precision, draw stores, posterior means,
//                  the ordinate ledger (the rows of the ordinate matrix H by
//                  name) and the marginal-likelihood sequence;
//   datapart       the rows of a part of the data with a variance (or scale)
//                  of its own, and the steps that visit the parts in order.
#ifndef KORVEL_MCMC_H
#define KORVEL_MCMC_H

#include "toolkit/toolkit.h"
#include "blocks/blocks.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace sampling {

// ---------------------------------------------------------------------------
// The run layer: run lengths, RNG scope, kept draws, progress lines
// ---------------------------------------------------------------------------

// Lags of the numerical standard error of a log marginal likelihood.
constexpr int nselags = 20;
// Refuses a run before its first draw ("who: ..."): a negative burnin, a
// negative ndraws or, for a run with a numerical standard error (nse), one of
// nselags or fewer, and burnin + ndraws beyond the range of int.
void checkrun(const std::string& who, int burnin, int ndraws, bool nse = true);
// The run of a sampler: its lengths checked by checkrun, then every draw of
// the run inside one RNG scope (rng::enterscope), closed when the run ends.
class run {
public:
    run(const std::string& who, int burnin, int ndraws, bool nse = true);
    ~run();
    run(const run&) = delete;
    run& operator=(const run&) = delete;
};
// True after sweep g (counted from 0) when (g + 1) / interval is a whole
// number; never for interval 0.
bool report(int g, double interval);
// The store column of sweep g (counted from 0) of a run with burnin burn-in
// sweeps: true, with j = g - burnin, once the sweep is past burn-in.
bool kept(int g, int burnin, arma::uword& j);
// One draw into column j of its store: a vector into the column, a number
// into row 0 (the one row of a row of draws).
inline void putdraw(arma::uword j, arma::Mat<double>& store, const arma::Col<double>& draw) {
    store.col(j) = draw;
}
inline void putdraw(arma::uword j, arma::Mat<double>& store, double draw) { store(0, j) = draw; }
inline void putdraws(arma::uword) {}
template <class Draw, class... Rest>
void putdraws(arma::uword j, arma::Mat<double>& store, const Draw& draw, Rest&&... rest) {
    putdraw(j, store, draw);
    putdraws(j, rest...);
}
// The draws of sweep g: keep(g, burnin, store1, draw1, store2, draw2, ...)
// puts every draw into column g - burnin of its store once the sweep is past
// burn-in, and stores nothing before.
template <class... Pairs>
void keep(int g, int burnin, Pairs&&... pairs) {
    arma::uword j;
    if (kept(g, burnin, j)) putdraws(j, pairs...);
}
// Progress lines on R's console, each item one console write ending with a
// line break.
extern const char* const asterisks;  // "****************"
// "this is g" directly followed by g + 1.
void printg(int g);
void print(const std::string& line);
// A label line, then the value (a vector transposed to one row, which
// Armadillo ends with its own line break, so an empty line follows).
void print(const std::string& label, double value);
void print(const std::string& label, const arma::Col<double>& value);
// One labelled line pair per scale: prefix + base for one scale, prefix + base0
// and prefix + base1 for two.
void printscales(const std::string& prefix, const std::string& base,
                 const arma::Col<double>& scales);
// Label of the variance of part p: base for one part, base0 and base1 for two.
std::string scalelabel(const std::string& base, std::size_t p, std::size_t nparts);

// ---------------------------------------------------------------------------
// Argument checks; each throws std::invalid_argument("who: ...")
// ---------------------------------------------------------------------------

void checkpositive(double v, const std::string& what, const std::string& who);
// A split of n observations that leaves a part empty.
void checksplit(int nsplit, arma::uword n, const std::string& who);
// y and X of different row counts, or a prior mean not of X's column count.
void checkdata(const arma::Col<double>& y, const arma::Mat<double>& X,
               const arma::Col<double>& beta0r_, const std::string& who);
// Refuses degrees of freedom that are not positive and finite.
void checknu(double nu, const std::string& who);

// ---------------------------------------------------------------------------
// Cross-products and the coefficient draws from them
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

// The error variance tau2 nu/(nu - 2) of every scale draw; +Inf where it does
// not exist (nu <= 2).
arma::Mat<double> tvariance(const arma::Mat<double>& tau2, double nu);

// ---------------------------------------------------------------------------
// The frame of a whole smoothness-prior run
// ---------------------------------------------------------------------------

// Left-to-right sum of the log terms minus the left-to-right sum of the log
// posterior ordinates: the log marginal likelihood.
double logmarginal(std::initializer_list<double> terms,
                   std::initializer_list<double> ordinates);

// The averaged posterior ordinates a run can record, each in a row of its
// ordinate matrix H (the weights pdfavg_ writes, one column per kept draw).
enum class ordinate {
    smoothness,      // lamst*, Rao-Blackwell over the main run
    scale,           // the variances or scales, a reduced run at lam*
    coefficients,    // beta*, a reduced run
    joint,           // a mixture's concentrations with beta, a reduced run
    psinumerator,    // numerator terms of the log-scale ordinate
    psidenominator,  // its denominator terms, of sign -1 in the standard error
};

// The coefficient prior of a smoothness-prior run: prior mean beta0r_ and
// base precision A0inv_, and per block j of kf its prior mean beta0ls(j),
// a triangular factor cholA0invls(j) of its base precision (R'R), and the
// prior mean lam0(j), standard deviation lamsd(j) and divisor lamc(j) of its
// smoothness precision.
struct smoothnessprior {
    arma::Col<double> beta0r_;
    arma::field<arma::Col<double> > beta0ls;
    arma::Mat<double> A0inv_;
    arma::field<arma::Mat<double> > cholA0invls;
    arma::Col<int> kf;
    arma::Col<double> lam0, lamsd, lamc;
};

// What a frame is built from.
struct framesettings {
    std::string who;        // the sampler, named in every refusal
    smoothnessprior prior;
    bool variance = true;   // an inverse-gamma prior of mean s2mean and sd s2sd
                            // for the variance or scale; none for binary
                            // responses (nu0 and d0 stay NA)
    double s2mean = NA_REAL, s2sd = NA_REAL;
    int n0 = NA_INTEGER;    // burn-in sweeps
    int m = NA_INTEGER;     // kept sweeps
    int scales = NA_INTEGER;           // rows of the scale store
    std::vector<ordinate> ordinates;   // the ledger: the rows of H in order
};

// The settings of a run with a variance prior of mean s2mean and sd s2sd,
// n0 burn-in and m kept sweeps, `scales` scales and the ledger ordinates.
framesettings settings(const std::string& who, const smoothnessprior& prior, double s2mean,
                       double s2sd, int n0, int m, int scales, std::vector<ordinate> ordinates);

class frame {
public:
    // Checks the run settings (sampling::run of n0 and m, positive finite prior
    // means and standard deviations, lam0, lamsd and lamc of one length L
    // with kf, beta0ls(j) and cholA0invls(j) of block j's size) and refuses
    // them with "who: ..." before any draw; converts the priors (gamma of
    // lamst_j by paramgv_; with a variance, inverse gamma of it by paramig_)
    // and refuses derived values out of range (checkshape, checkderived: a0,
    // b0, lam0/lamc, nu0, d0); holds the RNG scope for the life of the run;
    // starts lamst = lam0, lam = lam0 ./ lamc with the prior precision at that
    // lam; refuses stores beyond the memory available (checkstores), then allocates
    // zero-filled stores for m kept sweeps (beta k x m, scale scales x m, lam,
    // lamst, nu1, d1 L x m) and the ordinate matrix H (one row per entry of the
    // ledger).  The variance prior is checked after the stores.
    explicit frame(const framesettings& s);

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

    // Posterior means, set by posteriormeans().
    arma::Col<double> betastar, scalestar, lamstar, lamststar;

    // B0inv = makeB0inv_(A0inv_, lam, kf, k, L) and B0invb0.
    void setprior();
    // The factor of B0inv from the blocks' roots: sqrt(lam_j) R_j on block j.
    arma::Mat<double> priorroot() const;
    // Joint conjugate start draw (betas2reggen1_, flag 0) at the current prior,
    // its variance scale through priorroot; writes beta and the variance.
    void startdraw(const cross& c, int n, arma::Col<double>& beta, double& s2) const;
    // The same start draw; returns its variance once for every scale of the
    // stores.
    arma::Col<double> startdraw(const cross& c, int n, arma::Col<double>& beta) const;
    // lamst, lam, nu1, d1 from lamstgen_ given beta (one gamma per block).
    void drawsmoothness(const arma::Col<double>& beta);
    // The same given the joint draw (beta, s2) of a prior covariance scaled by
    // s2: lamst_j ~ Gamma((k_j + a0_j)/2, rate (Q_j/(s2 lamc_j) + b0_j)/2),
    // Q_j = |R_j (beta_j - b0_j)|^2, which is lamstgen_ with the divisors
    // s2 lamc_j; lam_j = lamst_j / lamc_j.
    void drawsmoothness(const arma::Col<double>& beta, double s2);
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
    // weights go to the smoothness row of H (nowhere when the ledger has
    // none).
    double smoothordinate();
    // lam = lam*, and the prior precision at lam*, fixed from here on.
    void fixprior();
    // pdfavg_ of a row of m log ordinates; its weights go to the row of H of
    // slot (nowhere when the ledger has none).
    double average(ordinate slot, const arma::Row<double>& lp);
    // Row slot of H set to terms (ordinates that are not averaged by pdfavg_).
    void record(ordinate slot, const arma::Row<double>& terms);
    // A reduced run of m sweeps, sweep(i) returning the log ordinate term of
    // sweep i; returns their average (its weights in the row of slot).  R's
    // interrupt is polled before every sweep.
    template <class F>
    double reducedrun(ordinate slot, F sweep) {
        arma::Row<double> lp(m);
        for (int i = 0; i < m; ++i) {
            korvel::detail::pollinterrupt();
            lp(i) = sweep(i);
        }
        return average(slot, lp);
    }

    // The marginal-likelihood sequence after the main run: the posterior
    // means; means(), the sampler's posterior-mean lines; the smoothness
    // ordinate pdflam from the main run; the prior fixed at lam*;
    // ordinates(r), the sampler's reduced runs and exact ordinates; the result
    // members of fill; result(r), the likelihood, the priors, logmarg and the
    // sampler's own members; nse last.
    template <class Means, class Ordinates, class Result>
    zelreg marginallikelihood(Means means, Ordinates ordinates, Result result) {
        posteriormeans();
        means();
        zelreg r;
        r.pdflam = smoothordinate();
        fixprior();
        ordinates(r);
        fill(r);
        result(r);
        r.nse = nse();
        return r;
    }

    double priorbeta() const;             // log N(beta*; beta0r_, B0inv)
    double priorlam() const;              // sum of log gamma priors of lamst*_j
    double priorscale(double s2) const;   // log inverse-gamma prior of a variance
    double priorscales() const;           // sum of priorscale over the scale means
    // margmhnse_(H, signs, sampling::nselags), the sign of each row that of
    // its slot.
    double nse() const;
    // The ordinate matrix, one row per entry of the ledger.
    const arma::Mat<double>& ordinatematrix() const { return H; }

    // Sets beta (store), lam (store), lambda (lam*), B0inv, a0_, b0_, v0_, d0_.
    void fill(zelreg& r) const;
    // tau2 (scale store) and s2 (its variances under t errors of nu degrees
    // of freedom).
    void fillt(zelreg& r, double nu) const;

private:
    // The row of H of slot; -1 when the ledger has none.
    int row(ordinate slot) const;

    smoothnessprior prior;
    std::vector<ordinate> ledger;
    arma::Mat<double> H;
};

// ---------------------------------------------------------------------------
// Parts of the data with a variance (or scale) of their own
// ---------------------------------------------------------------------------

// One part: its rows of y and X, their cross-products and, for Student-t
// errors, the current square roots of the scale weights (empty otherwise);
// with weights, c holds the weighted cross-products.  X is read only.
struct datapart {
    struct readonly {};
    datapart() = default;
    // The part of y and X, with their cross-products and row groups.
    datapart(arma::Col<double> y, arma::Mat<double> X);
    // The same reading X in place: X must outlive the part.
    datapart(arma::Col<double> y, const arma::Mat<double>& X, readonly);

    arma::Col<double> y;
    const arma::Mat<double> X;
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
// squares, ssr); with ordinates, returns the sum of the log inverse-gamma
// full-conditional densities at star, else 0.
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
// priorscale (a member of r), priorlam and logmarg.
void marginal(zelreg& r, const std::vector<datapart>& parts, const frame& f,
              double nu, double& priorscale, double pdfscale);

}  // namespace sampling

#endif
