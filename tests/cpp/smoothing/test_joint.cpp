// The Gaussian samplers with a joint coefficient-and-variance draw: the
// stream of the first sweep against R, reproducibility, the marginal
// likelihood as its sum of members, the two-block form against the general
// one, recovery of the regression function, output lines and refusals.
#include "smoothing_testing.h"
#include "blocks/blocks.h"
#include "distributions/distributions.h"
#include "splines/splines.h"

#include <cmath>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

zelreg runk(const st::design& d, int n0, int m, const st::settings& p = st::settings()) {
    return gaussregclamk_(d.y, d.X, d.beta0r, d.beta0ls, d.A0inv, d.A0invls, d.A0, d.A0ls,
                          d.cholA0invls, d.kf, p.s2mean, p.s2sd, p.lam0, p.lamsd, p.lamc, n0, m);
}

zelreg run2(const st::design& d, int n0, int m, const st::settings& p = st::settings()) {
    return gaussregclam2_(d.y, d.X, d.beta0r, d.A0inv, d.A0ls, d.A0invls, p.s2mean, p.s2sd,
                          p.lam0, p.lamsd, p.lamc, n0, m);
}

void expectsame(const zelreg& a, const zelreg& b) {
    EXPECT_TRUE(arma::approx_equal(a.beta, b.beta, "absdiff", 0.0));
    EXPECT_TRUE(arma::approx_equal(a.s2, b.s2, "absdiff", 0.0));
    EXPECT_TRUE(arma::approx_equal(a.lam, b.lam, "absdiff", 0.0));
    EXPECT_EQ(a.logmarg, b.logmarg);
    EXPECT_EQ(a.nse, b.nse);
}

}  // namespace

// Sweep 0: the joint draw at the start prior, then per block one gamma
// lamst_j with shape (k_j + a0_j)/2 and rate (Q_j/(s2 lamc_j) + b0_j)/2.
TEST(SmoothingJointStream, FirstSweepFollowsRsGenerator) {
    const st::design d = st::makedesign(3, 50);
    st::settings p;
    p.lamc = {2.0, 0.5};
    p.lam0 = {1.5, 0.8};
    const zelreg r = st::quiet(11, [&] { return runk(d, 0, 25, p); });

    // The same draws by hand from the same seed.
    const double a = p.s2mean * p.s2mean / (p.s2sd * p.s2sd) + 2.0;
    const double nu0 = 2.0 * a, d0 = 2.0 * (a - 1.0) * p.s2mean;
    arma::vec a0;
    const arma::vec b0 = paramgv_(p.lam0, p.lamsd, a0);
    const arma::mat B0inv = makeB0inv_(d.A0inv, p.lam0 / p.lamc, d.kf, 12, 2);
    rh::set_seed(11);
    zelreg z;
    rh::capture_stdout([&] {
        z = betas2reggen1_(arma::dot(d.y, d.y), d.X.t() * d.y, d.y.n_elem, d.X.t() * d.X, 12,
                           d.beta0r, B0inv * d.beta0r, B0inv, nu0, d0, arma::zeros(12), 0.0, 0);
    });
    EXPECT_TRUE(arma::approx_equal(r.beta.col(0), z.betadraw, "reldiff", 1e-10));
    EXPECT_NEAR(r.s2(0, 0), z.s2draw, 1e-12 * z.s2draw);
    for (arma::uword j = 0; j < 2; ++j) {
        const arma::vec bj = z.betadraw.rows(6 * j, 6 * j + 5);
        const double Q = arma::dot(d.cholA0invls(j) * bj, d.cholA0invls(j) * bj);
        const double shape = (6.0 + a0(j)) / 2.0;
        const double rate = (Q / (z.s2draw * p.lamc(j)) + b0(j)) / 2.0;
        const double lamst = rh::num("rgamma(1, " + std::to_string(shape) + ")") / rate;
        EXPECT_NEAR(r.lam(j, 0), lamst / p.lamc(j), 1e-8 * lamst) << "block " << j;
    }
}

