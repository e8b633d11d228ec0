// Numerical standard error of averaged posterior ordinates: Bartlett
// lag-window covariance of the row means and the delta method for the sum of
// their logarithms.
#include "rexchange/rexchange.h"

#include <stdexcept>

arma::Mat<double> gibbsnw_(arma::Mat<double> X, int L, arma::Col<double>& means) {
    if (X.n_rows == 0)
        throw std::invalid_argument("gibbsnw_: the matrix of ordinates has no rows");
    const double G = static_cast<double>(X.n_cols);
    means = arma::sum(X, 1) / G;
    arma::Mat<double> Xc = X.each_col() - means;
    arma::Mat<double> gamma0 = (Xc * Xc.t()) / G;
    // V = (Gamma_0 + sum_s w_s (Gamma_s + Gamma_s')) / G with w_s = 1 - s/(L+1);
    // every lag product is divided by G.
    arma::Mat<double> lags(X.n_rows, X.n_rows, arma::fill::zeros);
    const arma::uword lastrow = Xc.n_rows - 1, lastcol = Xc.n_cols - 1;
    for (int s = 1; s <= L; ++s) {
        const double w = 1.0 - static_cast<double>(s) / (L + 1.0);
        const arma::subview<double> A = Xc.submat(0, s, lastrow, lastcol);
        const arma::subview<double> B = Xc.submat(0, 0, lastrow, lastcol - s);
        lags += w * ((B * A.t()) / G + (A * B.t()) / G);
    }
    return (gamma0 + lags) / G;
}

namespace {

double deltamethodse(const arma::Mat<double>& V, const arma::Col<double>& a) {
    return std::sqrt(arma::as_scalar((a.t() * V) * a));
}

}  // namespace

double margnse_(arma::Mat<double> H, int q) {
    arma::Col<double> hbar;
    arma::Mat<double> V = gibbsnw_(H, q, hbar);
    return deltamethodse(V, 1.0 / hbar);
}

double margmhnse_(arma::Mat<double> H, arma::Col<int> signs, int q) {
    arma::Col<double> hbar;
    arma::Mat<double> V = gibbsnw_(H, q, hbar);
    return deltamethodse(V, arma::conv_to<arma::Col<double> >::from(signs) % (1.0 / hbar));
}
