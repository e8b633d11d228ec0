// The additive-regression Dirichlet-process mixture samplers on a simulated
// additive model: an intercept and one covariate entering linearly, one
// covariate expanded into a cubic-spline block and one entered linearly,
// errors from a two-component mixture of means and variances (mean zero).
#include "dpm_testing.h"
#include "dpm/dpm.h"
#include "distributions/distributions.h"
#include "splines/splines.h"

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// y = 1 + 0.5 w + sin(2 pi x1) + 0.8 x2 + e, e from
// 0.7 N(-0.3, 0.2^2) + 0.3 N(0.7, 0.5^2).
struct additive {
    arma::vec y, truth;
    arma::mat W, X;
    arma::Col<int> nknots{6, 3}, quantflag{1, 0};
    arma::uword k = 2 + 5 + 1;  // W, the spline block, x2
};

additive simulate(int seed, int n) {
    rh::set_seed(seed);
    rh::eval("n <- " + std::to_string(n) +
             "; w <- rnorm(n); x1 <- runif(n); x2 <- rnorm(n)"
             "; f <- 1 + 0.5 * w + sin(2 * pi * x1) + 0.8 * x2"
             "; hi <- runif(n) < 0.3"
             "; e <- ifelse(hi, rnorm(n, 0.7, 0.5), rnorm(n, -0.3, 0.2)); y <- f + e");
    additive d;
    d.y = rh::vec("y");
    d.truth = rh::vec("f");
    d.W = rh::mat("cbind(1, w)");
    d.X = rh::mat("cbind(x1, x2)");
    return d;
}

struct settings {
    double nu = 4.0, s2mean = 0.3, s2sd = 0.3, alphamean = 1.0, alphasd = 1.0, kappa = 1.0;
    arma::vec b0;
    arma::mat B0;
    settings(arma::uword k = 8) : b0(k, arma::fill::zeros), B0(100.0 * arma::eye(k, k)) {}
};

zelreg runscale(const additive& d, int burnin, int ndraws, const settings& s = settings()) {
    Rcpp::RNGScope scope;  // as the .Call routines do
    return bayesadddpmreg_(d.y, d.W, d.X, d.nknots, d.quantflag, s.nu, s.b0, s.B0, s.s2mean,
                           s.s2sd, s.alphamean, s.alphasd, burnin, ndraws);
}

zelreg runmeanvar(const additive& d, int burnin, int ndraws, const settings& s = settings()) {
    Rcpp::RNGScope scope;
    return bayesadddpmmuis2ireg_(d.y, d.W, d.X, d.nknots, d.quantflag, s.nu, s.b0, s.B0,
                                 s.kappa, s.s2mean, s.s2sd, s.alphamean, s.alphasd, burnin,
                                 ndraws);
}

// Posterior means and standard deviations of the rows of a draw matrix.
arma::vec rowmeans(const arma::mat& draws) { return arma::mean(draws, 1); }
arma::vec rowsds(const arma::mat& draws) { return arma::stddev(draws, 0, 1); }

}  // namespace

// ---------------------------------------------------------------------------
// Scale mixture
// ---------------------------------------------------------------------------

TEST(DpmAdditiveScale, MembersAndTheirValuesAtThePosteriorMeans) {
    const additive d = simulate(21, 80);
    const settings s;
    const zelreg r = dt::quiet(3, [&] { return runscale(d, 10, 30, s); });
    const arma::uword n = 80, k = d.k, m = 30;
    EXPECT_TRUE(arma::approx_equal(r.Xadd, makebasisdatorig_(d.W, d.X, d.nknots, d.quantflag),
                                   "absdiff", 0.0));
    EXPECT_EQ(r.Xadd.n_rows, n);
    ASSERT_EQ(r.beta.n_rows, k);
    ASSERT_EQ(r.beta.n_cols, m);
    ASSERT_EQ(r.s2.n_rows, 1u);
    ASSERT_EQ(r.s2.n_cols, m);
    ASSERT_EQ(r.alpha.n_rows, 1u);
    ASSERT_EQ(r.alpha.n_cols, m);
    EXPECT_TRUE(r.beta.is_finite());
    EXPECT_GT(r.s2.min(), 0.0);
    EXPECT_GT(r.alpha.min(), 0.0);
    EXPECT_TRUE(r.tau2.is_empty() && r.lam.is_empty() && r.B0inv.is_empty());
    EXPECT_TRUE(std::isnan(r.priortau2) && std::isnan(r.pdftau2) && std::isnan(r.pdflam));

    // The priors at the posterior means, and logmarg as the sum of its members.
    const double a = s.s2mean * s.s2mean / (s.s2sd * s.s2sd) + 2.0;
    const double s2star = arma::mean(arma::vectorise(r.s2)),
                 alphastar = arma::mean(arma::vectorise(r.alpha));
    EXPECT_NEAR(r.priors2, pdfig1_(s2star, a, (a - 1.0) * s.s2mean), 1e-10);
    EXPECT_NEAR(r.prioralpha, pdfg1_(alphastar, 1.0, 1.0), 1e-10);
    EXPECT_NEAR(r.priorbeta, pdfmvn1_(rowmeans(r.beta), s.b0, arma::inv_sympd(s.B0)), 1e-9);
    for (double v : {r.loglik, r.pdfb, r.pdfs2, r.logmarg, r.nse}) EXPECT_TRUE(std::isfinite(v));
    EXPECT_GE(r.nse, 0.0);
    EXPECT_NEAR(r.logmarg,
                r.loglik + r.priorbeta + r.priors2 + r.prioralpha - (r.pdfb + r.pdfs2),
                1e-10 * std::fabs(r.logmarg));
}

