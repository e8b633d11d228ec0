/*
 * Tests regression with Student-t errors, both with nu given and with nu drawn from a grid. Data
 * come from R with a known nu, and R then recomputes the likelihood at the posterior means and,
 * for a model with one coefficient, the marginal likelihood by integration. The two samplers are
 * tied together at the end, where a grid of one point must agree with the fixed-nu model. Draws
 * are stored one per column, and a seed is set just before a run whenever its numbers matter.
 */
#include "parametric/parametric.h"
#include "parametric_testing.h"

#include <cmath>
#include <stdexcept>

namespace {

const arma::vec truth = {1.0, -0.5};
const arma::vec b0 = arma::zeros<arma::vec>(2);
const arma::mat B0 = 10.0 * arma::eye<arma::mat>(2, 2);

}  // namespace

TEST(ParametricStudent, FixedNuReproducibleAndRecoversTruth) {
    // The t errors are multiplied by 0.5, so the squared scale tau2 is 0.25, while the error
    // variance is 0.25 * 4 / (4 - 2) = 0.5.
    pt::Data d = pt::simulate(21, 80, truth, 0.5, "rt(n, 4)");
    rh::set_seed(3);
    zelreg a = tregnufixed_(d.y, d.X, b0, B0, 0.5, 0.5, 4.0, 0, 200, 2000);
    rh::set_seed(3);
    zelreg b = tregnufixed_(d.y, d.X, b0, B0, 0.5, 0.5, 4.0, 0, 200, 2000);
    EXPECT_TRUE(arma::approx_equal(a.beta, b.beta, "absdiff", 0.0));
    EXPECT_TRUE(arma::approx_equal(a.tau2, b.tau2, "absdiff", 0.0));
    EXPECT_EQ(a.logmarg, b.logmarg);

    pt::expect_recovered(a.beta, truth);
    // The scale tau2 of the errors is 0.25.
    EXPECT_NEAR(arma::mean(a.tau2.row(0)), 0.25, 0.1);
    EXPECT_TRUE(arma::approx_equal(a.s2, a.tau2 * 2.0, "reldiff", 1e-14));  // nu/(nu-2) = 2
    // Bayes' rule at one point: the log marginal likelihood is the log likelihood plus log priors
    // less the log posterior density, which the sampler splits into a tau2 part and a beta part.
    EXPECT_NEAR(a.logmarg, a.loglik + a.priorbeta + a.priortau2 - a.pdftau2 - a.pdfb, 1e-9);
    rh::assign("bs", arma::vec(arma::mean(a.beta, 1)));
    rh::assign("ts", arma::mean(a.tau2.row(0)));
    // Dividing the residuals by sqrt(ts) changes the density's scale, which the term - n *
    // log(sqrt(ts)) makes up for.
    EXPECT_NEAR(a.loglik, rh::num("sum(dt((y - X %*% bs) / sqrt(ts), 4, log = TRUE)) - n * log(sqrt(ts))"),
                1e-8);
    EXPECT_GT(a.nse, 0.0);
}

TEST(ParametricStudent, FixedNuMarginalMatchesNumericalIntegral) {
    // One coefficient (the mean): integrate the likelihood times the priors
    // over (beta, tau2) on a grid in R.
    rh::set_seed(22);
    rh::eval("n <- 25; y <- 0.8 + 0.6 * rt(n, 5); X <- matrix(1, n, 1)");
    const arma::vec y = rh::vec("y");
    const arma::mat X = rh::mat("X");
    rh::set_seed(4);
    // The 1 by 1 prior covariance of 4 is a prior sd of 2, the value dnorm uses in the integral
    // below.
    zelreg r = tregnufixed_(y, X, arma::zeros<arma::vec>(1), arma::mat(1, 1, arma::fill::value(4.0)),
                            0.5, 0.5, 5.0, 0, 300, 5000);
    // IG prior of tau2 with mean 0.5 and sd 0.5: shape 3, scale 1.
    const double exact = rh::num(
        "bg <- seq(-1, 3, length.out = 401); tg <- exp(seq(log(0.02), log(5), length.out = 401));"
        "R <- y - matrix(bg, n, 401, byrow = TRUE);"
        "lf <- sapply(tg, function(t) colSums(dt(R / sqrt(t), 5, log = TRUE)) - n * log(sqrt(t)) +"
        "  dnorm(bg, 0, 2, log = TRUE) - lgamma(3) - 4 * log(t) - 1 / t);"
        "w <- outer(rep(bg[2] - bg[1], 401), tg * (log(tg[2]) - log(tg[1])));"
        "m <- max(lf); m + log(sum(exp(lf - m) * w))");
    // The tau2 grid is even in log(tau2), so its cell widths are tau2 times the log step. The
    // tolerance grows with the run's own numerical standard error.
    EXPECT_NEAR(r.logmarg, exact, 0.05 + 4 * r.nse);
}