TEST(SmoothingJointRun, SameSeedSameResult) {
    const st::design d = st::makedesign(5, 60);
    expectsame(st::quiet(7, [&] { return runk(d, 10, 40); }),
               st::quiet(7, [&] { return runk(d, 10, 40); }));
    expectsame(st::quiet(7, [&] { return run2(d, 10, 40); }),
               st::quiet(7, [&] { return run2(d, 10, 40); }));
    const zelreg other = st::quiet(8, [&] { return runk(d, 10, 40); });
    EXPECT_NE(other.logmarg, st::quiet(7, [&] { return runk(d, 10, 40); }).logmarg);
}

// The log marginal likelihood is the stated sum of the members, and the
// members are what they say at the posterior means.
TEST(SmoothingJointRun, MarginalLikelihoodIsItsSumOfMembers) {
    const st::design d = st::makedesign(9, 70);
    const st::settings p;
    const zelreg r = st::quiet(4, [&] { return runk(d, 50, 60, p); });
    EXPECT_NEAR(r.logmarg,
                r.priorbeta + r.priors2 + r.priorlam + r.loglik - (r.pdfs2 + r.pdfb + r.pdflam),
                1e-9 * std::abs(r.logmarg));
    const arma::vec betastar = arma::mean(r.beta, 1);
    const double s2star = arma::mean(arma::vectorise(r.s2));
    EXPECT_NEAR(r.loglik, likreg_(d.y, d.X, betastar, s2star), 1e-8);
    EXPECT_NEAR(r.priors2, pdfig1_(s2star, r.v0_ / 2.0, r.d0_ / 2.0), 1e-10);
    EXPECT_NEAR(r.priorbeta, pdfmvn1_(betastar, d.beta0r, r.B0inv / s2star), 1e-8);
    EXPECT_TRUE(arma::approx_equal(r.lambda, arma::mean(r.lam, 1), "absdiff", 1e-12));
    EXPECT_TRUE(arma::approx_equal(
        r.B0inv, makeB0inv_(d.A0inv, r.lambda, d.kf, 12, 2), "absdiff", 1e-12));
    // Exact ordinates at lam*: s2* in IG((n + nu0)/2, scale d1/2) with the
    // coefficients integrated out, beta* in N(b1, s2* (B0inv + X'X)^-1).
    const arma::mat B1inv = r.B0inv + d.X.t() * d.X;
    const arma::vec b1 = arma::solve(B1inv, r.B0inv * d.beta0r + d.X.t() * d.y);
    const double d1 = r.d0_ + arma::dot(d.y, d.y) +
                      arma::as_scalar(d.beta0r.t() * r.B0inv * d.beta0r) -
                      arma::as_scalar(b1.t() * B1inv * b1);
    EXPECT_NEAR(r.pdfs2, pdfig1_(s2star, (70.0 + r.v0_) / 2.0, d1 / 2.0), 1e-6);
    EXPECT_NEAR(r.pdfb, pdfmvn1_(betastar, b1, B1inv / s2star), 1e-6);
    EXPECT_EQ(r.s2.n_rows, 1u);
    EXPECT_EQ(r.s2.n_cols, 60u);
    EXPECT_TRUE(std::isfinite(r.nse) && r.nse >= 0.0);
    EXPECT_TRUE(std::isnan(r.pdftau2));  // not written

    const zelreg r2 = st::quiet(4, [&] { return run2(d, 50, 60, p); });
    EXPECT_NEAR(r2.logmarg,
                r2.priorbeta + r2.priors2 + r2.priorlam0 + r2.priorlam1 + r2.loglik -
                    (r2.pdfs2 + r2.pdfb + r2.pdflam),
                1e-9 * std::abs(r2.logmarg));
}

