// Properties every sampler has: reproducible from the seed, the log marginal
// likelihood its stated sum of correct terms, two seeds agreeing within the
// numerical standard errors, the regression function recovered; and the
// Student-t model preferred on Student-t data.
#include "smoothing_testing.h"

#include <cmath>

namespace {

const st::sampler all[] = {st::sampler::gauss, st::sampler::gauss1, st::sampler::t,
                           st::sampler::t1};

// Data with errors matching the sampler's model.
st::design modeldata(st::sampler s, int seed, int n) {
    return st::makedesign(seed, n, st::student(s) ? "t4" : "normal");
}

}  // namespace

TEST(SmoothingSamplers, SameSeedSameResult) {
    for (st::sampler s : all) {
        const st::design d = modeldata(s, 41, 80);
        const zelreg a = st::quietrun(s, d, 42, 10, 30);
        const zelreg b = st::quietrun(s, d, 42, 10, 30);
        EXPECT_TRUE(arma::approx_equal(a.beta, b.beta, "absdiff", 0.0)) << st::name(s);
        EXPECT_TRUE(arma::approx_equal(a.s2, b.s2, "absdiff", 0.0)) << st::name(s);
        EXPECT_TRUE(arma::approx_equal(a.lam, b.lam, "absdiff", 0.0)) << st::name(s);
        EXPECT_EQ(a.logmarg, b.logmarg) << st::name(s);
        EXPECT_EQ(a.nse, b.nse) << st::name(s);
        EXPECT_EQ(a.pdfb, b.pdfb) << st::name(s);
    }
}

// logmarg is loglik + priors - ordinates of the returned members, and the
// likelihood and prior terms are those of R's densities at the posterior
// means of the returned draws.
TEST(SmoothingSamplers, LogMarginalLikelihoodIsItsSum) {
    for (st::sampler s : all) {
        const st::design d = modeldata(s, 43, 100);
        st::settings p;
        p.lam0 = {1.0, 2.0};
        p.lamsd = {1.0, 1.5};
        const zelreg r = st::quietrun(s, d, 44, 20, 40, p);
        const bool t = st::student(s);
        const double priorscale = t ? r.priortau2 : r.priors2;
        const double pdfscale = t ? r.pdftau2 : r.pdfs2;
        EXPECT_EQ(r.logmarg, r.loglik + r.priorbeta + r.priorlam + priorscale -
                                 (r.pdflam + pdfscale + r.pdfb))
            << st::name(s);
        EXPECT_TRUE(std::isfinite(r.logmarg) && std::isfinite(r.nse) && r.nse > 0.0);

        rh::assign("X", d.X);
        rh::assign("y", d.y);
        rh::assign("draws", r.beta);
        rh::assign("scales", t ? r.tau2 : r.s2);
        rh::assign("lamstar", r.lambda);  // lamc = 1: lamst* = lam*
        rh::assign("P", r.B0inv);
        rh::assign("a0", r.a0_);
        rh::assign("b0", r.b0_);
        rh::assign("nu0", r.v0_);
        rh::assign("d0", r.d0_);
        rh::eval("b <- rowMeans(draws); s <- rowMeans(scales); f <- drop(X %*% b)");
        rh::eval("part <- if (length(s) == 1) rep(1, length(y)) else "
                 "rep(1:2, c(" + std::to_string(d.nsplit) + ", length(y) - " +
                 std::to_string(d.nsplit) + "))");
        const double loglik = rh::num(
            t ? "sum(dt((y - f) / sqrt(s[part]), 4, log = TRUE) - log(sqrt(s[part])))"
              : "sum(dnorm(y, f, sqrt(s[part]), log = TRUE))");
        EXPECT_NEAR(r.loglik, loglik, 1e-8 * std::abs(loglik)) << st::name(s);
        EXPECT_NEAR(priorscale,
                    rh::num("sum(dgamma(1 / s, nu0 / 2, rate = d0 / 2, log = TRUE) - 2 * log(s))"),
                    1e-9)
            << st::name(s);
        EXPECT_NEAR(r.priorlam, rh::num("sum(dgamma(lamstar, a0 / 2, rate = b0 / 2, log = TRUE))"),
                    1e-9)
            << st::name(s);
        EXPECT_NEAR(r.priorbeta,
                    rh::num("as.numeric(determinant(P)$modulus) / 2 - length(b) / 2 * log(2 * pi) "
                            "- drop(t(b) %*% P %*% b) / 2"),
                    1e-8)
            << st::name(s);
    }
}

TEST(SmoothingSamplers, TwoSeedsAgreeWithinStandardErrors) {
    for (st::sampler s : all) {
        const st::design d = modeldata(s, 45, 150);
        const zelreg a = st::quietrun(s, d, 46, 200, 1500);
        const zelreg b = st::quietrun(s, d, 47, 200, 1500);
        EXPECT_LT(std::abs(a.logmarg - b.logmarg), 4.0 * std::hypot(a.nse, b.nse))
            << st::name(s) << ": " << a.logmarg << " vs " << b.logmarg << ", nse " << a.nse
            << " and " << b.nse;
    }
}

TEST(SmoothingSamplers, RecoverRegressionFunction) {
    for (st::sampler s : all) {
        const st::design d = modeldata(s, 48, 200);
        const zelreg r = st::quietrun(s, d, 49, 200, 1000);
        EXPECT_GE(st::bandcoverage(d, r.beta), 0.85) << st::name(s);
    }
}

// On data with Student-t errors (nu = 4) the Student-t model's marginal
// likelihood exceeds the Gaussian model's by more than four standard errors.
TEST(SmoothingSamplers, StudentPreferredOnStudentData) {
    const st::design d = st::makedesign(50, 300, "t4");
    const zelreg g = st::quietrun(st::sampler::gauss, d, 51, 200, 1500);
    const zelreg t = st::quietrun(st::sampler::t, d, 51, 200, 1500);
    EXPECT_GT(t.logmarg - g.logmarg, 4.0 * std::hypot(t.nse, g.nse))
        << t.logmarg << " vs " << g.logmarg;
}
