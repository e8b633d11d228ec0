// Design matrices of seemingly-unrelated regressions.
#include "toolkit/toolkit.h"

#include <stdexcept>

// Spreads the regressors of m equations into one design matrix interleaved by observation, and
// multiplies a matrix stacked in such blocks by a coefficient row, block by block.
arma::Mat<double> suremat_(arma::Mat<double> X, arma::Col<int> k) {
    const int T = static_cast<int>(X.n_rows);
    const int m = static_cast<int>(k.n_elem);
    for (arma::uword e = 0; e < k.n_elem; ++e) korvel::detail::checksize(k(e), "suremat_()");
    const int K = sumc_(k);
    // Column offsets: equation e owns columns s(e) .. s(e + 1) - 1.
    const arma::Col<int> s = rbind_(0, arma::Col<int>(arma::cumsum(k)));
    arma::Mat<double> Z(static_cast<arma::uword>(m) * T, K, arma::fill::zeros);
    for (int e = 0; e < m; ++e) {
        // With m = 2, equation 1 fills rows 1, 3, 5, ...; its other columns stay zero.
        const arma::Col<arma::uword> rows =
            arma::conv_to<arma::Col<arma::uword> >::from(seqaby_(e, m, T));
        // For k = (2, 3), s is (0, 2, 5), so e = 1 selects columns 2 to 4.
        const arma::Col<arma::uword> cols = arma::conv_to<arma::Col<arma::uword> >::from(
            arma::linspace<arma::Col<double> >(s(e) + 1, s(e + 1), k(e)) - 1);
        Z.submat(rows, cols) = X.cols(cols);
    }
    return Z;
}

arma::Mat<double> multbpWsure_(arma::Row<double> b, arma::Mat<double> W) {
    const arma::uword q = b.n_elem;
    // Must precede the division by q below.
    if (q == 0) throw std::invalid_argument("multbpWsure_(): the coefficient row is empty");
    const arma::uword T = W.n_rows / q;
    arma::Mat<double> R(T, W.n_cols, arma::fill::zeros);
    // With q = 2, row 1 of R combines rows 2 and 3 of W.
    for (arma::uword t = 0; t < T; ++t) R.row(t) = b * W.rows(t * q, t * q + q - 1);
    return R;
}
