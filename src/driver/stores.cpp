// The large stores of an estimation request, counted from the request alone
// before any work: those alive together at the largest moments of the run
// (the data set's build, the sampler's start, the mixture's likelihood, the
// result list and the summaries of the draws), as measured by the highest
// resident memory of whole estimations (bench/memory.R).
#include "driver/internal.h"

#include "dpm/dpm.h"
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
    double side = NA_REAL;     // observations of the larger side of the first cut-off
    bool covariates = false;   // W0 or W given
};

requestsizes sizesof(const request& q, const arma::Col<double>& running) {
    requestsizes z;
    z.n = static_cast<double>(running.n_elem);
    const double left =
        q.tau.n_elem ? static_cast<double>(arma::accu(running < q.tau(0))) : z.n;
    z.side = std::max(left, z.n - left);
    z.covariates = q.hasW0 || q.hasW;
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

// What the data set keeps of the observations once built: the segment
// bases (at most the widest segment's columns a row), the spline design Bz
// (withoutBz: moved into the design X and freed with it), the covariate
// blocks and their design Bw, the covariates in segment order and its
// vectors of the observations (segment labels, positions, z in segment
// order and the segments' quantiles: 2.5 doubles a row until the sampler
// ends, 2 then; measured).
void addretained(std::vector<storesize>& v, const requestsizes& z, bool withBz = true,
                 double vectors = 2.5) {
    v.push_back({"the segment bases", z.n, z.qmax});
    if (withBz) v.push_back({"the spline design Bz", z.n, z.q});
    v.push_back({"the covariate blocks", z.n, z.w});
    v.push_back({"the covariate design Bw", z.n, z.w});
    v.push_back({"the covariates W0 and W in segment order", z.n, z.c});
    v.push_back({"the vectors of the data set", z.n, vectors});
}

// R's working memory (measured): about 4 MB while it finds the quantiles of
// a spline column of W, 1 MB while the result list is made or the threads
// of the likelihood run, 2 MB while the draws are summarised.
const double quantileworkdoubles = 524288.0, resultworkdoubles = 131072.0,
             summaryworkdoubles = 262144.0;

// While the data set is built, at its two largest moments.  While the
// whole-column spline of a column of W is made: the segment bases and Bz,
// the covariates as read and as converted, in segment order, the sorting of
// the observations and covariates (4 + 1.5 a covariate), R's quantiles and
// the spline's bases, derivatives and their sum-to-zero forms (ten n x knots
// matrices).  At its end: what it keeps, the covariates as read and
// converted, the QR decomposition that checks W0, the sorting and R's
// quantiles of the segments.
std::vector<std::vector<storesize>> datasetstores(const requestsizes& z) {
    std::vector<storesize> spline = {
        {"the segment bases", z.n, z.qmax},
        {"the spline design Bz", z.n, z.q},
        {"the covariates W0 and W as read and converted", z.n, 2 * z.c},
        {"the covariates W0 and W in segment order", z.n, z.c},
        {"the sorting of the observations and covariates", z.n, 4 + 1.5 * z.c},
        {"R's quantiles of the segments and of the column", z.n, 8},
        {"the spline of a column of W", z.n, 10 * z.spline},
        {"R's working memory", quantileworkdoubles, 1}};
    std::vector<storesize> built;
    addretained(built, z);
    built.push_back({"the covariates W0 and W as read and converted", z.n, 2 * z.c});
    built.push_back({"the QR decomposition of W0", z.n, 2 * z.w0});
    built.push_back({"the sorting and the quantiles of the segments", z.n, 4});
    if (!(z.spline > 0)) return {built};
    return {spline, built};
}

// The sampler's draw stores (the frame's draws of beta, the scales, lam and
// its companions, the ordinates, the mixture's draws) and the result's copies
// of beta, lam and the variances (with the scales under Student-t errors and
// the mixture).
void adddraws(std::vector<storesize>& v, const request& q, const requestsizes& z) {
    v.push_back({"beta draws", 2 * z.k, z.m});
    v.push_back({"scale draws", z.s, z.m});
    v.push_back({"lam draws", 4 * z.L, z.m});
    v.push_back({"ordinates", 3 + 1 + 2 * 3, z.m});
    if (q.mixture()) v.push_back({"the mixture's draws", 4, z.m});
    v.push_back({"the result's lam and variance draws",
                 z.L + (q.model == errormodel::gaussian ? z.s : 2 * z.s), z.m});
}

// The working vectors of a sweep: two under Gaussian errors, six under
// Student-t errors (weights and their draws), four for the mixture (the
// fit, the scales' draws, the allocation and its log counts; measured).
double sweepvectors(const request& q) {
    if (q.mixture()) return 4.0;
    return q.model == errormodel::gaussian ? 2.0 : 6.0;
}

// While the sampler starts: what the data set keeps, y in segment order, the
// design X (a copy of Bz and Bw side by side with covariates, Bz itself
// without), with separate variances the rows of the two sides (X's and y's
// rows and the rows' bands, k + 1.5 a row) made while X lives, the working
// vectors of a sweep and the draws.
std::vector<storesize> samplerstores(const request& q, const requestsizes& z) {
    std::vector<storesize> v;
    addretained(v, z);
    v.push_back({"y in segment order", z.n, 1});
    if (z.covariates) v.push_back({"the design X", z.n, z.k});
    if (q.separate) v.push_back({"the rows of the two sides", z.n, z.k + 1.5});
    v.push_back({"the working vectors of a sweep", z.n, sweepvectors(q)});
    adddraws(v, q, z);
    return v;
}

// While the mixture's likelihood runs, side after side: the sampler's stores
// once X is freed (Bz with it without covariates) and the likelihood's own
// stores on the larger side (likdp3doubles: they depend on the thread
// count).
std::vector<storesize> likelihoodstores(const request& q, const requestsizes& z) {
    std::vector<storesize> v;
    addretained(v, z, z.covariates);
    v.push_back({"y in segment order", z.n, 1});
    v.push_back({"the rows of the two sides", z.n, z.k + 1.5});
    v.push_back({"the working vectors of a sweep", z.n, sweepvectors(q)});
    v.push_back({"the mixture's likelihood of the orderings",
                 dpmreglikelihooddoubles(static_cast<arma::uword>(z.side)), 1});
    adddraws(v, q, z);
    v.push_back({"R's working memory", resultworkdoubles, 1});
    return v;
}

// While the result list is made: what the data set keeps (Bz moved into X
// and freed without covariates), its R copies (the design X, Bz or the
// segment bases, Bw, W0 and W, y and z in segment order and the data set's
// vectors: six doubles a row), the effect draws, the draws and R's working
// memory.
std::vector<storesize> resultstores(const request& q, const requestsizes& z) {
    std::vector<storesize> v;
    addretained(v, z, z.covariates, 2.0);
    v.push_back({"the design X in R", z.n, z.covariates ? z.k : z.q});
    v.push_back({"the segment bases in R", z.n, z.covariates ? z.q : z.qmax});
    v.push_back({"the covariate design Bw in R", z.n, z.w});
    v.push_back({"the covariates W0 and W in R", z.n, z.c});
    v.push_back({"the vectors of the observations in R", z.n, 6});
    v.push_back({"the effect draws", z.cuts, z.m});
    adddraws(v, q, z);
    v.push_back({"R's working memory", resultworkdoubles, 1});
    return v;
}

// While the draws are summarised (coda's effectiveSize and mcmc objects of
// every series of draws, and R's garbage until its next collection): R's
// working memory, six copies of every series and, for each of the first
// 6,000 kept draws (R collects its garbage more often beyond), 600 doubles,
// 21 a coefficient, smoothness value or effect and 104 a variance draw
// (measured on 100 to 50,000 draws).  The data are not added: R collects its
// garbage sooner when they fill its heap (at n = 100,000 and 5,000 draws the
// peak is about that of the summaries alone).
std::vector<storesize> summarystores(const request& q, const requestsizes& z) {
    const double variances = q.model == errormodel::gaussian ? z.s : 2 * z.s;
    const double series = z.k + z.L + z.cuts + variances;
    std::vector<storesize> v = {
        {"R's copies of the draws in their summaries", 6 * series, z.m},
        {"R's garbage while it summarises the draws", std::min(z.m, 6000.0),
         600 + 21 * (z.k + z.L + z.cuts) + 104 * variances}};
    adddraws(v, q, z);
    v.push_back({"R's working memory", summaryworkdoubles, 1});
    return v;
}

}  // namespace

namespace driver {

std::vector<std::vector<storesize>> requeststores(const request& q, const arma::Col<double>& z) {
    const requestsizes sizes = sizesof(q, z);
    std::vector<std::vector<storesize>> phases = datasetstores(sizes);
    phases.push_back(samplerstores(q, sizes));
    if (q.mixture()) phases.push_back(likelihoodstores(q, sizes));
    phases.push_back(resultstores(q, sizes));
    phases.push_back(summarystores(q, sizes));
    return phases;
}

void checkrequeststores(const request& q, const arma::Col<double>& z) {
    for (const std::vector<storesize>& stores : requeststores(q, z))
        korvel::detail::checkstores(stores, "korvelvdxlam0");
}

}  // namespace driver
