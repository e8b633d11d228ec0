/*
 * Checks the draws that give t errors their scale-mixture form: one weight per observation or
 * group, and the degrees of freedom on a finite grid. Weights are replayed in R from chi-square
 * variates. The grid routines combine prior weights with t likelihoods from the other blocks,
 * write the normalised probabilities to an argument and pick a point with one uniform. The tests
 * compare those probabilities, the picked point, the position of the random stream and long-run
 * frequencies.
 */
#include "blocks/blocks.h"
#include "blocks_testing.h"
#include "parametric/parametric.h"

#include <cmath>

TEST(BlocksTWeights, WeightsMatchRChiSquares) {
    arma::mat X = bt::design(8, 2, 3);
    arma::vec beta = {0.2, -0.4};
    // The outcome starts equal to the fit, and only rows 0 and 3 are moved, giving residuals 1 and
    // -2 and zero elsewhere.
    arma::vec y = X * beta;
    y(0) += 1.0;
    y(3) -= 2.0;
    rh::assign("X", X);
    rh::assign("y", y);
    rh::set_seed(7);
    arma::vec w = lamreggen_(y, 8, X, beta, 0.8, 5.0);
    // The chi-square has nu + 1 = 6 degrees of freedom. The returned weight is the square root of
    // the precision multiplier, so it can scale rows of y and X directly.
    rh::eval("e <- y - X %*% c(0.2, -0.4); set.seed(7); v <- rchisq(8, 6);"
             "w <- sqrt(v / (e^2/0.8 + 5))");
    EXPECT_LT(arma::abs(w - rh::vec("w")).max(), 1e-12);
    // A zero residual gives sqrt(v/nu).
    EXPECT_NEAR(w(1), std::sqrt(rh::num("v[2]") / 5.0), 1e-12);

    // Omega enters the quadratic form without inversion, so it acts as a precision matrix across
    // the two equations.
    arma::mat Omega = {{2.0, 0.3}, {0.3, 1.0}};
    arma::vec ys = {1.0, 0.5, -0.2, 0.3, 0.0, 2.0};
    arma::vec mu = {0.5, 0.5, 0.0, 0.0, 1.0, 1.0};
    rh::set_seed(8);
    arma::vec ws = lamsuregen_(ys, 3, 2, mu, Omega, 4.0);
    rh::set_seed(8);
    // One chi-square per group of two equations, with 4 + 2 = 6 degrees of freedom.
    arma::vec v = rh::vec("rchisq(3, 6)");
    for (int i = 0; i < 3; ++i) {
        arma::vec ei = ys.rows(2 * i, 2 * i + 1) - mu.rows(2 * i, 2 * i + 1);
        EXPECT_NEAR(ws(i), std::sqrt(v(i) / (arma::as_scalar(ei.t() * Omega * ei) + 4.0)),
                    1e-12);
    }
}

TEST(BlocksTWeights, NonPositiveDegreesOfFreedomRefused) {
    arma::mat X(3, 1, arma::fill::ones);
    arma::vec y = {1.0, 2.0, 3.0}, beta = {1.0};
    arma::vec prob;
    double after = bt::next_uniform_after(3, [&] {
        // NaN is included because a comparison such as nu <= 0 is false for it, so it needs to be
        // caught separately.
        for (double nu : std::initializer_list<double>{0.0, -1.0, NAN}) {
            EXPECT_THROW(lamreggen_(y, 3, X, beta, 1.0, nu), std::invalid_argument);
            EXPECT_THROW(lamsuregen_(y, 3, 1, y, arma::mat(1, 1, arma::fill::ones), nu),
                         std::invalid_argument);
            // The first grid point is valid; one bad point is enough for the whole grid to be
            // refused.
            EXPECT_THROW(nureggen_(y, X, beta, 1.0, arma::vec{4.0, nu}, arma::vec{0.5, 0.5},
                                   prob),
                         std::invalid_argument);
            EXPECT_THROW(nubinreggen_(arma::vec{0, 1, 1}, X, beta, arma::vec{nu},
                                      arma::vec{1.0}, prob),
                         std::invalid_argument);
        }
        // Prior weights that leave no point: refused, not a draw of 0.
        EXPECT_THROW(nureggen_(y, X, beta, 1.0, arma::vec{4.0, 8.0}, arma::vec{0.0, 0.0}, prob),
                     std::invalid_argument);
    });
    EXPECT_EQ(after, bt::next_uniform_after_r(3, "NULL"));
}

