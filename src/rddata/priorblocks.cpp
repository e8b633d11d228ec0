// Prior blocks of the data sets and their joining into the stacked and
// block-diagonal members.
#include "rddata/rddata.h"

#include <stdexcept>
#include <string>

namespace {
// Reciprocal condition number below which the data do not tell the anchor
// pair apart; well-placed knots give 1e-2 and more.
const double anchorrcond = 1e-8;
}  // namespace

ordinateprior rdrootprior(const arma::Mat<double>& V, const arma::Mat<double>& D, bool forward,
                          double a, double b, bool meanthroughroot, const std::string& block,
                          const std::string& advice) {
    const arma::uword k = V.n_cols;
    if (k < 3)
        throw std::invalid_argument("prior block: a spline block needs at least three knots, got " +
                                    std::to_string(k));
    const arma::Mat<double> G = V.t() * V;
    const arma::uword a0 = forward ? 0 : k - 2;  // first ordinate of the anchor pair
    const arma::Mat<double> N = G(arma::span(a0, a0 + 1), arma::span(a0, a0 + 1));
    if (!(arma::rcond(N) >= anchorrcond))
        throw std::invalid_argument("data set: the observations do not tell apart the ordinates of "
                                    "the two knots that anchor the prior of " + block + "; " +
                                    advice);
    return ordinaterootprior(D, forward, N, a, b, meanthroughroot);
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
