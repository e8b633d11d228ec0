/*
 * Checks the panel model with unit-specific random effects against direct R computations on a
 * small unbalanced panel. The fixture stores the rows unit by unit and copies them to R, where a
 * helper builds each unit's full marginal covariance. The likelihood and the coefficient update
 * are compared with formulas using that covariance, while the random effects are replayed draw by
 * draw from the same seed. Runs with zero units check the empty case.
 */
#include "blocks/blocks.h"
#include "blocks_testing.h"

#include <cmath>

namespace {

// Four units of 3, 1, 4 and 2 rows, ten in all, stacked in unit order. The sizes differ so that a
// wrong row offset shows up, and one unit has a single row.
struct Panel {
    int N = 4;
    arma::Col<int> T = {3, 1, 4, 2};
    arma::mat X, W;
    arma::vec y, beta = {0.5, -0.3};
    double s2 = 0.6;
    arma::mat D = {{0.8, 0.2}, {0.2, 0.5}};
};

Panel panel() {
    Panel p;
    p.X = bt::design(10, 2, 3);
    p.W = bt::design(10, 2, 4);
    p.y = p.X * p.beta + rh::vec("rnorm(10)");
    rh::assign("X", p.X);
    rh::assign("W", p.W);
    rh::assign("y", p.y);
    rh::assign("D", p.D);
    // The unit sizes, s2 and beta are repeated here as literals and must follow any change to
    // Panel. drop = FALSE keeps the one-row unit a matrix, without which the product with D would
    // not conform.
    rh::eval("unit <- rep(1:4, c(3, 1, 4, 2)); s2 <- 0.6; beta <- c(0.5, -0.3);"
             "Vof <- function(i) { Wi <- W[unit == i, , drop = FALSE]; "
             "s2 * diag(sum(unit == i)) + Wi %*% D %*% t(Wi) }");
    return p;
}

}  // namespace

TEST(BlocksPanel, LikelihoodsMatchR) {
    Panel p = panel();
    const double expected = rh::num(
        "sum(sapply(1:4, function(i) { V <- Vof(i); r <- y[unit == i] - X[unit == i, ] %*% beta;"
        "-length(r)/2*log(2*pi) - 0.5*determinant(V)$modulus - 0.5*sum(r * solve(V, r)) }))");
    EXPECT_NEAR(likpanelg(p.y, p.N, p.X, 2, p.W, 2, p.T, p.beta, p.s2, arma::inv(p.D)), expected,
                1e-9);
    // The unconstrained form: theta = [beta; log s2; L row by row, log diagonal].
    arma::mat L = arma::chol(p.D, "lower");
    // Logs keep the variance and the diagonal of L positive for any real theta; the off-diagonal
    // element enters as it is.
    arma::vec theta = {p.beta(0), p.beta(1), std::log(p.s2), std::log(L(0, 0)), L(1, 0),
                       std::log(L(1, 1))};
    EXPECT_NEAR(likpanelgformax(theta, p.y, p.N, p.X, 2, p.W, 2, p.T), expected, 1e-9);
    // With no units the sum is empty, so the value is 0.
    EXPECT_EQ(likpanelg(p.y, 0, p.X, 2, p.W, 2, p.T, p.beta, p.s2, arma::inv(p.D)), 0.0);
    // The five sizes add up to 15 rows while y has only ten.
    EXPECT_ANY_THROW(likpanelg(p.y, 5, p.X, 2, p.W, 2, arma::Col<int>{3, 1, 4, 2, 5}, p.beta, p.s2,
                               arma::inv(p.D)));
}

TEST(BlocksPanel, CoefficientUpdateIsGeneralisedLeastSquares) {
    Panel p = panel();
    arma::mat B0inv = 0.1 * arma::eye(2, 2);
    // A prior mean of ones times precision 0.1 gives 0.1 in each element, which is the 0.1 added
    // to u in the R code.
    arma::mat B0invb0 = B0inv * arma::ones(2, 1);
    arma::vec b1;
    arma::mat unused;
    arma::mat B1inv = betapanelupdate_(p.y, p.N, p.X, 2, p.W, 2, p.T, p.s2, arma::inv(p.D),
                                       B0invb0, B0inv, b1, unused);
    rh::eval("A <- matrix(0, 2, 2); u <- rep(0, 2); for (i in 1:4) { Vi <- solve(Vof(i));"
             "Xi <- X[unit == i, , drop = FALSE]; A <- A + t(Xi) %*% Vi %*% Xi;"
             "u <- u + t(Xi) %*% Vi %*% y[unit == i] }; P <- A + diag(0.1, 2);"
             "b <- solve(P, u + 0.1)");
    EXPECT_LT(arma::abs(B1inv - rh::mat("P")).max(), 1e-9);
    EXPECT_LT(arma::abs(b1 - rh::vec("b")).max(), 1e-9);
    // Without units the posterior is the prior: the precision returned is B0inv and the mean is
    // the vector of ones.
    B1inv = betapanelupdate_(p.y, 0, p.X, 2, p.W, 2, p.T, p.s2, arma::inv(p.D), B0invb0, B0inv,
                             b1, unused);
    EXPECT_LT(arma::abs(B1inv - B0inv).max(), 0.0 + 1e-15);
    EXPECT_LT(arma::abs(b1 - arma::ones(2)).max(), 1e-12);
}

TEST(BlocksPanel, RandomEffectsDrawMatchesRUnitByUnit) {
    Panel p = panel();
    arma::mat Dinv = arma::inv(p.D);
    rh::assign("Dinv", Dinv);
    // One element longer than the ten data rows; the last -9 shows whether the routine writes past
    // the rows it owns.
    arma::vec fitted(11, arma::fill::value(-9.0));
    rh::set_seed(6);
    arma::mat b = bipanelgen_(p.y, p.N, p.X, 2, p.W, 2, p.T, p.beta, p.s2, Dinv, fitted);
    // Each unit takes two normals in unit order. Solving against the upper Cholesky factor of the
    // precision P gives the deviation covariance P^-1, and the effects of unit i fill column i.
    rh::eval("set.seed(6); r <- y - X %*% beta; B <- matrix(0, 2, 4); f <- rep(0, 10);"
             "for (i in 1:4) { Wi <- W[unit == i, , drop = FALSE]; P <- Dinv + crossprod(Wi)/s2;"
             "m <- solve(P, crossprod(Wi, r[unit == i])/s2);"
             "B[, i] <- m + backsolve(chol(P), rnorm(2)); f[unit == i] <- Wi %*% B[, i] }");
    EXPECT_LT(arma::abs(b - rh::mat("B")).max(), 1e-10);
    EXPECT_LT(arma::abs(fitted.rows(0, 9) - rh::vec("f")).max(), 1e-10);
    EXPECT_EQ(fitted(10), -9.0);
    arma::vec keep = fitted;
    // Zero units give a matrix that keeps its two rows but has no columns, and fitted stays as it
    // was.
    arma::mat none = bipanelgen_(p.y, 0, p.X, 2, p.W, 2, p.T, p.beta, p.s2, Dinv, fitted);
    EXPECT_EQ(none.n_rows, 2u);
    EXPECT_EQ(none.n_cols, 0u);
    EXPECT_TRUE(arma::approx_equal(fitted, keep, "absdiff", 0.0));
}
