// Gaussian priors of coefficient blocks: ordinate-root priors of spline
// blocks and cross-product priors of linear blocks.
#include "splines/splines.h"

#include <stdexcept>
#include <string>

ordinateprior ordinaterootprior(const arma::Mat<double>& D, bool forward,
                                const arma::Mat<double>& Pa, const arma::Mat<double>& Na, double a,
                                double b, bool meanthroughroot) {
    const arma::uword k = D.n_rows;
    if (k < 3)
        throw std::invalid_argument("ordinate prior: a spline block needs at least three ordinates, got " +
                                    std::to_string(k));
    const arma::Mat<double> I = eye_(int(k - 2));
    const arma::uword a0 = forward ? 0 : k - 2;  // first element of the anchor pair
    arma::Col<double> e(k, arma::fill::zeros);
    e(a0) = a;
    e(a0 + 1) = b;
    arma::Mat<double> P, Q, Dinv;
    if (forward) {
        P = blockdiag_(Pa, I);
        Q = blockdiag_(Na, I);
        Dinv = arma::inv(arma::trimatl(D));
    } else {
        P = blockdiag_(I, Pa);
        Q = blockdiag_(I, Na);
        Dinv = arma::inv(arma::trimatu(D));
    }
    ordinateprior blk;
    // u = D g has precision P and covariance Q: g has precision D'PD and
    // covariance Dinv Q Dinv'
    blk.A0inv = D.t() * P * D;
    blk.A0 = Dinv * Q * Dinv.t();
    blk.R = arma::chol(blk.A0inv);
    blk.mean = meanthroughroot ? arma::Col<double>(Dinv * e) : e;
    return blk;
}

ordinateprior linearprior(const arma::Mat<double>& X, const arma::Col<double>& mean, double s) {
    ordinateprior blk;
    blk.A0inv = X.t() * X / s;
    blk.A0 = arma::inv(blk.A0inv);
    blk.R = arma::chol(blk.A0inv);
    blk.mean = mean;
    return blk;
}

ordinateprior unitinfoprior(const arma::Mat<double>& V, const arma::Mat<double>& D, bool forward,
                            double s, double a, double b) {
    const arma::uword k = V.n_cols;
    if (k < 3)
        throw std::invalid_argument("ordinate prior: a spline block needs at least three ordinates, got " +
                                    std::to_string(k));
    const arma::Mat<double> S = arma::inv(arma::Mat<double>(V.t() * V / s));
    const arma::uword a0 = forward ? 0 : k - 2;
    const arma::Mat<double> N = S(arma::span(a0, a0 + 1), arma::span(a0, a0 + 1));
    return ordinaterootprior(D, forward, arma::inv(N), N, a, b, true);
}
