// The Dirichlet-process mixture over observation means and variances: the
// mixture steps of one part and the sampler of the smoothness-prior spline
// regression.
#include "../smoothing/smoothing_testing.h"
#include "blocks/blocks.h"
#include "distributions/distributions.h"
#include "dpm/dpm.h"
#include "dpm/internal.h"
#include "dpm_testing.h"
#include "splines/splines.h"

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A part whose errors come from a two-component mixture of means and
// variances, and its mixture state at the base measure (kappa, nu0, delta0).
struct mixcase {
    sampling::datapart part;
    dpm::meanvarmix mix;
};

mixcase mixsample(int seed, int n) {
    rh::set_seed(seed);
    const std::string N = std::to_string(n);
    arma::mat X = rh::mat("cbind(1, rnorm(" + N + "))");
    arma::vec y = X * arma::vec{0.5, -1.0} +
                  rh::vec("ifelse(runif(" + N + ") < 0.7, rnorm(" + N + ", -0.4, 0.3), rnorm(" +
                          N + ", 1, 1))");
    mixcase c{sampling::datapart(std::move(y), std::move(X)), dpm::meanvarmix()};
    c.mix.kappa = 2.0;
    c.mix.nu0 = 6.0;
    c.mix.delta0 = 2.0;
    c.mix.m = c.part.X * arma::vec{0.4, -0.9};
    c.mix.theta = rh::mat("cbind(c(-0.4, 1)[sample(2, " + N + ", TRUE)], 0.5)");
    return c;
}

}  // namespace

// One pass draws exactly as the allocation, the cluster pairs, eta and the
// concentration called in that order, and leaves the standardised data's
// cross-products in the part: X' diag(1/s2) X and X' diag(1/s2) (y - mu).
TEST(DpmMeanVarSteps, DrawInOrderAndStandardise) {
    mixcase c = mixsample(3, 40);
    const dpm::meanvarmix start = c.mix;
    rh::set_seed(21);
    const double ord = dpm::meanvarsteps(c.part, c.mix, 2.0, 1.5, 1, 0.8);
    const double next = rh::num("runif(1)");

    rh::set_seed(21);
    arma::vec counts, sd, invsd;
    arma::Col<int> labels;
    const arma::vec e = sregdpmuis2igen_(c.part.y, start.m, start.theta, 2.0, 6.0, 2.0, 10.0,
                                         counts, labels);
    arma::mat thetai(40, 2);
    const arma::mat clusters =
        regdpmuis2ilamgen_(e, labels, counts, 2.0, 6.0, 2.0, thetai, sd, invsd);
    const double eta = udpmgen_(thetai, clusters, 10.0);
    double ref = 0.0;
    const double alpha = alphadpmgen_(thetai, clusters, eta, 2.0, 1.5, 1, 0.8, ref);
    EXPECT_EQ(next, rh::num("runif(1)"));
    EXPECT_EQ(c.mix.alpha, alpha);
    EXPECT_EQ(ord, ref);
    EXPECT_TRUE(arma::all(c.mix.labels == labels));
    EXPECT_TRUE(arma::approx_equal(c.mix.thetai, thetai, "absdiff", 0.0));
    EXPECT_TRUE(arma::approx_equal(c.mix.clusters, clusters, "absdiff", 0.0));

    const arma::vec w = 1.0 / thetai.col(1);
    const arma::mat XtX = c.part.X.t() * arma::diagmat(w) * c.part.X;
    const arma::vec Xty = c.part.X.t() * (w % (c.part.y - thetai.col(0)));
    EXPECT_TRUE(arma::approx_equal(c.part.c.XtX, XtX, "reldiff", 1e-12));
    EXPECT_TRUE(arma::approx_equal(c.part.c.Xty, Xty, "reldiff", 1e-12));

    // Carry-over: fitted values at beta, the next allocation from these pairs.
    const arma::vec beta{1.0, 2.0};
    dpm::meanvarcarry(c.part, c.mix, beta);
    EXPECT_TRUE(arma::approx_equal(c.mix.m, c.part.X * beta, "absdiff", 0.0));
    EXPECT_TRUE(arma::approx_equal(c.mix.theta, thetai, "absdiff", 0.0));
    // A second pass starts from them.
    rh::set_seed(22);
    dpm::meanvarsteps(c.part, c.mix, 2.0, 1.5, 0, 0.0);
    EXPECT_EQ(arma::accu(c.mix.counts), 40.0);
    EXPECT_EQ(c.mix.labels.max(), static_cast<int>(c.mix.counts.n_elem));
}

TEST(DpmMeanVarSteps, RefusesKappa) {
    const double bad[] = {0.0, -1.0, std::nan(""), INFINITY};
    for (double kappa : bad) {
        try {
            dpm::checkkappa(kappa, "who");
            ADD_FAILURE() << kappa;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("who: kappa"), std::string::npos);
        }
    }
    EXPECT_NO_THROW(dpm::checkkappa(0.5, "who"));
}

