// Block-scaled prior precision: each diagonal block of the base precision is
// multiplied by its block's current smoothness value.
#include "splines/splines.h"

#include <stdexcept>
#include <string>

// Walks down the diagonal of a copy of A, moving start past each block and refusing one that
// overruns p. Entries outside the nb blocks keep their values from A.
arma::Mat<double> makeB0inv_(arma::Mat<double> A, arma::Col<double> lam, arma::Col<int> sizes,
                             int p, int nb) {
    if (p < 0) throw std::invalid_argument("makeB0inv_: negative order " + std::to_string(p));
    // The zero matrix makes Armadillo reject an A that is not p x p.
    arma::Mat<double> out = A + arma::zeros<arma::Mat<double> >(p, p);
    arma::uword start = 0;
    for (int i = 0; i < nb; ++i) {
        const int size = sizes(i);
        if (size < 1 || start + arma::uword(size) > arma::uword(p))
            throw std::invalid_argument("makeB0inv_: block " + std::to_string(i) + " of size " +
                                        std::to_string(size) + " does not fit the " +
                                        std::to_string(p) + " x " + std::to_string(p) + " matrix");
        const arma::span s(start, start + size - 1);
        // Sizes (1, 2) with lam (2, 5) double entry (0, 0) and multiply rows and columns 1 to 2 by
        // 5.
        out(s, s) = lam(i) * A(s, s);
        start += size;
    }
    return out;
}
