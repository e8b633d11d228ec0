/*
 * Tests a regression whose errors are a half-normal term scaled by om plus Gaussian noise of
 * variance s2t. The likelihood and the coefficient step are first compared with closed forms,
 * since the samplers' results are judged by the same quantities. One table then drives the three
 * sampler variants through shared checks: same seed same run, recovery of the true values, the
 * terms of the marginal likelihood, and the effect of a prior that couples beta with om. Parameter
 * vectors hold beta first and om last.
 */
#include "parametric/parametric.h"
#include "parametric_testing.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

const arma::vec truth = {1.0, -0.5};
const double omtrue = 1.5;

// y = X beta + om |N(0, 1)| + 0.5 N(0, 1).
pt::Data simulate(int seed, int n) {
    // The whole error expression is scaled by 0.5, so the half-normal factor is passed as 1.5 /
    // 0.5 = 3: 0.5 (N + 3 |N|) = 0.5 N + 1.5 |N|.
    return pt::simulate(seed, n, truth, 0.5,
                        "(rnorm(n) + " + std::to_string(omtrue / 0.5) + " * abs(rnorm(n)))");
}

using sampler = std::function<zelreg(arma::vec, arma::mat, arma::vec, arma::mat, double, double,
                                     int, int)>;

// The flag also separates the variants in the coupling test: those with stored_sum set are the
// ones whose draws react to off-diagonal prior elements between beta and om.
struct Case {
    const char* name;
    sampler run;
    bool stored_sum;  // logmarg is the sum of the stored terms
};

const Case cases[] = {{"gaussregsn_", gaussregsn_, false},
                      {"gaussregsn0_", gaussregsn0_, true},
                      {"gaussregsn00_", gaussregsn00_, true}};

}  // namespace

TEST(ParametricSkewLikelihood, MatchesDensityInR) {
    pt::Data d = simulate(31, 40);
    const arma::vec theta = {0.9, -0.4, 1.2, 7.0};  // the last element is ignored
    rh::assign("th", theta);
    // The skew-normal variance parameter is w2 = 0.3 + 1.2^2 = 1.74. The factor in pnorm reduces
    // to om / sqrt(w2 * 0.3), the form used in the sampler test below.
    const double r = rh::num(
        "mu <- drop(X %*% th[1:2]); w2 <- 0.3 + th[3]^2;"
        "sum(log(2) + dnorm(y, mu, sqrt(w2), log = TRUE) +"
        " pnorm(th[3] / w2 / sqrt(0.3 / w2) * (y - mu), log.p = TRUE))");
    EXPECT_NEAR(likregsn_(d.y, d.X, theta, 0.3), r, 1e-9);
    // om = 0: the Gaussian log-likelihood.
    const arma::vec theta0 = {0.9, -0.4, 0.0};
    // At om = 0 each pnorm factor is 1/2 and cancels the 2 in front. R's th still holds the
    // earlier vector, whose first two elements are the same beta.
    EXPECT_NEAR(likregsn_(d.y, d.X, theta0, 0.3),
                rh::num("sum(dnorm(y, drop(X %*% th[1:2]), sqrt(0.3), log = TRUE))"), 1e-9);
    // Two columns in X need at least three elements, two for beta and one for om.
    EXPECT_ANY_THROW(likregsn_(d.y, d.X, arma::vec{1.0, 2.0}, 0.3));
}

TEST(ParametricSkewCoefficientStep, MatchesDenseFormulaAndOrdinate) {
    pt::Data d = simulate(32, 30);
    const int n = 30, k = 2;
    rh::set_seed(5);
    const arma::vec z = arma::abs(rh::vec("rnorm(30)"));
    const double om0 = 0.7, Vom = 2.0, s2t = 0.4;
    const arma::mat B0inv = 0.1 * arma::eye(k, k);
    const arma::vec B0invb0 = {0.05, -0.02};
    // Dense form: errors of y - X beta - om0 z have covariance s2t (I + Vom z z').
    const arma::mat Sinv = arma::inv(s2t * (arma::eye(n, n) + Vom * z * z.t()));
    const arma::mat P = B0inv + d.X.t() * Sinv * d.X;
    const arma::vec mean = arma::solve(P, B0invb0 + d.X.t() * Sinv * (d.y - om0 * z));

    arma::vec b1;
    arma::mat B1, B1inv;
    double ord = 1.0;
    rh::set_seed(9);
    // Mode 0 draws, ignores the empty evaluation point and sets the ordinate to 0; ord starts at 1
    // so that this write shows.
    const arma::vec a = betareggensn_(d.y, n, d.X, k, d.X.t() * d.X, z, om0, Vom, s2t, B0invb0,
                                      B0inv, arma::vec(), 0, b1, B1, B1inv, ord);
    EXPECT_EQ(ord, 0.0);
    EXPECT_TRUE(arma::approx_equal(B1inv, P, "reldiff", 1e-9));
    EXPECT_TRUE(arma::approx_equal(b1, mean, "absdiff", 1e-9));
    EXPECT_TRUE(arma::approx_equal(B1 * B1inv, arma::eye(k, k), "absdiff", 1e-9));
    // The draw is b1 + chol(B1)' u with u = rnorm(k).
    const arma::vec u = rh::vec("set.seed(9); rnorm(2)");
    EXPECT_TRUE(arma::approx_equal(a, b1 + arma::chol(B1).t() * u, "absdiff", 1e-12));

    // Mode 1 returns in ord the log density of the coefficient step at the vector passed in.
    betareggensn_(d.y, n, d.X, k, d.X.t() * d.X, z, om0, Vom, s2t, B0invb0, B0inv, mean, 1, b1,
                  B1, B1inv, ord);
    // At the mean the quadratic term is zero. What remains is half the log determinant of P, the
    // sum of the logs of its Cholesky diagonal, less (k/2) log(2 pi), which for k = 2 is log(2
    // pi).
    const double at_mean = arma::accu(arma::log(arma::mat(arma::chol(P)).diag())) - std::log(2.0 * M_PI);
    EXPECT_NEAR(ord, at_mean, 1e-8);
}

