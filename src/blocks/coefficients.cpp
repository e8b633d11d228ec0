// Conjugate coefficient draws: normal full conditionals of regression
// coefficients given the error variance, and the joint draw of coefficients
// and variance under the normal-inverse-gamma prior.
#include "blocks/blocks.h"
#include "distributions/distributions.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// Posterior moments from the data cross-products already scaled by the
// variance: B1inv = XtX + B0inv, B1 = B1inv^-1, b1 = B1 (Xty + B0invb0).
arma::Mat<double> conjugatemoments(const arma::Mat<double>& XtX, const arma::Col<double>& Xty,
                                   const arma::Col<double>& B0invb0,
                                   const arma::Mat<double>& B0inv, arma::Col<double>& b1,
                                   arma::Mat<double>& B1) {
    arma::Mat<double> B1inv = XtX + B0inv;
    arma::Mat<double> cov = arma::inv_sympd(B1inv);
    arma::Col<double> rhs = Xty + B0invb0;
    B1 = cov;
    b1 = cov * rhs;
    return B1inv;
}

double logordinate(int flag, const arma::Col<double>& betastar, const arma::Col<double>& b1,
                   const arma::Mat<double>& B1inv) {
    return flag == 1 ? pdfmvn1_(betastar, b1, B1inv) : 0.0;
}

// The scale d1 of the variance's inverse-gamma posterior in the joint
// conjugate draw, with the posterior mean b1 = B1inv^-1 r, r = X'y + B0inv b0.
// The direct form
//   d1 = d0 + y'y + b0'B0inv b0 - b1'B1inv b1
// subtracts two quadratic forms that grow with the prior precision (the
// knot spacings of a running variable of small or large span make B0inv's
// entries huge) while d1 stays of the order of the residual sum of squares,
// and its error is of first order in the error of b1 (b1 from the explicit
// inverse B1 carries errors of eps times B1inv's condition number). The
// residual form, equal in exact arithmetic,
//   d1 = d0 + (y'y - 2 b1'X'y + b1'X'X b1) + (b1 - b0)'B0inv (b1 - b0),
// is the minimum over b of the quadratic (y - Xb)'(y - Xb) + (b - b0)'B0inv
// (b - b0) at b1, so its error is of second order in b1's.
// A test of the direct form against the rounding of its terms (eps times the
// largest) does not see b1's error: at spans of z near 1e-12 it came out
// positive and 1e5 to 1e6 times too large.  Rule: the direct form stands
// while the two forms agree to a relative scaleagreement of 1% (so ordinary
// requests keep its bits: at spans of z of 100 a side and mz 8 with W0 they
// differ by up to 1.5e-4, where the faults are off by 100% and more; the
// check costs two k x k products); otherwise b1
// is solved again through the Cholesky factor of B1inv (backward stable,
// unlike the explicit inverse; kept from the inverse if B1inv has none), and
// d1 is the residual form at that b1, which is also the mean of the draw.
// Given a factor U of the prior precision (U'U = B0inv, the blocks' roots of
// a smoothness prior), the residual form takes its prior term as
// |U (b1 - b0)|^2: a prior mean through the root carries the anchor pair's
// increment through every knot interval h times (1 - h), so over long
// intervals b0 is far larger than the prior fit it places (1e11 to 1e13 at
// spans of z of 1e3 to 3e3), and b0'B0inv b0 and (b1 - b0)'B0inv (b1 - b0)
// formed through B0inv then lose more than all their digits (their error is
// eps |B0inv| |b0|^2), while U (b1 - b0), whose rows are the second
// differences of the root, errs by eps |U| |b0| only.
const double scaleagreement = 1e-2;

struct conjugatescale {
    arma::Col<double> b1;
    double d1 = NA_REAL;
};

// The prior's quadratic form (b - b0)'B0inv (b - b0), as |U (b - b0)|^2 when
// a factor U is given (else empty).
double priorquadratic(const arma::Col<double>& b, const arma::Col<double>& b0,
                      const arma::Mat<double>& B0inv, const arma::Mat<double>& U) {
    const arma::Col<double> e = b - b0;
    if (U.is_empty()) return arma::dot(e, B0inv * e);
    const arma::Col<double> u = U * e;
    return arma::dot(u, u);
}

double residualscale(double yty, const arma::Col<double>& Xty, const arma::Mat<double>& XtX,
                     const arma::Col<double>& b0, const arma::Mat<double>& B0inv,
                     const arma::Mat<double>& U, double d0, const arma::Col<double>& b1) {
    return d0 + (yty - 2.0 * arma::dot(b1, Xty) + arma::dot(b1, XtX * b1)) +
           priorquadratic(b1, b0, B0inv, U);
}