// With the blocks of the design both forms make the same draws and the same
// marginal likelihood; they differ only in the members they write.
TEST(SmoothingJointRun, TwoBlockFormMatchesGeneralForm) {
    const st::design d = st::makedesign(13, 50);
    st::settings p;
    p.lam0 = {1.0, 2.0, -1.0};  // a third entry is ignored by the two-block form
    p.lamsd = {1.0, 1.5, 1.0};
    p.lamc = {1.0, 3.0, 0.0};
    const zelreg r2 = st::quiet(6, [&] { return run2(d, 5, 30, p); });
    st::settings pk;
    pk.lam0 = p.lam0.head(2);
    pk.lamsd = p.lamsd.head(2);
    pk.lamc = p.lamc.head(2);
    const zelreg rk = st::quiet(6, [&] { return runk(d, 5, 30, pk); });
    EXPECT_TRUE(arma::approx_equal(r2.beta, rk.beta, "reldiff", 1e-10));
    EXPECT_TRUE(arma::approx_equal(r2.lam, rk.lam, "reldiff", 1e-10));
    EXPECT_NEAR(r2.logmarg, rk.logmarg, 1e-8 * std::abs(rk.logmarg));
    EXPECT_NEAR(r2.priorlam0 + r2.priorlam1, rk.priorlam, 1e-10);
    EXPECT_DOUBLE_EQ(r2.lambda0, rk.lambda(0));
    EXPECT_DOUBLE_EQ(r2.lambda1, rk.lambda(1));
    EXPECT_EQ(r2.a0_.n_elem, 3u);  // the whole converted vectors
    EXPECT_EQ(r2.b0_.n_elem, 3u);
    EXPECT_TRUE(r2.lambda.is_empty());
    EXPECT_TRUE(std::isnan(r2.v0_) && std::isnan(r2.priorlam));
    EXPECT_TRUE(std::isnan(rk.priorlam0) && std::isnan(rk.lambda0));
}

// The 95% band of the fitted function covers the truth at most design
// points.
TEST(SmoothingJointRun, RecoversTheRegressionFunction) {
    const st::design d = st::makedesign(17, 150);
    const zelreg r = st::quiet(2, [&] { return runk(d, 200, 600); });
    EXPECT_GE(st::bandcoverage(d, r.beta), 0.8);
    EXPECT_NEAR(arma::mean(arma::vectorise(r.s2)), 0.09, 0.04);  // error sd 0.3
}

TEST(SmoothingJointOutput, ShortRunWritesOnlyThePosteriorMeans) {
    const st::design d = st::makedesign(21, 40);
    std::string out;
    const zelreg r = st::quiet(3, [&] { return runk(d, 0, 30); }, &out);
    std::ostringstream o;
    o << "POSTERIOR MEAN\ns2\n" << arma::mean(arma::vectorise(r.s2)) << "\n";
    o << "lambast\n" << arma::vec(r.lambda).t() << "\n";  // lamc = 1
    o << "lambda\n" << arma::vec(r.lambda).t() << "\n";
    o << "****************\n";
    EXPECT_EQ(out, o.str());
}

TEST(SmoothingJointOutput, ProgressEvery15000Sweeps) {
    const st::design d = st::makedesign(23, 20, "normal", 4);
    std::string out;
    st::quiet(3, [&] { return runk(d, 14990, 30); }, &out);
    EXPECT_EQ(out.find("this is g15000\nthis is s2\n"), 0u);
    EXPECT_EQ(out.find("this is g", 1), std::string::npos);
    EXPECT_NE(out.find("this is lamst1\n"), std::string::npos);
    EXPECT_EQ(out.find("this is beta1"), std::string::npos);
}

// Settings that cannot run are refused before any draw or output.
TEST(SmoothingJointErrors, RefusedBeforeTheRun) {
    const st::design d = st::makedesign(25, 30);
    st::settings noprior;
    noprior.s2sd = 0.0;
    st::settings badlam;
    badlam.lamsd = {1.0, -1.0};
    st::design oneblock = d;
    oneblock.A0invls.set_size(1);
    oneblock.A0invls(0) = d.A0invls(0);
    st::design notpd = d;
    notpd.A0invls(1) = -d.A0invls(1);
    st::design wide = d;
    wide.A0invls(1) = arma::eye(7, 7);
    st::expectrefusedbeforerun({
        [&] { return runk(d, 0, 20); },
        [&] { return runk(d, -1, 30); },
        [&] { return runk(d, 0, 30, noprior); },
        [&] { return runk(d, 0, 30, badlam); },
        [&] { return run2(d, 0, 20); },
        [&] { return run2(d, 0, 30, badlam); },
        [&] { return run2(oneblock, 0, 30); },
        [&] { return run2(notpd, 0, 30); },
        [&] { return run2(wide, 0, 30); },
    });
}