TEST(ParametricStudent, FixedNuProgressLines) {
    pt::Data d = pt::simulate(23, 30, truth, 0.5, "rt(n, 4)");
    zelreg r;
    // Interval 10 with no burn-in: sweeps 10, 20 and 30 print, and sweep g is the stored column g
    // - 1.
    std::string out = rh::capture_stdout(
        [&] { r = tregnufixed_(d.y, d.X, b0, B0, 0.5, 0.5, 4.0, 10, 0, 30); });
    std::string expected;
    for (int g : {10, 20, 30})
        expected += "this is g" + std::to_string(g) + "\nthis is beta\n" +
                    pt::row_text(r.beta.col(g - 1)) + "this is tau2\n" +
                    pt::scalar_text(r.tau2(0, g - 1)) + "****************\n";
    EXPECT_EQ(out, expected);
    // An interval of 0 prints nothing.
    out = rh::capture_stdout([&] { tregnufixed_(d.y, d.X, b0, B0, 0.5, 0.5, 4.0, 0, 0, 30); });
    EXPECT_EQ(out, "");
    EXPECT_THROW(tregnufixed_(d.y, d.X, b0, B0, 0.5, 0.5, 4.0, 0, -5, 30), std::invalid_argument);
}

TEST(ParametricStudent, GridSamplerFindsHeavyTailsAndAddsNuTerms) {
    pt::Data d = pt::simulate(24, 150, truth, 0.5, "rt(n, 3)");
    const arma::vec grid = {3.0, 10.0, 40.0};
    // The prior puts only 0.2 on nu = 3, so its lead in the posterior must come from the data.
    const arma::vec prior = {0.2, 0.3, 0.5};
    rh::set_seed(5);
    zelreg r;
    const std::string out = rh::capture_stdout(
        [&] { r = treg_(d.y, d.X, b0, B0, 0.5, 0.5, grid, prior, 100, 1000); });
    EXPECT_EQ(out, "");
    ASSERT_EQ(r.nuprob.n_rows, 3u);
    ASSERT_EQ(r.nu.n_cols, 1000u);
    // Each column holds the probabilities of the three grid values at one sweep and must sum to 1.
    EXPECT_LT(arma::abs(arma::sum(r.nuprob, 0) - 1.0).max(), 1e-12);
    pt::expect_recovered(r.beta, truth);
    const arma::vec pbar = arma::mean(r.nuprob, 1);
    EXPECT_EQ(pbar.index_max(), 0u);
    EXPECT_GT(arma::mean(arma::conv_to<arma::vec>::from(r.nu.row(0) == 3.0)), 0.5);
    const arma::uword i = pbar.index_max();
    // Here nu is one more parameter at the chosen point, so its log prior is added and its log
    // posterior probability, estimated by the average over sweeps, is taken off.
    EXPECT_NEAR(r.logmarg,
                r.loglik + r.priorbeta + r.priortau2 + std::log(prior(i)) - std::log(pbar(i)) -
                    r.pdftau2 - r.pdfb,
                1e-9);
    // The variance factor follows the nu of each draw: 3 / (3 - 2) = 3 for nu = 3, but 10 / 8 =
    // 1.25 for nu = 10.
    EXPECT_TRUE(arma::approx_equal(r.s2, r.tau2 % r.nu / (r.nu - 2.0), "reldiff", 1e-14));
}

TEST(ParametricStudent, OnePointGridIsTheFixedModel) {
    pt::Data d = pt::simulate(25, 60, truth, 0.5, "rt(n, 4)");
    rh::set_seed(6);
    zelreg g = treg_(d.y, d.X, b0, B0, 0.5, 0.5, arma::vec{4.0}, arma::vec{1.0}, 200, 3000);
    rh::set_seed(6);
    zelreg f = tregnufixed_(d.y, d.X, b0, B0, 0.5, 0.5, 4.0, 0, 200, 3000);
    // With a single grid value both its prior and posterior probability are 1, their logs are 0,
    // and the sum below needs no nu terms.
    EXPECT_TRUE(arma::all(arma::vectorise(g.nuprob) == 1.0));
    EXPECT_NEAR(g.logmarg, g.loglik + g.priorbeta + g.priortau2 - g.pdftau2 - g.pdfb, 1e-9);
    // The two runs are compared only through their estimates, within a margin built from both
    // standard errors, and not draw by draw.
    EXPECT_NEAR(g.logmarg, f.logmarg, 0.05 + 4 * (g.nse + f.nse));
}
