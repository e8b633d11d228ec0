// Intake of an estimation request: the R values read with their names, and
// the checks of the whole request, into one record.
#include "driver/internal.h"

#include "mcmc/mcmc.h"
#include "rexchange/rexchange.h"
#include "toolkit/toolkit.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using rexchange::checkcoercion;
using rexchange::checkedread;

// Requests that would fail only after the whole run are refused up front.
void checkrunsizes(int n0, int m) {
    if (n0 == NA_INTEGER)
        throw std::invalid_argument("the burn-in length n0 must be a whole number, got NA");
    if (n0 < 0)
        throw std::invalid_argument("the burn-in length n0 must not be negative, got " +
                                    std::to_string(n0));
    if (m == NA_INTEGER)
        throw std::invalid_argument("the number of kept draws m must be a whole number, got NA");
    if (m <= sampling::nselags)
        throw std::invalid_argument("the number of kept draws m must exceed " +
                                    std::to_string(sampling::nselags) +
                                    " (the lags of the numerical standard error), got " +
                                    std::to_string(m));
}

// Non-finite and missing values in the numeric inputs every sampler reads.
void checkfinite(const driver::request& q, const arma::Col<double>& y,
                 const arma::Col<double>& z) {
    using korvel::detail::checkfinite;
    using korvel::detail::checknotna;
    checkfinite(y, "y");
    checkfinite(z, "z");
    checkfinite(q.tau, "tau");
    checkfinite(q.p, "p");
    checkfinite(q.W0, "W0");
    checkfinite(q.W, "W");
    checknotna(q.nknots, "nknots");
    checknotna(q.mz, "mz");
    checknotna(q.mzdel, "mzdel");
    checknotna(q.nminfar, "nminfar");
    checknotna(q.nminnear, "nminnear");
    checkfinite(q.beta0, "beta0");
    checkfinite(q.lam0, "lam0");
    checkfinite(q.lamsd, "lamsd");
    checkfinite(q.lamc, "lamc");
    checkfinite(q.s2mean, "s2mean");
    checkfinite(q.s2sd, "s2sd");
}

