/*
 * Checks the matrix routines against answers obtained another way: by hand for tiny matrices, by
 * the direct formula in Armadillo, or by R. Random input drawn through R is seeded first where spd
 * or the regression test draws it, which makes those matrices repeatable. Comparisons use
 * tolerances where two routes of calculation meet, and exact equality where no rounding is
 * expected. Error cases pin down which operation notices the bad shape, so reordering a
 * calculation can change the expected message.
 */
#include "toolkit_testing.h"

using arma::Col;
using arma::Mat;

namespace {
// A random symmetric positive-definite matrix of order n.
Mat<double> spd(arma::uword n, double seed) {
    rh::eval("set.seed(" + std::to_string(static_cast<int>(seed)) + ")");
    const Mat<double> A = rh::mat("matrix(rnorm(" + std::to_string(n * n) + "), " +
                                  std::to_string(n) + ")");
    // A * A.t() has no negative eigenvalue, and adding n on the diagonal lifts them all to about n
    // or more, so the matrix is well away from singular.
    return A * A.t() + n * arma::eye(n, n);
}
}  // namespace

TEST(ToolkitLinalg, BlockDiagonal) {
    const Mat<double> A = {{1, 2}, {3, 4}};
    const Mat<double> B = {{5, 6, 7}};
    // The second block starts at row 2, column 2, just past the corner of the first; 2x2 and 1x3
    // together make 3x5.
    EXPECT_TRUE(same(blockdiag_(A, B),
                     Mat<double>{{1, 2, 0, 0, 0}, {3, 4, 0, 0, 0}, {0, 0, 5, 6, 7}}));
    const std::string msg = "Mat::submat(): indices out of bounds or incorrectly used";
    // An empty block is not skipped but refused, even when it has columns.
    EXPECT_EQ(errorof([&] { blockdiag_(A, Mat<double>()); }), msg);
    EXPECT_EQ(errorof([&] { blockdiag_(Mat<double>(0, 2), A); }), msg);
}

TEST(ToolkitLinalg, LogDeterminants) {
    // The determinant is -6, and the logarithm is taken of its absolute value.
    EXPECT_DOUBLE_EQ(lndet_(Mat<double>{{-2, 0}, {0, 3}}), std::log(6.0));
    EXPECT_EQ(lndet_(Mat<double>{{1, 2}, {2, 4}}), -Inf);
    // The determinant of an empty matrix is 1 by convention, hence the logarithm 0.
    EXPECT_EQ(lndet_(Mat<double>()), 0.0);
    EXPECT_TRUE(std::isnan(lndet_(Mat<double>{{NaN, 0}, {0, 1}})));
    EXPECT_EQ(errorof([] { lndet_(Mat<double>(2, 3)); }),
              "log_det(): given matrix must be square sized");
    const Mat<double> S = spd(6, 1);
    rh::assign("S", S);
    EXPECT_NEAR(lndet_(S), rh::num("determinant(S)$modulus"), 1e-10);
    // lndet1_ takes the triangular Cholesky factor, not the matrix itself. The determinant is the
    // squared product of the factor's diagonal, so the result is twice the sum of the diagonal
    // logarithms.
    EXPECT_NEAR(lndet1_(arma::chol(S)), lndet_(S), 1e-10);
    EXPECT_DOUBLE_EQ(lndet1_(Mat<double>{{2, 9, 9}, {0, 3, 9}}), 2 * std::log(6.0));
    EXPECT_EQ(lndet1_(Mat<double>{{0, 1}, {0, 1}}), -Inf);
    EXPECT_TRUE(std::isnan(lndet1_(mat11(-1))));
    // Many diagonal elements: the logarithms may run in parallel, the sum is serial.
    const Mat<double> big = arma::diagmat(arma::linspace<Col<double> >(1, 3, 500));
    EXPECT_NEAR(lndet1_(big), 2 * arma::accu(arma::log(arma::linspace<Col<double> >(1, 3, 500))),
                1e-9);
}

TEST(ToolkitLinalg, PositiveDefiniteInverse) {
    for (arma::uword n : {1u, 2u, 3u, 4u, 7u}) {
        const Mat<double> S = spd(n, 10 + n);
        const Mat<double> Sinv = invpd_(S);
        // Symmetry is required exactly, while the inverse itself may be off by rounding.
        EXPECT_TRUE(Sinv.is_symmetric()) << n;
        EXPECT_TRUE(arma::approx_equal(Sinv * S, arma::eye(n, n), "absdiff", 1e-10)) << n;
    }
    EXPECT_EQ(invpd_(Mat<double>()).n_elem, 0u);
    // Not positive definite: refused at every size.
    const std::string notpd = "inv_sympd(): matrix is singular or not positive definite";
    EXPECT_EQ(errorof([] { invpd_(mat11(-4)); }), notpd);
    // This matrix has an ordinary inverse and a positive diagonal, but its eigenvalues are 3 and
    // -1.
    EXPECT_EQ(errorof([] { invpd_(Mat<double>{{1, 2}, {2, 1}}); }), notpd);
    Mat<double> five = spd(5, 2);
    five(2, 2) = -100;
    EXPECT_EQ(errorof([&] { invpd_(five); }), notpd);
    EXPECT_EQ(errorof([] { invpd_(Mat<double>(2, 3)); }),
              "inv_sympd(): given matrix must be square sized");
}

