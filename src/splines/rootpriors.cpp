// Gaussian priors of coefficient blocks: ordinate-root priors of spline
// blocks and cross-product priors of linear blocks.
#include "splines/splines.h"

#include <stdexcept>
#include <string>

namespace {

// Inverse of the triangular matrix T (lower or upper) with a positive
// diagonal by substitution, without a condition estimate: the covariance of
// a smoothness prior grows geometrically along the knots when the spacings
// exceed 2 units, so a tiny reciprocal condition number is the model, not a
// singular factor.
arma::Mat<double> triangularinverse(const arma::Mat<double>& T, bool lower) {
    return toolkit::trisolve(T, arma::eye(T.n_rows, T.n_rows), lower);
}

// Triangular C with C'C = Pa: upper (the Cholesky factor) or lower (the
// reversed one).
arma::Mat<double> anchorfactor(const arma::Mat<double>& Pa, bool lower) {
    arma::Mat<double> C;
    if (!(lower ? toolkit::cholreversed(C, Pa) : arma::chol(C, Pa)))
        throw std::invalid_argument("ordinate prior: the precision of the anchor pair is not "
                                    "positive definite");
    return C;
}

}  // namespace

ordinateprior ordinaterootprior(const arma::Mat<double>& D, bool forward,
                                const arma::Mat<double>& Pa, double a, double b,
                                bool meanthroughroot) {
    const arma::uword k = D.n_rows;
    if (k < 3)
        throw std::invalid_argument("ordinate prior: a spline block needs at least three ordinates, got " +
                                    std::to_string(k));
    const arma::Mat<double> I = eye_(int(k - 2));
    const arma::uword a0 = forward ? 0 : k - 2;  // first element of the anchor pair
    arma::Col<double> e(k, arma::fill::zeros);
    e(a0) = a;
    e(a0 + 1) = b;
    // u = D g has precision P = C'C with C = blockdiag(Ca, I) (forward) or
    // blockdiag(I, Ca) (backward), Ca'Ca = Pa triangular like D: g has
    // precision D'PD = R'R with the triangular factor R = CD, covariance
    // R^-1 R^-T, and D'PD itself is never factored
    const arma::Mat<double> Ca = anchorfactor(Pa, forward);
    const arma::Mat<double> P = forward ? blockdiag_(Pa, I) : blockdiag_(I, Pa);
    const arma::Mat<double> C = forward ? blockdiag_(Ca, I) : blockdiag_(I, Ca);
    ordinateprior blk;
    blk.A0inv = D.t() * P * D;
    blk.R = C * D;
    const arma::Mat<double> Rinv = triangularinverse(blk.R, forward);
    blk.A0 = Rinv * Rinv.t();
    blk.mean = meanthroughroot ? arma::Col<double>(triangularinverse(D, forward) * e) : e;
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
    return ordinaterootprior(D, forward, arma::inv(N), a, b, true);
}
