// The run layer: run lengths, the reporting rule, kept draws and the RNG
// scope of a run.
#include "harness.h"
#include "mcmc/mcmc.h"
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
TEST(McmcRun, RunLengths) {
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
TEST(McmcRun, ReportingRule) {
    EXPECT_FALSE(sampling::report(9998, 10000));
    EXPECT_TRUE(sampling::report(9999, 10000));
    EXPECT_TRUE(sampling::report(29999, 15000));
    EXPECT_FALSE(sampling::report(0, 0));
    EXPECT_TRUE(sampling::report(4, 2.5));
    EXPECT_FALSE(sampling::report(1, 2.5));
    EXPECT_TRUE(sampling::report(5, -3));
}

// The stores of a run of 2 burn-in and 3 kept sweeps: sweep g fills column
// g - 2 of every store (a vector draw a column, a number row 0 of a row or a
// one-row matrix), and the burn-in sweeps leave the zero-filled stores alone.
TEST(McmcRun, KeptDraws) {
    const int burnin = 2, ndraws = 3;
    arma::Mat<double> betas(2, ndraws, arma::fill::zeros), single(1, ndraws, arma::fill::zeros);
    arma::Row<double> q(ndraws, arma::fill::zeros);
    for (int g = 0; g < burnin + ndraws; ++g) {
        const arma::Col<double> beta{10.0 * g, 10.0 * g + 1.0};
        sampling::keep(g, burnin, betas, beta, q, g + 0.5, single, -1.0 * g);
    }
    const arma::Mat<double> wantbetas{{20.0, 30.0, 40.0}, {21.0, 31.0, 41.0}};
    EXPECT_TRUE(arma::approx_equal(betas, wantbetas, "absdiff", 0.0));
    EXPECT_TRUE(arma::approx_equal(q, arma::Row<double>{2.5, 3.5, 4.5}, "absdiff", 0.0));
    EXPECT_TRUE(arma::approx_equal(single, arma::Mat<double>{{-2.0, -3.0, -4.0}}, "absdiff", 0.0));

    arma::uword j = 99;
    EXPECT_FALSE(sampling::kept(1, burnin, j));
    EXPECT_EQ(j, 99u);
    ASSERT_TRUE(sampling::kept(4, burnin, j));
    EXPECT_EQ(j, 2u);
    EXPECT_TRUE(sampling::kept(0, 0, j));
    EXPECT_EQ(j, 0u);
}

// A refused run draws nothing; an accepted one holds R's generator in one
// scope, so its draws continue R's stream.
TEST(McmcRun, RunScope) {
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
