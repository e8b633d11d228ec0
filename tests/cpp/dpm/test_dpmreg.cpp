// The two-sided Dirichlet-process scale-mixture sampler on simulated
// regression-discontinuity data: piecewise-linear ordinate bases on each side
// of the cut-off at 0 and a second-difference prior per side.
#include "harness.h"
#include "dpm/dpm.h"
#include "smoothing/smoothing.h"

#include <cctype>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The design and the prior settings of one run.
struct Design {
    arma::vec y;
    arma::mat X;
    // gtrue holds the noise-free function at each design point. No sampler receives it; the band
    // check compares the fit with it.
    arma::vec beta0r, gtrue;
    arma::field<arma::vec> beta0ls;
    arma::mat A0inv;
    // chol(j) is the Cholesky factor of blocks(j), and A0inv holds the same blocks on its
    // diagonal, so a changed prior must be changed in all three.
    arma::field<arma::mat> blocks, chol;
    arma::Col<int> kf;
    // The first nsplit rows of y and X are the left side. The sampler refuses 0 and n, so each
    // side needs at least one row.
    int nsplit = 0;
    double s2mean = 0.05, s2sd = 0.05, alphamean = 1.0, alphasd = 1.0, nu = 4.0;
    arma::vec lam0{1.0, 1.0}, lamsd{1.0, 1.0}, lamc{1.0, 1.0};
};

// n0 observations left and n1 right of the cut-off; the errors are the
// two-component scale mixture 0.8 N(0, 0.1^2) + 0.2 N(0, sdout^2).
Design simulate(int n0, int n1, double sdout, int seed) {
    // These assignments stay in R for the next eval, which reads n0, n1 and sdout and continues
    // from this seed.
    rh::eval("set.seed(" + std::to_string(seed) + "); n0 <- " + std::to_string(n0) +
             "; n1 <- " + std::to_string(n1) + "; sdout <- " + std::to_string(sdout));
    // z is sorted within each side, so rows 1 to n0 are the left side, as nsplit requires. With K
    // = 8 the knots are 1/7 apart, and the zero blocks give each side its own 8 of the 16 columns.
    // D is 6 x 8 and gives no penalty to constant or linear ordinates; the added 0.1 * diag(K)
    // makes P positive definite, without which the Cholesky factorisation would fail.
    rh::eval(R"(
      z <- c(sort(runif(n0, -1, 0)), sort(runif(n1, 0, 1)))
      g <- sin(2 * z) + 0.5 * (z >= 0)
      e <- ifelse(runif(n0 + n1) < 0.8, rnorm(n0 + n1, 0, 0.1), rnorm(n0 + n1, 0, sdout))
      y <- g + e
      K <- 8
      hat <- function(x, knots) outer(x, knots, function(a, b) pmax(0, 1 - abs(a - b) / diff(knots)[1]))
      X <- rbind(cbind(hat(z[1:n0], seq(-1, 0, length.out = K)), matrix(0, n0, K)),
                 cbind(matrix(0, n1, K), hat(z[n0 + 1:n1], seq(0, 1, length.out = K))))
      D <- diff(diag(K), differences = 2)
      P <- 10 * crossprod(D) + 0.1 * diag(K)
    )");
    Design d;
    d.y = rh::vec("y");
    d.X = rh::mat("X");
    d.gtrue = rh::vec("g");
    d.nsplit = n0;
    const arma::mat P = rh::mat("P");
    const arma::uword K = P.n_rows;
    // Basis columns per side; they must add up to the columns of X, here 8 + 8 = 16.
    d.kf = {static_cast<int>(K), static_cast<int>(K)};
    d.beta0r.zeros(2 * K);
    d.beta0ls.set_size(2);
    d.blocks.set_size(2);
    d.chol.set_size(2);
    for (int j = 0; j < 2; ++j) {
        d.beta0ls(j).zeros(K);
        d.blocks(j) = P;
        d.chol(j) = arma::chol(P);
    }
    // The Kronecker product with the 2 x 2 identity puts P on both diagonal blocks and zeros
    // elsewhere, so the sides are independent a priori.
    d.A0inv = arma::kron(arma::eye(2, 2), P);
    return d;
}

