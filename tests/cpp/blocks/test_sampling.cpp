#include "blocks/blocks.h"
#include "blocks_testing.h"
#include "distributions/distributions.h"

#include <climits>
#include <stdexcept>
#include <string>

namespace {
std::string refusal(int burnin, int ndraws, bool nse) {
    try {
        sampling::checkrun("who", burnin, ndraws, nse);
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "";
}
}  // namespace

// Run lengths a run cannot use are refused naming the routine and the value.
TEST(BlocksSampling, RunLengths) {
    struct c {
        int burnin, ndraws;
        bool nse;
        std::string message;  // empty: accepted
    };
    const c cases[] = {
        {0, 21, true, ""},
        {5, 0, false, ""},
        {-1, 50, true, "who: the number of burn-in sweeps must not be negative, got -1"},
        {0, -3, false, "who: the number of kept draws must not be negative, got -3"},
        {0, 20, true,
         "who: the number of kept draws must exceed 20 (the lags of the numerical standard "
         "error), got 20"},
        {INT_MAX, 21, true,
         "who: burn-in sweeps plus kept draws exceed " + std::to_string(INT_MAX) + ", got " +
             std::to_string(INT_MAX) + " + 21"},
    };
    for (const c& k : cases)
        EXPECT_EQ(refusal(k.burnin, k.ndraws, k.nse), k.message) << k.burnin << " " << k.ndraws;
}

// The reporting rule: after sweep g when (g + 1) / interval is whole, never
// for interval 0; a fractional interval reports at its whole multiples.
TEST(BlocksSampling, ReportingRule) {
    EXPECT_FALSE(sampling::report(9998, 10000));
    EXPECT_TRUE(sampling::report(9999, 10000));
    EXPECT_TRUE(sampling::report(29999, 15000));
    EXPECT_FALSE(sampling::report(0, 0));
    EXPECT_TRUE(sampling::report(4, 2.5));
    EXPECT_FALSE(sampling::report(1, 2.5));
    EXPECT_TRUE(sampling::report(5, -3));
}

// A refused run draws nothing; an accepted one holds R's generator in one
// scope, so its draws continue R's stream.
TEST(BlocksSampling, RunScope) {
    rh::set_seed(4);
    const double fresh = rh::num("runif(1)");
    rh::set_seed(4);
    EXPECT_THROW(sampling::run("who", 0, 5), std::invalid_argument);
    EXPECT_EQ(rh::num("runif(1)"), fresh);
    rh::set_seed(4);
    double u = 0.0;
    {
        const sampling::run run("who", 0, 21);
        u = rndu_();
    }
    EXPECT_EQ(u, fresh);
    EXPECT_NE(rh::num("runif(1)"), fresh);
}
