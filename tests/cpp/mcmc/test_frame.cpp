// The shared frame: cross-products, the coefficient draws built on them, the
// output lines, the t variance, the argument checks, the ordinate ledger and
// the marginal-likelihood sequence.
#include "../smoothing/smoothing_testing.h"
#include "blocks/blocks.h"
#include "distributions/distributions.h"
#include "mcmc/mcmc.h"
#include "rexchange/rexchange.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

arma::mat randmat(int r, int c) {
    return rh::mat("matrix(rnorm(" + std::to_string(r * c) + "), " + std::to_string(r) + ")");
}

}  // namespace

// Weighted cross-products in row blocks equal those of the weighted copy,
// for sizes below, at and above one block, and for no rows.
TEST(McmcCross, WeightedEqualsWeightedCopy) {
    rh::set_seed(1);
    for (int n : {0, 1, 255, 256, 600}) {
        const arma::mat X = n > 0 ? randmat(n, 7) : arma::mat(0, 7);
        const arma::vec y = rh::vec("rnorm(" + std::to_string(n) + ")");
        const arma::vec w = rh::vec("sqrt(rchisq(" + std::to_string(n) + ", 5))");
        const sampling::cross c = sampling::crossprod(X, y, w);
        const arma::mat Xs = X.each_col() % w;
        const arma::vec ys = y % w;
        ASSERT_EQ(c.XtX.n_rows, 7u);
        EXPECT_LT(arma::abs(c.XtX - Xs.t() * Xs).max(), 1e-10) << n;
        EXPECT_LT(arma::abs(c.Xty - Xs.t() * ys).max(), 1e-10) << n;
        EXPECT_NEAR(c.yty, arma::dot(ys, ys), 1e-10) << n;
        EXPECT_TRUE(c.XtX.is_symmetric()) << n;
    }
}

TEST(McmcCross, WeightedRefusesMismatchedRows) {
    const arma::mat X(5, 2, arma::fill::ones);
    EXPECT_THROW(sampling::crossprod(X, arma::vec(4, arma::fill::ones), arma::vec(5)),
                 std::invalid_argument);
    EXPECT_THROW(sampling::crossprod(X, arma::vec(5, arma::fill::ones), arma::vec(6)),
                 std::invalid_argument);
}

// The draws from cross-products formed once give the draw, the stream and
// the ordinate of the blocks' draws, which form the cross-products per call.
TEST(McmcCross, DrawsEqualBlocksDraws) {
    rh::set_seed(2);
    const int n = 60, k = 4;
    const arma::mat X = randmat(n, k);
    const arma::vec y = X * arma::vec{1.0, -1.0, 0.5, 2.0} + rh::vec("rnorm(60)");
    const arma::mat B0inv = 0.5 * arma::eye(k, k) + 0.1;
    const arma::vec B0invb0 = B0inv * arma::vec{0.1, 0.2, 0.3, 0.4};
    const arma::vec star = {0.9, -1.1, 0.4, 2.1};
    arma::vec b1;
    arma::mat B1, B1inv;
    for (int flag : {0, 1}) {
        double ours = -1.0, theirs = -1.0;
        rh::set_seed(3);
        const arma::vec d1 =
            sampling::betadraw(sampling::crossprod(X, y), 0.7, B0invb0, B0inv, star, flag, ours);
        const double u1 = rh::num("runif(1)");
        rh::set_seed(3);
        const arma::vec d2 = betareggen_(y, n, X, k, 0.7, B0invb0, B0inv, star, flag, b1, B1,
                                         B1inv, theirs);
        EXPECT_EQ(u1, rh::num("runif(1)"));
        EXPECT_LT(arma::abs(d1 - d2).max(), 1e-12);
        EXPECT_NEAR(ours, theirs, 1e-10);
        EXPECT_EQ(ours == 0.0, flag != 1);
    }
    // Two parts with their own variances.
    const arma::vec y0 = y.head(25), y1 = y.tail(35);
    const arma::mat X0 = X.head_rows(25), X1 = X.tail_rows(35);
    for (int flag : {0, 1}) {
        double ours = -1.0, theirs = -1.0;
        rh::set_seed(4);
        const arma::vec d1 =
            sampling::betadraw(sampling::crossprod(X0, y0), sampling::crossprod(X1, y1), 0.5,
                                2.0, B0invb0, B0inv, star, flag, ours);
        rh::set_seed(4);
        const arma::vec d2 = betareggen_(y0, y1, X0, X1, k, 0.5, 2.0, B0invb0, B0inv, star, flag,
                                         b1, B1, B1inv, theirs);
        EXPECT_LT(arma::abs(d1 - d2).max(), 1e-12);
        EXPECT_NEAR(ours, theirs, 1e-10);
    }
}

