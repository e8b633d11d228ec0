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
#include <utility>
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

enum class mixture { scale, meanvar };
const mixture both[] = {mixture::scale, mixture::meanvar};

const char* name(mixture x) {
    return x == mixture::scale ? "bayesadddpmreg_" : "bayesadddpmmuis2ireg_";
}

zelreg run(mixture x, const additive& d, int burnin, int ndraws, const settings& s = settings()) {
    Rcpp::RNGScope scope;  // as the .Call routines do
    if (x == mixture::scale)
        return bayesadddpmreg_(d.y, d.W, d.X, d.nknots, d.quantflag, s.nu, s.b0, s.B0, s.s2mean,
                               s.s2sd, s.alphamean, s.alphasd, burnin, ndraws);
    return bayesadddpmmuis2ireg_(d.y, d.W, d.X, d.nknots, d.quantflag, s.nu, s.b0, s.B0,
                                 s.kappa, s.s2mean, s.s2sd, s.alphamean, s.alphasd, burnin,
                                 ndraws);
}

// Posterior means and standard deviations of the rows of a draw matrix.
arma::vec rowmeans(const arma::mat& draws) { return arma::mean(draws, 1); }
arma::vec rowsds(const arma::mat& draws) { return arma::stddev(draws, 0, 1); }

// Copies of d with its first n observations.
additive head(const additive& d, arma::uword n) {
    additive h = d;
    h.y = d.y.head(n);
    h.truth = d.truth.head(n);
    h.W = d.W.head_rows(n);
    h.X = d.X.head_rows(n);
    return h;
}

}  // namespace

// Members, shapes and the terms of logmarg at the posterior means; the scale
// mixture adds its variance s2, the mixture of means and variances has none.
TEST(DpmAdditive, MembersAndTheirValuesAtThePosteriorMeans) {
    const additive d = simulate(21, 80);
    const settings s;
    for (mixture x : both) {
        SCOPED_TRACE(name(x));
        const zelreg r = st::quiet(3, [&] { return run(x, d, 10, 30, s); });
        const arma::uword m = 30;
        EXPECT_TRUE(arma::approx_equal(
            r.Xadd, makebasisdatorig_(d.W, d.X, d.nknots, d.quantflag), "absdiff", 0.0));
        EXPECT_EQ(r.Xadd.n_rows, 80u);
        ASSERT_EQ(r.beta.n_rows, d.k);
        ASSERT_EQ(r.beta.n_cols, m);
        ASSERT_EQ(r.alpha.n_rows, 1u);
        ASSERT_EQ(r.alpha.n_cols, m);
        EXPECT_TRUE(r.beta.is_finite());
        EXPECT_GT(r.alpha.min(), 0.0);
        EXPECT_TRUE(r.tau2.is_empty() && r.lam.is_empty() && r.B0inv.is_empty());
        EXPECT_TRUE(std::isnan(r.priortau2) && std::isnan(r.pdftau2) && std::isnan(r.pdflam));
        const double alphastar = arma::mean(arma::vectorise(r.alpha));
        EXPECT_NEAR(r.prioralpha, pdfg1_(alphastar, 1.0, 1.0), 1e-10);
        EXPECT_NEAR(r.priorbeta, pdfmvn1_(rowmeans(r.beta), s.b0, arma::inv_sympd(s.B0)), 1e-9);
        for (double v : {r.loglik, r.pdfb, r.logmarg, r.nse}) EXPECT_TRUE(std::isfinite(v));
        EXPECT_GE(r.nse, 0.0);
        double variance = 0.0;  // priors2 - pdfs2
        if (x == mixture::scale) {
            ASSERT_EQ(r.s2.n_rows, 1u);
            ASSERT_EQ(r.s2.n_cols, m);
            EXPECT_GT(r.s2.min(), 0.0);
            const double a = s.s2mean * s.s2mean / (s.s2sd * s.s2sd) + 2.0;
            const double s2star = arma::mean(arma::vectorise(r.s2));
            EXPECT_NEAR(r.priors2, pdfig1_(s2star, a, (a - 1.0) * s.s2mean), 1e-10);
            EXPECT_TRUE(std::isfinite(r.pdfs2));
            variance = r.priors2 - r.pdfs2;
        } else {
            EXPECT_TRUE(r.s2.is_empty());
            EXPECT_TRUE(std::isnan(r.priors2) && std::isnan(r.pdfs2));
        }
        EXPECT_NEAR(r.logmarg, r.loglik + r.priorbeta + r.prioralpha - r.pdfb + variance,
                    1e-10 * std::fabs(r.logmarg));
    }
}

// The same seed gives the same run; the mixture of means and variances does
// not read nu.
TEST(DpmAdditive, SameSeedSameRun) {
    const additive d = simulate(22, 40);
    settings nu0;
    nu0.nu = 0.0;
    for (mixture x : both) {
        SCOPED_TRACE(name(x));
        const auto once = [&] { return run(x, d, 5, 25); };
        const zelreg a = st::quiet(7, once), c = st::quiet(8, once);
        const zelreg b = x == mixture::scale ? st::quiet(7, once)
                                             : st::quiet(7, [&] { return run(x, d, 5, 25, nu0); });
        EXPECT_TRUE(arma::approx_equal(a.beta, b.beta, "absdiff", 0.0));
        EXPECT_TRUE(arma::approx_equal(a.s2, b.s2, "absdiff", 0.0));
        EXPECT_TRUE(arma::approx_equal(a.alpha, b.alpha, "absdiff", 0.0));
        EXPECT_EQ(a.loglik, b.loglik);
        EXPECT_EQ(a.logmarg, b.logmarg);
        EXPECT_EQ(a.nse, b.nse);
        EXPECT_FALSE(arma::approx_equal(a.beta, c.beta, "absdiff", 0.0));
    }
}