// Grid draw: probabilities prior * exp(ll - max ll), one uniform.
TEST(BlocksTWeights, GridDrawsMatchRAndAreShiftInvariant) {
    arma::mat X = bt::design(25, 2, 9);
    arma::vec beta = {0.3, 1.0};
    rh::set_seed(10);
    arma::vec y = X * beta + rh::vec("rt(25, 3)");
    arma::vec grid = {2.0, 4.0, 8.0, 16.0, 32.0};
    // The fourth point has prior weight 0, so its probability must be exactly 0 however well it
    // fits.
    arma::vec prior = {0.1, 0.3, 0.2, 0.0, 0.4};
    rh::assign("y", y);
    rh::assign("X", X);
    rh::assign("grid", grid);
    rh::assign("prior", prior);
    // Subtracting the largest log-likelihood makes the biggest exponential equal to 1, and the
    // shift cancels when p is normalised.
    rh::eval("e <- y - X %*% c(0.3, 1.0); ll <- sapply(grid, function(nu) "
             "sum(dt(e/sqrt(1.5), nu, log = TRUE) - log(sqrt(1.5))));"
             "p <- prior * exp(ll - max(ll)); p <- p/sum(p)");
    arma::vec prob;
    arma::vec expected = rh::vec("p");
    rh::set_seed(19);
    const double nu = nureggen_(y, X, beta, 1.5, grid, prior, prob);
    EXPECT_LT(arma::abs(prob - expected).max(), 1e-10);
    EXPECT_NEAR(arma::accu(prob), 1.0, 1e-12);
    EXPECT_EQ(prob(3), 0.0);
    rh::set_seed(19);
    const double u = rh::num("runif(1)");
    // The draw is the first grid point whose cumulative probability exceeds u. With probabilities
    // 0.2, 0.5 and 0.3, for example, u = 0.6 would pick the second, as 0.2 <= 0.6 < 0.7.
    EXPECT_EQ(nu, grid(arma::uvec(arma::find(arma::cumsum(expected) > u, 1))(0)));

    // Very low log-likelihoods (huge scale errors) still give finite weights.
    arma::vec far = y * 1e6;
    // Exponentiating these log-likelihoods without the shift would underflow to 0 at every point
    // and leave 0/0 after normalising.
    nureggen_(far, X, beta, 1e-6, grid, prior, prob);
    EXPECT_TRUE(prob.is_finite());
    EXPECT_NEAR(arma::accu(prob), 1.0, 1e-12);

    // One point: probability 1, still one uniform.
    double after = bt::next_uniform_after(4, [&] {
        // The prior weight 2 shows that the weights need not add up to 1, since normalising turns
        // it into probability 1.
        EXPECT_EQ(nureggen_(y, X, beta, 1.5, arma::vec{6.0}, arma::vec{2.0}, prob), 6.0);
    });
    EXPECT_EQ(after, bt::next_uniform_after_r(4, "runif(1)"));
    EXPECT_EQ(prob(0), 1.0);
}

TEST(BlocksTWeights, BinaryAndSurGridsUseTheirLikelihoods) {
    arma::mat X = bt::design(30, 2, 12);
    arma::vec beta = {0.1, 0.8};
    rh::set_seed(1);
    arma::vec y = arma::conv_to<arma::vec>::from(rh::vec("rbinom(30, 1, 0.5)"));
    arma::vec grid = {1.0, 5.0, 30.0}, prior = {1.0, 1.0, 1.0};
    arma::vec prob;
    nubinreggen_(y, X, beta, grid, prior, prob);
    arma::vec ll(3);
    for (int g = 0; g < 3; ++g) ll(g) = likbinregt_(y, X, beta, grid(g));
    // The prior weights are equal, so they cancel and the probabilities depend on the likelihoods
    // alone.
    arma::vec p = arma::exp(ll - ll.max());
    EXPECT_LT(arma::abs(prob - p / arma::accu(p)).max(), 1e-12);

    arma::mat Xs = bt::design(20, 2, 13);
    arma::vec ys = rh::vec("rnorm(20)");
    arma::mat Om = {{1.0, 0.2}, {0.2, 2.0}};
    // The 20 stacked rows are read as 10 groups of 2 equations.
    nusuregen_(ys, 10, 2, Xs, beta, Om, grid, prior, prob);
    for (int g = 0; g < 3; ++g) ll(g) = liksuret_(ys, 10, 2, Xs, beta, Om, grid(g));
    p = arma::exp(ll - ll.max());
    EXPECT_LT(arma::abs(prob - p / arma::accu(p)).max(), 1e-12);
}

// Large sample: lambda_i has mean (nu + 1)/(nu + e_i^2/s2) and variance
// 2(nu + 1)/(nu + e_i^2/s2)^2; grid draws hit each point at its probability.
TEST(BlocksTWeights, DrawMomentsMatchFullConditionals) {
    arma::mat X(2, 1, arma::fill::ones);
    arma::vec beta = {0.0}, y = {0.0, 3.0};
    const int G = 40000;
    arma::mat lam(2, G);
    rh::set_seed(23);
    // Squaring turns the returned weights back into lambda, the quantity whose moments are known.
    for (int g = 0; g < G; ++g) lam.col(g) = arma::square(lamreggen_(y, 2, X, beta, 2.0, 4.0));
    for (int i = 0; i < 2; ++i) {
        // beta is zero, so y itself is the residual. For y = 3 and s2 = 2 this is 4 + 4.5 = 8.5,
        // giving mean 5/8.5, about 0.59; for y = 0 the mean is 5/4 = 1.25.
        const double q = 4.0 + y(i) * y(i) / 2.0;
        const double mean = 5.0 / q, var = 2.0 * 5.0 / (q * q);
        EXPECT_NEAR(arma::mean(lam.row(i)), mean, 4.0 * std::sqrt(var / G));
        EXPECT_NEAR(arma::var(lam.row(i)), var, 0.06 * var);
    }
    arma::mat Xg = bt::design(10, 1, 2);
    arma::vec yg = rh::vec("rt(10, 3)");
    arma::vec grid = {1.0, 3.0, 10.0}, prior = {0.2, 0.5, 0.3}, prob;
    arma::vec hits(3, arma::fill::zeros);
    for (int g = 0; g < G; ++g) {
        const double nu = nureggen_(yg, Xg, arma::vec{0.0}, 1.0, grid, prior, prob);
        // The exact comparison relies on the draw returning a grid value unchanged; otherwise find
        // would come back empty and there would be no index to read.
        hits(arma::uvec(arma::find(grid == nu, 1))(0)) += 1.0;
    }
    // Each frequency may differ from its probability by four binomial standard errors. prob still
    // holds the last pass, which equals the others because the inputs are fixed.
    for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(hits(j) / G, prob(j), 4.0 * std::sqrt(prob(j) * (1 - prob(j)) / G));
}
