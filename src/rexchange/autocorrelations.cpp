// Sample autocorrelations of MCMC output at lags 1 .. L, as correlations of
// the chain with its lagged copy or as least-squares slopes on it.
#include "rexchange/rexchange.h"

#include <stdexcept>

namespace {

// At lag k both estimators pair x(k .. n-1) with x(0 .. n-1-k). autocor_ correlates the pairs,
// while autocorr_ regresses the later value on the earlier one with an intercept. Their matrix
// forms expect opposite layouts: gibbscor_ reads one chain per row, autocorrm_ one per column.
void requirelags(int L) {
    if (L < 0) throw std::invalid_argument("the number of lags must not be negative");
}

}  // namespace

arma::Mat<double> corr_(arma::Mat<double> A, arma::Mat<double> B) { return arma::cor(A, B); }

arma::Mat<double> autocor_(arma::Col<double> x, int L) {
    requirelags(L);
    const arma::uword n = x.n_elem;
    arma::Mat<double> out(L, 1, arma::fill::zeros);
    for (int k = 1; k <= L; ++k) {
        arma::Col<double> lead = x.rows(k, n - 1);
        arma::Col<double> lag = x.rows(0, n - 1 - k);
        // Each window is centred and scaled by its own mean and deviation, not by those of the
        // whole chain.
        out(k - 1, 0) = arma::as_scalar(arma::cor(lead, lag));
    }
    return out;
}

arma::Mat<double> gibbscor_(arma::Mat<double> X, int L) {
    requirelags(L);
    // L sizes this matrix before autocor_ runs, hence the separate check above.
    arma::Mat<double> out(L, X.n_rows, arma::fill::zeros);
    for (arma::uword i = 0; i < X.n_rows; ++i) out.col(i) = autocor_(X.row(i).t(), L);
    return out;
}

arma::Col<double> autocorr_(arma::Col<double> x, int L) {
    requirelags(L);
    const arma::uword n = x.n_elem;
    arma::Col<double> out(L, arma::fill::zeros);
    for (int k = 1; k <= L; ++k) {
        arma::Col<double> y = x.rows(k, n - 1);
        const arma::uword m = y.n_elem;
        // The ones column is the intercept, so b(1) is the slope. For n = 5 and k = 2, x(2 .. 4)
        // is regressed on x(0 .. 2).
        arma::Mat<double> Z = arma::join_rows(arma::ones<arma::Col<double> >(m), x.rows(0, m - 1));
        arma::Col<double> b = arma::solve(Z, y);
        out(k - 1) = b(1);
    }
    return out;
}

arma::Mat<double> autocorrm_(arma::Mat<double> X, int L) {
    requirelags(L);
    arma::Mat<double> out(L, X.n_cols, arma::fill::zeros);
    for (arma::uword j = 0; j < X.n_cols; ++j) out.col(j) = autocorr_(X.col(j), L);
    return out;
}