TEST(ToolkitLinalg, ProductsAndQuadraticForms) {
    const Mat<double> A(2, 5, arma::fill::randu), B(5, 3, arma::fill::randu),
        D(3, 4, arma::fill::randu);
    EXPECT_TRUE(arma::approx_equal(mult_(A, B, D), Mat<double>(A * B * D), "absdiff", 1e-12));
    // Unevaluated transposes are accepted as operands; the sizes 3x5, 5x2 and 2x6 give a 3x6
    // product.
    EXPECT_TRUE(arma::approx_equal(mult_(B.t(), A.t(), Mat<double>(2, 6, arma::fill::ones)),
                                   Mat<double>(B.t() * A.t() * arma::ones(2, 6)), "absdiff",
                                   1e-12));
    EXPECT_TRUE(same(mult_(Mat<double>{{1, 2}}, column({3, 4})), mat11(11)));
    EXPECT_EQ(errorof([&] { mult_(A, D); }),
              "matrix multiplication: incompatible matrix dimensions: 2x5 and 3x4");
    const Mat<double> Q = {{2, 1}, {1, 3}};
    EXPECT_EQ(quadratic_(Col<double>{1, 2}, Col<double>{1, 2}, Q), 0.0);
    // The form is taken of the difference of the two vectors: (1, -1) with Q gives 2 - 1 - 1 + 3 =
    // 3.
    EXPECT_DOUBLE_EQ(quadratic_(Col<double>{2, 0}, Col<double>{1, 1}, Q), 3.0);
    EXPECT_EQ(errorof([&] { quadratic_(Col<double>{1, 2}, Col<double>{1}, Q); }),
              "subtraction: incompatible matrix dimensions: 2x1 and 1x1");
}

TEST(ToolkitLinalg, WoodburyInverses) {
    const Mat<double> A = spd(4, 3), D = spd(2, 4);
    const Mat<double> B = rh::mat("matrix(rnorm(8), 4)");
    // The inverse that matinverse_ must reproduce, written out with three separate inversions.
    const Mat<double> direct = arma::inv(arma::inv(A) + B * arma::inv(D) * B.t());
    EXPECT_TRUE(arma::approx_equal(matinverse_(A, B, D), direct, "reldiff", 1e-9));
    // The third matrix must have as many rows as the second has columns; here a 3x3 matrix meets a
    // 2x2 one in a sum.
    EXPECT_EQ(errorof([&] { matinverse_(A, B, spd(3, 1)); }),
              "addition: incompatible matrix dimensions: 3x3 and 2x2");
    const Mat<double> X = rh::mat("matrix(rnorm(6), 3)");
    const Mat<double> Bs = spd(2, 5);
    const double s = 0.7;
    const Mat<double> R = matinverse3(3, s, X, Bs);
    // The same identity with s times the unit matrix in place of a full first matrix.
    const Mat<double> direct3 = arma::inv(arma::eye(3, 3) / s + X * arma::inv(Bs) * X.t());
    EXPECT_TRUE(R.is_symmetric());
    EXPECT_TRUE(arma::approx_equal(R, direct3, "reldiff", 1e-9));
    // The order passed in must equal the number of rows of X, and a mismatch surfaces when single
    // columns are subtracted.
    EXPECT_EQ(errorof([&] { matinverse3(2, s, X, Bs); }),
              "subtraction: incompatible matrix dimensions: 2x1 and 3x1");
    EXPECT_EQ(errorof([&] { matinverse3(-1, s, X, Bs); }),
              "matinverse3(): a size or count must not be negative (got -1)");
    EXPECT_EQ(errorof([&] { matinverse3(3, 0.0, X, Mat<double>(2, 2, arma::fill::zeros)); }),
              "inv(): matrix is singular");
}

TEST(ToolkitLinalg, LeastSquaresAgreesWithLm) {
    rh::eval("set.seed(7); X <- cbind(1, rnorm(30), runif(30)); y <- drop(X %*% c(1, 2, -1)) + "
             "rnorm(30); fit <- summary(lm(y ~ X - 1))");
    double s2 = 0;
    Col<double> se;
    // The coefficients are returned, while the residual variance and the standard errors come back
    // through s2 and se. The variance divides by 30 - 3 = 27, as lm does.
    const Col<double> b = ols_(rh::vec("y"), rh::mat("X"), s2, se);
    EXPECT_TRUE(arma::approx_equal(b, rh::vec("coef(fit)[, 1]"), "absdiff", 1e-10));
    EXPECT_TRUE(arma::approx_equal(se, rh::vec("coef(fit)[, 2]"), "absdiff", 1e-10));
    EXPECT_NEAR(s2, rh::num("fit$sigma^2"), 1e-12);
    // As many observations as coefficients: the residual variance divides by 0.
    ols_(Col<double>{1, 2}, Mat<double>{{1, 0}, {0, 1}}, s2, se);
    EXPECT_TRUE(std::isnan(s2));
    ols_(Col<double>{1, 2}, Mat<double>{{1, 0}, {1, 1}}, s2, se);
    // An exact fit gives 0 / 0, but a tiny rounding residual divided by 0 gives infinity, so
    // either outcome is accepted.
    EXPECT_TRUE(std::isnan(s2) || std::isinf(s2));
}
