// Modified Cholesky factorisation: LDL' with each pivot raised where needed
// (Gill-Murray), so that the factor belongs to G + E with E diagonal, E >= 0.
#include "toolkit/toolkit.h"

#include <algorithm>
#include <cmath>

arma::Mat<double> modchol_(arma::Mat<double> G) {
    const double eps = 2.220446049250313e-16;
    const arma::uword n = G.n_rows;
    // Bounds: the largest diagonal and off-diagonal magnitudes.
    const double gamma = arma::max(arma::abs(arma::diagvec(G)));
    const arma::Mat<double> offdiag = G - arma::diagmat(arma::diagvec(G));
    const double xi = arma::max(arma::max(arma::abs(offdiag)));
    const double delta = eps * std::max(gamma + xi, 1.0);
    const double beta = std::sqrt(std::max({gamma, xi / static_cast<double>(n), eps}));

    arma::Mat<double> L(n, n, arma::fill::eye);
    arma::Col<double> d(n, arma::fill::zeros);
    for (arma::uword j = 0; j < n; ++j) {
        double cjj = G(j, j);
        arma::Col<double> dl;  // d_s L(j, s) for s < j
        if (j > 0) {
            const arma::Row<double> lj = L(j, arma::span(0, j - 1));
            dl = arma::trans(lj % d.head(j).t());
            cjj -= arma::as_scalar(dl.t() * lj.t());
        }
        if (j + 1 == n) {
            d(j) = std::max(std::abs(cjj), delta);
            break;
        }
        arma::Col<double> c = G(arma::span(j + 1, n - 1), j);
        if (j > 0) c -= L(arma::span(j + 1, n - 1), arma::span(0, j - 1)) * dl;
        const double theta = arma::max(arma::abs(c));
        d(j) = std::max({std::abs(cjj), (theta / beta) * (theta / beta), delta});
        L(arma::span(j + 1, n - 1), j) = c / d(j);
    }
    L.each_row() %= arma::sqrt(d).t();
    return L.t();
}