// The weights come from the blocks' Student-t weight step, with its stream.
TEST(McmcCross, TweightsEqualBlocksWeights) {
    rh::set_seed(5);
    const arma::mat X = randmat(40, 3);
    const arma::vec y = rh::vec("rnorm(40)"), beta = {0.3, -0.2, 0.1};
    rh::set_seed(6);
    const arma::vec w1 = sampling::tweights(y, X, beta, 0.8, 5.0);
    const double u1 = rh::num("runif(1)");
    rh::set_seed(6);
    const arma::vec w2 = lamreggen_(y, 40, X, beta, 0.8, 5.0);
    EXPECT_EQ(u1, rh::num("runif(1)"));
    EXPECT_LT(arma::abs(w1 - w2).max(), 1e-14);
}

TEST(McmcFrame, OutputLines) {
    const std::string out = rh::capture_stdout([] {
        EXPECT_FALSE(sampling::report(9998, 10000));
        EXPECT_TRUE(sampling::report(9999, 10000));
        EXPECT_TRUE(sampling::report(29999, 15000));
        sampling::printg(9999);
        sampling::print("this is s2", 0.25);
        sampling::print("lambda", arma::vec{1.5, 2.0});
        sampling::print(sampling::asterisks);
    });
    std::ostringstream expected;
    expected << "this is g10000\nthis is s2\n0.25\nlambda\n"
             << arma::vec{1.5, 2.0}.t() << "\n****************\n";
    EXPECT_EQ(out, expected.str());
}

TEST(McmcFrame, TVarianceAndNu) {
    const arma::mat tau2 = {{0.5, 1.0}, {2.0, 4.0}};
    EXPECT_TRUE(arma::approx_equal(sampling::tvariance(tau2, 4.0), 2.0 * tau2, "absdiff", 1e-15));
    for (double nu : {2.0, 1.5, 0.5}) {
        const arma::mat v = sampling::tvariance(tau2, nu);
        EXPECT_TRUE(v.is_finite() == false && arma::all(arma::vectorise(v) > 0.0)) << nu;
        EXPECT_EQ(v(1, 1), std::numeric_limits<double>::infinity());
    }
    // tau2 nu would overflow: the variance stays tau2 nu/(nu - 2), here tau2.
    const double top = std::numeric_limits<double>::max();
    EXPECT_TRUE(arma::approx_equal(sampling::tvariance(tau2, top), tau2, "reldiff", 1e-15));
    EXPECT_TRUE(arma::approx_equal(sampling::tvariance(tau2, 1e300), tau2, "reldiff", 1e-15));
    for (double nu : {0.0, -1.0, NA_REAL, R_PosInf})
        EXPECT_THROW(sampling::checknu(nu, "test"), std::invalid_argument) << nu;
    EXPECT_NO_THROW(sampling::checknu(0.5, "test"));
}

TEST(McmcFrame, LogMargSumsInOrder) {
    EXPECT_DOUBLE_EQ(sampling::logmarginal({1.0, 2.0, 3.0}, {0.5, 0.25}), 5.25);
    EXPECT_EQ(sampling::logmarginal({}, {}), 0.0);
}

// The frame's prior conversion: inverse gamma with the given mean and sd,
// gamma priors of the smoothness precisions; the start state.
TEST(McmcFrame, PriorConversionAndStart) {
    const st::design d = st::makedesign(7, 60);
    const arma::vec lam0 = {1.0, 2.0}, lamsd = {1.0, 0.5}, lamc = {2.0, 4.0};
    sampling::frame f(sampling::settings(
        "test", {d.beta0r, d.beta0ls, d.A0inv, d.cholA0invls, d.kf, lam0, lamsd, lamc}, 1.0, 0.5,
        0, 21, 1, {sampling::ordinate::smoothness, sampling::ordinate::scale}));
    EXPECT_DOUBLE_EQ(f.nu0, 12.0);
    EXPECT_DOUBLE_EQ(f.d0, 10.0);
    EXPECT_TRUE(arma::approx_equal(f.a0, arma::vec{2.0, 32.0}, "reldiff", 1e-14));
    EXPECT_TRUE(arma::approx_equal(f.b0, arma::vec{2.0, 16.0}, "reldiff", 1e-14));
    EXPECT_TRUE(arma::approx_equal(f.lam, lam0 / lamc, "absdiff", 0.0));
    arma::mat expected = d.A0inv;
    expected.submat(0, 0, 5, 5) *= 0.5;
    expected.submat(6, 6, 11, 11) *= 0.5;
    EXPECT_TRUE(arma::approx_equal(f.B0inv, expected, "absdiff", 1e-15));
    EXPECT_EQ(f.betastore.n_cols, 21u);
    EXPECT_EQ(f.ordinatematrix().n_rows, 2u);
}

