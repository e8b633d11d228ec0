// Seemingly-unrelated regressions with the data stacked observation by
// observation: Gaussian and multivariate-t log-likelihoods and the Wishart
// update of the error precision.
#include "blocks/blocks.h"
#include "distributions/distributions.h"

#include <cmath>
#include <stdexcept>

namespace {

// Wishart scale inverse(R0 + F F') with F the m x n residual factors
// (for m = 1, F F' = e'e); writes vech(F F') and nu1 = n + nu0.
arma::Mat<double> wishartupdate(const arma::Mat<double>& F, int n, double nu0,
                                const arma::Mat<double>& R0, double& nu1,
                                arma::Col<double>& S) {
    arma::Mat<double> cross = F * F.t();
    S = vech_(cross);
    nu1 = static_cast<double>(n) + nu0;
    return arma::inv_sympd(R0 + cross);
}

// Residuals of the stacked system as an m x n matrix, one column per observation.
arma::Mat<double> residualmatrix(const arma::Col<double>& y, const arma::Mat<double>& X,
                                 const arma::Col<double>& beta, int m) {
    arma::Col<double> e = y - X * beta;
    if (m == 1) return e.t();
    return vectomatbycol_(e, m);
}

}  // namespace

double liksure_(arma::Col<double> y, int n, int m, arma::Mat<double> X,
                arma::Col<double> beta, arma::Mat<double> Sigma) {
    arma::Col<double> e = y - X * beta;
    arma::Mat<double> E = vectomatbycol_(e, m);
    arma::Mat<double> SigmaE = arma::inv_sympd(Sigma) * E;
    const double Q = arma::dot(arma::vectorise(SigmaE), arma::vectorise(E));
    double logdet = 0.0;
    if (!Sigma.is_empty()) {
        double sign = 0.0;
        if (!arma::log_det(logdet, sign, Sigma) || !std::isfinite(logdet))
            throw std::runtime_error(
                "liksure_: the log-determinant of the error covariance could not be computed");
    }
    return -(static_cast<double>(n) * m / 2.0) * 1.8378770664093453 -
           (static_cast<double>(n) / 2.0) * logdet - Q / 2.0;
}

double liksuret_(arma::Col<double> y, int n, int m, arma::Mat<double> X,
                 arma::Col<double> beta, arma::Mat<double> P, double nu) {
    arma::Col<double> e = y - X * beta;
    arma::Mat<double> E = vectomatbycol_(e, m);
    if (n <= 0 || E.n_cols == 0) return 0.0;
    arma::Col<double> location(m, arma::fill::zeros);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += pdfmvt1_(arma::Col<double>(E.col(i)), location, P, nu);
    return sum;
}

arma::Mat<double> ominvsureupdate_(arma::Col<double> y, int n, arma::Mat<double> X, int K,
                                   arma::Col<double> beta, int m, double nu0,
                                   arma::Mat<double> R0, double& nu1, arma::Col<double>& S) {
    return wishartupdate(residualmatrix(y, X, beta, m), n, nu0, R0, nu1, S);
}

arma::Mat<double> ominvsuretupdate_(arma::Col<double> y, int n, arma::Mat<double> X, int K,
                                    arma::Col<double> beta, int m, arma::Col<double> w,
                                    double nu0, arma::Mat<double> R0, double& nu1,
                                    arma::Col<double>& S) {
    arma::Mat<double> E = residualmatrix(y, X, beta, m);
    // Column i (observation i) is scaled by w_i: the weighted cross-product
    // sum_i w_i^2 e_i e_i'.
    arma::Mat<double> Wm = (w * arma::ones<arma::Row<double> >(m)).t();
    return wishartupdate(Wm % E, n, nu0, R0, nu1, S);
}
