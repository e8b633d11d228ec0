/*
 * Checks the Poisson regression routines against R, which runs in the same process and keeps X, y
 * and o after the data are simulated. The Newton mode is held against glm, the sampler against a
 * replay of its random draws, and its log marginal likelihood against a grid integral. The R
 * expressions read variables by name, so each must run after the simulation it refers to and
 * before another replaces them.
 */
#include "parametric/parametric.h"
#include "parametric_testing.h"

#include <stdexcept>

namespace {

const arma::vec truth = {0.5, 0.4};
const arma::vec b0 = arma::zeros<arma::vec>(2);
const arma::mat B0 = 4.0 * arma::eye<arma::mat>(2, 2);

// Counts with log mean X beta + o, left in R as X, y and o.
pt::Data poissondata(int seed, int n, arma::vec& offset) {
    // The expression below reads n, X and beta from R, so this call has to come first; its own
    // outcome is then replaced by the counts.
    pt::Data d = pt::simulate(seed, n, truth, 1.0);
    rh::eval("o <- runif(n, -0.5, 0.5); y <- rpois(n, exp(drop(X %*% beta) + o))");
    d.y = rh::vec("y");
    offset = rh::vec("o");
    return d;
}

}  // namespace

TEST(ParametricPoisson, ModeIsTheMaximumLikelihoodFitWithoutPrior) {
    arma::vec o;
    pt::Data d = poissondata(51, 60, o);
    // With a zero prior matrix the nonzero prior mean {3, -1} must drop out, leaving the plain
    // likelihood fit.
    zelreg m = betanewtpoiss_(d.y, d.X, o, arma::vec{3.0, -1.0}, arma::zeros<arma::mat>(2, 2));
    const arma::vec mle = rh::vec("coef(glm(y ~ X - 1, family = poisson, offset = o,"
                                  " control = glm.control(epsilon = 1e-12)))");
    EXPECT_LT(arma::abs(m.bmode - mle).max(), 1e-6);
    EXPECT_LE(arma::accu(arma::abs(m.grad)), 1e-4);
    EXPECT_LT(arma::abs(m.B1 * m.B1inv - arma::eye(2, 2)).max(), 1e-10);
    // The negative Hessian at the mode: X' diag(mu) X.
    rh::assign("bm", m.bmode);
    EXPECT_LT(arma::abs(m.B1inv - rh::mat("crossprod(X, exp(drop(X %*% bm) + o) * X)")).max(),
              1e-3);
}

TEST(ParametricPoisson, SamplerStreamAndProgress) {
    arma::vec o;
    pt::Data d = poissondata(52, 40, o);
    rh::set_seed(7);
    zelreg a;
    // An interval of 2.5 prints at sweeps that are multiples of it: 5, 10, 15, 20 and 25, hence
    // five blocks.
    const std::string out =
        rh::capture_stdout([&] { a = poissreg_(d.y, d.X, o, b0, B0, 5.0, 2.5, 0, 25); });
    const double after = rh::num("runif(1)");
    rh::set_seed(7);
    zelreg b = poissreg_(d.y, d.X, o, b0, B0, 5.0, 0.0, 0, 25);  // prints nothing
    EXPECT_TRUE(arma::approx_equal(a.beta, b.beta, "absdiff", 0.0));
    EXPECT_EQ(a.logmarg, b.logmarg);
    ASSERT_EQ(a.beta.n_rows, 25u);
    ASSERT_EQ(a.beta.n_cols, 2u);
    // Per sweep k normals, one chi-square and one uniform; then k normals and
    // one chi-square for each fresh proposal.
    rh::eval("set.seed(7); for (i in 1:25) { rnorm(2); rchisq(1, 5); runif(1) };"
             "for (i in 1:25) { rnorm(2); rchisq(1, 5) }");
    // Equal next uniforms mean equal consumption: an accepted and a rejected proposal must use up
    // the same draws.
    EXPECT_EQ(after, rh::num("runif(1)"));
    // Blocks after every fifth sweep.
    for (int g = 5; g <= 25; g += 5) {
        // Burn-in is 0, so sweep g is row g - 1 of beta.
        const std::string head = "this is g" + std::to_string(g) + "\nthis is beta1\n" +
                                 pt::row_text(a.beta.row(g - 1).t()) + "this is MH rate\n";
        EXPECT_NE(out.find(head), std::string::npos) << g;
    }
    size_t blocks = 0;
    for (size_t p = out.find("****************"); p != std::string::npos;
         p = out.find("****************", p + 1))
        ++blocks;
    EXPECT_EQ(blocks, 5u);
}

TEST(ParametricPoisson, RecoversTruthAndExactMarginal) {
    arma::vec o;
    pt::Data d = poissondata(53, 80, o);
    rh::set_seed(8);
    zelreg r = poissreg_(d.y, d.X, o, b0, B0, 6.0, 0.0, 200, 3000);
    // Draws are rows here, while the helper wants one row per parameter, hence the transpose.
    pt::expect_recovered(r.beta.t(), truth);
    EXPECT_NEAR(r.logmarg, r.loglik + r.priorbeta - r.pdfb, 1e-10);
    rh::assign("bs", arma::vec(arma::mean(r.beta, 0).t()));
    EXPECT_NEAR(r.loglik, rh::num("sum(dpois(y, exp(drop(X %*% bs) + o), log = TRUE))"), 1e-8);
    // Both axes step by 0.01 and the prior sd is 2, the root of 4 in B0. Taking out the maximum m
    // before exp keeps the sum from underflowing.
    const double exact = rh::num(
        "g <- seq(-1, 2, length.out = 301); h <- g[2] - g[1];"
        "lf <- sapply(g, function(b2) { E <- X %*% rbind(g, b2) + o;"
        "  colSums(y * E - exp(E) - lgamma(y + 1)) +"
        "  dnorm(g, 0, 2, log = TRUE) + dnorm(b2, 0, 2, log = TRUE) });"
        "m <- max(lf); m + log(sum(exp(lf - m)) * h * h)");
    EXPECT_NEAR(r.logmarg, exact, 0.05);
}

TEST(ParametricPoisson, RefusesBadRuns) {
    arma::vec o;
    pt::Data d = poissondata(54, 20, o);
    EXPECT_THROW(poissreg_(d.y, d.X, o, b0, B0, 5.0, 0.0, -1, 10), std::invalid_argument);
    // A design whose predictor overflows: the Newton search stops with an error.
    arma::mat X = d.X;
    X.col(1) *= 1e200;
    EXPECT_ANY_THROW(betanewtpoiss_(d.y, X, o, b0, arma::zeros<arma::mat>(2, 2)));
}