// Settings no run can use are refused, with the routine's name, before any draw.
TEST(McmcFrame, RefusesSettings) {
    const st::design d = st::makedesign(8, 60);
    struct bad {
        const char* what;
        int n0, m;
        double s2mean, s2sd;
        arma::vec lam0, lamsd, lamc;
    };
    const arma::vec one = {1.0, 1.0};
    const bad cases[] = {
        {"negative burn-in", -1, 50, 1.0, 1.0, one, one, one},
        {"m of 20 (no standard error)", 0, 20, 1.0, 1.0, one, one, one},
        {"m of 0", 0, 0, 1.0, 1.0, one, one, one},
        {"zero s2sd", 0, 50, 1.0, 0.0, one, one, one},
        {"negative s2mean", 0, 50, -1.0, 1.0, one, one, one},
        {"NaN s2mean", 0, 50, NA_REAL, 1.0, one, one, one},
        {"lam0 too short", 0, 50, 1.0, 1.0, arma::vec{1.0}, one, one},
        {"lamc too long", 0, 50, 1.0, 1.0, one, one, arma::vec{1.0, 1.0, 1.0}},
        {"zero lamsd", 0, 50, 1.0, 1.0, one, arma::vec{1.0, 0.0}, one},
        {"zero lamc", 0, 50, 1.0, 1.0, one, one, arma::vec{0.0, 1.0}},
    };
    for (const bad& b : cases) {
        try {
            sampling::frame f(sampling::settings(
                "gaussregnclamk_",
                {d.beta0r, d.beta0ls, d.A0inv, d.cholA0invls, d.kf, b.lam0, b.lamsd, b.lamc},
                b.s2mean, b.s2sd, b.n0, b.m, 1,
                {sampling::ordinate::smoothness, sampling::ordinate::scale}));
            ADD_FAILURE() << b.what << " accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()).rfind("gaussregnclamk_: ", 0), 0u) << b.what;
        }
    }
}

// The ledger names the rows of H: an average lands in its slot's row, one
// without a slot in none, a recorded row is kept as given and a slot the
// ledger lacks cannot be recorded; the standard error takes the sign -1 for
// the denominator terms of the log-scale ordinate only.  The sequence calls
// the sampler's pieces in order: the means after the posterior means, the
// ordinates after pdflam and the prior fixed at lam*, the result after fill,
// the standard error last.
TEST(McmcFrame, LedgerRowsAndSequenceOrder) {
    const st::design d = st::makedesign(9, 60);
    const arma::vec one = {1.0, 1.0};
    const int m = 30;
    rh::set_seed(10);
    const arma::mat betas = rh::mat("matrix(rnorm(360), 12)");
    const arma::rowvec lp = rh::vec("rnorm(30)").t();
    const arma::rowvec terms = rh::vec("runif(30, 0.5, 1.5)").t();
    sampling::frame f(sampling::settings(
        "test", {d.beta0r, d.beta0ls, d.A0inv, d.cholA0invls, d.kf, one, one, one}, 1.0, 0.5, 0,
        m, 1,
        {sampling::ordinate::smoothness, sampling::ordinate::scale,
         sampling::ordinate::psidenominator}));
    for (int g = 0; g < m; ++g) {
        const arma::vec beta = betas.col(g);
        f.drawsmoothness(beta);
        f.keep(g, beta, arma::vec{1.0 + 0.01 * g});
    }
    std::vector<std::string> calls;
    const zelreg r = f.marginallikelihood(
        [&] {
            calls.push_back("means");
            EXPECT_EQ(f.betastar.n_elem, 12u);
        },
        [&](zelreg& z) {
            calls.push_back("ordinates");
            EXPECT_FALSE(ISNAN(z.pdflam));
            EXPECT_TRUE(arma::approx_equal(f.lam, f.lamstar, "absdiff", 0.0));
            z.pdfs2 = f.average(sampling::ordinate::scale, lp);
            f.average(sampling::ordinate::coefficients, lp + 1.0);
            f.record(sampling::ordinate::psidenominator, terms);
            EXPECT_THROW(f.record(sampling::ordinate::joint, terms), std::logic_error);
        },
        [&](zelreg& z) {
            calls.push_back("result");
            EXPECT_EQ(z.beta.n_cols, static_cast<arma::uword>(m));
            EXPECT_TRUE(ISNAN(z.nse));
        });
    EXPECT_EQ(calls, (std::vector<std::string>{"means", "ordinates", "result"}));
    const arma::mat& H = f.ordinatematrix();
    ASSERT_EQ(H.n_rows, 3u);
    arma::rowvec w;
    EXPECT_EQ(r.pdfs2, pdfavg_(lp, w));
    EXPECT_TRUE(arma::approx_equal(H.row(1), w, "absdiff", 0.0));
    EXPECT_TRUE(arma::approx_equal(H.row(2), terms, "absdiff", 0.0));
    EXPECT_EQ(r.nse, margmhnse_(H, arma::Col<int>{1, 1, -1}, sampling::nselags));
    EXPECT_NE(r.nse, margnse_(H, sampling::nselags));
}
