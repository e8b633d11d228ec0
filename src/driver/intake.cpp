// Intake of an estimation request: the R values read with their names, and
// the checks of the whole request, into one record.
#include "driver/internal.h"

#include "mcmc/mcmc.h"
#include "rexchange/rexchange.h"
#include "toolkit/toolkit.h"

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

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return out;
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
    return ": " + listed(parts);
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
    return ", one per prior block (" + listed(parts) + ")";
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

// Column j of a covariate matrix that enters linearly: W0'W0 (its prior
// precision) and X'X hold the column's sum of squares, which must lie between
// 1e-300 and 1e300, within the range of doubles also once it is divided by
// the variance.  The sum is taken as 10^(2 log10(top) + log10(sum (x/top)^2)),
// top the largest |x|, so that it cannot overflow itself.
void checklinearcolumn(const arma::Mat<double>& x, arma::uword j, const char* name) {
    const arma::Col<double> c = arma::abs(x.col(j));
    const double top = c.is_empty() ? 0.0 : c.max();
    if (top == 0.0) return;  // a zero column: the data set names it
    const double log10sum = 2.0 * std::log10(top) + std::log10(arma::accu(arma::square(c / top)));
    if (std::abs(log10sum) > 300.0)
        throw std::invalid_argument("column " + std::to_string(j + 1) + " of " + name +
                                    " must keep its sum of squares (in " + name + "'" + name +
                                    ") between 1e-300 and 1e+300, got 10^" +
                                    toolkit::describe(log10sum, 4) + " (its largest value is " +
                                    toolkit::describe(top) + ")");
}

// The span (largest minus smallest value) of a variable that carries a spline,
// z or a spline column of W, must lie within 1e-13 .. 1e16: the smoothness
// prior's precision scales with powers of the knot spacings, and beyond these
// the coefficients' posterior precision can no longer be factored.  A span of
// 0 is left to the data set, which names it.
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
//  - W0 and the linear columns of W (4 knots or fewer): checklinearcolumn;
//  - the spans of z and of the spline columns of W: checkspan;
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
    for (arma::uword j = 0; j < q.W.n_cols && j < q.nknots.n_elem; ++j)
        if (q.nknots(j) <= 4) checklinearcolumn(q.W, j, "W");
    checkspan(z, "z");
    for (arma::uword j = 0; j < q.W.n_cols && j < q.nknots.n_elem; ++j)
        if (q.nknots(j) > 4) checkspan(q.W.col(j), "column " + std::to_string(j + 1) + " of W");
    if (gaussian) return;
    const bool mixture = q.separate && q.model == driver::errormodel::mixture;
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

}  // namespace

namespace driver {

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
    if (q.separate && q.model == errormodel::mixture) {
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
