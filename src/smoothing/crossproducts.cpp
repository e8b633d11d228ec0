// Cross-products of the regression data and the coefficient draws built on
// them: the fixed data's cross-products are formed once per run, the weighted
// data's in one pass per sweep.
#include "smoothing/smoothing.h"
#include "blocks/blocks.h"
#include "distributions/distributions.h"

#ifndef USE_FC_LEN_T
#define USE_FC_LEN_T
#endif
#include <Rconfig.h>
#include <R_ext/BLAS.h>
#ifndef FCONE
#define FCONE
#endif

#include <algorithm>
#include <stdexcept>

namespace {
const arma::uword crossrows = 256;  // rows of X per rank-k update
}

smoothcross smoothcrossprod_(const arma::Mat<double>& X, const arma::Col<double>& y) {
    smoothcross c;
    c.XtX = arma::symmatu(X.t() * X);
    c.Xty = X.t() * y;
    c.yty = arma::dot(y, y);
    return c;
}

smoothcross smoothcrossprod_(const arma::Mat<double>& X, const arma::Col<double>& y,
                             const arma::Col<double>& w) {
    const arma::uword n = X.n_rows, k = X.n_cols;
    if (y.n_elem != n || w.n_elem != n)
        throw std::invalid_argument("smoothcrossprod_: X, y and w differ in their number of rows");
    // One block of weighted rows [w x_i', w y_i] at a time, its outer
    // products added into the upper triangle of the (k + 1) x (k + 1) matrix
    // C = [X'WX, X'Wy; ., y'Wy] by a symmetric rank-k update (dsyrk).
    const int lda = static_cast<int>(std::max<arma::uword>(1, std::min(crossrows, n)));
    const int kc = static_cast<int>(k + 1);
    arma::Mat<double> block(lda, kc), C(kc, kc, arma::fill::zeros);
    const double one = 1.0;
    for (arma::uword r0 = 0; r0 < n; r0 += crossrows) {
        const arma::uword r1 = std::min(n, r0 + crossrows) - 1;
        const int nr = static_cast<int>(r1 - r0 + 1);
        const arma::span rows(r0, r1), head(0, nr - 1);
        for (arma::uword j = 0; j < k; ++j) block(head, j) = X(rows, j) % w(rows);
        block(head, k) = y(rows) % w(rows);
        F77_CALL(dsyrk)("U", "T", &kc, &nr, &one, block.memptr(), &lda, &one, C.memptr(), &kc
                        FCONE FCONE);
    }
    smoothcross c;
    c.XtX = arma::symmatu(C.submat(0, 0, arma::size(k, k)));
    c.Xty = C.submat(0, k, arma::size(k, 1));
    c.yty = C(k, k);
    return c;
}

smoothcross smoothcrossscaled_(const smoothcross& c0, double s20, const smoothcross& c1,
                               double s21) {
    smoothcross c;
    c.XtX = c0.XtX / s20 + c1.XtX / s21;
    c.Xty = c0.Xty / s20 + c1.Xty / s21;
    c.yty = c0.yty / s20 + c1.yty / s21;
    return c;
}

// Normal full conditional of the coefficients given the data part of the
// posterior precision P = X'X/s2 and of the mean v = X'y/s2.
void smoothbetamoments_(const arma::Mat<double>& P, const arma::Col<double>& v,
                        const arma::Col<double>& B0invb0, const arma::Mat<double>& B0inv,
                        arma::Mat<double>& B1inv, arma::Mat<double>& B1, arma::Col<double>& b1) {
    B1inv = P + B0inv;
    B1 = arma::inv_sympd(B1inv);
    b1 = B1 * (v + B0invb0);
}

arma::Col<double> smoothbetadraw_(const smoothcross& c, double s2,
                                  const arma::Col<double>& B0invb0,
                                  const arma::Mat<double>& B0inv,
                                  const arma::Col<double>& betastar, int flag,
                                  double& ordinate) {
    arma::Mat<double> B1inv, B1;
    arma::Col<double> b1;
    smoothbetamoments_(c.XtX * (1.0 / s2), c.Xty * (1.0 / s2), B0invb0, B0inv, B1inv, B1, b1);
    arma::Col<double> draw = rndmvn1_(b1, B1inv);
    ordinate = flag == 1 ? pdfmvn1_(betastar, b1, B1inv) : 0.0;
    return draw;
}

arma::Col<double> smoothbetadraw_(const smoothcross& c0, const smoothcross& c1, double s20,
                                  double s21, const arma::Col<double>& B0invb0,
                                  const arma::Mat<double>& B0inv,
                                  const arma::Col<double>& betastar, int flag,
                                  double& ordinate) {
    const smoothcross c = smoothcrossscaled_(c0, s20, c1, s21);
    arma::Mat<double> B1inv, B1;
    arma::Col<double> b1;
    smoothbetamoments_(c.XtX, c.Xty, B0invb0, B0inv, B1inv, B1, b1);
    const arma::Mat<double> R = arma::chol(B1);  // R'R = B1
    const arma::Mat<double> z = rndn_(static_cast<int>(b1.n_elem), 1);
    arma::Col<double> draw = b1 + R.t() * z;
    ordinate = flag == 1 ? pdfmvn1_(betastar, b1, B1inv) : 0.0;
    return draw;
}

arma::Col<double> smoothtweights_(const arma::Col<double>& y, const arma::Mat<double>& X,
                                  const arma::Col<double>& beta, double tau2, double nu) {
    return smoothtweights_(arma::Col<double>(y - X * beta), tau2, nu);
}

arma::Col<double> smoothtweights_(const arma::Col<double>& e, double tau2, double nu) {
    // The weights depend on the data through the residuals only: handing
    // those over with an empty design gives the same draws without a copy of X.
    const int n = static_cast<int>(e.n_elem);
    return lamreggen_(e, n, arma::Mat<double>(n, 0), arma::Col<double>(), tau2, nu);
}
