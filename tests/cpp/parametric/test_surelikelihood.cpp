/*
 * Compares the likelihoods and precision updates of a two-equation regression system, with
 * Gaussian or Student-t errors, with the same formulas evaluated in R. sur() draws the data and
 * leaves X, y, beta, Sigma and the residual matrix E in R, so a test must call it before
 * evaluating an expression that reads them. The single-equation checks treat the 30 stacked rows
 * as 30 observations and compare with univariate formulas.
 */
#include "blocks/blocks.h"
#include "../blocks/blocks_testing.h"
#include "parametric/parametric.h"

#include <cmath>

namespace {

// A two-equation system of n observations stacked by observation.
struct Sur {
    // n * m must stay 30 and m must stay 2, because sur() draws rnorm(30) and shapes the residuals
    // with two rows.
    int n = 15, m = 2;
    arma::mat X;
    arma::vec beta = {0.5, -1.0, 0.3, 0.8};
    arma::vec y;
    arma::mat Sigma = {{1.5, 0.4}, {0.4, 0.8}};
};

Sur sur() {
    Sur s;
    s.X = bt::design(s.n * s.m, 4, 6);
    s.y = s.X * s.beta + rh::vec("rnorm(30)");
    rh::assign("X", s.X);
    rh::assign("y", s.y);
    rh::assign("beta", s.beta);
    rh::assign("Sigma", s.Sigma);
    // R fills a matrix by column, so the stacked residuals become one column per observation and
    // one row per equation, 2 by 15.
    rh::eval("E <- matrix(y - X %*% beta, 2)");
    return s;
}

}  // namespace

TEST(ParametricSureLikelihood, GaussianLikelihoodMatchesR) {
    Sur s = sur();
    // The constant -log(2*pi) is -(m/2)*log(2*pi) at m = 2, so this expression holds for two
    // equations only.
    const double expected = rh::num(
        "S <- solve(Sigma); sum(apply(E, 2, function(e) -log(2*pi) - "
        "0.5*determinant(Sigma)$modulus - 0.5*sum(e * (S %*% e))))");
    EXPECT_NEAR(liksure_(s.y, s.n, s.m, s.X, s.beta, s.Sigma), expected, 1e-10);
    // One equation: the univariate regression likelihood.
    arma::mat X1 = s.X.cols(0, 1);
    arma::vec b1 = s.beta.rows(0, 1);
    EXPECT_NEAR(liksure_(s.y, 30, 1, X1, b1, arma::mat(1, 1, arma::fill::value(0.9))), likreg_(s.y, X1, b1, 0.9),
                1e-10);
}

TEST(ParametricSureLikelihood, FailedLogDeterminantIsAnError) {
    Sur s = sur();
    arma::mat bad = {{1.0, 0.0}, {0.0, INFINITY}};
    EXPECT_ANY_THROW(liksure_(s.y, s.n, s.m, s.X, s.beta, bad));
    EXPECT_ANY_THROW(liksure_(s.y, s.n, s.m, s.X, s.beta, arma::mat(2, 3, arma::fill::ones)));
}

TEST(ParametricSureLikelihood, StudentTLikelihoodMatchesR) {
    Sur s = sur();
    // liksuret_ takes the precision matrix, whereas liksure_ takes the covariance itself.
    arma::mat P = arma::inv(s.Sigma);
    const double expected = rh::num(
        "P <- solve(Sigma); nu <- 5; sum(apply(E, 2, function(e) lgamma((nu+2)/2) - "
        "lgamma(nu/2) - log(nu*pi) + 0.5*log(det(P)) - (nu+2)/2*log(1 + sum(e*(P%*%e))/nu)))");
    EXPECT_NEAR(liksuret_(s.y, s.n, s.m, s.X, s.beta, P, 5.0), expected, 1e-10);
    EXPECT_EQ(liksuret_(s.y, 0, s.m, s.X, s.beta, P, 5.0), 0.0);
    // 16 observations of two equations need 32 rows, but y has 30.
    EXPECT_ANY_THROW(liksuret_(s.y, s.n + 1, s.m, s.X, s.beta, P, 5.0));
}

TEST(ParametricSureLikelihood, PrecisionUpdates) {
    Sur s = sur();
    arma::mat R0 = {{2.0, 0.1}, {0.1, 1.0}};
    double nu1 = 0;
    arma::vec S;
    // Besides the returned inverse of R0 + EE, the call writes nu1 = 3 + 15 = 18 and fills S with
    // the lower triangle of EE, column by column and without R0.
    arma::mat V = ominvsureupdate_(s.y, s.n, s.X, 4, s.beta, s.m, 3.0, R0, nu1, S);
    arma::mat EE = rh::mat("tcrossprod(E)");
    EXPECT_EQ(nu1, 18.0);
    EXPECT_LT(arma::abs(V - arma::inv(R0 + EE)).max(), 1e-12);
    EXPECT_LT(arma::abs(S - arma::vec{EE(0, 0), EE(1, 0), EE(1, 1)}).max(), 1e-12);

    // Unit factors give the unweighted update; factors w scale e_i e_i' by w_i^2.
    double nu1w = 0;
    arma::vec Sw;
    arma::mat Vw = ominvsuretupdate_(s.y, s.n, s.X, 4, s.beta, s.m,
                                     arma::vec(s.n, arma::fill::ones), 3.0, R0, nu1w, Sw);
    EXPECT_LT(arma::abs(Vw - V).max(), 1e-12);
    EXPECT_EQ(nu1w, nu1);
    arma::vec w = arma::linspace<arma::vec>(0.5, 2.0, s.n);
    rh::assign("w", w);
    Vw = ominvsuretupdate_(s.y, s.n, s.X, 4, s.beta, s.m, w, 3.0, R0, nu1w, Sw);
    EXPECT_LT(arma::abs(Vw - arma::inv(R0 + rh::mat("E %*% diag(w^2) %*% t(E)"))).max(), 1e-12);
    EXPECT_EQ(nu1w, 18.0);

    // One equation: 1/(R0 + e'e).
    arma::mat X1 = s.X.cols(0, 1);
    arma::vec b1 = s.beta.rows(0, 1);
    arma::vec e = s.y - X1 * b1;
    V = ominvsureupdate_(s.y, 30, X1, 2, b1, 1, 1.0, arma::mat(1, 1, arma::fill::value(0.5)), nu1, S);
    EXPECT_NEAR(V(0, 0), 1.0 / (0.5 + arma::dot(e, e)), 1e-14);
    EXPECT_NEAR(S(0), arma::dot(e, e), 1e-10);
    EXPECT_ANY_THROW(ominvsureupdate_(s.y, s.n, s.X, 4, s.beta, s.m, 3.0, arma::mat(3, 3), nu1, S));
}