TEST(ParametricSkewSamplers, ReproducibleRecoverTruthAndMarginalTerms) {
    pt::Data d = simulate(33, 150);
    const arma::vec b0 = arma::zeros<arma::vec>(3);
    const arma::mat B0 = 10.0 * arma::eye(3, 3);
    const arma::vec all = {truth(0), truth(1), omtrue};
    std::vector<zelreg> runs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rh::set_seed(4);
        const zelreg a = c.run(d.y, d.X, b0, B0, 0.5, 0.5, 200, 1000);
        rh::set_seed(4);
        const zelreg b = c.run(d.y, d.X, b0, B0, 0.5, 0.5, 200, 1000);
        EXPECT_TRUE(arma::approx_equal(a.beta, b.beta, "absdiff", 0.0));
        EXPECT_EQ(a.logmarg, b.logmarg);

        ASSERT_EQ(a.beta.n_rows, 3u);
        ASSERT_EQ(a.beta.n_cols, 1000u);
        ASSERT_EQ(a.s2t.n_rows, 1u);
        EXPECT_TRUE(a.s2.is_empty());
        pt::expect_recovered(a.beta, all);
        const arma::mat s2t = a.s2t;
        // The Gaussian part has sd 0.5, so its variance is 0.25.
        pt::expect_recovered(s2t, arma::vec{0.25});

        rh::assign("th", arma::vec(arma::mean(a.beta, 1)));
        rh::assign("s2t", arma::mean(a.s2t.row(0)));
        EXPECT_NEAR(a.loglik,
                    rh::num("mu <- drop(X %*% th[1:2]); w2 <- s2t + th[3]^2;"
                            "sum(log(2) + dnorm(y, mu, sqrt(w2), log = TRUE) +"
                            " pnorm(th[3] / sqrt(w2 * s2t) * (y - mu), log.p = TRUE))"),
                    1e-7);
        // IG prior with mean 0.5 and sd 0.5: shape 3, scale 1.
        EXPECT_NEAR(a.priors2t, rh::num("3 * log(1) - lgamma(3) - 4 * log(s2t) - 1 / s2t"), 1e-9);
        const double sum = a.loglik + a.priorbeta + a.priors2t - a.pdfs2t - a.pdfb;
        if (c.stored_sum) EXPECT_NEAR(a.logmarg, sum, 1e-9);
        EXPECT_TRUE(std::isfinite(a.logmarg));
        EXPECT_GT(a.nse, 0.0);
        runs.push_back(a);
    }
    // gaussregsn_ and gaussregsn00_ share the model when B0 does not couple
    // beta with om: their marginal likelihoods agree, whatever their ordinates.
    EXPECT_NEAR(runs[0].logmarg, runs[2].logmarg, 0.05 + 4 * (runs[0].nse + runs[2].nse));
}

TEST(ParametricSkewSamplers, CouplingPriorElementsReadOnlyByJointVariants) {
    pt::Data d = simulate(34, 60);
    const arma::vec b0 = {0.0, 0.0, 0.5};
    arma::mat B0 = 4.0 * arma::eye(3, 3), B0c = B0;
    // Both mirror elements are set to keep B0 symmetric; it stays positive definite because 4 * 4
    // - 1 * 1 > 0.
    B0c(0, 2) = B0c(2, 0) = 1.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rh::set_seed(6);
        const zelreg a = c.run(d.y, d.X, b0, B0, 0.5, 0.5, 50, 100);
        rh::set_seed(6);
        const zelreg b = c.run(d.y, d.X, b0, B0c, 0.5, 0.5, 50, 100);
        // Both runs start from the same seed, so their draws can differ only if the run reads the
        // changed elements.
        const bool same = arma::approx_equal(a.beta, b.beta, "absdiff", 0.0);
        EXPECT_EQ(same, !c.stored_sum);
    }
}

TEST(ParametricSkewSamplers, ProgressLinesAndShortRuns) {
    pt::Data d = simulate(35, 25);
    const arma::vec b0 = arma::zeros<arma::vec>(3);
    const arma::mat B0 = 10.0 * arma::eye(3, 3);
    zelreg r;
    const std::string out = rh::capture_stdout([&] {
        // 9979 + 21 = 10000 sweeps, just enough to reach the first printed block, with 21 kept
        // draws because 20 are refused below.
        r = gaussregsn_(d.y, d.X, b0, B0, 0.5, 0.5, 9979, 21);
    });
    const arma::vec beta = r.beta.submat(0, 20, 1, 20);
    const std::string block = "this is g10000\nthis is beta\n";
    EXPECT_EQ(out.find(block), 0u) << out.substr(0, 200);
    // The separator is 16 stars and a newline, 17 characters, so finding it here means nothing
    // follows it.
    EXPECT_EQ(out.rfind("****************\n"), out.size() - 17);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_ANY_THROW(c.run(d.y, d.X, b0, B0, 0.5, 0.5, 0, 20));
        EXPECT_ANY_THROW(c.run(d.y, d.X, b0, B0, 0.5, 0.5, -1, 30));
    }
}