TEST(DpmAdditiveScale, SameSeedSameRun) {
    const additive d = simulate(22, 40);
    const auto run = [&] { return runscale(d, 5, 25); };
    const zelreg a = dt::quiet(7, run), b = dt::quiet(7, run), c = dt::quiet(8, run);
    EXPECT_TRUE(arma::approx_equal(a.beta, b.beta, "absdiff", 0.0));
    EXPECT_TRUE(arma::approx_equal(a.s2, b.s2, "absdiff", 0.0));
    EXPECT_TRUE(arma::approx_equal(a.alpha, b.alpha, "absdiff", 0.0));
    EXPECT_EQ(a.loglik, b.loglik);
    EXPECT_EQ(a.logmarg, b.logmarg);
    EXPECT_EQ(a.nse, b.nse);
    EXPECT_FALSE(arma::approx_equal(a.beta, c.beta, "absdiff", 0.0));
}

// The slopes of the linear covariates lie within the posterior spread of
// the truth and the fitted function follows the true one.
TEST(DpmAdditiveScale, RecoversTheRegression) {
    const additive d = simulate(23, 300);
    const zelreg r = dt::quiet(4, [&] { return runscale(d, 200, 400); });
    const arma::vec mean = rowmeans(r.beta), sd = rowsds(r.beta);
    EXPECT_LT(std::fabs(mean(1) - 0.5), 3.0 * sd(1));
    EXPECT_LT(std::fabs(mean(d.k - 1) - 0.8), 3.0 * sd(d.k - 1));
    // A scale mixture is symmetric about 0: the intercept takes the location
    // of the skewed errors' main component, so the function is compared up
    // to a constant.
    const arma::vec gap = r.Xadd * mean - d.truth;
    EXPECT_LT(arma::stddev(gap), 0.1);
    EXPECT_LT(std::fabs(arma::mean(gap)), 0.4);
    EXPECT_TRUE(std::isfinite(r.logmarg));
}

