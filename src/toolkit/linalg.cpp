// Linear algebra: block-diagonal joins, log-determinants, the inverse of a
// symmetric positive-definite matrix, products, quadratic forms, inverses of
// Woodbury type and least squares; triangular factors and solves.
#include "toolkit/toolkit.h"

#include <limits>

// Provides factorisations, solves, determinants, inverses and least squares, mostly as thin layers
// over Armadillo. The two Woodbury-type inverses build on the three-factor mult_, which chooses
// its own order of multiplication. Results come back by value, apart from the factor of
// cholreversed and the variance and standard errors of ols_, which are written through references.
bool toolkit::cholreversed(arma::Mat<double>& L, const arma::Mat<double>& A) {
    arma::Mat<double> R;
    // On failure L is left untouched, so the caller must test the result before using it.
    if (!arma::chol(R, arma::Mat<double>(arma::flipud(arma::fliplr(A))))) return false;
    // Reversing rows and columns turns the upper factor R into a lower one. As R'R is the reversed
    // A, the result satisfies L'L = A, not the usual LL' = A.
    L = arma::flipud(arma::fliplr(R));
    return true;
}

arma::Mat<double> toolkit::trisolve(const arma::Mat<double>& T, const arma::Mat<double>& B,
                                    bool lower) {
    // The fast option skips Armadillo's condition estimate, so judging a nearly singular T is left
    // to the caller.
    const auto fast = arma::solve_opts::fast;
    return lower ? arma::Mat<double>(arma::solve(arma::trimatl(T), B, fast))
                 : arma::Mat<double>(arma::solve(arma::trimatu(T), B, fast));
}

arma::Mat<double> blockdiag_(arma::Mat<double> A, arma::Mat<double> B) {
    arma::Mat<double> out(A.n_rows + B.n_rows, A.n_cols + B.n_cols, arma::fill::zeros);
    // The bounds of submat are inclusive, so both blocks need at least one row and column. A
    // 2-by-2 A and a 1-by-3 B give a 3-by-5 result with B in row 2, columns 2 to 4.
    out.submat(0, 0, A.n_rows - 1, A.n_cols - 1) = A;
    out.submat(A.n_rows, A.n_cols, A.n_rows + B.n_rows - 1, A.n_cols + B.n_cols - 1) = B;
    return out;
}

double lndet_(arma::Mat<double> X) {
    double value = 0.0;
    double sign = 0.0;
    // The sign is not passed on, so the value is the log of the absolute determinant; NaN marks a
    // failed computation.
    if (!arma::log_det(value, sign, X)) return std::numeric_limits<double>::quiet_NaN();
    return value;
}

double lndet1_(arma::Mat<double> R) {
    const arma::Col<double> logdiag = arma::log(arma::diagvec(R));
    // R is a triangular factor of R'R, whose determinant is the squared product of R's diagonal. A
    // diagonal of 2 and 3 gives log 36.
    return 2.0 * arma::accu(logdiag);
}

arma::Mat<double> invpd_(arma::Mat<double> X) { return arma::inv_sympd(X); }

arma::Mat<double> mult_(arma::Mat<double> A, arma::Mat<double> B) { return A * B; }

// For A 100-by-2, B 2-by-100 and D 100-by-1, B * D holds 2 elements against 10000 in A * B, so it
// is formed first. The explicit matrix conversions pin the chosen order.
arma::Mat<double> mult_(arma::Mat<double> A, arma::Mat<double> B, arma::Mat<double> D) {
    // Form the smaller intermediate product first.
    if (static_cast<double>(B.n_rows) * D.n_cols < static_cast<double>(A.n_rows) * B.n_cols)
        return A * arma::Mat<double>(B * D);
    return arma::Mat<double>(A * B) * D;
}

double quadratic_(arma::Col<double> x, arma::Col<double> mu, arma::Mat<double> A) {
    const arma::Col<double> d = x - mu;
    const arma::Row<double> dA = d.t() * A;
    return arma::as_scalar(dA * d);
}

arma::Mat<double> matinverse_(arma::Mat<double> A, arma::Mat<double> B, arma::Mat<double> D) {
    const arma::Mat<double> T1 = A * B;
    const arma::Mat<double> S = D + B.t() * T1;
    // For symmetric A this equals the inverse of inv(A) + B inv(D) B'. The symmetry matters
    // because T1.t() stands for B'A. As scalars, A = 2, B = 1, D = 2 give 2 - 4/4 = 1.
    return A - mult_(T1, arma::inv_sympd(S), T1.t());
}

arma::Mat<double> matinverse3(int n, double s, arma::Mat<double> X, arma::Mat<double> B) {
    const arma::uword size = korvel::detail::checksize(n, "matinverse3()");
    const arma::Mat<double> P = s * X;
    const arma::Mat<double> S = B + X.t() * P;
    // The general inverse is used, so S need not be positive definite; n must equal the rows of X
    // for the sizes below to match.
    const arma::Mat<double> R = mult_(P, arma::inv(S), P.t());
    const arma::Col<double> v = s * arma::Col<double>(size, arma::fill::ones) - arma::diagvec(R);
    // M = s I - R, symmetrised.
    arma::Mat<double> M = -R;
    M.diag() = v;
    // Averaging with the transpose removes rounding differences between mirrored elements.
    return (M + M.t()) / 2;
}

arma::Col<double> ols_(arma::Col<double> y, arma::Mat<double> X, double& s2,
                       arma::Col<double>& se) {
    const arma::Col<double> b = arma::solve(X, y);
    const arma::Col<double> e = y - X * b;
    // Both counts become int before subtracting, so the difference is signed. Five rows and two
    // columns leave 3 as the divisor of s2.
    const int dof = static_cast<int>(X.n_rows) - static_cast<int>(X.n_cols);
    s2 = arma::dot(e, e) / dof;
    const arma::Mat<double> V = arma::inv_sympd(X.t() * X);
    se = arma::sqrt(arma::diagvec(V) * s2);
    return b;
}
