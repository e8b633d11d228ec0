// The one-sample Dirichlet-process scale-mixture sampler on the simulated
// design of the smoothing suites (ordinate bases on each side of a cut-off,
// one mixture over all observations).
#include "../smoothing/smoothing_testing.h"
#include "dpm/dpm.h"
#include "dpm_testing.h"
#include "distributions/distributions.h"
#include "splines/splines.h"

#include <cmath>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct priors {
    double s2mean = 0.1, s2sd = 0.1, alphamean = 1.0, alphasd = 1.0, nu = 4.0;
    arma::vec lam0{1.0, 1.0}, lamsd{1.0, 1.0}, lamc{1.0, 1.0};
};

zelreg runone(const st::design& d, int burnin, int ndraws, const priors& p = priors(),
              double* ordjoint = nullptr) {
    Rcpp::RNGScope scope;  // as the .Call routines do
    double ord = 0.0;
    zelreg r = dpmregnufixedlamk_(d.y, d.X, d.beta0r, d.beta0ls, d.A0inv, d.A0invls, d.A0,
                                  d.A0ls, d.cholA0invls, d.kf, p.s2mean, p.s2sd, p.lam0, p.lamsd,
                                  p.lamc, p.alphamean, p.alphasd, p.nu, burnin, ndraws, ord);
    if (ordjoint) *ordjoint = ord;
    return r;
}

zelreg quietone(int seed, const st::design& d, int burnin, int ndraws, const priors& p = priors(),
                double* ordjoint = nullptr, std::string* out = nullptr) {
    return st::quiet(seed, [&] { return runone(d, burnin, ndraws, p, ordjoint); }, out);
}

}  // namespace

TEST(DpmOneSampleRun, SameSeedSameResult) {
    const st::design d = st::makedesign(31, 50, "t4");
    double o1 = 0.0, o2 = 0.0;
    const zelreg a = quietone(5, d, 10, 25, priors(), &o1);
    const zelreg b = quietone(5, d, 10, 25, priors(), &o2);
    EXPECT_TRUE(arma::approx_equal(a.beta, b.beta, "absdiff", 0.0));
    EXPECT_TRUE(arma::approx_equal(a.tau2, b.tau2, "absdiff", 0.0));
    EXPECT_TRUE(arma::approx_equal(a.lam, b.lam, "absdiff", 0.0));
    EXPECT_EQ(a.loglik, b.loglik);
    EXPECT_EQ(a.logmarg, b.logmarg);
    EXPECT_EQ(a.nse, b.nse);
    EXPECT_EQ(o1, o2);
    EXPECT_NE(quietone(6, d, 10, 25).logmarg, a.logmarg);
}

// logmarg = loglik + priors - (pdflam + pdftau2 + joint ordinate of alpha
// and beta); the members hold what they say at the posterior means.
TEST(DpmOneSampleRun, MarginalLikelihoodIsItsSumOfMembers) {
    const st::design d = st::makedesign(33, 60, "t4");
    double ordjoint = NA_REAL;
    const zelreg r = quietone(8, d, 20, 40, priors(), &ordjoint);
    EXPECT_TRUE(std::isfinite(ordjoint));
    EXPECT_NEAR(r.logmarg,
                r.loglik + r.priorbeta + r.priorlam + r.prioralpha + r.priortau2 -
                    (r.pdflam + r.pdftau2 + ordjoint),
                1e-9 * std::abs(r.logmarg));
    const arma::vec betastar = arma::mean(r.beta, 1);
    const double tau2star = arma::mean(arma::vectorise(r.tau2));
    EXPECT_NEAR(r.priortau2, pdfig1_(tau2star, r.v0_ / 2.0, r.d0_ / 2.0), 1e-10);
    EXPECT_NEAR(r.priorbeta, pdfmvn1_(betastar, d.beta0r, r.B0inv), 1e-8);
    EXPECT_TRUE(arma::approx_equal(r.B0inv, makeB0inv_(d.A0inv, r.lambda, d.kf, 12, 2),
                                   "absdiff", 1e-12));
    // One row of scales; s2 = nu tau2 / (nu - 2) = 2 tau2 with nu = 4.
    EXPECT_EQ(r.tau2.n_rows, 1u);
    EXPECT_EQ(r.tau2.n_cols, 40u);
    EXPECT_TRUE(arma::approx_equal(r.s2, 2.0 * r.tau2, "reldiff", 1e-14));
    EXPECT_TRUE(std::isfinite(r.nse) && r.nse >= 0.0);
    EXPECT_TRUE(std::isfinite(r.pdfb));
    EXPECT_TRUE(std::isnan(r.priors2) && std::isnan(r.pdfs2));  // not written
}