zelreg run_dpm(const Design& d, int burnin, int ndraws, double* ordjoint = nullptr) {
    // The scope loads R's generator state and writes it back on exit, so rh::set_seed governs the
    // run and a later runif continues from where the run stopped.
    Rcpp::RNGScope scope;  // as the .Call routines do
    double ord = 0.0;
    zelreg r = dpmregnufixedlamk1_(d.y, d.X, d.beta0r, d.beta0ls, d.A0inv, d.blocks, d.A0inv,
                                   d.blocks, d.chol, d.kf, d.s2mean, d.s2sd, d.nsplit, d.lam0,
                                   d.lamsd, d.lamc, d.alphamean, d.alphasd, d.nu, burnin, ndraws,
                                   ord);
    if (ordjoint) *ordjoint = ord;
    return r;
}

// Blank lines are kept as empty strings, because the tests below address the output by line
// position.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

}  // namespace

TEST(DpmSampler, ReproducibleWithTheStatedMembersAndLines) {
    const Design d = simulate(25, 20, 0.6, 1);
    zelreg a, b;
    double ordjoint = NA_REAL;
    rh::set_seed(17);
    const std::string out = rh::capture_stdout([&] { a = run_dpm(d, 10, 30, &ordjoint); });
    rh::set_seed(17);
    rh::capture_stdout([&] {
        Rcpp::RNGScope scope;
        // This call leaves out the trailing ordinate argument, so the comparison also shows that
        // asking for it changes neither the draws nor the estimates.
        b = dpmregnufixedlamk1_(d.y, d.X, d.beta0r, d.beta0ls, d.A0inv, d.blocks, d.A0inv,
                                d.blocks, d.chol, d.kf, d.s2mean, d.s2sd, d.nsplit, d.lam0,
                                d.lamsd, d.lamc, d.alphamean, d.alphasd, d.nu, 10, 30);
    });
    // A tolerance of 0 demands equal doubles, not merely close ones.
    EXPECT_TRUE(arma::approx_equal(a.beta, b.beta, "absdiff", 0.0));
    EXPECT_TRUE(arma::approx_equal(a.tau2, b.tau2, "absdiff", 0.0));
    EXPECT_EQ(a.logmarg, b.logmarg);
    EXPECT_EQ(a.nse, b.nse);

    ASSERT_EQ(a.beta.n_rows, d.X.n_cols);
    ASSERT_EQ(a.beta.n_cols, 30u);
    ASSERT_EQ(a.tau2.n_rows, 2u);
    // A Student-t error with nu degrees of freedom has variance tau2 * nu / (nu - 2), which is
    // tau2 * 4 / 2 here.
    EXPECT_TRUE(arma::approx_equal(a.s2, a.tau2 * 2.0, "reldiff", 1e-15)) << "nu = 4";
    EXPECT_EQ(a.lam.n_rows, 2u);
    EXPECT_TRUE(arma::approx_equal(a.lambda, arma::vec(arma::mean(a.lam, 1)), "reldiff", 1e-12));
    // s2mean = 0.05, s2sd = 0.05: shape 3, scale 0.1; lam0 = lamsd = 1: a0 = b0 = 2.
    EXPECT_DOUBLE_EQ(a.v0_, 6.0);
    // The members hold twice the shape and scale. Mean and sd 0.05 give shape 2 + (0.05 / 0.05)^2
    // = 3 and scale 0.05 * (3 - 1) = 0.1, hence 6 and 0.2.
    EXPECT_DOUBLE_EQ(a.d0_, 0.2);
    EXPECT_TRUE(arma::approx_equal(a.a0_, arma::vec{2.0, 2.0}, "absdiff", 1e-14));
    EXPECT_TRUE(arma::approx_equal(a.b0_, arma::vec{2.0, 2.0}, "absdiff", 1e-14));

    // The log marginal likelihood is its stated sum; the joint ordinate of
    // (alpha0, alpha1, beta) takes the place of pdfb and the alpha ordinate.
    for (double v : {a.loglik, a.priorbeta, a.priorlam, a.priortau2, a.prioralpha, a.pdflam,
                     a.pdftau2, a.pdfb, ordjoint, a.logmarg, a.nse})
        ASSERT_TRUE(std::isfinite(v));
    EXPECT_NEAR(a.logmarg,
                a.loglik + a.priorbeta + a.priorlam + a.priortau2 + a.prioralpha - a.pdflam -
                    a.pdftau2 - ordjoint,
                1e-9 * std::fabs(a.logmarg));
    EXPECT_GT(a.nse, 0.0);

    // No progress block below 1000 sweeps: the posterior means, then the
    // likelihood stage lines.
    const std::vector<std::string> want = {"POSTERIOR MEAN", "tau20", "tau21", "lambast",
                                           "lambda", "alpha0", "alpha1", "****************",
                                           "calculating log-likelihood ...", "done ",
                                           "calculating marginal likelihood and various summaries "};
    const std::vector<std::string> got = lines_of(out);
    std::vector<std::string> labels;
    // Only lines starting with a letter or an asterisk count as labels, which drops numbers and
    // blanks. The cast is needed because isalpha is undefined for negative char values.
    for (const std::string& l : got)
        if (!l.empty() && (std::isalpha(static_cast<unsigned char>(l[0])) || l[0] == '*'))
            labels.push_back(l);
    EXPECT_EQ(labels, want);
    ASSERT_GE(got.size(), 3u);
    EXPECT_NEAR(std::stod(got[2]), arma::mean(a.tau2.row(0)), 1e-5 * arma::mean(a.tau2.row(0)));
}

