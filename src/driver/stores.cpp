// The large stores of an estimation request, counted from the request alone
// before any work: those alive together while the data set is built, while
// the sampler runs and while the result list is made.
#include "driver/internal.h"

#include "toolkit/toolkit.h"

#include <algorithm>
#include <vector>

namespace {

using driver::errormodel;
using driver::request;
using korvel::detail::storesize;

// The sizes of a request's design and draws.  The knots of segment j are at
// most mz(j) far ones and mzdel(j) near ones sharing a point (mz(j) without a
// near band); a column of W with more than 4 knots gives a spline block of
// one column fewer than its knots, one with 4 or fewer one linear column.
// Counts above the observations are left to the data set's refusal.
struct requestsizes {
    double n = NA_REAL;        // observations
    double q = NA_REAL;        // spline columns of all segments
    double qmax = NA_REAL;     // spline columns of the widest segment
    double c = NA_REAL;        // columns of W0 and W
    double w = NA_REAL;        // covariate design columns
    double spline = NA_REAL;   // knots of the widest spline column of W (0: none)
    double w0 = NA_REAL;       // columns of W0
    double k = NA_REAL;        // design columns
    double L = NA_REAL;        // prior blocks
    double s = NA_REAL;        // variance rows
    double cuts = NA_REAL;     // cut-offs
    double m = NA_REAL;        // kept draws
};

requestsizes sizesof(const request& q, arma::uword n) {
    requestsizes z;
    z.n = static_cast<double>(n);
    z.q = z.qmax = 0.0;
    const arma::uword S = std::min({q.segments(), q.mz.n_elem, q.mzdel.n_elem});
    for (arma::uword j = 0; j < S; ++j) {
        const double far = std::max(q.mz(j), 0), near = std::max(q.mzdel(j), 0);
        // more knots than observations are refused by the data set's builder
        const double knots = std::min(std::max(far, far + near - 1.0), z.n);
        z.q += knots;
        z.qmax = std::max(z.qmax, knots);
    }
    z.w0 = static_cast<double>(q.W0.n_cols);
    z.c = z.w0 + static_cast<double>(q.W.n_cols);
    z.w = z.w0;
    z.spline = 0.0;
    for (arma::uword i = 0; i < q.W.n_cols && i < q.nknots.n_elem; ++i) {
        const double knots = std::min(static_cast<double>(std::max(q.nknots(i), 0)), z.n);
        z.w += knots <= 4 ? 1.0 : knots - 1.0;
        if (knots > 4) z.spline = std::max(z.spline, knots);
    }
    z.k = z.q + z.w;
    z.L = static_cast<double>(q.segments()) + (q.hasW0 ? 1.0 : 0.0) +
          static_cast<double>(q.W.n_cols);
    z.s = q.separate ? 2.0 : 1.0;
    z.cuts = static_cast<double>(q.tau.n_elem);
    z.m = q.m;
    return z;
}

// What the data set keeps of the observations: the segment bases (at most
// the widest segment's columns a row), the spline design Bz, the covariate
// blocks and their design Bw, the covariates in segment order and the
// vectors of the observations (segment labels, positions, y and z in
// segment order).
void addretained(std::vector<storesize>& v, const requestsizes& z) {
    v.push_back({"the segment bases", z.n, z.qmax});
    v.push_back({"the spline design Bz", z.n, z.q});
    v.push_back({"the covariate blocks", z.n, z.w});
    v.push_back({"the covariate design Bw", z.n, z.w});
    v.push_back({"the covariates W0 and W in segment order", z.n, z.c});
    v.push_back({"the vectors of the observations", z.n, 4});
}

// While the data set is built: besides what it keeps, the covariates as
// read, the whole-column spline of a column of W (its bases and
// derivatives), the QR decomposition that checks W0, and the sorting and
// R's quantiles of the segments.
std::vector<storesize> datasetstores(const requestsizes& z) {
    std::vector<storesize> v;
    addretained(v, z);
    v.push_back({"the covariates W0 and W as read", z.n, z.c});
    v.push_back({"the spline of a column of W", z.n, 8 * z.spline});
    v.push_back({"the QR decomposition of W0", z.n, 2 * z.w0});
    v.push_back({"the sorting and the quantiles of the segments", z.n, 4});
    return v;
}

// The result's copies of the sampler's draws: beta, lam and the variances
// (with the scales under Student-t errors and the mixture).
void addresultdraws(std::vector<storesize>& v, const request& q, const requestsizes& z) {
    v.push_back({"the result's beta draws", z.k, z.m});
    v.push_back({"the result's lam draws", z.L, z.m});
    v.push_back({"the result's variance draws",
                 q.model == errormodel::gaussian ? z.s : 2 * z.s, z.m});
}

// The mixture's likelihood of the orderings: 2n - 1 uniforms an ordering for
// a batch in each of at least threads + 1 slots, or up to 64 MB of them, and
// the cluster state of every thread.
double orderingdoubles(double n) {
    const double threads = korvel::detail::threadcount();
    return std::max((threads + 1.0) * 2.0 * n, 8388608.0) + threads * n;
}

// While the sampler runs: the data set, the design X (a copy of Bz and Bw
// side by side with covariates), the rows of the two sides' parts with
// separate variances, the working vectors of a sweep, the draw stores, the
// ordinates of the marginal likelihood (at most three ledger rows, a reduced
// run's row and the standard error's two copies of the ledger) and the
// result's copies of the draws.
std::vector<storesize> samplerstores(const request& q, const requestsizes& z) {
    std::vector<storesize> v = {{"beta draws", z.k, z.m}};
    const bool covariates = q.hasW0 || q.hasW, t = q.model != errormodel::gaussian;
    const bool mixture = q.separate && q.model == errormodel::mixture;
    addretained(v, z);
    if (covariates) v.push_back({"the design X", z.n, z.k});
    if (q.separate) v.push_back({"the rows of the two sides", z.n, z.k + 1});
    v.push_back({"the working vectors of a sweep", z.n, mixture ? 20.0 : t ? 6.0 : 2.0});
    if (mixture) v.push_back({"the orderings of the mixture's likelihood", orderingdoubles(z.n), 1});
    v.push_back({"scale draws", z.s, z.m});
    for (const char* store : {"lam draws", "lamst draws", "nu1 draws", "d1 draws"})
        v.push_back({store, z.L, z.m});
    v.push_back({"ordinates", 3 + 1 + 2 * 3, z.m});
    if (mixture) v.push_back({"the mixture's draws", 4, z.m});
    addresultdraws(v, q, z);
    return v;
}

// While the result list is made: the R copies of the data set (the design
// X, Bz and the segment bases, Bw, W0 and W, y, z and the segment labels),
// the sampler's draws, the effect draws, and for the summary of the beta
// draws their copies (its own, transposed, and two for coda) and coda's
// working copies in effectiveSize (about eight draw matrices, measured).
std::vector<storesize> resultstores(const request& q, const requestsizes& z) {
    const bool covariates = q.hasW0 || q.hasW;
    std::vector<storesize> v = {
        {"eight working copies of the beta draws in coda's effectiveSize", 8 * z.k, z.m},
        {"four copies of the beta draws in their summary", 4 * z.k, z.m}};
    addresultdraws(v, q, z);
    v.push_back({"the effect draws", z.cuts, z.m});
    v.push_back({"the design X in R", z.n, covariates ? z.k : z.q});
    v.push_back({"the segment bases in R", z.n, covariates ? z.q : z.qmax});
    v.push_back({"the covariate design Bw in R", z.n, z.w});
    v.push_back({"the covariates W0 and W in R", z.n, z.c});
    v.push_back({"the vectors of the observations in R", z.n, 4});
    return v;
}

}  // namespace

namespace driver {

void checkrequeststores(const request& q, arma::uword n) {
    const requestsizes z = sizesof(q, n);
    const char* who = "korvelvdxlam0";
    korvel::detail::checkstores(datasetstores(z), who);
    korvel::detail::checkstores(samplerstores(q, z), who);
    korvel::detail::checkstores(resultstores(q, z), who);
}

}  // namespace driver
