/*
 * Checks the log likelihoods of two models for an outcome y and a regressor x with an instrument
 * z, using R's dnorm and matrix algebra as reference. ivdata leaves y, x, z and W in the R
 * session, and the R expressions use them by name, so it has to run first in each test. The first
 * test covers several parameter forms of one joint model, the second a regression that includes
 * the first-stage residual.
 */
#include "blocks/blocks.h"
#include "blocks_testing.h"

#include <cmath>

namespace {

// data = [y, x, z, W] with two exogenous columns.
arma::mat ivdata() {
    rh::set_seed(3);
    rh::eval("n <- 25; W <- cbind(1, rnorm(n)); z <- rnorm(n); x <- W %*% c(0.2, 0.5) + "
             "0.8*z + rnorm(n); y <- 0.7*x + W %*% c(1, -0.4) + rnorm(n); D <- cbind(y, x, z, W)");
    return rh::mat("D");
}

}  // namespace

TEST(BlocksIv, TriangularModelForms) {
    arma::mat data = ivdata();
    // beta (2), delta, gamma (2), pi, t1, t2, t3.
    arma::vec theta = {1.0, -0.4, 0.0, 0.2, 0.5, 0.8, 0.0, 0.0, 0.0};
    // With delta and t1 to t3 at 0 the error precision is the identity, so the likelihood splits
    // into two standard normal regressions.
    const double indep = rh::num("sum(dnorm(y, W %*% c(1, -0.4), log = TRUE)) + "
                                 "sum(dnorm(x, W %*% c(0.2, 0.5) + 0.8*z, log = TRUE))");
    EXPECT_NEAR(likivlogchol_(theta, data), indep, 1e-9);
    theta = {1.0, -0.4, 0.7, 0.2, 0.5, 0.8, 0.3, -0.2, 0.1};
    rh::assign("th", theta);
    // S = L'L is a precision matrix, hence the plus sign on half its log determinant. R fills L by
    // columns, so t1 and t3 are logs of the diagonal and t2 is the upper entry.
    const double exact = rh::num(
        "L <- matrix(c(exp(0.3), 0, -0.2, exp(0.1)), 2); S <- t(L) %*% L;"
        "e1 <- y - 0.7*x - W %*% c(1, -0.4); e2 <- x - W %*% c(0.2, 0.5) - 0.8*z;"
        "E <- cbind(e1, e2); sum(-log(2*pi) + 0.5*log(det(S)) - 0.5*rowSums((E %*% S) * E))");
    const double ll = likivlogchol_(theta, data);
    EXPECT_NEAR(ll, exact, 1e-9);
    EXPECT_EQ(likivlogcholN_(theta, data), -ll);
    // The direct form given S's three entries.
    arma::vec direct = theta;
    // These are the entries of L'L: exp(2 * 0.3), exp(0.3) * -0.2 and (-0.2)^2 + exp(2 * 0.1).
    direct(6) = std::exp(0.6);
    direct(7) = std::exp(0.3) * -0.2;
    direct(8) = 0.04 + std::exp(0.2);
    EXPECT_NEAR(likiv1_(direct, data), ll, 1e-9);
    // Replaced positions; the caller's theta0 is unchanged; trailing extras ignored.
    arma::vec theta0 = theta;
    theta0(2) = 5.0;
    theta0(7) = 9.0;
    const arma::vec keep = theta0;
    // Positions count from 0: 2 is delta and 7 is t2. Putting 0.7 and -0.2 there restores theta,
    // so the value must be -ll again.
    EXPECT_NEAR(likivlogcholN1_(arma::vec{0.7, -0.2}, theta0, arma::Col<unsigned int>{2, 7}, data),
                -ll, 1e-12);
    EXPECT_TRUE(arma::approx_equal(theta0, keep, "absdiff", 0.0));
    EXPECT_EQ(likivlogcholN1_(arma::vec(), theta, arma::Col<unsigned int>(), data), -ll);
    EXPECT_EQ(likivlogchol_(arma::join_cols(theta, arma::vec{3.0}), data), ll);
    // Two exogenous columns need 2 + 1 + 2 + 1 + 3 = 9 parameters; this passes 8.
    EXPECT_ANY_THROW(likivlogchol_(arma::vec(theta.rows(0, 7)), data));
    // Four data columns leave one exogenous column, so S has the entries 0, -1, 0 and determinant
    // -1, which no precision matrix can have.
    EXPECT_ANY_THROW(likiv1_(arma::vec{1, 0, 0, 0, 0, -1, 0, -1}, arma::mat(data.cols(0, 3))));
}

TEST(BlocksIv, ControlFunctionModel) {
    arma::mat data = ivdata();
    arma::vec y = data.col(0), x = data.col(1);
    arma::mat W = data.cols(3, 4);
    // The instrument goes last, matching gamma, whose third entry 0.8 belongs to z.
    arma::mat Z = arma::join_rows(W, data.col(2));
    arma::vec gamma = {0.2, 0.5, 0.8};
    // k = 1 and a zero residual coefficient: two independent regressions.
    arma::vec beta = {1.0, -0.4, 0.0};
    const double expected = rh::num("sum(dnorm(y, W %*% c(1, -0.4), sqrt(1.3), log = TRUE)) + "
                                    "sum(dnorm(x, W %*% c(0.2, 0.5) + 0.8*z, sqrt(0.5), log = TRUE))");
    // The last argument is a precision, so 2.0 corresponds to the variance 0.5 in R, while 1.3 is
    // a variance.
    EXPECT_NEAR(likiv_(y, x, W, Z, beta, gamma, 1.3, arma::mat(1, 1, arma::fill::value(2.0))), expected, 1e-9);
    beta(2) = 0.6;
    const double withres = rh::num("u <- x - W %*% c(0.2, 0.5) - 0.8*z;"
                                   "sum(dnorm(y, W %*% c(1, -0.4) + 0.6*u, sqrt(1.3), log = TRUE)) + "
                                   "sum(dnorm(u, 0, sqrt(0.5), log = TRUE))");
    EXPECT_NEAR(likiv_(y, x, W, Z, beta, gamma, 1.3, arma::mat(1, 1, arma::fill::value(2.0))), withres, 1e-9);
    EXPECT_THROW(likiv_(y, x, W, Z, beta, gamma, 1.3, arma::mat()), std::invalid_argument);
    // W has 10 rows here against 25 observations.
    EXPECT_ANY_THROW(likiv_(y, x, arma::mat(W.rows(0, 9)), Z, beta, gamma, 1.3, arma::mat(1, 1, arma::fill::value(2.0))));
}
