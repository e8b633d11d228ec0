// Pointwise posterior means and standard deviations (divisor: the number of
// draws) of functions linear in one coefficient block each, over the columns
// of a draw matrix whose rows hold the blocks in order.
#include "rexchange/rexchange.h"

#include <functional>

namespace {

// The basis of reported block k, whose coefficients start at row offset of
// the used part of the draws and number q.
using blockbasis = std::function<arma::Mat<double>(arma::uword k, arma::uword offset, arma::uword q)>;

// Sum of the sizes of the first skip blocks.
int leadingsize(const arma::Col<int>& s, arma::uword skip) {
    int f = 0;
    for (arma::uword j = 0; j < skip; ++j) f += s(j);
    return f;
}

// Blocks skip .. nb-1 are reported; one pass over the draws per block with
// running sums of the values and of their squares.
arma::Mat<double> ghatgsdblocks(const arma::Col<int>& s, const arma::Mat<double>& D, arma::uword skip,
                                arma::uword ng, const blockbasis& basis, arma::Mat<double>& gsd) {
    const int f = leadingsize(s, skip);
    const arma::Col<int> reported = s.rows(skip, s.n_elem - 1);
    const int S = f + arma::accu(reported);
    const arma::Mat<double> used = D.rows(f, S - 1);
    const double n = static_cast<double>(used.n_cols);
    arma::Mat<double> ghat(ng, reported.n_elem, arma::fill::zeros);
    gsd.zeros(ng, reported.n_elem);
    arma::uword offset = 0;
    for (arma::uword k = 0; k < reported.n_elem; ++k) {
        const arma::uword q = reported(k);
        const arma::Mat<double> G = basis(k, offset, q);
        arma::Col<double> sum(ng, arma::fill::zeros), sumsq(ng, arma::fill::zeros);
        for (arma::uword i = 0; i < used.n_cols; ++i) {
            arma::Col<double> g = G * used.submat(offset, i, offset + q - 1, i);
            sum += g;
            sumsq += arma::square(g);
        }
        arma::Col<double> mean = sum / n;
        ghat.col(k) = mean;
        gsd.col(k) = arma::sqrt(sumsq / n - mean % mean);  // not clamped at zero
        offset += q;
    }
    return ghat;
}

}  // namespace

arma::Mat<double> calculateghatgsd_(arma::field<arma::Mat<double> > B, arma::Col<int> s, arma::Mat<double> D,
                                    int ng, arma::Mat<double>& gsd) {
    return ghatgsdblocks(s, D, 1, ng, [&](arma::uword k, arma::uword, arma::uword) { return B(k + 1, 0); },
                         gsd);
}

namespace {

// Reported blocks take their columns from one design over all coefficients:
// the field entries top and bottom stacked.
arma::Mat<double> ghatgsdstacked(const arma::Mat<double>& top, const arma::Mat<double>& bottom,
                                 const arma::Col<int>& s, const arma::Mat<double>& D, arma::uword skip,
                                 arma::Mat<double>& gsd) {
    const arma::Mat<double> stacked = arma::join_cols(top, bottom);
    const arma::uword f = leadingsize(s, skip);
    return ghatgsdblocks(
        s, D, skip, stacked.n_rows,
        [&](arma::uword, arma::uword offset, arma::uword q) { return stacked.cols(f + offset, f + offset + q - 1); },
        gsd);
}

}  // namespace

arma::Mat<double> calculateWcghatgsd_(arma::field<arma::Mat<double> > B, arma::Col<int> s, arma::Mat<double> D,
                                      arma::Mat<double>& gsd) {
    return ghatgsdstacked(B(0, 0), B(1, 1), s, D, 3, gsd);
}

arma::Mat<double> calculateWnghatgsd_(arma::field<arma::Mat<double> > B, arma::Col<int> s, arma::Mat<double> D,
                                      arma::Mat<double>& gsd) {
    return ghatgsdstacked(B(0, 0), B(1, 0), s, D, 2, gsd);
}

arma::Mat<double> calculateWnnozghatgsd_(arma::field<arma::Mat<double> > B, arma::Col<int> s,
                                         arma::Mat<double> D, arma::Mat<double>& gsd) {
    return ghatgsdstacked(B(0, 0), B(1, 0), s, D, 1, gsd);
}

arma::Mat<double> calculateWaghatgsd_(arma::field<arma::Mat<double> > B, arma::Col<int> s, arma::Mat<double> D,
                                      arma::Mat<double>& gsd) {
    return ghatgsdstacked(B(0, 1), B(1, 1), s, D, 2, gsd);
}

arma::Mat<double> calculateWanozghatgsd_(arma::field<arma::Mat<double> > B, arma::Col<int> s,
                                         arma::Mat<double> D, arma::Mat<double>& gsd) {
    return ghatgsdstacked(B(0, 1), B(1, 1), s, D, 1, gsd);
}

arma::Mat<double> calculateghatgsdycia_(arma::field<arma::Mat<double> > B, arma::Col<int> s,
                                        arma::Mat<double> D, arma::field<int> F, int h,
                                        arma::Mat<double>& gsd) {
    const arma::uword first = F(0, 0), second = F(1, 0);
    const arma::uword begin = h == 1 ? 0 : first, rows = h == 1 ? first : second;
    return ghatgsdblocks(
        s, D, 1, rows,
        [&](arma::uword k, arma::uword, arma::uword) { return B(k + 1, 0).rows(begin, begin + rows - 1); }, gsd);
}
