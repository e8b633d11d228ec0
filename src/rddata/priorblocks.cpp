// Prior blocks of the data sets and their joining into the stacked and
// block-diagonal members.
#include "rddata/rddata.h"

#include <stdexcept>
#include <string>

ordinateprior rdrootprior(const arma::Mat<double>& V, const arma::Mat<double>& D, bool forward,
                          double a, double b, bool meanthroughroot) {
    const arma::uword k = V.n_cols;
    if (k < 3)
        throw std::invalid_argument("prior block: a spline block needs at least three knots, got " +
                                    std::to_string(k));
    const arma::Mat<double> G = V.t() * V;
    const arma::uword a0 = forward ? 0 : k - 2;  // first ordinate of the anchor pair
    const arma::Mat<double> N = G(arma::span(a0, a0 + 1), arma::span(a0, a0 + 1));
    return ordinaterootprior(D, forward, N, arma::inv(N), a, b, meanthroughroot);
}

void rdjoinblock(zelrddat& d, arma::uword k, const ordinateprior& blk, int cursor) {
    d.beta0ls(k) = blk.mean;
    d.A0ls(k) = blk.A0;
    d.A0invls(k) = blk.A0inv;
    d.cholA0invls(k) = blk.R;
    d.b0pos(k) = cursor;
    d.kf(k) = int(blk.mean.n_elem);
    if (k == 0) {
        d.beta0r_ = blk.mean;
        d.A0_ = blk.A0;
        d.A0inv_ = blk.A0inv;
    } else {
        d.beta0r_ = arma::join_cols(d.beta0r_, blk.mean);
        d.A0_ = blockdiag_(d.A0_, blk.A0);
        d.A0inv_ = blockdiag_(d.A0inv_, blk.A0inv);
    }
}

arma::Col<double> rdbeta0slice(const arma::Col<double>& beta0, arma::uword pos, arma::uword count) {
    if (count == 0) return arma::Col<double>();
    if (pos + count > beta0.n_elem)
        throw std::invalid_argument("data set: beta0 has " + std::to_string(beta0.n_elem) +
                                    " values, but the prior blocks need entries " +
                                    std::to_string(pos) + " to " +
                                    std::to_string(pos + count - 1));
    return beta0.rows(pos, pos + count - 1);
}