// ---------------------------------------------------------------------------
// The sampler
// ---------------------------------------------------------------------------

namespace {

struct mvpriors {
    double kappa = 1.0, s2mean = 0.1, s2sd = 0.1, alphamean = 1.0, alphasd = 1.0;
    arma::vec lam0{1.0, 1.0}, lamsd{1.0, 1.0}, lamc{1.0, 1.0};
};

zelreg runmv(const st::design& d, int burnin, int ndraws, const mvpriors& p = mvpriors()) {
    Rcpp::RNGScope scope;  // as the .Call routines do
    return dpmmuis2ireglamk_(d.y, d.X, d.beta0r, d.beta0ls, d.A0inv, d.A0invls, d.A0, d.A0ls,
                             d.cholA0invls, d.kf, p.kappa, p.s2mean, p.s2sd, p.lam0, p.lamsd,
                             p.lamc, p.alphamean, p.alphasd, burnin, ndraws);
}

zelreg quietmv(int seed, const st::design& d, int burnin, int ndraws,
               const mvpriors& p = mvpriors(), std::string* out = nullptr) {
    return st::quiet(seed, [&] { return runmv(d, burnin, ndraws, p); }, out);
}

// The design of the smoothing suites with errors from a two-component
// mixture of means and variances of mean zero: scale times
// 0.7 N(-0.15, 0.1^2) + 0.3 N(0.35, 0.3^2).
st::design mixdesign(int seed, int n, int M = 6, double scale = 1.0) {
    st::design d = st::makedesign(seed, n, "normal", M);
    rh::assign("g", d.truth);
    d.y = rh::vec("n <- length(g); k <- runif(n) < 0.7; g + " + std::to_string(scale) +
                  " * ifelse(k, rnorm(n, -0.15, 0.1), rnorm(n, 0.35, 0.3))");
    return d;
}

}  // namespace

// Members and shapes; the same seed gives the same run and the arguments it
// does not read change nothing; logmarg is its sum of members plus the log
// prior of alpha*, a log gamma density.
TEST(DpmMeanVarRun, MembersReproducibilityAndMarginalLikelihood) {
    const st::design d = mixdesign(41, 60);
    const zelreg a = quietmv(3, d, 20, 40);
    st::design other = d;
    other.A0 = arma::eye(12, 12);
    other.A0invls(0) = arma::eye(6, 6);
    other.A0ls(1).zeros();
    const zelreg b = quietmv(3, other, 20, 40);
    EXPECT_TRUE(arma::approx_equal(a.beta, b.beta, "absdiff", 0.0));
    EXPECT_TRUE(arma::approx_equal(a.lam, b.lam, "absdiff", 0.0));
    EXPECT_EQ(a.loglik, b.loglik);
    EXPECT_EQ(a.logmarg, b.logmarg);
    EXPECT_EQ(a.nse, b.nse);
    EXPECT_NE(quietmv(4, d, 20, 40).logmarg, a.logmarg);

    EXPECT_EQ(a.beta.n_rows, 12u);
    EXPECT_EQ(a.beta.n_cols, 40u);
    EXPECT_EQ(a.lam.n_rows, 2u);
    EXPECT_EQ(a.lam.n_cols, 40u);
    EXPECT_TRUE(arma::approx_equal(a.lambda, arma::mean(a.lam, 1), "reldiff", 1e-12));
    EXPECT_TRUE(arma::approx_equal(a.B0inv, makeB0inv_(d.A0inv, a.lambda, d.kf, 12, 2),
                                   "absdiff", 1e-12));
    EXPECT_NEAR(a.priorbeta, pdfmvn1_(arma::mean(a.beta, 1), d.beta0r, a.B0inv), 1e-8);
    // lam0 = lamsd = 1: gamma priors of shape and rate 1 in the (nu, delta) form.
    EXPECT_TRUE(arma::approx_equal(a.a0_, arma::vec{2.0, 2.0}, "absdiff", 1e-12));
    EXPECT_TRUE(arma::approx_equal(a.b0_, arma::vec{2.0, 2.0}, "absdiff", 1e-12));
    EXPECT_EQ(a.v0_, 0.0);
    EXPECT_EQ(a.d0_, 0.0);
    EXPECT_EQ(a.priortau2, 0.0);
    EXPECT_EQ(a.pdftau2, 0.0);
    EXPECT_TRUE(a.s2.is_empty() && a.tau2.is_empty());
    for (double v : {a.loglik, a.priorbeta, a.priorlam, a.pdfb, a.pdflam, a.logmarg})
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_TRUE(std::isfinite(a.nse) && a.nse >= 0.0);
    // alphamean = alphasd = 1: Gamma(1, rate 1), whose log density is -alpha*.
    const double prioralpha =
        a.logmarg - (a.loglik + a.priorbeta + a.priorlam - (a.pdflam + a.pdfb));
    EXPECT_LT(prioralpha, 0.0);
    EXPECT_GT(prioralpha, -50.0);
}

