/*
 * Runs the probit sampler and compares it with R code that works on the same simulated X and y.
 * One test rebuilds each draw from R's random stream, another compares the log marginal likelihood
 * with a two-dimensional grid integral, and the last covers outcomes that are all 1 and run
 * lengths that are refused. Seeds are set after the data are simulated, since the simulation uses
 * the same stream.
 */
#include "parametric/parametric.h"
#include "parametric_testing.h"

#include <stdexcept>

namespace {

const arma::vec truth = {0.3, -0.8};
const arma::vec b0 = arma::zeros<arma::vec>(2);
const arma::mat B0 = 4.0 * arma::eye<arma::mat>(2, 2);

// 0/1 outcomes of a probit model, left in R as X and y.
pt::Data probitdata(int seed, int n) {
    pt::Data d = pt::simulate(seed, n, truth, 1.0);
    rh::eval("y <- as.numeric(y > 0)");
    d.y = rh::vec("y");
    return d;
}

}  // namespace

TEST(ParametricProbit, RunFollowsRStream) {
    pt::Data d = probitdata(41, 30);
    rh::set_seed(4);
    zelreg a = binprobit_(d.y, d.X, b0, B0, 2, 21);
    const double after = rh::num("runif(1)");
    rh::set_seed(4);
    zelreg b = binprobit_(d.y, d.X, b0, B0, 2, 21);
    EXPECT_TRUE(arma::approx_equal(a.beta, b.beta, "absdiff", 0.0));
    EXPECT_EQ(a.logmarg, b.logmarg);
    // n uniforms for the latent utilities (by inversion), then k normals.
    rh::assign("B0", B0);
    // The 23 sweeps are 2 of burn-in and 21 kept. With p0 = 0.3 and u = 0.5, y = 0 gives
    // qnorm(0.15), below the cut at zero, and y = 1 gives qnorm(0.65), above it.
    rh::eval(
        "set.seed(4); P <- crossprod(X) + solve(B0); B1 <- solve(P); R <- t(chol(B1));"
        "beta <- qr.solve(X, y); D <- matrix(0, 2, 21);"
        "for (g in 1:23) { mu <- drop(X %*% beta); u <- runif(n); p0 <- pnorm(-mu);"
        "  z <- qnorm(u * p0 * (1 - 2 * y) + (p0 + u) * y) + mu;"
        "  beta <- B1 %*% crossprod(X, z) + R %*% rnorm(2); if (g > 2) D[, g - 2] <- beta }");
    EXPECT_LT(arma::abs(a.beta - rh::mat("D")).max(), 1e-8);
    EXPECT_EQ(after, rh::num("runif(1)"));
}

TEST(ParametricProbit, RecoversTruthAndExactMarginal) {
    pt::Data d = probitdata(42, 80);
    rh::set_seed(5);
    zelreg r = binprobit_(d.y, d.X, b0, B0, 200, 3000);
    pt::expect_recovered(r.beta, truth);
    EXPECT_NEAR(r.logmarg, r.loglik + r.priorbeta - r.pdfb, 1e-10);
    // The error variance of a probit is fixed at 1, so there is neither a variance prior nor
    // variance draws.
    EXPECT_TRUE(std::isnan(r.priors2) && r.s2.is_empty());
    rh::assign("bs", arma::vec(arma::mean(r.beta, 1)));
    EXPECT_NEAR(r.loglik, rh::num("p <- pnorm(X %*% bs); sum(y * log(p) + (1 - y) * log(1 - p))"),
                1e-9);
    // The marginal likelihood by integration over a grid of (beta0, beta1).
    const double exact = rh::num(
        "g <- seq(-2.5, 2.5, length.out = 251); h <- g[2] - g[1];"
        "lf <- sapply(g, function(b2) { E <- X %*% rbind(g, b2);"
        "  colSums(y * pnorm(E, log.p = TRUE) + (1 - y) * pnorm(-E, log.p = TRUE)) +"
        "  dnorm(g, 0, 2, log = TRUE) + dnorm(b2, 0, 2, log = TRUE) });"
        "m <- max(lf); m + log(sum(exp(lf - m)) * h * h)");
    EXPECT_NEAR(r.logmarg, exact, 0.05 + 4 * r.nse);
}

TEST(ParametricProbit, DegenerateOutcomesAndShortRuns) {
    pt::Data d = probitdata(43, 20);
    const arma::vec ones(20, arma::fill::ones);
    rh::set_seed(6);
    // With every outcome 1 the likelihood keeps rising as the intercept grows; the prior is what
    // holds the draws finite.
    zelreg r = binprobit_(ones, d.X, b0, B0, 10, 50);
    EXPECT_TRUE(r.beta.is_finite());
    EXPECT_GT(arma::mean(r.beta.row(0)), 0.5);  // intercept pushed up
    // 20 kept draws are refused, while the 21 of the first test are accepted.
    EXPECT_ANY_THROW(binprobit_(d.y, d.X, b0, B0, 0, 20));
    EXPECT_THROW(binprobit_(d.y, d.X, b0, B0, -1, 30), std::invalid_argument);
}
