// Linear random-effects panel model, units stacked T(i) rows each:
// y_i = X_i beta + W_i b_i + e_i, e_i ~ N(0, s2 I), b_i ~ N(0, Dinv^-1).
#include "blocks/blocks.h"
#include "distributions/distributions.h"

#include <cmath>
#include <functional>

namespace {

// Visits the units in order with their first row and row count.
void forunits(int N, const arma::Col<int>& T,
              const std::function<void(int unit, arma::uword first, arma::uword rows)>& f) {
    // first is the running sum of the earlier counts: T = (3, 2, 4) gives starts 0, 3 and 5. The
    // rows of y, X and W must therefore be stacked in the same unit order as T.
    arma::uword first = 0;
    for (int i = 0; i < N; ++i) {
        const int rows = T(i);
        f(i, first, static_cast<arma::uword>(rows));
        first += rows;
    }
}

arma::span unitrows(arma::uword first, arma::uword rows) {
    // The end of an arma::span is inclusive, so first = 3 with rows = 2 covers rows 3 and 4. rows
    // must be at least 1, since an empty unit cannot be expressed this way.
    return arma::span(first, first + rows - 1);
}

// Sum over units of log N(y_i; X_i beta, V_i), V_i^-1 by the Woodbury form.
double panelloglik(const arma::Col<double>& y, int N, const arma::Mat<double>& X,
                   const arma::Mat<double>& W, const arma::Col<int>& T,
                   const arma::Col<double>& beta, double s2, const arma::Mat<double>& Dinv) {
    double sum = 0.0;
    forunits(N, T, [&](int, arma::uword first, arma::uword rows) {
        const arma::span r = unitrows(first, rows);
        arma::Mat<double> Wi = W.rows(r.a, r.b);
        // The random effects are integrated out, which makes the rows of a unit correlated while
        // units stay independent. The inverse is passed on as it is, because pdfmvn1_ takes a
        // precision.
        arma::Mat<double> Vinv = matinverse3(static_cast<int>(rows), 1.0 / s2, Wi, Dinv);
        sum += pdfmvn1_(arma::Col<double>(y.rows(r.a, r.b)),
                        arma::Col<double>(X.rows(r.a, r.b) * beta), Vinv);
    });
    return sum;
}

}  // namespace

double likpanelg(arma::Col<double> y, int N, arma::Mat<double> X, int k, arma::Mat<double> W,
                 int q, arma::Col<int> T, arma::Col<double> beta, double s2,
                 arma::Mat<double> Dinv) {
    return panelloglik(y, N, X, W, T, beta, s2, Dinv);
}

// Unpacks one unrestricted vector for use by an optimiser: the exponentials keep s2 and the
// diagonal of L positive, so D = LL' is positive definite for moderate finite theta. With k = 3
// and q = 2, entries 0 to 2 are beta, entry 3 is log s2 and entries 4 to 6 fill L.
double likpanelgformax(arma::Col<double> theta, arma::Col<double> y, int N,
                       arma::Mat<double> X, int k, arma::Mat<double> W, int q,
                       arma::Col<int> T) {
    // theta = [beta; log s2; lower-triangular factor of D row by row, log diagonal].
    arma::Col<double> beta = theta.rows(0, k - 1);
    const double s2 = std::exp(theta(k));
    arma::Mat<double> L = xpndlowexp(arma::Col<double>(theta.rows(k + 1, k + q * (q + 1) / 2)));
    arma::Mat<double> Dinv = arma::inv(L * L.t());
    return panelloglik(y, N, X, W, T, beta, s2, Dinv);
}

// Adds up the generalised least squares terms X_i' V_i^-1 X_i and X_i' V_i^-1 y_i over units, so
// beta is updated with the b_i integrated out. The posterior precision is the return value and the
// posterior mean goes to b1.
arma::Mat<double> betapanelupdate_(arma::Col<double> y, int N, arma::Mat<double> X, int k,
                                   arma::Mat<double> W, int q, arma::Col<int> T, double s2,
                                   arma::Mat<double> Dinv, arma::Mat<double> B0invb0,
                                   arma::Mat<double> B0inv, arma::Col<double>& b1,
                                   arma::Mat<double>& B1) {
    arma::Mat<double> A(k, k, arma::fill::zeros);
    arma::Col<double> u(k, arma::fill::zeros);
    forunits(N, T, [&](int, arma::uword first, arma::uword rows) {
        const arma::span r = unitrows(first, rows);
        arma::Mat<double> Xi = X.rows(r.a, r.b);
        arma::Mat<double> P = arma::eye(rows, rows) / s2;
        arma::Mat<double> Vinv = matinverse_(P, W.rows(r.a, r.b), Dinv);
        A += Xi.t() * Vinv * Xi;
        u += Xi.t() * Vinv * y.rows(r.a, r.b);
    });
    arma::Mat<double> B1inv = B0inv + A;
    // B0invb0 is already the prior precision times the prior mean, so it is added without another
    // multiplication by B0inv.
    b1 = arma::solve(B1inv, arma::Col<double>(B0invb0 + u));
    return B1inv;
}

// Draws b_i given beta, one unit after another, since the b_i are independent once beta, s2 and
// Dinv are fixed. Column i of the result belongs to unit i. fitted receives W_i b_i without the X
// beta part and must already have as many rows as y, because it is written block by block.
arma::Mat<double> bipanelgen_(arma::Col<double> y, int N, arma::Mat<double> X, int k,
                              arma::Mat<double> W, int q, arma::Col<int> T,
                              arma::Col<double> beta, double s2, arma::Mat<double> Dinv,
                              arma::Col<double>& fitted) {
    arma::Col<double> r = y - X * beta;
    const double h = 1.0 / s2;
    arma::Mat<double> draws(q, N > 0 ? N : 0, arma::fill::zeros);
    forunits(N, T, [&](int i, arma::uword first, arma::uword rows) {
        const arma::span s = unitrows(first, rows);
        arma::Mat<double> Wi = W.rows(s.a, s.b);
        arma::Mat<double> P = Dinv + h * (Wi.t() * Wi);
        arma::Col<double> m = arma::solve(P, arma::Col<double>(h * Wi.t() * r.rows(s.a, s.b)));
        // P is the conditional precision, not a covariance, and m solves P m = h W_i' r_i.
        arma::Col<double> b = rndmvn1_(m, P);
        draws.col(i) = b;
        fitted.rows(s.a, s.b) = Wi * b;
    });
    return draws;
}