conjugatescale posteriorscale(double yty, const arma::Col<double>& Xty,
                              const arma::Mat<double>& XtX, const arma::Col<double>& b0,
                              const arma::Col<double>& B0invb0, const arma::Mat<double>& B0inv,
                              const arma::Mat<double>& B0root, double d0,
                              const arma::Mat<double>& B1inv, const arma::Mat<double>& B1) {
    conjugatescale out;
    const arma::Col<double> r = B0invb0 + Xty;
    out.b1 = B1 * r;
    out.d1 = (d0 + yty) + (arma::as_scalar(b0.t() * B0inv * b0) -
                           arma::as_scalar(out.b1.t() * B1inv * out.b1));
    const double residual = residualscale(yty, Xty, XtX, b0, B0inv, B0root, d0, out.b1);
    if (std::abs(out.d1 - residual) <= scaleagreement * std::abs(residual)) return out;
    arma::Mat<double> U;  // U'U = B1inv
    if (arma::chol(U, B1inv))
        out.b1 = toolkit::trisolve(U, toolkit::trisolve(U.t(), r, true), false);
    out.d1 = residualscale(yty, Xty, XtX, b0, B0inv, B0root, d0, out.b1);
    return out;
}

}  // namespace

namespace coefficients {

arma::Col<double> covariancedraw(const std::string& who, const arma::Col<double>& b1,
                                 const arma::Mat<double>& B1, int k) {
    if (k < 0 || static_cast<arma::uword>(k) != b1.n_elem)
        throw std::invalid_argument(who + ": k must equal the number of coefficients (" +
                                    std::to_string(b1.n_elem) + "), got " + std::to_string(k));
    return rndmvn_(b1, B1);
}

}  // namespace coefficients

arma::Mat<double> betaregupdate_(arma::Col<double> y, int n, arma::Mat<double> X, int k,
                                 double s2, arma::Col<double> B0invb0,
                                 arma::Mat<double> B0inv, arma::Col<double>& b1,
                                 arma::Mat<double>& B1) {
    const double h = 1.0 / s2;
    arma::Mat<double> Xt = X.t();
    return conjugatemoments((Xt * X) * h, (Xt * y) * h, B0invb0, B0inv, b1, B1);
}

arma::Col<double> betareggen_(arma::Col<double> y, int n, arma::Mat<double> X, int k,
                              double s2, arma::Col<double> B0invb0,
                              arma::Mat<double> B0inv, arma::Col<double> betastar,
                              int flag, arma::Col<double>& b1, arma::Mat<double>& B1,
                              arma::Mat<double>& B1inv, double& ordinate) {
    B1inv = betaregupdate_(std::move(y), n, std::move(X), k, s2, std::move(B0invb0),
                           std::move(B0inv), b1, B1);
    arma::Col<double> draw = rndmvn1_(b1, B1inv);
    ordinate = logordinate(flag, betastar, b1, B1inv);
    return draw;
}

arma::Mat<double> betaregupdate1_(arma::Col<double> Xty, int n, arma::Mat<double> XtX,
                                  int k, double s2, arma::Col<double> B0invb0,
                                  arma::Mat<double> B0inv, arma::Col<double>& b1,
                                  arma::Mat<double>& B1) {
    const double h = 1.0 / s2;
    return conjugatemoments(XtX * h, Xty * h, B0invb0, B0inv, b1, B1);
}

arma::Col<double> betareggen1_(arma::Col<double> Xty, int n, arma::Mat<double> XtX,
                               int k, double s2, arma::Col<double> B0invb0,
                               arma::Mat<double> B0inv, arma::Col<double> betastar,
                               int flag, arma::Col<double>& b1, arma::Mat<double>& B1,
                               arma::Mat<double>& B1inv, double& ordinate) {
    B1inv = betaregupdate1_(std::move(Xty), n, std::move(XtX), k, s2, std::move(B0invb0),
                            std::move(B0inv), b1, B1);
    arma::Col<double> draw = coefficients::covariancedraw("betareggen1_", b1, B1, k);
    ordinate = logordinate(flag, betastar, b1, B1inv);
    return draw;
}

arma::Mat<double> betaregupdate_(arma::Col<double> y0, arma::Col<double> y1,
                                 arma::Mat<double> X0, arma::Mat<double> X1, double s20,
                                 double s21, arma::Col<double> B0invb0,
                                 arma::Mat<double> B0inv, arma::Col<double>& b1,
                                 arma::Mat<double>& B1) {
    // Each part is divided by its standard deviation and the parts stacked.
    const double r0 = std::sqrt(s20), r1 = std::sqrt(s21);
    arma::Col<double> ys = arma::join_cols(y0 / r0, y1 / r1);
    arma::Mat<double> Xs = arma::join_cols(X0 / r0, X1 / r1);
    arma::Mat<double> Xst = Xs.t();
    return conjugatemoments(Xst * Xs, Xst * ys, B0invb0, B0inv, b1, B1);
}

