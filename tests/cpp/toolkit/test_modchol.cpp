/*
 * Checks a Cholesky factorisation that also accepts matrices that are not positive definite. The
 * upper triangular factor R satisfies R'R = G plus a diagonal that is zero when no raise is
 * needed. Small cases fix the exact factors, and larger ones test that property and the errors for
 * unusable shapes.
 */
#include "toolkit_testing.h"

using arma::Mat;

namespace {
// The spacing of doubles at 1, which sets the smallest pivots expected below: a zero matrix gives
// sqrt(eps) on the diagonal.
const double eps = 2.220446049250313e-16;
}

TEST(ToolkitModchol, WorkedExamples) {
    struct Case {
        Mat<double> G, R;
    };
    const Case cases[] = {{{{4, 2}, {2, 3}}, {{2, 1}, {0, std::sqrt(2.0)}}},
                          {{{1, 2}, {2, 1}}, {{2, 1}, {0, std::sqrt(3 * eps)}}},
                          {mat11(9), mat11(3)},
                          {mat11(0), mat11(std::sqrt(eps))},
                          {mat11(-0.25), mat11(0.5)},
                          {Mat<double>(3, 3, arma::fill::zeros), std::sqrt(eps) * arma::eye(3, 3)}};
    for (const Case& c : cases)
        EXPECT_TRUE(arma::approx_equal(modchol_(c.G), c.R, "absdiff", 1e-15)) << c.G;
    // Multiplying back shows the raise: the diagonal grows from 1 to 4 and from 1 to 1 + 3 eps,
    // while the off-diagonal 2 is kept.
    const Mat<double> R = modchol_(Mat<double>{{1, 2}, {2, 1}});
    EXPECT_TRUE(arma::approx_equal(Mat<double>(R.t() * R), Mat<double>{{4, 2}, {2, 1 + 3 * eps}},
                                   "absdiff", 1e-15));
}

TEST(ToolkitModchol, PositiveDefiniteNeedsNoRaise) {
    // Adding 5 to the diagonal keeps S well away from singular, so the ordinary factor is
    // expected.
    rh::eval("set.seed(5); A <- matrix(rnorm(25), 5); S <- crossprod(A) + 5 * diag(5)");
    const Mat<double> S = rh::mat("S");
    EXPECT_TRUE(arma::approx_equal(modchol_(S), Mat<double>(arma::chol(S)), "absdiff", 1e-12));
}

TEST(ToolkitModchol, IndefiniteGivesNearbyPositiveDefinite) {
    const Mat<double> G = {{1, 3, 0}, {3, -2, 1}, {0, 1, 0.5}};
    const Mat<double> R = modchol_(G);
    EXPECT_TRUE(R.is_trimatu());
    // The change to G must be confined to the diagonal and must not be negative beyond rounding.
    const Mat<double> E = R.t() * R - G;
    EXPECT_TRUE(arma::approx_equal(E, Mat<double>(arma::diagmat(E)), "absdiff", 1e-12));
    EXPECT_TRUE(arma::all(arma::diagvec(E) >= -1e-12));
    EXPECT_TRUE(arma::all(arma::eig_sym(Mat<double>(R.t() * R)) > 0));
}

TEST(ToolkitModchol, Failures) {
    EXPECT_EQ(errorof([] { modchol_(Mat<double>()); }), "max(): object has no elements");
    EXPECT_EQ(errorof([] { modchol_(Mat<double>(2, 3, arma::fill::ones)); }),
              "subtraction: incompatible matrix dimensions: 2x3 and 2x2");
}
