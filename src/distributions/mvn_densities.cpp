// Multivariate-normal log-densities with a precision matrix, and the normal
// log-densities of one observation under every component of a scale mixture.
#include "distributions/distributions.h"

namespace {
const double log2pi = 1.8378770664093453;
}

// Sum of the logs of the diagonal of R, that is log det(R'R) / 2.
double half_lndet(const arma::Mat<double>& R) { return arma::accu(arma::log(R.diag())); }

// log N(x; mu, (R'R)^-1) with R a triangular root of the precision with a
// positive diagonal (the upper Cholesky root, or a lower one).
double pdfmvn1a_(arma::Col<double> x, arma::Col<double> mu, arma::Mat<double> R) {
    const double k = static_cast<int>(x.n_rows);
    const arma::Col<double> z = R * (x - mu);
    const double s = half_lndet(R);
    const double q = arma::dot(z, z);
    return (s - (k * 0.5) * log2pi) - q * 0.5;
}

double pdfmvn1_(arma::Col<double> x, arma::Col<double> mu, arma::Mat<double> P) {
    arma::Mat<double> R = arma::chol(P);
    return pdfmvn1a_(std::move(x), std::move(mu), std::move(R));
}

// One precision for the n cases in the columns of X and M: the factor and
// the constant are computed once.
arma::Col<double> pdfmvn1_(arma::Mat<double> X, arma::Mat<double> M, arma::Mat<double> P) {
    const arma::Mat<double> R = arma::chol(P);
    const arma::Mat<double> D = X - M;
    const double k = static_cast<int>(X.n_rows);
    const double t = half_lndet(R) - (k * 0.5) * log2pi;
    arma::Col<double> out(X.n_cols);
    for (arma::uword j = 0; j < X.n_cols; ++j) {
        const arma::Col<double> z = R * D.col(j);
        out(j) = t - arma::dot(z, z) * 0.5;
    }
    return out;
}

// Component j: variance (1/h)/lam_j about mu (or mu_j).
arma::Col<double> pdfmvn2_(double y, double mu, double h, arma::Row<double> lam) {
    const double v = 1.0 / h;
    arma::Col<double> out(lam.n_elem);
    for (arma::uword j = 0; j < lam.n_elem; ++j) out(j) = pdfnor1_(y, mu, v / lam(j));
    return out;
}

arma::Col<double> pdfmvn2_(double y, arma::Row<double> mu, double h, arma::Row<double> lam) {
    const double v = 1.0 / h;
    arma::Col<double> out(lam.n_elem);
    for (arma::uword j = 0; j < lam.n_elem; ++j) out(j) = pdfnor1_(y, mu(j), v / lam(j));
    return out;
}

// Component j: precision lam_j P.  With z = R(x - mu) and u = sqrt(lam),
// element j = (log det P / 2 + k log u_j) + sum_i log phi(z_i u_j).
arma::Col<double> pdfmvn2_(arma::Col<double> x, arma::Col<double> mu, arma::Mat<double> P,
                           arma::Row<double> lam) {
    const double k = static_cast<int>(x.n_rows);
    const arma::Row<double> u = arma::sqrt(lam);
    const arma::Mat<double> R = arma::chol(P);
    const arma::Col<double> z = R * (x - mu);
    const double L = lndet1_(R);
    const arma::Row<double> S = arma::sum(pdfn1_(arma::Mat<double>(z * u)), 0);
    return ((0.5 * L + k * arma::log(u)) + S).t();
}
