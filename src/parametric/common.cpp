// Pieces shared by the parametric samplers: progress blocks, the terms of the
// log marginal likelihood, least-squares start and the coefficient draws.
#include "parametric/internal.h"

#include "blocks/blocks.h"
#include "rexchange/rexchange.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace parametric {

// Supplies the steps the samplers have in common: printing a progress block, storing the terms of
// the log marginal likelihood, checking and inverting the prior covariance, finding starting
// values and drawing coefficients. The prior passes through in precision form, as B0inv and B0inv
// * b0, which both coefficient draws take. Those draws differ in their input, one taking y and X
// and the other ready-made cross products.
void printprogress(int g, const char* betalabel, const arma::Col<double>& beta,
                   const char* label, double x) {
    sampling::printg(g);
    sampling::print(betalabel, beta);
    sampling::print(label, x);
    sampling::print(sampling::asterisks);
}

void printprogress(int g, const char* betalabel, const arma::Col<double>& beta,
                   const char* label, const arma::Col<double>& v) {
    sampling::printg(g);
    sampling::print(betalabel, beta);
    sampling::print(label, v);
    sampling::print(sampling::asterisks);
}

// The arguments are logs taken at one common parameter point, which makes likelihood times prior
// over posterior a plain sum. For example, loglik -120, priors -3 and -2, and ordinates 4 and 1
// give -125 - 5 = -130.
double logmarg(double loglik, double priorbeta, double priorvar, double pdfb, double pdfvar) {
    return (priorbeta + priorvar + loglik) - (pdfvar + pdfb);
}

void keepterms(zelreg& out, double loglik, double priorbeta, double pdfb, double logmarg) {
    out.loglik = loglik;
    out.priorbeta = priorbeta;
    out.pdfb = pdfb;
    out.logmarg = logmarg;
}

void keeps2terms(zelreg& out, double loglik, double priorbeta, double priors2, double pdfb,
                 double pdfs2, double logmarg) {
    keepterms(out, loglik, priorbeta, pdfb, logmarg);
    out.priors2 = priors2;
    out.pdfs2 = pdfs2;
}

void keeptau2terms(zelreg& out, double loglik, double priorbeta, double priortau2, double pdfb,
                   double pdftau2, double logmarg) {
    keepterms(out, loglik, priorbeta, pdfb, logmarg);
    out.priortau2 = priortau2;
    out.pdftau2 = pdftau2;
}

// The checks build on each other: the symmetry loop needs a square matrix, and a NaN would slip
// through its comparison. An empty 0 x 0 matrix passes.
void checkpriorcovariance(const char* routine, const arma::Mat<double>& B0) {
    const std::string refusal =
        std::string(routine) + ": the prior covariance B0 must be symmetric positive definite";
    if (!B0.is_square())
        throw std::invalid_argument(refusal + ", got a " + std::to_string(B0.n_rows) + " x " +
                                    std::to_string(B0.n_cols) + " matrix");
    if (!B0.is_finite()) throw std::invalid_argument(refusal + ", got values that are not finite");
    // Symmetric up to rounding: |B0(i,j) - B0(j,i)| at most 1e-10 of the
    // larger of the two.
    for (arma::uword j = 0; j < B0.n_cols; ++j)
        for (arma::uword i = j + 1; i < B0.n_rows; ++i) {
            const double a = B0(i, j), b = B0(j, i);
            // The strict comparison lets a pair of zeros pass. A pair 1 and 1 + 1e-9 is refused,
            // as the gap exceeds about 1e-10.
            if (std::abs(a - b) > 1e-10 * std::max(std::abs(a), std::abs(b)))
                throw std::invalid_argument(
                    refusal + ", got B0(" + std::to_string(i + 1) + ", " +
                    std::to_string(j + 1) + ") = " + toolkit::describe(a, 15) + " and B0(" +
                    std::to_string(j + 1) + ", " + std::to_string(i + 1) + ") = " +
                    toolkit::describe(b, 15));
        }
    arma::Mat<double> R;
    // The factor R is discarded; only the success of the factorisation matters. Eigenvalues are
    // computed just for the message, after a failure.
    if (B0.n_elem > 0 && !arma::chol(R, B0)) {
        const arma::Col<double> ev = arma::eig_sym(B0);
        throw std::invalid_argument(refusal + ", got one whose smallest eigenvalue is " +
                                    toolkit::describe(ev.min(), 15));
    }
}

precisionform precisionprior(const arma::Col<double>& b0, const arma::Mat<double>& B0) {
    precisionform p{arma::inv(B0), arma::Col<double>()};
    // B0inv has to be in place first, since this product reads it.
    p.B0invb0 = p.B0inv * b0;
    return p;
}

arma::Col<double> lsstart(const arma::Col<double>& y, const arma::Mat<double>& X, double& s2) {
    // For an X with more rows than columns, solve returns the least-squares solution.
    arma::Col<double> beta = arma::solve(X, y);
    const arma::Col<double> e = y - X * beta;
    // The counts become signed before the subtraction, as unsigned ones would wrap when X has more
    // columns than rows. X needs more rows than columns for s2 to be a variance: 50 rows and 4
    // columns divide by 46.
    const int dof = static_cast<int>(X.n_rows) - static_cast<int>(X.n_cols);
    s2 = arma::dot(e, e) / static_cast<double>(dof);
    return beta;
}

void weightrows(const arma::Col<double>& y, const arma::Mat<double>& X,
                const arma::Col<double>& w, arma::Col<double>& ys, arma::Mat<double>& Xs) {
    ys = y % w;
    Xs = X;
    // Row i of X is scaled by the same w(i) as y(i), so the coefficients keep their meaning while
    // squared errors are weighted by w(i) squared.
    Xs.each_col() %= w;
}

arma::Col<double> betagen(const arma::Col<double>& y, const arma::Mat<double>& X, double s2,
                          const arma::Col<double>& B0invb0, const arma::Mat<double>& B0inv,
                          const arma::Col<double>& betastar, int flag, double& ord) {
    // The posterior moments are scratch space here; the caller gets only the draw and ord.
    arma::Col<double> b1;
    arma::Mat<double> B1, B1inv;
    return betareggen_(y, static_cast<int>(y.n_elem), X, static_cast<int>(X.n_cols), s2,
                       B0invb0, B0inv, betastar, flag, b1, B1, B1inv, ord);
}

// The row count n must be passed in, because it cannot be recovered from Xty or XtX.
arma::Col<double> crossbetagen(const arma::Col<double>& Xty, int n, const arma::Mat<double>& XtX,
                               double s2, const arma::Col<double>& B0invb0,
                               const arma::Mat<double>& B0inv,
                               const arma::Col<double>& betastar, int flag, double& ord) {
    arma::Col<double> b1;
    arma::Mat<double> B1, B1inv;
    return betareggen1_(Xty, n, XtX, static_cast<int>(XtX.n_cols), s2, B0invb0, B0inv,
                        betastar, flag, b1, B1, B1inv, ord);
}

}  // namespace parametric
