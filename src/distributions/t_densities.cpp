// Student-t log-densities: univariate with a squared scale or a precision,
// per-component columns for scale mixtures, and multivariate with an inverse
// scale matrix.
#include "distributions/distributions.h"

namespace {
const double pi = 3.141592653589793;

// 1/(4v) - 1/(24v^3), the first terms of the asymptotic series
//   lgamma((v + 1)/2) - lgamma(v/2) = log(v/2)/2 - 1/(4v) + 1/(24v^3)
//                                     - 1/(20v^5) + ...;
// from tdist::largedf on the remainder is below 1e-19.
double halfgammaseries(double v) {
    const double r = 1.0 / v;
    return r * (0.25 - (r * r) / 24.0);
}
}  // namespace

namespace tdist {

double halfgammaratio(double v) {
    if (v < largedf) return lngamma_((1 + v) * 0.5) - lngamma_(0.5 * v);
    return 0.5 * std::log(0.5 * v) - halfgammaseries(v);
}

// From largedf on: log(v/2)/2 - log(v pi)/2 = -log(2 pi)/2, the normal's.
double lnconst(double v) {
    if (v < largedf) return halfgammaratio(v) - std::log(v * pi) * 0.5;
    return -0.5 * std::log(2.0 * pi) - halfgammaseries(v);
}

// log1p keeps q/v when it is below the rounding of 1 + q/v; q is divided by
// v last, so that no product with v overflows.
double kernel(double q, double v) { return (1 + v) * 0.5 * std::log1p(q / v); }

}  // namespace tdist

double pdft1_(double x, double mu, double s2, double nu) {
    const double e = (1 + nu) * 0.5;
    const double c = tdist::lnconst(nu) - std::log(std::sqrt(s2));
    const double d = x - mu;
    if (nu >= tdist::largedf) return c - tdist::kernel((d * d) / s2, nu);
    const double L = std::log((d * d) / (nu * s2) + 1);
    return c + L * (-e);
}

double pdfmvt1_(double y, double mu, double h, double nu) {
    const double e = (1 + nu) * 0.5;
    const double c = tdist::lnconst(nu) + 0.5 * std::log(h);
    const double d = y - mu;
    if (nu >= tdist::largedf) return c - tdist::kernel((h * d) * d, nu);
    const double Q = std::log(((h * d) * d) / nu + 1);
    return c - Q * e;
}

// Element i equals pdft1_(x(i), mu(i), s2, nu) bit for bit.
arma::Col<double> pdft1_(arma::Col<double> x, arma::Col<double> mu, double s2, double nu) {
    const double e = (1 + nu) * 0.5;
    const double c = tdist::lnconst(nu) - std::log(std::sqrt(s2));
    const arma::Col<double> d = x - mu;
    if (nu >= tdist::largedf) return c - e * arma::log1p(((d % d) / s2) / nu);
    const arma::Col<double> L = arma::log((d % d) / (nu * s2) + 1);
    return c + L * (-e);
}

arma::Col<double> pdft1vv_(arma::Col<double> x, arma::Col<double> mu, double s2, double nu) {
    return pdft1_(std::move(x), std::move(mu), s2, nu);
}

arma::Col<double> pdft1v_(arma::Col<double> x, double mu, double s2, double nu) {
    const arma::Col<double> m(x.n_elem, arma::fill::value(mu));
    return pdft1_(std::move(x), m, s2, nu);
}

arma::Col<double> pdft1vvv_(arma::Col<double> x, arma::Col<double> mu, arma::Col<double> s2,
                            double nu) {
    const double e = (1 + nu) * 0.5;
    const double c = tdist::lnconst(nu);
    const arma::Col<double> d = x - mu;
    const arma::Col<double> q = (d % d) / s2;
    if (nu >= tdist::largedf) return (c - 0.5 * arma::log(s2)) - e * arma::log1p(q / nu);
    return (c - 0.5 * arma::log(s2)) + (-e) * arma::log(1 + q / nu);
}

