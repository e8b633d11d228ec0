/*
 * Checks the Metropolis-Hastings blocks by seeding R's generator, running a block, then reseeding
 * and replaying the same draws in R. Agreement needs the same number and order of draws on both
 * sides, so most tests also compare the next uniform left in the stream. The generic accept step
 * is tested first, then the step for a log variance and the acceptance probability built from a
 * fresh proposal.
 */
#include "blocks/blocks.h"
#include "blocks_testing.h"

#include <cmath>

TEST(BlocksMh, AcceptRejectOnTheLogScale) {
    double lp = 0, lq = 0;
    int acc = -1;
    // Equal targets and proposals: d = 0 >= log(u) always.
    for (int s = 1; s <= 20; ++s) {
        rh::set_seed(s);
        EXPECT_EQ(mhstep_(1.0, 0.0, -2.0, -2.0, -1.0, -1.0, lp, lq, acc), 1.0);
        EXPECT_EQ(acc, 1);
    }
    // d = log(0.3): accepted exactly when log(u) <= d.
    rh::set_seed(9);
    // Reveals the uniform that the step will use; the seed is set again afterwards so that the
    // step receives the same one.
    const double u = rh::num("runif(1)");
    rh::set_seed(9);
    arma::vec kept = mhstep_(arma::vec{1.0, 2.0}, arma::vec{3.0, 4.0}, std::log(0.3), 0.0,
                             0.5, 0.5, lp, lq, acc);
    EXPECT_EQ(acc, u <= 0.3 ? 1 : 0);
    EXPECT_EQ(kept(0), acc ? 1.0 : 3.0);
    EXPECT_EQ(lp, acc ? std::log(0.3) : 0.0);
    // NaN rejects and reports the current state.
    EXPECT_EQ(mhstep_(1.0, 0.0, NAN, 0.0, 0.2, 0.7, lp, lq, acc), 0.0);
    EXPECT_EQ(acc, 0);
    EXPECT_EQ(lp, 0.0);
    EXPECT_EQ(lq, 0.2);
    // Even a step that is certain to accept consumes one uniform, which keeps the stream aligned
    // whatever the outcome.
    double after = bt::next_uniform_after(3, [&] { mhstep_(1.0, 0.0, 0, 0, 0, 0, lp, lq, acc); });
    EXPECT_EQ(after, bt::next_uniform_after_r(3, "runif(1)"));
    // The log acceptance probability is capped at 0, so a log ratio of 1 gives 0. The next case
    // gives -1 - 0 + 0.5 - 0 = -0.5.
    EXPECT_EQ(alphaq_(0.0, 1.0, 0.0, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(alphaq_(0.0, -1.0, 0.5, 0.0), -0.5);
}

TEST(BlocksMh, LogScaleStepMatchesRReplay) {
    arma::vec e = {0.5, -1.2, 2.0, 0.1, -0.4};
    rh::assign("e", e);
    // lp is the log target: t errors with 5 degrees of freedom and scale exp(psi/2), plus a normal
    // prior with mean 0.1 and variance 2. lq is the t proposal with 6 degrees of freedom.
    rh::eval("lp <- function(psi) sum(dt(e/exp(psi/2), 5, log = TRUE) - psi/2) + "
             "dnorm(psi, 0.1, sqrt(2), log = TRUE);"
             "lq <- function(psi) dt((psi - 0.2)/sqrt(0.3), 6, log = TRUE) - log(sqrt(0.3))");
    EXPECT_NEAR(logliktpsi_(0.3, e, 5.0), rh::num("lp(0.3) - dnorm(0.3, 0.1, sqrt(2), log = TRUE)"),
                1e-10);
    for (int flag : {0, 1}) {
        int acc = -1;
        double term = NAN;
        rh::set_seed(20 + flag);
        const double kept = psigenmh_(e, -0.5, 5.0, 0.1, 2.0, 6.0, 0.2, 0.3, 0.0, 0.4, flag, acc,
                                      term);
        // Taken before the reseed and compared after the replay, so an extra or missing draw in
        // the block is detected.
        const double next = rh::num("runif(1)");
        rh::set_seed(20 + flag);
        rh::eval("z <- rnorm(1); w <- rchisq(1, 6); p1 <- z*sqrt(0.3)/sqrt(w/6) + 0.2;"
                 "d <- lp(p1) - lp(-0.5) + lq(-0.5) - lq(p1); u <- runif(1);"
                 "k <- if (d >= log(u)) p1 else -0.5;"
                 "tm <- exp(lq(0.4)) * min(1, exp(lp(0.4) - lp(k) + lq(k) - lq(0.4)))");
        EXPECT_EQ(next, rh::num("runif(1)"));
        EXPECT_NEAR(kept, rh::num("k"), 1e-12);
        EXPECT_EQ(acc, kept == -0.5 ? 0 : 1);
        // With flag 1 the term is the proposal density at 0.4 times the probability of moving
        // there from the kept value. With flag 0 it is set to 0, replacing the NAN it started
        // with.
        if (flag == 1)
            EXPECT_NEAR(term, rh::num("tm"), 1e-10);
        else
            EXPECT_EQ(term, 0.0);
    }
    rh::set_seed(30);
    // Returns the probability of moving from 0.4 to a fresh proposal. No uniform is used, since
    // nothing is accepted or rejected.
    const double r = rst_(e, 5.0, 0.1, 2.0, 6.0, 0.2, 0.3, 0.0, 0.4);
    const double next = rh::num("runif(1)");
    rh::set_seed(30);
    rh::eval("z <- rnorm(1); w <- rchisq(1, 6); p1 <- z*sqrt(0.3)/sqrt(w/6) + 0.2;"
             "r <- min(1, exp(lp(p1) + lq(0.4) - lp(0.4) - lq(p1)))");
    EXPECT_NEAR(r, rh::num("r"), 1e-10);
    EXPECT_EQ(next, rh::num("runif(1)"));
}
