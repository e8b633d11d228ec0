/*
 * Checks the functions that reduce draws or distribution parameters to mean, standard deviation,
 * median, 2.5% and 97.5% quantiles, with an inefficiency factor as sixth column where the table
 * has one per parameter. References come from R, from closed forms, or from exact quantiles with a
 * tolerance for simulation error.
 */
#include "harness.h"
#include "rexchange/rexchange.h"

#include <cmath>

namespace {

bool same(const arma::mat& a, const arma::mat& b, double tol = 1e-12) {
    return a.n_rows == b.n_rows && a.n_cols == b.n_cols && arma::approx_equal(a, b, "absdiff", tol);
}

}  // namespace

TEST(RexchangeSummaries, SummaryColumnsEqualRsStatistics) {
    rh::set_seed(21);
    // p x G draws: three parameters, 400 draws, the last one autocorrelated.
    arma::mat X = rh::mat("X <- rbind(rnorm(400), rnorm(400, 3, 2), as.numeric(filter(rnorm(400), 0.8, 'recursive')))");
    arma::mat S = summary_(X);
    ASSERT_EQ(S.n_rows, 3u);
    ASSERT_EQ(S.n_cols, 6u);
    // Parameters are in rows, hence apply over margin 1, while effectiveSize wants draws in rows
    // and gets t(X).
    arma::mat expected = rh::mat(
        "unname(cbind(apply(X, 1, mean), apply(X, 1, sd), apply(X, 1, median),"
        " apply(X, 1, quantile, 0.025), apply(X, 1, quantile, 0.975), 400 / effectiveSize(t(X))))");
    EXPECT_TRUE(same(S, expected, 1e-10));
    EXPECT_GT(S(2, 5), 3.0);

    Rcpp::Environment::global_env().assign("s", nummatwithcolnames_(S));
    EXPECT_EQ(rh::str("paste(colnames(s), collapse = ' ')"), "postmean postsd postmedian lower upper ineff");
}

TEST(RexchangeSummaries, ReplicationSummaryHasStatisticsInRows) {
    rh::set_seed(2);
    arma::mat X = rh::mat("X <- matrix(rnorm(70), 10, 7)");
    arma::mat S = summaryout_(X);
    arma::mat expected = rh::mat(
        "unname(rbind(colMeans(X), apply(X, 2, sd), apply(X, 2, median),"
        " apply(X, 2, quantile, 0.025), apply(X, 2, quantile, 0.975)))");
    EXPECT_TRUE(same(S, expected));
    X(3, 1) = NA_REAL;
    S = summaryout_(X);
    // A missing value spoils the mean and standard deviation of its column, but the three quantile
    // rows leave it out and stay finite.
    EXPECT_TRUE(std::isnan(S(0, 1)) && std::isnan(S(1, 1)));
    EXPECT_TRUE(S.submat(2, 1, 4, 1).is_finite());
}

TEST(RexchangeSummaries, SummaryWithoutIneffDropsMissingDraws) {
    arma::mat X = {{1, 2, NA_REAL, 10}, {4, 4, 5, 7}};
    arma::mat S = summarywithoutineff_(X);
    EXPECT_DOUBLE_EQ(S(0, 0), 13.0 / 3.0);
    EXPECT_DOUBLE_EQ(S(0, 1), rh::num("sd(c(1, 2, 10))"));
    EXPECT_DOUBLE_EQ(S(1, 2), 4.5);
    // Without an inefficiency calculation the sixth column is filled with ones.
    EXPECT_TRUE(same(S.col(5), arma::ones(2)));
}

TEST(RexchangeSummaries, StudentTSummary) {
    arma::vec m = {1, -2};
    arma::mat S = {{4, 0.5}, {0.5, 9}};
    arma::mat V = {{2, 0}, {0, 8}};
    arma::mat T = summarymvt_(m, S, V, 5);
    arma::vec q = rh::vec("qt(c(0.5, 0.025, 0.975), 5)");
    EXPECT_TRUE(same(T.col(0), m));
    // The standard deviations come from the diagonal of V, while the quantiles below use the roots
    // of the diagonal of S, 2 and 3.
    EXPECT_TRUE(same(T.col(1), arma::vec{std::sqrt(2.0), std::sqrt(8.0)}));
    EXPECT_TRUE(same(T.cols(2, 4), arma::join_cols(1.0 + 2.0 * q.t(), -2.0 + 3.0 * q.t())));
    EXPECT_TRUE(same(T.col(5), arma::ones(2)));
    EXPECT_ANY_THROW(summarymvt_(m, S, arma::eye(3, 3), 5));
}

TEST(RexchangeSummaries, InverseGammaSummary) {
    rh::set_seed(4);
    // Created after the seed is set, because its constructor loads R's generator state for the
    // draws made in C++.
    Rcpp::RNGScope scope;
    arma::mat S = summaryig_(10, 8);
    ASSERT_EQ(S.n_rows, 1u);
    ASSERT_EQ(S.n_cols, 6u);
    // Arguments 10 and 8 mean IG(5, 4): the mean is 4 / (5 - 1) = 1 and the variance 16 / (16 * 3)
    // = 1/3.
    EXPECT_DOUBLE_EQ(S(0, 0), 1.0);
    EXPECT_DOUBLE_EQ(S(0, 1), 1.0 / std::sqrt(3.0));
    // Monte Carlo quantiles of IG(5, 4) against R's exact ones.
    arma::vec exact = rh::vec("4 / qgamma(c(0.5, 0.975, 0.025), 5)");
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(S(0, 2 + j), exact(j), 0.03 * exact(j));
    EXPECT_EQ(S(0, 5), 1.0);
}

TEST(RexchangeSummaries, InverseGammaWithoutSdReportsNA) {
    Rcpp::RNGScope scope;
    arma::mat S;
    std::string out = rh::capture_stdout([&] { S = summaryig_(4, 8); });
    EXPECT_NE(out.find("the std. dev does not exist for nu/2 <= 2"), std::string::npos);
    // The shape is 4 / 2 = 2, so the mean 4 / (2 - 1) = 4 exists but the variance does not.
    EXPECT_DOUBLE_EQ(S(0, 0), 4.0);
    // R_IsNA accepts R's NA but not an ordinary NaN.
    EXPECT_TRUE(R_IsNA(S(0, 1)));
    EXPECT_TRUE(S.cols(2, 4).is_finite());
}
