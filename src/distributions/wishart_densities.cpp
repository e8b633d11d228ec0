// Dirichlet, Wishart (inverse scale matrix A) and inverse-Wishart (scale
// matrix A) log-densities.
#include "distributions/distributions.h"

namespace {
const double ln2 = 0.6931471805599453;
}

// lgamma(sum a) - sum lgamma(a_i) + sum (a_i - 1) log x_i.
double pdfdir_(arma::Col<double> x, arma::Col<double> a) {
    const double s1 = arma::accu((a - 1) % arma::log(x));
    const double g = lngamma_(arma::accu(a));
    const double sg = arma::accu(lngamma_(arma::Mat<double>(a)));
    return s1 + (g - sg);
}

// -(p nu/2) log 2 - log Gamma_p(nu/2) + (nu/2) log|A|, common to both densities.
double wishart_lnconst(double P, double h, const arma::Mat<double>& A) {
    const double t = (-(P * h)) * ln2;
    const double m = lnmgamma_(static_cast<int>(P), h);
    const double la = lndet1_(arma::chol(A));
    return (t - m) + la * h;
}

// ... + ((nu - p - 1)/2) log|W| - tr(W A)/2.
double pdfwish1_(arma::Mat<double> W, arma::Mat<double> A, double nu) {
    const double h = 0.5 * nu;
    if (W.n_rows == 1) return pdfg1_(W(0, 0), h, 0.5 * A(0, 0));
    const double P = static_cast<int>(W.n_rows);
    double v = wishart_lnconst(P, h, A);
    const double lw = lndet1_(arma::chol(W));
    v = v + lw * (((nu - P) - 1) * 0.5);
    const double tr = arma::trace(W * A);
    return v - tr * 0.5;
}

// ... - ((nu + p + 1)/2) log|W| - tr(W^-1 A)/2.
double pdfiwish1_(arma::Mat<double> W, arma::Mat<double> A, double nu) {
    const double h = 0.5 * nu;
    if (W.n_rows == 1) return pdfig1_(W(0, 0), h, 0.5 * A(0, 0));
    const double P = static_cast<int>(W.n_rows);
    double v = wishart_lnconst(P, h, A);
    const arma::Mat<double> RW = arma::chol(W);
    const arma::Mat<double> Wi = arma::inv(W);
    const double lw = lndet1_(RW);
    v = v - lw * (((P + nu) + 1) * 0.5);
    const double tr = arma::trace(Wi * A);
    return v - tr * 0.5;
}
