/*
 * Checks the conditional normal moments of one component and the sweep that redraws censored
 * outcomes below zero. The sweep visits the listed positions in order, takes each conditional mean
 * and deviation given the current values of the others, and draws from the normal truncated to
 * negative values. The replay calls the same moment routine, which the first test verifies
 * independently through the covariance form.
 */
#include "blocks/blocks.h"
#include "blocks_testing.h"

#include <cmath>

TEST(BlocksTobit, ConditionalMomentsOfOneComponent) {
    arma::mat Sigma = {{1.0, 0.3, 0.2}, {0.3, 2.0, 0.5}, {0.2, 0.5, 1.5}};
    arma::mat P = arma::inv(Sigma);
    arma::vec mu = {0.1, -0.2, 0.3}, x = {0.5, 1.0, -1.0};
    double m = 0, s = 0;
    // Components are counted from 1, so 2 addresses mu(1). The return value is 1 here and 0 in the
    // one-dimensional case below.
    EXPECT_EQ(fcdn_(x, mu, arma::mat(), P, 2, m, s), 1);
    // Covariance form: mu_2 + S_21 S_11^-1 (x_1 - mu_1), S_22 - S_21 S_11^-1 S_12.
    arma::uvec o = {0, 2};
    arma::mat S11 = Sigma.submat(o, o);
    arma::rowvec S21 = Sigma.submat(arma::uvec{1}, o);
    arma::vec dev = x.elem(o) - mu.elem(o);
    EXPECT_NEAR(m, mu(1) + arma::as_scalar(S21 * arma::solve(S11, dev)), 1e-12);
    EXPECT_NEAR(s * s, Sigma(1, 1) - arma::as_scalar(S21 * arma::solve(S11, S21.t())), 1e-12);
    // One dimension: N(mu, 1/P) whatever x holds.
    EXPECT_EQ(fcdn_(arma::vec{9.0}, arma::vec{0.4}, arma::mat(), arma::mat(1, 1, arma::fill::value(4.0)), 1, m, s), 0);
    EXPECT_EQ(m, 0.4);
    // The precision is 4, so the standard deviation is sqrt(1/4) = 0.5.
    EXPECT_EQ(s, 0.5);
}

TEST(BlocksTobit, CensoredSweepMatchesRAndAccumulatesOrdinates) {
    arma::mat Sigma = {{1.0, 0.3, 0.2}, {0.3, 2.0, 0.5}, {0.2, 0.5, 1.5}};
    arma::mat P = arma::inv(Sigma);
    arma::vec mu = {0.1, -0.2, 0.3}, z = {0.5, 1.0, -1.0}, zstar = {0.5, -0.4, -0.2};
    // Positions count from 1 and their order matters: component 2 is drawn given the new value of
    // component 3.
    arma::vec censored = {3, 2};
    double acc = 1.5;
    rh::set_seed(13);
    arma::vec out = zigenmvtobit_(z, censored, mu, arma::mat(), P, zstar, 1, acc);
    const double next = rh::num("runif(1)");
    rh::set_seed(13);
    arma::vec cur = z;
    double expect = 1.5;
    for (int j : {3, 2}) {
        double m = 0, s = 0;
        fcdn_(cur, mu, arma::mat(), P, j, m, s);
        const double u = rh::num("runif(1)");
        // Inverse-distribution draw: scaling u by P(Z < -m/s) keeps the argument below the
        // probability of a negative outcome, so the result is below 0.
        cur(j - 1) = m + s * R::qnorm(u * R::pnorm(-m / s, 0, 1, 1, 0), 0, 1, 1, 0);
        // Log density of zstar under the truncated normal, that is the normal log density minus
        // the log of the probability kept by the truncation.
        expect += R::dnorm(zstar(j - 1), m, s, 1) - R::pnorm(-m / s, 0, 1, 1, 1);
    }
    EXPECT_EQ(next, rh::num("runif(1)"));
    EXPECT_LT(arma::abs(out - cur).max(), 1e-10);
    EXPECT_TRUE(out(1) < 0.0 && out(2) < 0.0);
    // Component 1 is not in the list and keeps its observed value.
    EXPECT_EQ(out(0), 0.5);
    EXPECT_NEAR(acc, expect, 1e-10);
    // Flag other than 1 leaves the accumulator alone; no positions, nothing drawn.
    double untouched = 2.0;
    zigenmvtobit_(z, censored, mu, arma::mat(), P, zstar, 0, untouched);
    EXPECT_EQ(untouched, 2.0);
    double after = bt::next_uniform_after(2, [&] {
        arma::vec same = zigenmvtobit_(z, arma::vec(), mu, arma::mat(), P, zstar, 1, untouched);
        EXPECT_TRUE(arma::approx_equal(same, z, "absdiff", 0.0));
    });
    EXPECT_EQ(after, bt::next_uniform_after_r(2, "NULL"));
    // Position 4 does not exist in a vector of three.
    EXPECT_ANY_THROW(zigenmvtobit_(z, arma::vec{4}, mu, arma::mat(), P, zstar, 0, untouched));
}