arma::Col<double> betareggen_(arma::Col<double> y0, arma::Col<double> y1,
                              arma::Mat<double> X0, arma::Mat<double> X1, int k,
                              double s20, double s21, arma::Col<double> B0invb0,
                              arma::Mat<double> B0inv, arma::Col<double> betastar,
                              int flag, arma::Col<double>& b1, arma::Mat<double>& B1,
                              arma::Mat<double>& B1inv, double& ordinate) {
    B1inv = betaregupdate_(std::move(y0), std::move(y1), std::move(X0), std::move(X1), s20,
                           s21, std::move(B0invb0), std::move(B0inv), b1, B1);
    arma::Col<double> draw = coefficients::covariancedraw("betareggen_", b1, B1, k);
    ordinate = logordinate(flag, betastar, b1, B1inv);
    return draw;
}

double betaregupdate_(arma::Col<double> y, int n, arma::Col<double> x, int k, double s2,
                      double B0invb0, double B0inv, double& b1, double& B1) {
    const double h = 1.0 / s2;
    const double B1inv = arma::as_scalar(x.t() * x) * h + B0inv;
    B1 = 1.0 / B1inv;
    b1 = (arma::as_scalar(x.t() * y) * h + B0invb0) * B1;
    return B1inv;
}

double betareggen_(arma::Col<double> y, int n, arma::Col<double> x, int k, double s2,
                   double B0invb0, double B0inv, double betastar, int flag, double& b1,
                   double& B1, double& B1inv, double& ordinate) {
    B1inv = betaregupdate_(std::move(y), n, std::move(x), k, s2, B0invb0, B0inv, b1, B1);
    if (!(B1 > 0.0) || !std::isfinite(B1))
        throw std::invalid_argument(
            "betareggen_: the posterior variance of the coefficient is not positive and "
            "finite (check s2 and the prior precision)");
    const double draw = rndn_() * std::sqrt(B1) + b1;
    ordinate = flag == 1 ? pdfnor1_(betastar, b1, B1) : 0.0;
    return draw;
}

zelreg betas2reggen1_(double yty, arma::Col<double> Xty, int n, arma::Mat<double> XtX,
                      int k, arma::Col<double> b0, arma::Col<double> B0invb0,
                      arma::Mat<double> B0inv, double nu0, double d0,
                      arma::Col<double> betastar, double s2star, int flag) {
    return betas2reggen1_(yty, std::move(Xty), n, std::move(XtX), k, std::move(b0),
                          std::move(B0invb0), std::move(B0inv), nu0, d0, std::move(betastar),
                          s2star, flag, arma::Mat<double>());
}

zelreg betas2reggen1_(double yty, arma::Col<double> Xty, int n, arma::Mat<double> XtX,
                      int k, arma::Col<double> b0, arma::Col<double> B0invb0,
                      arma::Mat<double> B0inv, double nu0, double d0,
                      arma::Col<double> betastar, double s2star, int flag,
                      const arma::Mat<double>& B0root) {
    zelreg out;
    arma::Mat<double> B1inv = B0inv + XtX;
    arma::Mat<double> B1 = arma::inv(B1inv);
    const conjugatescale scale =
        posteriorscale(yty, Xty, XtX, b0, B0invb0, B0inv, B0root, d0, B1inv, B1);
    const arma::Col<double>& b1 = scale.b1;
    const double nu1 = n + nu0;
    const double d1 = scale.d1;
    arma::Mat<double> Rt = arma::chol(B1).t();
    if (!(nu1 > 0.0) || !(d1 > 0.0) || !std::isfinite(d1))
        throw std::invalid_argument(
            "betas2reggen1_: the inverse-gamma posterior of the variance needs a positive "
            "shape and scale (n + nu0 and d1 must be positive)");
    const double g = arma::as_scalar(rndg_(1, 1, nu1 / 2.0));
    const double s2 = 1.0 / (g / (d1 / 2.0));
    arma::Mat<double> z = rndn_(k, 1);
    out.betadraw = b1 + (Rt * z) * std::sqrt(s2);
    out.s2draw = s2;
    if (flag == 1) {
        out.pdfs2cond = pdfig1_(s2star, nu1 / 2.0, d1 / 2.0);
        out.pdfbcond = pdfmvn1_(betastar, b1, B1inv * (1.0 / s2star));
    } else {
        out.pdfs2cond = 0.0;
        out.pdfbcond = 0.0;
    }
    return out;
}
