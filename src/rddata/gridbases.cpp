// Value bases of every segment at a set of running-variable points (a
// plotting grid), joined block-diagonally in segment order.
#include "rddata/rddata.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Rows a segment needs before its cut-off rows can be dropped: one for every
// cut-off it is bounded by plus one of its own.
arma::uword neededrows(arma::uword j, arma::uword n, bool cutofflayout) {
    if (!cutofflayout) return 1;
    return (j > 0 && j < n) ? 3 : 2;
}

}  // namespace

zelrddat makeBzgriddat_(arma::Col<double> x, arma::field<arma::Col<double> > knots,
                        arma::Col<double> tau, int layout) {
    const arma::uword n = tau.n_elem;
    const bool cutofflayout = layout == 1;
    zelrddat sorted = sortrdall_(x, tau);
    rdcheckknotfield(knots, n, "makeBzgriddat_");
    std::vector<arma::Mat<double> > blocks(n + 1);
    for (arma::uword j = 0; j <= n; ++j) {
        const arma::Col<double>& points = cutofflayout ? sorted.ztauls(j) : sorted.zls(j);
        if (points.n_elem < neededrows(j, n, cutofflayout))
            throw std::invalid_argument("makeBzgriddat_: segment " + std::to_string(j) +
                                        " holds no point of x");
        arma::Mat<double> Z = makesplinedat_(points, knots(j), 0, 0, 0).Z;
        if (cutofflayout) {
            arma::Mat<double> rows, cutrows;
            rdsplitrows(Z, j, n, rows, cutrows);
            Z = std::move(rows);
        }
        blocks[j] = std::move(Z);
    }
    zelrddat out;
    out.Bz = rdblockdiagonal(blocks, n + 1, true);
    return out;
}