TEST(DpmSampler, ProgressBlockAfterSweep1000) {
    const Design d = simulate(12, 10, 0.6, 2);
    zelreg r;
    rh::set_seed(4);
    // 979 + 21 = 1000 sweeps, so the block falls on the last sweep and its values belong to the
    // last kept draw, column 20.
    const std::string out = rh::capture_stdout([&] { r = run_dpm(d, 979, 21); });
    const std::vector<std::string> got = lines_of(out);
    ASSERT_GE(got.size(), 21u);
    const std::vector<std::string> labels = {
        "this is g1000", "this is tau20", "", "this is tau21", "", "this is lamst1", "", "",
        "this is lam1", "", "", "this is alpha0", "",
        "this is number of clusters to the left of tau", "", "this is alpha1", "",
        "this is number of clusters to the right of tau", "", "****************"};
    // An empty label marks a line holding a value or a blank, which this loop does not compare.
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (!labels[i].empty()) EXPECT_EQ(got[i], labels[i]) << "line " << i;
    EXPECT_TRUE(got[7].empty() && got[10].empty()) << "a vector row is followed by an empty line";
    // A side has at least one cluster and at most one per observation, hence the limits 12 and 10.
    const int k0 = std::stoi(got[14]), k1 = std::stoi(got[18]);
    EXPECT_GE(k0, 1);
    EXPECT_LE(k0, 12);
    EXPECT_GE(k1, 1);
    EXPECT_LE(k1, 10);
    EXPECT_EQ(got[20], "POSTERIOR MEAN");
    // The printed tau20 is the last kept draw (in the stream's six digits).
    EXPECT_NEAR(std::stod(got[2]), r.tau2(0, 20), 1e-5 * r.tau2(0, 20));
}