// Progress every 500 sweeps of the main and of the reduced run, no
// posterior-mean block, the likelihood lines last; the cluster numbers lie
// between 1 and n.
TEST(DpmAdditiveScale, ProgressLines) {
    const additive d = simulate(24, 30);
    std::string out;
    dt::quiet(5, [&] { return runscale(d, 600, 600); }, &out);
    EXPECT_EQ(dt::valuesafter(out, "this is g"), (std::vector<long>{500, 1000}));
    EXPECT_EQ(dt::valuesafter(out, "this is g in reduced run"), (std::vector<long>{500}));
    EXPECT_EQ(out.find("POSTERIOR MEAN"), std::string::npos);
    const std::vector<long> clusters = dt::valuesafter(out, "this is number of clusters\n");
    ASSERT_EQ(clusters.size(), 2u);
    for (long K : clusters) {
        EXPECT_GE(K, 1);
        EXPECT_LE(K, 30);
    }
    ASSERT_EQ(out.find("this is g500\nthis is beta1\n"), 0u);
    std::size_t at = 0;
    for (const char* label : {"this is s2\n", "this is alpha\n", "this is number of clusters\n",
                              "****************\n", "this is g1000\n", "this is g in reduced run500\n",
                              "this is pdfb\n", "this is pdfa\n", "****************\n"}) {
        const std::size_t next = out.find(label, at);
        ASSERT_NE(next, std::string::npos) << label;
        at = next;
    }
    const std::string tail =
        "calculating log-likelihood ...\ndone \n"
        "calculating marginal likelihood and various summaries \n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

// Thousands of observations: natural-scale products of densities underflow,
// the log-scale likelihood and marginal likelihood stay finite.
TEST(DpmAdditiveScale, FiniteAtFiveThousandObservations) {
    const additive d = simulate(25, 5000);
    const zelreg r = dt::quiet(6, [&] { return runscale(d, 5, 25); });
    EXPECT_TRUE(std::isfinite(r.loglik));
    EXPECT_LT(r.loglik, -745.0);  // exp(loglik) is 0 in double precision
    EXPECT_TRUE(std::isfinite(r.logmarg));
    EXPECT_TRUE(std::isfinite(r.nse));
}

// Improper priors, bad run lengths, designs the start cannot use and
// settings that do not fit the design are refused before any draw.
TEST(DpmAdditiveScale, RefusedBeforeTheRun) {
    const additive d = simulate(26, 40);
    std::vector<settings> bad(10);
    bad[0].nu = 0.0;
    bad[1].nu = NA_REAL;
    bad[2].s2mean = 0.0;
    bad[3].s2sd = -1.0;
    bad[4].alphamean = 0.0;
    bad[5].alphasd = R_PosInf;
    bad[6].B0(0, 0) = -1.0;
    bad[7].B0 = arma::eye(7, 7);
    bad[8].b0 = arma::zeros(9);
    bad[9].B0(0, 1) = bad[9].B0(1, 0) = 200.0;  // symmetric, not positive definite
    std::vector<std::function<void()> > cases;
    for (const settings& s : bad) cases.push_back([&, s] { runscale(d, 0, 30, s); });
    cases.push_back([&] { runscale(d, -1, 30); });
    cases.push_back([&] { runscale(d, 0, 20); });
    // n = k = 8: the start variance would divide by n - k = 0.
    additive small = d;
    small.y = d.y.head(8);
    small.W = d.W.head_rows(8);
    small.X = d.X.head_rows(8);
    cases.push_back([&] { runscale(small, 0, 30); });
    // y of another length than the design's rows.
    additive rows = d;
    rows.y = d.y.head(39);
    cases.push_back([&] { runscale(rows, 0, 30); });
    // A linear covariate repeating a column of W: no least-squares start.
    additive dependent = d;
    dependent.X.col(1) = d.W.col(1);
    cases.push_back([&] { runscale(dependent, 0, 30); });
    dt::expectrefusedbeforethedraws(cases);
}

// ---------------------------------------------------------------------------
// Mixture over means and variances
// ---------------------------------------------------------------------------

TEST(DpmAdditiveMeanVar, MembersAndTheirValuesAtThePosteriorMeans) {
    const additive d = simulate(31, 80);
    const settings s;
    const zelreg r = dt::quiet(3, [&] { return runmeanvar(d, 10, 30, s); });
    const arma::uword k = d.k, m = 30;
    EXPECT_TRUE(arma::approx_equal(r.Xadd, makebasisdatorig_(d.W, d.X, d.nknots, d.quantflag),
                                   "absdiff", 0.0));
    ASSERT_EQ(r.beta.n_rows, k);
    ASSERT_EQ(r.beta.n_cols, m);
    ASSERT_EQ(r.alpha.n_rows, 1u);
    ASSERT_EQ(r.alpha.n_cols, m);
    EXPECT_TRUE(r.beta.is_finite());
    EXPECT_GT(r.alpha.min(), 0.0);
    // No common variance: s2, priors2 and pdfs2 are not written.
    EXPECT_TRUE(r.s2.is_empty() && r.tau2.is_empty());
    EXPECT_TRUE(std::isnan(r.priors2) && std::isnan(r.pdfs2) && std::isnan(r.priortau2));
    const double alphastar = arma::mean(arma::vectorise(r.alpha));
    EXPECT_NEAR(r.prioralpha, pdfg1_(alphastar, 1.0, 1.0), 1e-10);
    EXPECT_NEAR(r.priorbeta, pdfmvn1_(rowmeans(r.beta), s.b0, arma::inv_sympd(s.B0)), 1e-9);
    for (double v : {r.loglik, r.pdfb, r.logmarg, r.nse}) EXPECT_TRUE(std::isfinite(v));
    EXPECT_GE(r.nse, 0.0);
    EXPECT_NEAR(r.logmarg, r.loglik + r.priorbeta + r.prioralpha - r.pdfb,
                1e-10 * std::fabs(r.logmarg));
}

// The same seed gives the same run, whatever nu (accepted and not read).
TEST(DpmAdditiveMeanVar, SameSeedSameRunWhateverNu) {
    const additive d = simulate(32, 40);
    settings other;
    other.nu = 0.0;
    const zelreg a = dt::quiet(7, [&] { return runmeanvar(d, 5, 25); });
    const zelreg b = dt::quiet(7, [&] { return runmeanvar(d, 5, 25, other); });
    const zelreg c = dt::quiet(8, [&] { return runmeanvar(d, 5, 25); });
    EXPECT_TRUE(arma::approx_equal(a.beta, b.beta, "absdiff", 0.0));
    EXPECT_TRUE(arma::approx_equal(a.alpha, b.alpha, "absdiff", 0.0));
    EXPECT_EQ(a.loglik, b.loglik);
    EXPECT_EQ(a.logmarg, b.logmarg);
    EXPECT_EQ(a.nse, b.nse);
    EXPECT_FALSE(arma::approx_equal(a.beta, c.beta, "absdiff", 0.0));
}

// The mixture of means and variances takes the skewed errors in: the slopes
// lie within the posterior spread of the truth and the fitted function
// follows the true one up to the constant the error means share with the
// intercept.
TEST(DpmAdditiveMeanVar, RecoversTheRegression) {
    const additive d = simulate(33, 300);
    const zelreg r = dt::quiet(4, [&] { return runmeanvar(d, 200, 400); });
    const arma::vec mean = rowmeans(r.beta), sd = rowsds(r.beta);
    EXPECT_LT(std::fabs(mean(1) - 0.5), 3.0 * sd(1));
    EXPECT_LT(std::fabs(mean(d.k - 1) - 0.8), 3.0 * sd(d.k - 1));
    const arma::vec gap = r.Xadd * mean - d.truth;
    EXPECT_LT(arma::stddev(gap), 0.1);
    EXPECT_TRUE(std::isfinite(r.logmarg));
}

// Progress every 500 sweeps without an s2 line; the first allocation starts
// from a pair for every observation, so the first cluster count is at most n.
TEST(DpmAdditiveMeanVar, ProgressLines) {
    const additive d = simulate(34, 30);
    std::string out;
    dt::quiet(5, [&] { return runmeanvar(d, 600, 600); }, &out);
    EXPECT_EQ(dt::valuesafter(out, "this is g"), (std::vector<long>{500, 1000}));
    EXPECT_EQ(dt::valuesafter(out, "this is g in reduced run"), (std::vector<long>{500}));
    EXPECT_EQ(out.find("this is s2"), std::string::npos);
    const std::vector<long> clusters = dt::valuesafter(out, "this is number of clusters\n");
    ASSERT_EQ(clusters.size(), 2u);
    for (long K : clusters) {
        EXPECT_GE(K, 1);
        EXPECT_LE(K, 30);
    }
    ASSERT_EQ(out.find("this is g500\nthis is beta1\n"), 0u);
    EXPECT_NE(out.find("\nthis is alpha\n"), std::string::npos);
    const std::string tail =
        "calculating log-likelihood ...\ndone \n"
        "calculating marginal likelihood and various summaries \n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

TEST(DpmAdditiveMeanVar, FiniteAtFiveThousandObservations) {
    const additive d = simulate(35, 5000);
    const zelreg r = dt::quiet(6, [&] { return runmeanvar(d, 5, 25); });
    EXPECT_TRUE(std::isfinite(r.loglik));
    EXPECT_LT(r.loglik, -745.0);
    EXPECT_TRUE(std::isfinite(r.logmarg));
    EXPECT_TRUE(std::isfinite(r.nse));
}

// A base measure whose means have no positive variance (kappa), improper
// priors and bad run lengths are refused before any draw; n need not exceed
// k, but the design must have full column rank.
TEST(DpmAdditiveMeanVar, RefusedBeforeTheRun) {
    const additive d = simulate(36, 40);
    std::vector<settings> bad(9);
    bad[0].kappa = 0.0;
    bad[1].kappa = -1.0;
    bad[2].kappa = R_NaN;
    bad[3].kappa = R_PosInf;
    bad[4].s2mean = -0.3;
    bad[5].s2sd = 0.0;
    bad[6].alphamean = R_NaN;
    bad[7].alphasd = 0.0;
    bad[8].B0 = -bad[8].B0;
    std::vector<std::function<void()> > cases;
    for (const settings& s : bad) cases.push_back([&, s] { runmeanvar(d, 0, 30, s); });
    cases.push_back([&] { runmeanvar(d, -5, 30); });
    cases.push_back([&] { runmeanvar(d, 0, 1); });
    additive dependent = d;
    dependent.X.col(1) = 2.0 * d.W.col(1);
    cases.push_back([&] { runmeanvar(dependent, 0, 30); });
    dt::expectrefusedbeforethedraws(cases);
    // As many observations as design columns: no variance divides by n - k.
    additive small = d;
    small.y = d.y.head(8);
    small.W = d.W.head_rows(8);
    small.X = d.X.head_rows(8);
    EXPECT_TRUE(std::isfinite(dt::quiet(9, [&] { return runmeanvar(small, 0, 25); }).logmarg));
}