// The 95% band of the fitted function covers the truth at most design points
// under heavy-tailed errors.
TEST(DpmOneSampleRun, RecoversTheRegressionFunction) {
    const st::design d = st::makedesign(35, 120, "t4");
    const zelreg r = quietone(9, d, 100, 300);
    EXPECT_GE(st::bandcoverage(d, r.beta), 0.8);
    EXPECT_TRUE(std::isfinite(r.logmarg));
}

// Progress every 1000 sweeps of the main run and of the second reduced run;
// the first reduced run writes nothing.
TEST(DpmOneSampleOutput, ProgressBlocksAndStageLines) {
    const st::design d = st::makedesign(37, 30, "normal", 4);
    std::string out;
    const zelreg r = quietone(10, d, 980, 1020, priors(), nullptr, &out);
    EXPECT_EQ(dt::valuesafter(out, "this is g"), (std::vector<long>{1000, 2000}));
    EXPECT_EQ(dt::valuesafter(out, "this is g in second reduced run"), (std::vector<long>{1000}));
    EXPECT_EQ(out.find("first reduced run"), std::string::npos);
    for (long k : dt::valuesafter(out, "this is number of clusters\n")) {
        EXPECT_GE(k, 1);
        EXPECT_LE(k, 30);
    }
    const std::size_t block = out.find("this is g1000\n");
    ASSERT_EQ(block, 0u);
    const std::vector<std::string> order = {"this is tau2\n",  "this is lamst1\n",
                                            "this is lam1\n",  "this is alpha\n",
                                            "this is number of clusters\n", "****************\n"};
    std::size_t at = block;
    for (const std::string& label : order) {
        const std::size_t next = out.find(label, at);
        ASSERT_NE(next, std::string::npos) << label;
        EXPECT_LT(next, out.find("this is g2000")) << label;
        at = next;
    }
    std::ostringstream means;
    means << "POSTERIOR MEAN\ntau2\n" << arma::mean(arma::vectorise(r.tau2)) << "\nlambast\n";
    EXPECT_NE(out.find(means.str()), std::string::npos);
    const std::string tail =
        "calculating log-likelihood ...\ndone \n"
        "calculating marginal likelihood and various summaries \n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

// Improper priors and runs too short for the standard error are refused
// before any draw or output.
TEST(DpmOneSampleErrors, RefusedBeforeTheRun) {
    const st::design d = st::makedesign(39, 30);
    std::vector<priors> bad(6);
    bad[0].alphamean = 0.0;
    bad[1].alphasd = -1.0;
    bad[2].nu = 0.0;
    bad[3].nu = NA_REAL;
    bad[4].s2sd = 0.0;
    bad[5].lam0 = {1.0, 0.0};
    std::vector<std::function<zelreg()> > cases;
    for (const priors& p : bad) cases.push_back([&, p] { return runone(d, 0, 30, p); });
    cases.push_back([&] { return runone(d, 0, 20); });
    cases.push_back([&] { return runone(d, -1, 30); });
    st::design rows = d;
    rows.y = d.y.head(29);
    cases.push_back([&] { return runone(rows, 0, 30); });
    st::expectrefusedbeforerun(cases);
}