TEST(DpmSampler, RefusesBadSettingsBeforeTheFirstDraw) {
    const Design base = simulate(12, 10, 0.6, 3);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void(Design&, int&, int&)> spoil;
    };
    // Each case spoils one setting of an otherwise accepted run, so a refusal can be traced to it.
    // The value 22 for nsplit is n = 12 + 10.
    const std::vector<Case> cases = {
        {"s2mean 0", [](Design& d, int&, int&) { d.s2mean = 0.0; }},
        {"s2sd negative", [](Design& d, int&, int&) { d.s2sd = -1.0; }},
        {"alphamean 0", [](Design& d, int&, int&) { d.alphamean = 0.0; }},
        {"alphasd NaN", [nan](Design& d, int&, int&) { d.alphasd = nan; }},
        {"lam0 0", [](Design& d, int&, int&) { d.lam0(1) = 0.0; }},
        {"lamsd negative", [](Design& d, int&, int&) { d.lamsd(0) = -2.0; }},
        {"nu 0", [](Design& d, int&, int&) { d.nu = 0.0; }},
        {"nsplit 0", [](Design& d, int&, int&) { d.nsplit = 0; }},
        {"nsplit n", [](Design& d, int&, int&) { d.nsplit = 22; }},
        {"lamc short", [](Design& d, int&, int&) { d.lamc = arma::vec{1.0}; }},
        {"ndraws 20", [](Design&, int&, int& m) { m = 20; }},
        {"burnin negative", [](Design&, int& b, int&) { b = -1; }},
    };
    for (const Case& c : cases) {
        Design d = base;
        int burnin = 5, ndraws = 25;
        c.spoil(d, burnin, ndraws);
        rh::set_seed(9);
        std::string out;
        EXPECT_THROW(out = rh::capture_stdout([&] { run_dpm(d, burnin, ndraws); }),
                     std::invalid_argument)
            << c.name;
        EXPECT_TRUE(out.empty()) << c.name;
        // The next uniform equals the first one after seed 9 only if the refused call consumed
        // none.
        const double next = rh::num("runif(1)");
        rh::set_seed(9);
        EXPECT_EQ(next, rh::num("runif(1)")) << c.name << ": no draw before the refusal";
    }
}

// Errors from a two-component scale mixture: the regression function lies in
// its 95% band at most design points, and the mixture's log marginal
// likelihood exceeds that of the Gaussian sampler with side variances.
TEST(DpmSampler, RecoversTheFunctionAndBeatsTheGaussianModel) {
    const Design d = simulate(60, 60, 1.0, 5);
    rh::set_seed(21);
    zelreg dp, gs;
    rh::capture_stdout([&] { dp = run_dpm(d, 150, 200); });
    rh::capture_stdout([&] {
        Rcpp::RNGScope scope;
        gs = gaussregnclamk1_(d.y, d.X, d.beta0r, d.beta0ls, d.A0inv, d.blocks, d.A0inv,
                              d.blocks, d.chol, d.kf, d.s2mean, d.s2sd, d.nsplit, d.lam0,
                              d.lamsd, d.lamc, 150, 200);
    });
    // Each column of fit is the regression function at one kept draw, 120 points by 200 draws.
    // apply returns the quantiles as rows, so t() is needed to get one row per design point.
    rh::assign("fit", arma::mat(d.X * dp.beta));
    const arma::mat band = rh::mat("t(apply(fit, 1, quantile, c(0.025, 0.975)))");
    // The elementwise product of the two 0/1 comparisons is 1 only where both limits hold, so the
    // sum counts points inside.
    const arma::uword inside =
        arma::accu((d.gtrue >= band.col(0)) % (d.gtrue <= band.col(1)));
    // The bound is 102 of 120 points, below the nominal 95% because the band is pointwise and
    // neighbouring points err together.
    EXPECT_GE(inside, static_cast<arma::uword>(0.85 * d.y.n_elem))
        << inside << " of " << d.y.n_elem << " design points in the band";
    ASSERT_TRUE(std::isfinite(dp.logmarg) && std::isfinite(gs.logmarg));
    // hypot combines the two numerical standard errors as for independent estimates; the gap must
    // exceed four of them, so simulation noise alone is unlikely to pass.
    EXPECT_GT(dp.logmarg - gs.logmarg, 4.0 * std::hypot(dp.nse, gs.nse))
        << "mixture " << dp.logmarg << " (nse " << dp.nse << "), Gaussian " << gs.logmarg;
}
