// Log-likelihoods of linear instrumental-variable models with normal errors:
// the triangular model with one endogenous regressor (all parameters in one
// vector) and the control-function model with k endogenous variables.
#include "blocks/blocks.h"
#include "distributions/distributions.h"

#include <cmath>
#include <stdexcept>

namespace {

// The triangular model's log-likelihood given the structural error precision S.
// data = [y, x, z, W]; theta = [beta (k); delta; gamma (k); pi; three numbers of S].
double triangularloglik(const arma::Col<double>& theta, const arma::Mat<double>& data,
                        const arma::Mat<double>& S) {
    const arma::uword n = data.n_rows;
    const arma::uword k = data.n_cols - 3;
    arma::Col<double> y = data.col(0), x = data.col(1), z = data.col(2);
    arma::Mat<double> W = data.cols(3, data.n_cols - 1);
    arma::Col<double> beta = theta.rows(0, k - 1);
    const double delta = theta(k);
    arma::Col<double> gamma = theta.rows(k + 1, 2 * k);
    const double pi = theta(2 * k + 1);
    // (y, x) = B m + B e with B = A^-1: reduced-form precision A'SA, |A| = 1.
    const arma::Mat<double> A = {{1.0, -delta}, {0.0, 1.0}};
    const arma::Mat<double> Omega = A.t() * S * A;
    arma::Col<double> m0 = W * beta, m1 = W * gamma + z * pi;
    double sum = 0.0;
    for (arma::uword i = 0; i < n; ++i) {
        const arma::Col<double> v = {y(i), x(i)};
        const arma::Col<double> mean = {m0(i) + delta * m1(i), m1(i)};
        sum += pdfmvn1_(v, mean, Omega);
    }
    return sum;
}

// S = L'L with L = [[exp(t1), t2], [0, exp(t3)]].
arma::Mat<double> logcholprecision(const arma::Col<double>& theta, arma::uword k) {
    const arma::Mat<double> L = {{std::exp(theta(2 * k + 2)), theta(2 * k + 3)},
                                 {0.0, std::exp(theta(2 * k + 4))}};
    return L.t() * L;
}

arma::uword exogenous(const arma::Mat<double>& data) { return data.n_cols - 3; }

}  // namespace

double likiv1_(arma::Col<double> theta, arma::Mat<double> data) {
    const arma::uword k = exogenous(data);
    const double t1 = theta(2 * k + 2), t2 = theta(2 * k + 3), t3 = theta(2 * k + 4);
    const arma::Mat<double> S = {{t1, t2}, {t2, t3}};
    return triangularloglik(theta, data, S);
}

double likivlogchol_(arma::Col<double> theta, arma::Mat<double> data) {
    return triangularloglik(theta, data, logcholprecision(theta, exogenous(data)));
}

double likivlogcholN_(arma::Col<double> theta, arma::Mat<double> data) {
    return -likivlogchol_(std::move(theta), std::move(data));
}

double likivlogcholN1_(arma::Col<double> theta, arma::Col<double> theta0,
                       arma::Col<unsigned int> pos, arma::Mat<double> data) {
    theta0.elem(pos) = theta;
    return likivlogcholN_(std::move(theta0), std::move(data));
}

double likiv_(arma::Col<double> y, arma::Col<double> x, arma::Mat<double> W,
              arma::Mat<double> Z, arma::Col<double> beta, arma::Col<double> gamma,
              double s2, arma::Mat<double> P) {
    if (P.n_cols == 0)
        throw std::invalid_argument("likiv_: the first-stage precision P has no columns");
    const int k = static_cast<int>(P.n_cols);
    const arma::uword n = y.n_elem;
    arma::Col<double> u = x - Z * gamma;
    arma::Mat<double> U = vectomatbyrow_(u, k);
    arma::Col<double> l1 = pdfmvn1_(arma::Mat<double>(U.t()), arma::Mat<double>(k, n, arma::fill::zeros), P);
    arma::Col<double> mu = arma::join_rows(W, U) * beta;
    arma::Col<double> l2 = pdfnor1_(y, mu, s2);
    return arma::accu(l1 + l2);
}