// On data whose errors are a two-component mixture of means and variances,
// the shape of the regression function (the fitted function less its mean
// over the design) is recovered within its posterior band, and the mixture
// is preferred to Gaussian errors by the marginal likelihood.
TEST(DpmMeanVarRun, RecoversTheFunctionAndBeatsGaussianErrors) {
    const st::design d = mixdesign(43, 200);
    const zelreg r = quietmv(5, d, 200, 400);
    arma::mat fit = d.X * r.beta;
    fit.each_row() -= arma::mean(fit, 0);
    const arma::vec truth = d.truth - arma::mean(d.truth);
    const arma::mat q = arma::quantile(fit, arma::vec{0.025, 0.975}, 1);
    const double cover =
        arma::mean(arma::conv_to<arma::vec>::from(truth >= q.col(0) && truth <= q.col(1)));
    EXPECT_GE(cover, 0.8);
    const zelreg gauss = st::quietrun(st::sampler::gauss, d, 5, 200, 400);
    EXPECT_GT(r.logmarg, gauss.logmarg + 5.0);
}

// Thousands of observations, where products of densities underflow: the
// likelihood estimate and logmarg stay finite.
TEST(DpmMeanVarRun, FiniteAtFiveThousandObservations) {
    const st::design d = mixdesign(45, 5000, 6, 4.0);
    const zelreg r = quietmv(6, d, 5, 25);
    EXPECT_TRUE(std::isfinite(r.loglik));
    EXPECT_LT(r.loglik, -745.0) << "exp(loglik) underflows";
    EXPECT_TRUE(std::isfinite(r.logmarg));
    EXPECT_TRUE(std::isfinite(r.nse));
}

// Progress every 500 main-run sweeps and every 1000 reduced-run sweeps, in
// the order of the lines; the posterior-mean block and the stage lines.
TEST(DpmMeanVarOutput, ProgressBlocksAndStageLines) {
    const st::design d = mixdesign(47, 30, 4);
    mvpriors p;
    std::string out;
    quietmv(7, d, 0, 1000, p, &out);
    EXPECT_EQ(dt::valuesafter(out, "this is g"), (std::vector<long>{500, 1000}));
    EXPECT_EQ(dt::valuesafter(out, "this is g in second reduced run"),
              (std::vector<long>{1000}));
    for (long k : dt::valuesafter(out, "this is number of clusters\n")) {
        EXPECT_GE(k, 1);
        EXPECT_LE(k, 30);
    }
    ASSERT_EQ(out.find("this is g500\n"), 0u);
    const std::vector<std::string> order = {"this is lamst1\n", "this is lam1\n",
                                            "this is alpha\n", "this is number of clusters\n",
                                            "****************\n", "this is g1000\n",
                                            "POSTERIOR MEAN\nlambast\n", "lambda\n",
                                            "alpha\n", "****************\n",
                                            "starting marginal likelihood calculation by "
                                            "Varnel (1995)\n",
                                            "this is g in second reduced run1000\n",
                                            "this is pdfalph\n", "this is pdfb\n"};
    std::size_t at = 0;
    for (const std::string& label : order) {
        const std::size_t next = out.find(label, at);
        ASSERT_NE(next, std::string::npos) << label;
        at = next + 1;
    }
    const std::string tail =
        "calculating log-likelihood by Ondrey and Varnel (2003)...\ndone \n"
        "calculating marginal likelihood and various summaries \n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

// Improper priors, a kappa that is not positive, runs too short for the
// standard error and unusable data are refused before any draw or output.
TEST(DpmMeanVarErrors, RefusedBeforeTheRun) {
    const st::design d = mixdesign(49, 30);
    std::vector<mvpriors> bad(9);
    bad[0].kappa = 0.0;
    bad[1].kappa = -1.0;
    bad[2].kappa = NA_REAL;
    bad[3].alphamean = 0.0;
    bad[4].alphasd = -1.0;
    bad[5].s2sd = 0.0;
    bad[6].s2mean = -0.1;
    bad[7].lamsd = {1.0, 0.0};
    bad[8].lam0 = {1.0, 0.0};
    std::vector<std::function<zelreg()> > cases;
    for (const mvpriors& p : bad) cases.push_back([&, p] { return runmv(d, 0, 30, p); });
    cases.push_back([&] { return runmv(d, 0, 20); });
    cases.push_back([&] { return runmv(d, -1, 30); });
    st::design rows = d;
    rows.y = d.y.head(29);
    cases.push_back([&] { return runmv(rows, 0, 30); });
    st::design none = d;
    none.y.reset();
    none.X.reset();
    none.X.set_size(0, 12);
    cases.push_back([&] { return runmv(none, 0, 30); });
    st::expectrefusedbeforerun(cases);
}
