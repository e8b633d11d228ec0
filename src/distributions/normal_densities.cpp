// Normal log-densities (variance or precision form) and the log-densities of
// the normal truncated to an interval, below an upper or above a lower bound.
#include "distributions/distributions.h"

#include <Rmath.h>

namespace {
const double c0 = -0.9189385332046727;  // -log(2 pi)/2
}

// ---------------------------------------------------------------------------
// Standard normal.
// ---------------------------------------------------------------------------

double pdfn1_(double x) { return c0 - (x * x) * 0.5; }

arma::Col<double> pdfn1_(arma::Col<double> x) { return c0 - (x % x) * 0.5; }

arma::Row<double> pdfn1_(arma::Row<double> x) { return c0 - (x % x) * 0.5; }

arma::Mat<double> pdfn1_(arma::Mat<double> X) { return c0 - (X % X) * 0.5; }

// ---------------------------------------------------------------------------
// Normal with mean and variance.  One element: z = (x - mu)/sd,
// (c0 - log sd) - (z/2) z.  The point is compared with the mean
// ("subtraction") before the difference with the standard deviations
// ("element-wise division").
// ---------------------------------------------------------------------------

template <class T>
T lnnormal_sd(const T& X, const T& M, const T& SD) {
    const T Z = (X - M) / SD;
    return (c0 - arma::log(SD)) - (Z * 0.5) % Z;
}

template <class T>
T lnnormal_sd(const T& X, const T& M, double sd) {
    const T Z = (X - M) / sd;
    return (c0 - std::log(sd)) - (Z * 0.5) % Z;
}

// A column repeated in each of k columns.
arma::Mat<double> repeat_columns(const arma::Col<double>& x, arma::uword k) {
    return x * arma::ones<arma::Row<double>>(k);
}

double pdfnor1_(double x, double mu, double s2) {
    const double sd = std::sqrt(s2);
    const double z = (x - mu) / sd;
    return (c0 - std::log(sd)) - z * (z * 0.5);
}

arma::Col<double> pdfnor1_(arma::Col<double> x, arma::Col<double> mu, arma::Col<double> s2) {
    const arma::Col<double> sd = arma::sqrt(s2);
    return lnnormal_sd(x, mu, sd);
}

arma::Col<double> pdfnor1_(arma::Col<double> x, arma::Col<double> mu, double s2) {
    return lnnormal_sd(x, mu, std::sqrt(s2));
}

arma::Col<double> pdfnor1_(double x, arma::Col<double> mu, arma::Col<double> s2) {
    const arma::Col<double> X(mu.n_elem, arma::fill::value(x));
    const arma::Col<double> sd = arma::sqrt(s2);
    return lnnormal_sd(X, mu, sd);
}

arma::Mat<double> pdfnor1_(arma::Mat<double> X, arma::Mat<double> M, arma::Mat<double> S2) {
    const arma::Mat<double> SD = arma::sqrt(S2);
    return lnnormal_sd(X, M, SD);
}

arma::Mat<double> pdfnor1_(arma::Mat<double> X, arma::Mat<double> M, double s2) {
    return lnnormal_sd(X, M, std::sqrt(s2));
}

arma::Mat<double> pdfnor1_(arma::Mat<double> X, arma::Col<double> mu, double s2) {
    return lnnormal_sd(X, repeat_columns(mu, X.n_cols), std::sqrt(s2));
}

arma::Mat<double> pdfnor1_(arma::Col<double> x, arma::Mat<double> M, arma::Mat<double> S2) {
    const arma::Mat<double> SD = arma::sqrt(S2);
    return lnnormal_sd(repeat_columns(x, M.n_cols), M, SD);
}

arma::Mat<double> pdfnor1_(arma::Col<double> x, arma::Mat<double> M, double s2) {
    return lnnormal_sd(repeat_columns(x, M.n_cols), M, std::sqrt(s2));
}

// Normal with mean and precision h: t = (x - mu) sqrt(h),
// (log sqrt(h) + c0) - (t/2) t.
arma::Col<double> pdfnor11_(arma::Col<double> x, arma::Col<double> mu, double h) {
    const double s = std::sqrt(h);
    const arma::Col<double> t = (x - mu) * s;
    return (std::log(s) + c0) - (t * 0.5) % t;
}

// ---------------------------------------------------------------------------
// Log probabilities of the standard normal, computed on the log scale and
// from the tail that is small, so that they stay finite and accurate far in
// the tails (1 - Phi(z) rounds to 0 from z = 8.3 on).
// ---------------------------------------------------------------------------