// Component j: squared scale (1/h)/lam(j), nu(j) degrees of freedom, location
// mu (or mu(j)).
arma::Col<double> pdfmvt2_(double y, double mu, double h, arma::Row<double> lam,
                           arma::Col<double> nu) {
    const double g = 1 / h;
    arma::Col<double> out(lam.n_elem, arma::fill::zeros);
    for (arma::uword j = 0; j < lam.n_elem; ++j) out(j) = pdft1_(y, mu, g / lam(j), nu(j));
    return out;
}

arma::Col<double> pdfmvt2r_(double y, arma::Row<double> mu, double h, arma::Row<double> lam,
                            arma::Col<double> nu) {
    const double g = 1 / h;
    arma::Col<double> out(lam.n_elem, arma::fill::zeros);
    for (arma::uword j = 0; j < lam.n_elem; ++j) {
        const double nuj = nu(j);
        out(j) = pdft1_(y, mu(j), g / lam(j), nuj);
    }
    return out;
}

// Multivariate t of dimension k with inverse scale P = R'R:
// lgamma((nu+k)/2) - lgamma(nu/2) - (k/2) log(nu pi) + log det(R)
//   - ((nu+k)/2) log(1 + (x-mu)'P(x-mu)/nu).
struct mvt_terms {
    double e;   // (nu + k)/2
    double c1;  // the terms free of x
    arma::Mat<double> R;
};

mvt_terms mvt_setup(arma::uword rows, const arma::Mat<double>& P, double nu) {
    const double kd = static_cast<int>(rows);
    const double e = (nu + kd) * 0.5;
    const double c0 = (lngamma_(e) - lngamma_(0.5 * nu)) - (kd * 0.5) * std::log(nu * pi);
    arma::Mat<double> R = arma::chol(P);
    const double S = arma::accu(arma::log(R.diag()));
    return {e, c0 + S, std::move(R)};
}

double pdfmvt1_(arma::Col<double> x, arma::Col<double> mu, arma::Mat<double> P, double nu) {
    const mvt_terms t = mvt_setup(x.n_rows, P, nu);
    const arma::Col<double> z = t.R * (x - mu);
    const double q = arma::dot(z, z);
    return t.c1 - std::log(q / nu + 1) * t.e;
}

arma::Col<double> pdfmvt1_(arma::Mat<double> X, arma::Mat<double> M, arma::Mat<double> P,
                           double nu) {
    const mvt_terms t = mvt_setup(X.n_rows, P, nu);
    const arma::Mat<double> D = X - M;
    arma::Col<double> out(X.n_cols);
    for (arma::uword j = 0; j < X.n_cols; ++j) {
        const arma::Col<double> z = t.R * D.col(j);
        out(j) = t.c1 - std::log(arma::dot(z, z) / nu + 1) * t.e;
    }
    return out;
}

// As above with the quadratic forms taken as the column sums of D % (P D).
arma::Col<double> pdfmvt1a_(arma::Mat<double> X, arma::Mat<double> M, arma::Mat<double> P,
                            double nu) {
    const mvt_terms t = mvt_setup(X.n_rows, P, nu);
    const arma::Mat<double> D = X - M;
    const arma::Col<double> q = arma::sum(D % (P * D), 0).t();
    return t.c1 - arma::log(1 + q / nu) * t.e;
}

// Component j: inverse scale lam(j) H and nu(j) degrees of freedom.  With
// s = sqrt(lam) and z = R(y - mu), H = R'R, the quadratic form of component j
// is sum_i (z_i s_j)^2 and its log det adds k log s_j.
arma::Col<double> pdfmvt2_(arma::Col<double> y, arma::Col<double> mu, arma::Mat<double> H,
                           arma::Row<double> lam, arma::Col<double> nu) {
    const double k = static_cast<int>(y.n_rows);
    const arma::Col<double> s = arma::sqrt(lam).t();
    const arma::Col<double> a = (nu + k) * 0.5;
    const arma::Col<double> c =
        (lngammav_(a) - lngammav_(nu / 2)) - (k * 0.5) * arma::log(nu * pi);
    const arma::Mat<double> R = arma::chol(H);
    const double S = arma::accu(arma::log(R.diag()));
    const arma::Col<double> z = R * (y - mu);
    const arma::Col<double> q = arma::sum(arma::square(z * s.t()), 0).t();
    const arma::Col<double> L = arma::log(1 + q / nu);
    return ((c + k * arma::log(s)) + S) - a % L;
}