// The slopes of the linear covariates lie within the posterior spread of the
// truth and the fitted function follows the true one up to a constant: the
// error means share the intercept, and a scale mixture, symmetric about 0,
// gives the intercept the location of the skewed errors' main component.
TEST(DpmAdditive, RecoversTheRegression) {
    const additive d = simulate(23, 300);
    for (mixture x : both) {
        SCOPED_TRACE(name(x));
        const zelreg r = st::quiet(4, [&] { return run(x, d, 200, 400); });
        const arma::vec mean = rowmeans(r.beta), sd = rowsds(r.beta);
        EXPECT_LT(std::fabs(mean(1) - 0.5), 3.0 * sd(1));
        EXPECT_LT(std::fabs(mean(d.k - 1) - 0.8), 3.0 * sd(d.k - 1));
        const arma::vec gap = r.Xadd * mean - d.truth;
        EXPECT_LT(arma::stddev(gap), 0.1);
        EXPECT_LT(std::fabs(arma::mean(gap)), 0.4);
        EXPECT_TRUE(std::isfinite(r.logmarg));
    }
}

// Progress every 500 sweeps of the main and of the reduced run (the s2 line
// only under the scale mixture), no posterior-mean block, the likelihood
// lines last; the cluster numbers lie between 1 and n.
TEST(DpmAdditive, ProgressLines) {
    const additive d = simulate(24, 30);
    for (mixture x : both) {
        SCOPED_TRACE(name(x));
        std::string out;
        st::quiet(5, [&] { return run(x, d, 600, 600); }, &out);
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
        std::vector<std::string> order = {"this is alpha\n", "this is number of clusters\n",
                                          "****************\n", "this is g1000\n",
                                          "this is g in reduced run500\n", "this is pdfb\n",
                                          "this is pdfa\n", "****************\n"};
        if (x == mixture::scale) order.insert(order.begin(), "this is s2\n");
        else EXPECT_EQ(out.find("this is s2"), std::string::npos);
        std::size_t at = 0;
        for (const std::string& label : order) {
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
}

// Thousands of observations: natural-scale products of densities underflow,
// the log-scale likelihood and marginal likelihood stay finite.
TEST(DpmAdditive, FiniteAtFiveThousandObservations) {
    const additive d = simulate(25, 5000);
    for (mixture x : both) {
        SCOPED_TRACE(name(x));
        const zelreg r = st::quiet(6, [&] { return run(x, d, 5, 25); });
        EXPECT_TRUE(std::isfinite(r.loglik));
        EXPECT_LT(r.loglik, -745.0);  // exp(loglik) is 0 in double precision
        EXPECT_TRUE(std::isfinite(r.logmarg));
        EXPECT_TRUE(std::isfinite(r.nse));
    }
}

// Improper priors, bad run lengths, designs the start cannot use and
// settings that do not fit the design are refused before any draw; nu only
// where it is read, kappa only where it is, n <= k only where the start
// variance divides by n - k.
TEST(DpmAdditive, RefusedBeforeTheRun) {
    const additive d = simulate(26, 40);
    std::vector<settings> common(10), scale(2), meanvar(4);
    common[0].s2mean = 0.0;
    common[1].s2sd = -1.0;
    common[2].alphamean = 0.0;
    common[3].alphasd = R_PosInf;
    common[4].alphamean = R_NaN;
    common[5].B0(0, 0) = -1.0;
    common[6].B0 = arma::eye(7, 7);
    common[7].b0 = arma::zeros(9);
    common[8].B0(0, 1) = common[8].B0(1, 0) = 200.0;  // symmetric, not positive definite
    common[9].s2sd = 0.0;
    scale[0].nu = 0.0;
    scale[1].nu = NA_REAL;
    meanvar[0].kappa = 0.0;
    meanvar[1].kappa = -1.0;
    meanvar[2].kappa = R_NaN;
    meanvar[3].kappa = R_PosInf;
    additive rows = d;  // y of another length than the design's rows
    rows.y = d.y.head(39);
    additive dependent = d;  // a linear covariate repeating a column of W
    dependent.X.col(1) = 2.0 * d.W.col(1);
    const additive small = head(d, 8);  // n = k = 8
    for (mixture x : both) {
        SCOPED_TRACE(name(x));
        std::vector<std::function<zelreg()> > cases;
        const std::vector<settings>& own = x == mixture::scale ? scale : meanvar;
        for (const std::vector<settings>* table : {&std::as_const(common), &own})
            for (const settings& s : *table)
                cases.push_back([&, s] { return run(x, d, 0, 30, s); });
        cases.push_back([&] { return run(x, d, -1, 30); });
        cases.push_back([&] { return run(x, d, 0, 20); });
        cases.push_back([&] { return run(x, rows, 0, 30); });
        cases.push_back([&] { return run(x, dependent, 0, 30); });
        if (x == mixture::scale) cases.push_back([&] { return run(x, small, 0, 30); });
        st::expectrefusedbeforerun(cases);
    }
    // Without a start variance, as many observations as design columns do.
    EXPECT_TRUE(std::isfinite(
        st::quiet(9, [&] { return run(mixture::meanvar, small, 0, 25); }).logmarg));
}
