/*
 * Checks numerical standard errors and the covariance of means for matrices with one quantity per
 * row and one draw per column, where q is the number of lags. Small matrices are worked by hand,
 * and a longer simulated one is compared with the full formula written in R.
 */
#include "harness.h"
#include "rexchange/rexchange.h"

#include <cmath>

TEST(RexchangeNse, WorkedCases) {
    const arma::mat one = {{1, 2, 3, 4}};
    const arma::mat two = {{1, 2, 3, 4}, {2, 2, 4, 4}};
    struct Case {
        arma::mat H;
        int q;
        double nse;
    };
    // For {1, 2, 3, 4} the deviations are -1.5, -0.5, 0.5, 1.5, so Omega_0 = 5/4 and Omega_1 =
    // 5/16. With q = 1 the lag weight is 1/2, giving V = (5/4 + 5/16) / 4 = 25/64; dividing by the
    // squared mean 6.25 gives 1/16, whose root is 0.25.
    for (const Case& c : {Case{one, 1, 0.25}, Case{one, 0, std::sqrt(0.05)}, Case{two, 1, std::sqrt(17.0 / 90.0)}})
        EXPECT_NEAR(margnse_(c.H, c.q), c.nse, 1e-14) << c.H << c.q;
    // A sign of -1 subtracts that row's relative deviations: the combined series is (-4, 2, -2, 4)
    // / 15, with variance (10 - 5) / 225 / 4 = 1/180.
    EXPECT_NEAR(margmhnse_(two, arma::Col<int>{1, -1}, 1), std::sqrt(1.0 / 180.0), 1e-14);
    EXPECT_NEAR(margmhnse_(two, arma::Col<int>{1, 1}, 1), std::sqrt(17.0 / 90.0), 1e-14);
}

TEST(RexchangeNse, CovarianceOfTheMeans) {
    arma::vec means;
    // The row means come back through the third argument.
    arma::mat V = gibbsnw_(arma::mat{{1, 2, 3, 4}}, 1, means);
    EXPECT_NEAR(V(0, 0), 25.0 / 64.0, 1e-15);
    EXPECT_DOUBLE_EQ(means(0), 2.5);
    V = gibbsnw_(arma::mat{{1, 2, 3, 4}}, 0, means);
    EXPECT_NEAR(V(0, 0), 5.0 / 16.0, 1e-15);
}

TEST(RexchangeNse, AgreesWithALagWindowComputedInR) {
    rh::set_seed(8);
    arma::mat H = rh::mat("H <- rbind(exp(as.numeric(filter(rnorm(300), 0.6, 'recursive'))), rgamma(300, 3))");
    // V = (Omega_0 + sum_s (1 - s/(q+1)) (Omega_s + Omega_s')) / G, Omega_s = sum_g d_g d_{g+s}' / G.
    double expected = rh::num(
        "G <- ncol(H); q <- 20; d <- H - rowMeans(H); V <- d %*% t(d) / G;"
        "for (s in 1:q) { O <- d[, 1:(G - s)] %*% t(d[, (s + 1):G]) / G; V <- V + (1 - s / (q + 1)) * (O + t(O)) };"
        "a <- 1 / rowMeans(H); sqrt(drop(t(a) %*% (V / G) %*% a))");
    EXPECT_NEAR(margnse_(H, 20), expected, 1e-12 * expected);
}

TEST(RexchangeNse, ScalingAndConstantRows) {
    rh::set_seed(3);
    arma::mat H = rh::mat("matrix(rgamma(100, 2), 2)");
    arma::mat scaled = H;
    scaled.row(1) *= 7.5;
    // Scaling a row scales its mean by the same factor, which cancels in the relative error.
    EXPECT_NEAR(margnse_(scaled, 5), margnse_(H, 5), 1e-12);
    // A constant row has zero deviations and adds nothing.
    arma::mat withconstant = arma::join_cols(H, arma::mat(1, 50).fill(3.0));
    EXPECT_NEAR(margnse_(withconstant, 5), margnse_(H, 5), 1e-12);
    // The copy shows that the sign -1 is not applied to the caller's matrix.
    const arma::mat before = H;
    margmhnse_(H, arma::Col<int>{1, -1}, 3);
    EXPECT_TRUE(arma::approx_equal(H, before, "absdiff", 0));
}

TEST(RexchangeNse, TooFewDrawsOrMismatchedSigns) {
    arma::mat H(1, 3, arma::fill::ones);
    H(0, 1) = 2;
    EXPECT_NO_THROW(margnse_(H, 2));  // G = q + 1 is the smallest column count
    EXPECT_THROW(margnse_(H, 3), std::logic_error);
    EXPECT_THROW(margnse_(arma::mat(0, 5), 1), std::logic_error);
    EXPECT_THROW(margmhnse_(H, arma::Col<int>{1, 1}, 1), std::logic_error);
}