std::string counted(arma::uword n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A setting must hold exactly need entries, made up as madeup says ("lamsd
// needs 3 entries, one per prior block (2 segments and W0), got 2").
void checkcount(arma::uword n, arma::uword need, const char* name, const std::string& madeup) {
    if (n != need)
        throw std::invalid_argument(std::string(name) + " needs " +
                                    counted(need, "entry", "entries") + madeup + ", got " +
                                    std::to_string(n));
}

// Whether column i of W enters linearly: 4 knots or fewer.
bool linearcolumn(const driver::request& q, arma::uword i) { return q.nknots(i) <= 4; }

// Prior values of beta0 the data set reads: two per segment, one per column
// of W0, per column of W one (a linear column) or two (a spline column).
arma::uword priorvaluecount(const driver::request& q) {
    arma::uword count = 2 * q.segments() + q.W0.n_cols;
    for (arma::uword i = 0; i < q.W.n_cols; ++i) count += linearcolumn(q, i) ? 1 : 2;
    return count;
}

// How the count of beta0 is made up, naming only the parts the request has.
std::string priorvalueparts(const driver::request& q) {
    std::vector<std::string> parts = {"2 per segment"};
    if (q.hasW0) parts.push_back("1 per column of W0");
    bool linear = false, spline = false;
    for (arma::uword i = 0; i < q.W.n_cols; ++i) (linearcolumn(q, i) ? linear : spline) = true;
    if (linear) parts.push_back("1 per linear column of W");
    if (spline) parts.push_back("2 per spline column of W");
    return ": " + toolkit::listed(parts);
}

// The prior blocks: one per segment, one for W0 (all its columns), one per
// column of W; and how they are made up.
arma::uword blockcount(const driver::request& q) {
    return q.segments() + (q.hasW0 ? 1 : 0) + q.W.n_cols;
}

std::string blockparts(const driver::request& q) {
    std::vector<std::string> parts = {counted(q.segments(), "segment", "segments")};
    if (q.hasW0) parts.push_back("W0");
    if (q.W.n_cols > 0) parts.push_back(counted(q.W.n_cols, "column of W", "columns of W"));
    return ", one per prior block (" + toolkit::listed(parts) + ")";
}

// The lengths of the per-segment, per-column and per-block settings, from
// what the request gives; nknots comes before beta0, whose count it sets.
void checklengths(const driver::request& q) {
    const arma::uword S = q.segments();
    const std::string segment = ", one per segment";
    checkcount(q.p.n_elem, S, "p", segment);
    checkcount(q.mz.n_elem, S, "mz", segment);
    checkcount(q.mzdel.n_elem, S, "mzdel", segment);
    checkcount(q.nminfar.n_elem, S, "nminfar", segment);
    checkcount(q.nminnear.n_elem, S, "nminnear", segment);
    if (q.hasW) {
        const std::string column = ", one per column of W";
        checkcount(q.nknots.n_elem, q.W.n_cols, "nknots", column);
        checkcount(q.quantflag.n_elem, q.W.n_cols, "quantflag", column);
    }
    checkcount(q.beta0.n_elem, priorvaluecount(q), "beta0", priorvalueparts(q));
    const arma::uword L = blockcount(q);
    const std::string block = blockparts(q);
    if (!q.defaultlam0) checkcount(q.lam0.n_elem, L, "lam0", block);
    checkcount(q.lamsd.n_elem, L, "lamsd", block);
    checkcount(q.lamc.n_elem, L, "lamc", block);
}

// Degrees of freedom from nuval, a single number as every scalar setting
// ("nuval: Expecting a single value: [extent=2]."); NULL is refused as a
// type ("[type=NULL; target=double]"), as for the vectors.
double readnu(SEXP nuval) {
    const double nu = checkedread(nuval, "nuval", "a number", false, [&] {
        return Rf_isNull(nuval) ? rtodouble_(nuval) : Rcpp::as<double>(nuval);
    });
    korvel::detail::checkfinite(nu, "nuval");
    return nu;
}

// The largest |value| of column j of x (0 for an empty column).
double largestabs(const arma::Mat<double>& x, arma::uword j) {
    return x.n_rows == 0 ? 0.0 : arma::abs(x.col(j)).max();
}

// log10 of the sum of squares of column j of x, taken as
// 2 log10(top) + log10(sum (x/top)^2), top its largest |value|, so that it
// cannot overflow itself; top is 0 for a zero column (the data set names it).
double log10sumofsquares(const arma::Mat<double>& x, arma::uword j, double& top) {
    top = largestabs(x, j);
    if (top == 0.0) return -arma::datum::inf;
    return 2.0 * std::log10(top) + std::log10(arma::accu(arma::square(x.col(j) / top)));
}

std::string columnname(arma::uword j, const char* name) {
    return "column " + std::to_string(j + 1) + " of " + name;
}

// Column j of a covariate matrix that enters linearly: W0'W0 (its prior
// precision) and X'X hold the column's sum of squares, which must lie between
// 1e-300 and 1e300, within the range of doubles also once it is divided by
// the variance.
void checklinearcolumn(const arma::Mat<double>& x, arma::uword j, const char* name) {
    double top = 0.0;
    const double log10sum = log10sumofsquares(x, j, top);
    if (top == 0.0) return;
    if (std::abs(log10sum) > 300.0)
        throw std::invalid_argument(columnname(j, name) + " must keep its sum of squares (in " +
                                    name + "'" + name + ") between 1e-300 and 1e+300, got 10^" +
                                    toolkit::describe(log10sum, 4) + " (its largest value is " +
                                    toolkit::describe(top) + ")");
}

// The default lam0 of a linear block (W0, or a linear column of W) is the
// larger of 0.5 and the smallest diagonal element of the inverse of its
// precision X'X, at least 1/(the largest sum of squares of its columns) and
// equal to it for one column.  The gamma prior of its smoothness precision,
// mean lam0 and sd lamsd, has the shape a0 = 2 (lam0/lamsd)^2, which the
// samplers accept up to 1e12: a block whose columns are all small puts a0
// beyond that.  The block holds the columns cols of x; its column of the
// largest sum of squares is named.
void checkdefaultlam0(const arma::Mat<double>& x, const arma::uvec& cols, double lamsd,
                      const char* name) {
    const double shapelimit = korvel::detail::shapelimit;
    double log10sum = -arma::datum::inf, top = 0.0;
    arma::uword named = 0;
    for (const arma::uword j : cols) {
        double t = 0.0;
        const double l = log10sumofsquares(x, j, t);
        if (l > log10sum) { log10sum = l; top = t; named = j; }
    }
    const double log10lam0 = -log10sum;
    // A zero column or a lamsd that is not positive is named by the data set
    // and the prior checks; at lam0 = 0.5 the column's scale plays no part.
    if (top == 0.0 || !(lamsd > 0.0) || !(log10lam0 > std::log10(0.5))) return;
    const double log10a0 = std::log10(2.0) + 2.0 * (log10lam0 - std::log10(lamsd));
    if (log10a0 > std::log10(shapelimit))
        throw std::invalid_argument(
            columnname(named, name) + " has a scale (largest |value|) of " +
            toolkit::describe(top) + ", too small for the default lam0's prior: the default "
            "lam0, at least 1/(its sum of squares) = 10^" + toolkit::describe(log10lam0, 4) +
            ", puts the gamma shape 2 (lam0/lamsd)^2 of its smoothness precision above " +
            toolkit::describe(shapelimit) + " (lamsd " + toolkit::describe(lamsd) +
            "): rescale it or give lam0");
}

// The default lam0 of every linear block, with its lamsd (block S is W0, the
// blocks of the columns of W follow; the lengths are checked before).
void checkdefaultlam0s(const driver::request& q) {
    arma::uword block = q.segments();
    if (q.hasW0)
        checkdefaultlam0(q.W0, toolkit::allpositions(q.W0.n_cols), q.lamsd(block++), "W0");
    for (arma::uword j = 0; j < q.W.n_cols; ++j, ++block)
        if (linearcolumn(q, j)) checkdefaultlam0(q.W, arma::uvec{j}, q.lamsd(block), "W");
}

// The prior means beta0 place a prior fit at the data in the units of y: the
// values of a segment or of a spline column of W are ordinates, and a linear
// column's value times the column's largest |value| is its share of the fit.
// Each is bounded as y is (largest): the variance draws grow with the square
// of the prior fit's distance from the data.
void checkpriormeans(const driver::request& q, double largest) {
    const arma::Col<double>& b = q.beta0;
    const auto refuse = [&](arma::uword i, const std::string& times) {
        throw std::invalid_argument(
            "beta0 must keep the prior fit within +-" + toolkit::describe(largest) +
            ", as y (the variance draws grow with its square, and the summaries square "
            "them): element " + std::to_string(i + 1) + " is " + toolkit::describe(b(i)) + times);
    };
    const auto ordinate = [&](arma::uword i) {
        if (std::abs(b(i)) > largest) refuse(i, "");
    };
    const auto linear = [&](arma::uword i, const arma::Mat<double>& x, arma::uword j,
                            const char* name) {
        const double top = largestabs(x, j);
        if (std::abs(b(i)) * top > largest)
            refuse(i, ", times " + toolkit::describe(top) + " (the largest |value| of " +
                          columnname(j, name) + ")");
    };
    arma::uword i = 0;
    for (; i < 2 * q.segments(); ++i) ordinate(i);
    for (arma::uword j = 0; j < q.W0.n_cols; ++j) linear(i++, q.W0, j, "W0");
    for (arma::uword j = 0; j < q.W.n_cols; ++j) {
        if (linearcolumn(q, j)) {
            linear(i++, q.W, j, "W");
        } else {
            ordinate(i++);
            ordinate(i++);
        }
    }
}

// The span (largest minus smallest value) of a variable that carries a spline,
// z or a spline column of W, must lie within 1e-13 .. 1e16: the smoothness
// prior's precision scales with powers of the knot spacings, and beyond these
// the coefficients' posterior precision can no longer be factored.  A span of
// 0 is left to the data set, which names it.  With W0 or W, whose prior mean
// runs through the root, the bound that holds is narrower and depends on the
// knots: checkrootmeans, on the data set.
void checkspan(const arma::Col<double>& x, const std::string& name) {
    const double low = 1e-13, high = 1e16;
    const double span = x.is_empty() ? 0.0 : x.max() - x.min();
    if (span > 0.0 && (span < low || span > high))
        throw std::invalid_argument("the span of " + name + " (largest minus smallest value) "
                                    "must lie between " + toolkit::describe(low) + " and " +
                                    toolkit::describe(high) + " (the smoothness prior cannot be "
                                    "factored beyond), got " + toolkit::describe(span));
}

// Scales of the data and of nu that the run cannot carry through, refused
// before any work.
//  - y beyond 1e76 in absolute value: the variance draws are of the order of
//    y^2 (times nu/(nu - 2), the variance of t errors of unit scale), and the
//    posterior summaries square them (R's overflow past about 1e154);
//  - W0 and the linear columns of W (4 knots or fewer): checklinearcolumn,
//    and with the default lam0 checkdefaultlam0s;
//  - beta0, bounded as y: checkpriormeans;
//  - the spans of z and of the spline columns of W: checkspan (with W0 or W
//    the driver adds checkrootmeans once the data set is built);
//  - nu below 0.01 for the Student-t sampler: the weights of observations near
//    the fit reach 1/nu times the others', the chain sticks to interpolating
//    fits and its log marginal likelihood is meaningless (below about 1e-20 the
//    coefficients' precision cannot even be factored);
//  - nu above 1e16 for the mixture: the cluster values' relative spread
//    sqrt(2/nu) falls towards the rounding of doubles, equal values merge
//    clusters and the concentration's ordinate goes wrong (the limit is the
//    Gaussian model).
void checkscales(const driver::request& q, const arma::Col<double>& y,
                 const arma::Col<double>& z) {
    using toolkit::describe;
    const double tlow = 0.01, mixhigh = 1e16;
    const bool gaussian = q.model == driver::errormodel::gaussian;
    const double factor = !gaussian && q.nu > 2.0 ? q.nu / (q.nu - 2.0) : 1.0;
    const double ylargest = 1e76 / std::sqrt(factor);
    if (!y.is_empty() && arma::abs(y).max() > ylargest) {
        const arma::uword i = arma::abs(y).index_max();
        throw std::invalid_argument(
            "y must lie within +-" + describe(ylargest) + " (the variance draws, of the order "
            "of y^2 times nu/(nu - 2) under t errors, are squared in the summaries): element " +
            std::to_string(i + 1) + " is " + describe(y(i)));
    }
    for (arma::uword j = 0; j < q.W0.n_cols; ++j) checklinearcolumn(q.W0, j, "W0");
    for (arma::uword j = 0; j < q.W.n_cols; ++j)
        if (linearcolumn(q, j)) checklinearcolumn(q.W, j, "W");
    checkpriormeans(q, ylargest);
    if (q.defaultlam0) checkdefaultlam0s(q);
    checkspan(z, "z");
    for (arma::uword j = 0; j < q.W.n_cols; ++j)
        if (!linearcolumn(q, j)) checkspan(q.W.col(j), columnname(j, "W"));
    if (gaussian) return;
    const bool mixture = q.mixture();
    if (!mixture && q.nu < tlow)
        throw std::invalid_argument("nuval (the degrees of freedom) must be at least " +
                                    describe(tlow) + " for Student-t errors (below, the "
                                    "weights of observations near the fit swamp the others), "
                                    "got " + describe(q.nu));
    if (mixture && q.nu > mixhigh)
        throw std::invalid_argument("nuval (the degrees of freedom) must be at most " +
                                    describe(mixhigh) + " for the mixture (beyond, its cluster "
                                    "values are equal in double precision; the limit is the "
                                    "\"gaussian\" model), got " + describe(q.nu));
}

// A prior mean through the root of a spline block (with W0 or W): the
// ordinates m that continue the anchor pair's values with zero second
// differences of the root, (1 - h) m(i-2) + (h - 2) m(i-1) + m(i) = 0 for the
// knot interval h = t(i) - t(i-1) in units of the variable, so that each
// increment is (1 - h) times the previous one.  Over intervals longer than 2
// the mean grows geometrically (1e13 times the anchor values' difference at
// a span of z of 1e3 with mz 8), and with equal anchor values the rounding of
// its zero increment grows so (to 1e14 at 1e5), while the root's rows R m,
// the prior fit it places, are the anchor pair's fit in its two rows and 0 in
// the others.  The digits the mean keeps, relative to the anchor rows' fit,
// are lost to the larger of the rounding of R m, eps max(|R| |m|), and what
// the other rows of R m hold; the prior's every product with the mean (the
// coefficients' draws, the smoothness draws, the prior ordinate) keeps no
// more, and past the bound the runs stopped or drew nonsense.  The anchor
// rows are the first two of a forward block, else the last two.
double rootmeanrounding(const arma::Mat<double>& R, const arma::Col<double>& m, bool forward) {
    const arma::Col<double> fit = arma::abs(R * m);
    const arma::uword k = fit.n_elem, a0 = forward ? 0 : k - 2;
    const double anchors = fit.rows(a0, a0 + 1).max();
    if (anchors == 0.0) return 0.0;  // anchor values 0: the mean is 0
    const double others = forward ? fit.tail(k - 2).max() : fit.head(k - 2).max();
    const double rounding = arma::datum::eps * arma::max(arma::abs(R) * arma::abs(m));
    return std::max(others, rounding) / anchors;
}

void checkrootmean(const zelrddat& d, arma::uword block, bool forward,
                   const arma::Col<double>& x, const std::string& name) {
    const double bound = 1e-4;
    const double rounding = rootmeanrounding(d.cholA0invls(block), d.beta0ls(block), forward);
    if (rounding <= bound) return;  // an overflowing mean (NaN) is refused too
    const arma::Col<double>& K = d.Kls(block);
    const double interval = K.n_elem < 2 ? 0.0 : arma::diff(K).max();
    throw std::invalid_argument(
        name + " spans " + toolkit::describe(x.max() - x.min()) + " with knot intervals up "
        "to " + toolkit::describe(interval) + " units of " + name + ": with W0 or W the prior "
        "mean of the ordinates through the anchor pair's values in beta0 grows by a factor "
        "|1 - h| over each knot interval of h units, and here it reaches 10^" +
        toolkit::describe(std::round(10.0 * std::log10(arma::abs(d.beta0ls(block)).max())) / 10.0) +
        ", beyond the "
        "digits of double precision (its error, relative to the prior fit it places, is " +
        toolkit::describe(rounding, 3) + ", at most " + toolkit::describe(bound) +
        "); rescale " + name + " so that each side spans about 1 to 100");
}

}  // namespace

namespace driver {

void checkrootmeans(const request& q, const zelrddat& d, const arma::Col<double>& z) {
    if (!q.hasW0 && !q.hasW) return;  // without covariates the mean is the anchor pair alone
    const arma::uword S = q.segments(), k0 = q.hasW0 ? S + 1 : S;
    // segment 0 lies below its cut-off (a forward root), the others above
    for (arma::uword j = 0; j < S; ++j) checkrootmean(d, j, j == 0, z, "z");
    for (arma::uword i = 0; i < d.W.n_cols; ++i)
        if (!linearcolumn(q, i)) checkrootmean(d, k0 + i, true, d.W.col(i), columnname(i, "W"));
}

template <class T>
T readarg(SEXP x, const char* name, const char* expected, bool whole) {
    return checkedread(x, name, expected, whole, [&] { return Rcpp::as<T>(x); });
}

template <>
std::string readarg<std::string>(SEXP x, const char* name, const char* expected, bool whole) {
    std::string text = checkedread(x, name, expected, whole, [&] { return Rcpp::as<std::string>(x); });
    if (TYPEOF(x) == STRSXP && STRING_ELT(x, 0) == NA_STRING)
        throw std::invalid_argument(std::string(name) + " must be " + expected + ", got NA");
    return text;
}

template double readarg<double>(SEXP, const char*, const char*, bool);
template int readarg<int>(SEXP, const char*, const char*, bool);
template Rcpp::LogicalVector readarg<Rcpp::LogicalVector>(SEXP, const char*, const char*, bool);
template arma::Col<double> readarg<arma::Col<double> >(SEXP, const char*, const char*, bool);
template arma::Col<int> readarg<arma::Col<int> >(SEXP, const char*, const char*, bool);

void checkvector(SEXP x, const char* name) {
    checkcoercion(x, name, "a numeric vector", false);
    if (Rf_isMatrix(x) && Rf_ncols(x) != 1)
        throw std::invalid_argument(std::string(name) + " must be a numeric vector, got a matrix with " +
                                    std::to_string(Rf_ncols(x)) + " columns");
}

request intake(const arma::Col<double>& y, const arma::Col<double>& z, arma::Col<double> tau,
               SEXP W0, SEXP W, arma::Col<double> p, arma::Col<int> mz, SEXP mzdel,
               SEXP nknots, int /*quant*/, arma::Col<int> quantflag, arma::Col<int> nminfar,
               arma::Col<int> nminnear, arma::Col<double> beta0, SEXP lam0, SEXP lamsd,
               arma::Col<double> lamc, double s2mean, double s2sd, std::string distribution,
               SEXP nuval, double alphamean, double alphasd, int n0, int m,
               Rcpp::LogicalVector hetero) {
    request q;
    // The knot scheme is always 0, whatever was received.
    q.quant = 0;
    const char* numeric = "a numeric vector";
    const char* whole = "a vector of whole numbers";
    q.mzdel = checkedread(mzdel, "mzdel", whole, true, [&] { return rtoai_(mzdel); });
    q.defaultlam0 = Rf_isNull(lam0);
    if (!q.defaultlam0) q.lam0 = checkedread(lam0, "lam0", numeric, false, [&] { return rtoa_(lam0); });
    q.lamsd = checkedread(lamsd, "lamsd", numeric, false, [&] { return rtoa_(lamsd); });
    if (hetero.size() != 1)
        throw Rcpp::not_compatible("hetero: Expecting a single value: [extent=%i].",
                                   static_cast<int>(hetero.size()));
    checkrunsizes(n0, m);
    if (y.n_elem != z.n_elem)
        throw std::invalid_argument("y and z must have the same length (" +
                                    std::to_string(y.n_elem) + " and " +
                                    std::to_string(z.n_elem) + ")");
    if (tau.n_elem < 1) throw std::invalid_argument("tau must hold at least one cut-off");
    q.hasW0 = !Rf_isNull(W0);
    q.hasW = !Rf_isNull(W);
    const char* matrix = "a numeric matrix";
    if (q.hasW0) q.W0 = checkedread(W0, "W0", matrix, false, [&] { return rtoAclone_(W0); });
    if (q.hasW) {
        q.W = checkedread(W, "W", matrix, false, [&] { return rtoAclone_(W); });
        q.nknots = checkedread(nknots, "nknots", whole, true, [&] { return rtoai_(nknots); });
    }
    q.tau = std::move(tau);
    q.p = std::move(p);
    q.mz = std::move(mz);
    q.quantflag = std::move(quantflag);
    q.nminfar = std::move(nminfar);
    q.nminnear = std::move(nminnear);
    q.beta0 = std::move(beta0);
    q.lamc = std::move(lamc);
    q.s2mean = s2mean;
    q.s2sd = s2sd;
    q.alphamean = alphamean;
    q.alphasd = alphasd;
    q.n0 = n0;
    q.m = m;
    q.distribution = std::move(distribution);
    q.hetero = hetero;
    checkfinite(q, y, z);
    checklengths(q);
    // Separate side variances unless hetero is FALSE (NA counts as TRUE);
    // exact, case-sensitive distribution names.
    q.separate = hetero[0] != 0;
    q.model = q.distribution == "gaussian" ? errormodel::gaussian
              : q.distribution == "t"      ? errormodel::t
                                           : errormodel::mixture;
    if (q.model != errormodel::gaussian) q.nu = readnu(nuval);
    if (q.mixture()) {
        korvel::detail::checkfinite(alphamean, "alphamean");
        korvel::detail::checkfinite(alphasd, "alphasd");
        // The mixture's likelihood reads the thread setting after the run: a
        // bad one is refused before it.
        korvel::detail::threadcount();
    }
    checkscales(q, y, z);
    return q;
}

}  // namespace driver