// log Phi(z).
double lnnormal_lower(double z) {
    if (std::isnan(z)) return z;
    double lower, upper;
    Rf_pnorm_both(z, &lower, &upper, 0, 1);
    return lower;
}

// log(1 - Phi(z)).
double lnnormal_upper(double z) {
    if (std::isnan(z)) return z;
    double lower, upper;
    Rf_pnorm_both(z, &lower, &upper, 1, 1);
    return upper;
}

// log(Phi(zb) - Phi(za)) = log F(far) + log1p(-F(near)/F(far)), with F the
// lower tail when the interval reaches below 0 and the upper tail otherwise.
// An interval of probability 0 gives -inf, a reversed one NaN.
double lnnormal_interval(double za, double zb) {
    const bool upper = za > 0;
    const double lfar = upper ? lnnormal_upper(za) : lnnormal_lower(zb);
    const double lnear = upper ? lnnormal_upper(zb) : lnnormal_lower(za);
    if (lfar == lnear) return R_NegInf;
    return lfar + std::log1p(-std::exp(lnear - lfar));
}

// The truncated forms: the normal log-density less the log probability of the
// region, P - L(Z...), with the bounds standardised as (bound - mu)/sd.
template <class T>
T standardise(const T& bound, const T& M, const T& SD) {
    return (bound - M) / SD;
}

template <class T, class F>
T subtract_elementwise(T P, const T& Z, F lnprob) {
    for (arma::uword i = 0; i < P.n_elem; ++i) P[i] -= lnprob(Z[i]);
    return P;
}

template <class T>
T truncated_interval(const T& X, const T& M, const T& S2, const T& A, const T& B) {
    T P = pdfnor1_(X, M, S2);
    const T SD = arma::sqrt(S2);
    const T Zb = standardise(B, M, SD);
    const T Za = standardise(A, M, SD);
    for (arma::uword i = 0; i < P.n_elem; ++i) P[i] -= lnnormal_interval(Za[i], Zb[i]);
    return P;
}

template <class T>
T truncated_above(const T& X, const T& M, const T& S2, const T& B) {
    const T SD = arma::sqrt(S2);
    return subtract_elementwise(pdfnor1_(X, M, S2), standardise(B, M, SD), lnnormal_lower);
}

template <class T>
T truncated_below(const T& X, const T& M, const T& S2, const T& A) {
    const T SD = arma::sqrt(S2);
    return subtract_elementwise(pdfnor1_(X, M, S2), standardise(A, M, SD), lnnormal_upper);
}

double pdfnor1ab_(double x, double mu, double s2, double a, double b) {
    const double sd = std::sqrt(s2);
    return pdfnor1_(x, mu, s2) - lnnormal_interval((a - mu) / sd, (b - mu) / sd);
}

arma::Col<double> pdfnor1ab_(arma::Col<double> x, arma::Col<double> mu, arma::Col<double> s2,
                             arma::Col<double> a, arma::Col<double> b) {
    return truncated_interval(x, mu, s2, a, b);
}

arma::Mat<double> pdfnor1ab_(arma::Mat<double> X, arma::Mat<double> M, arma::Mat<double> S2,
                             arma::Mat<double> A, arma::Mat<double> B) {
    return truncated_interval(X, M, S2, A, B);
}

double pdfnor1na_(double x, double mu, double s2, double b) {
    return pdfnor1_(x, mu, s2) - lnnormal_lower((b - mu) / std::sqrt(s2));
}

arma::Col<double> pdfnor1na_(arma::Col<double> x, arma::Col<double> mu, arma::Col<double> s2,
                             arma::Col<double> b) {
    return truncated_above(x, mu, s2, b);
}

arma::Mat<double> pdfnor1na_(arma::Mat<double> X, arma::Mat<double> M, arma::Mat<double> S2,
                             arma::Mat<double> B) {
    return truncated_above(X, M, S2, B);
}

double pdfnor1an_(double x, double mu, double s2, double a) {
    return pdfnor1_(x, mu, s2) - lnnormal_upper((a - mu) / std::sqrt(s2));
}

arma::Col<double> pdfnor1an_(arma::Col<double> x, arma::Col<double> mu, arma::Col<double> s2,
                             arma::Col<double> a) {
    return truncated_below(x, mu, s2, a);
}

arma::Mat<double> pdfnor1an_(arma::Mat<double> X, arma::Mat<double> M, arma::Mat<double> S2,
                             arma::Mat<double> A) {
    return truncated_below(X, M, S2, A);
}
