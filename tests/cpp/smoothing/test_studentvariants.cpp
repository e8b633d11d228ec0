// The Student-t samplers that start from the least-squares fit (the
// two-block form and the additive-design form) and the sampler with a
// Metropolis-Hastings log-scale step: the first sweep replayed in R, the
// members and shapes, the log marginal likelihood against the common-scale
// sampler on the same model or against numerical integration, recovery of
// the truth, output lines and refusals.
#include "smoothing_testing.h"
#include "blocks/blocks.h"
#include "distributions/distributions.h"
#include "splines/splines.h"

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

zelreg run2(const st::design& d, int n0, int m, const st::settings& p = st::settings()) {
    return tregnufixedlam2_(d.y, d.X, d.beta0r, d.A0inv, d.A0ls, d.A0invls, p.s2mean, p.s2sd,
                            p.lam0, p.lamsd, p.lamc, p.nu, n0, m);
}

// An additive design: an intercept (block 0), a spline covariate x1 (8
// knots) and a linear covariate x2; truth 1 + sin(2 pi x1) + 0.5 x2, errors
// 0.3 times Student t with 4 degrees of freedom.
struct additive {
    arma::vec y, truth, beta0;
    arma::mat W0, W;
    arma::Col<int> nknots = {8, 3}, quantflag = {1, 0};
    zelreg basis;  // the builder's design
};

additive makeadditive(int seed, int n) {
    rh::set_seed(seed);
    rh::eval("x1 <- runif(" + std::to_string(n) + "); x2 <- rnorm(length(x1))");
    rh::eval("g <- 1 + sin(2 * pi * x1) + 0.5 * x2; y <- g + 0.3 * rt(length(x1), 4)");
    additive a;
    a.y = rh::vec("y");
    a.truth = rh::vec("g");
    a.W0.ones(n, 1);
    a.W = rh::mat("cbind(x1, x2)");
    a.beta0 = {0.0, 0.0, 0.0, 0.0};  // intercept; the spline's two values; x2
    a.basis = makebasisdatOU_(a.W0, a.W, a.nknots, a.quantflag, a.beta0);
    return a;
}

st::settings threeblocks() {
    st::settings p;
    p.lam0 = {1.0, 1.0, 1.0};
    p.lamsd = {1.0, 1.0, 1.0};
    p.lamc = {1.0, 1.0, 1.0};
    return p;
}

zelreg runk0(const additive& a, int n0, int m, const st::settings& p = threeblocks()) {
    return tregnufixedlamk0_(a.y, a.W0, a.W, a.nknots, a.quantflag, a.beta0, p.s2mean, p.s2sd,
                             p.lam0, p.lamsd, p.lamc, p.nu, n0, m);
}

// The common-scale sampler on the builder's design.
zelreg runk(const additive& a, int n0, int m, const st::settings& p = threeblocks()) {
    const zelreg& b = a.basis;
    return tregnufixedlamk_(a.y, b.X, b.beta0r_, b.beta0ls, b.A0inv_, b.A0invls, b.A0_, b.A0ls,
                            b.cholA0invls, b.kf, p.s2mean, p.s2sd, p.lam0, p.lamsd, p.lamc, p.nu,
                            n0, m);
}

// The data, the priors and the start prior precision P of a run in R, and
// the steps of a sweep as R functions: wbeta(e, tau2) draws n chi-squares for
// the weights from the residuals e, then k normals for beta = b1 + R^-1 z
// (R'R = B1inv), and returns beta with the weighted residuals; lamdraw(beta)
// draws one gamma per block.
void rsweepsteps(const arma::vec& y, const arma::mat& X, const arma::mat& A0inv,
                 const arma::Col<int>& kf, const arma::field<arma::mat>& chol,
                 const arma::vec& beta0r, const st::settings& p) {
    rh::assign("y", y);
    rh::assign("X", X);
    rh::assign("A0inv", A0inv);
    rh::assign("b0", beta0r);
    rh::assign("kf", arma::conv_to<arma::vec>::from(kf));
    rh::assign("lam0", arma::vec(p.lam0.head(kf.n_elem)));
    rh::assign("lamsd", arma::vec(p.lamsd.head(kf.n_elem)));
    rh::assign("lamc", arma::vec(p.lamc.head(kf.n_elem)));
    rh::assign("nu", p.nu);
    rh::assign("s2mean", p.s2mean);
    rh::assign("s2sd", p.s2sd);
    rh::eval("Rls <- list()");
    for (arma::uword j = 0; j < kf.n_elem; ++j) {
        rh::assign("Rj", chol(j));
        rh::eval("Rls[[" + std::to_string(j + 1) + "]] <- Rj");
    }
    rh::eval(R"(
        n <- length(y); k <- ncol(X)
        a <- s2mean^2 / s2sd^2 + 2; nu0 <- 2 * a; d0 <- 2 * (a - 1) * s2mean
        a0 <- 2 * lam0^2 / lamsd^2; bb0 <- 2 * lam0 / lamsd^2
        off <- c(0, cumsum(kf))
        P <- A0inv
        for (j in seq_along(kf)) {
          ix <- off[j] + seq_len(kf[j]); P[ix, ix] <- lam0[j] / lamc[j] * A0inv[ix, ix]
        }
        wbeta <- function(e, tau2) {
          w <- sqrt(rchisq(n, nu + 1) / (e^2 / tau2 + nu))
          ys <- y * w; Xs <- X * w
          B1inv <- crossprod(Xs) / tau2 + P
          b1 <- solve(B1inv, crossprod(Xs, ys) / tau2 + P %*% b0)
          beta <- drop(b1 + backsolve(chol(B1inv), rnorm(k)))
          list(beta = beta, es = drop(ys - Xs %*% beta))
        }
        lamdraw <- function(beta) {
          lam <- numeric(length(kf))
          for (j in seq_along(kf)) {
            ix <- off[j] + seq_len(kf[j])
            v <- Rls[[j]] %*% (beta[ix] - b0[ix]) / sqrt(lamc[j])
            lam[j] <- rgamma(1, (kf[j] + a0[j]) / 2) / ((sum(v^2) + bb0[j]) / 2) / lamc[j]
          }
          lam
        }
    )");
}

// Sweep 0 replayed in R from the least-squares start; returns c(beta, tau2,
// lam).
arma::vec replayfirstsweep(const arma::vec& y, const arma::mat& X, const arma::mat& A0inv,
                           const arma::Col<int>& kf, const arma::field<arma::mat>& chol,
                           const arma::vec& beta0r, const st::settings& p) {
    rsweepsteps(y, X, A0inv, kf, chol, beta0r, p);
    rh::eval(R"(
        beta <- qr.solve(X, y); e <- drop(y - X %*% beta)
        s <- wbeta(e, sum(e^2) / (n - k))
        tau2 <- ((sum(s$es^2) + d0) / 2) / rgamma(1, (n + nu0) / 2)
        replay <- c(s$beta, tau2, lamdraw(s$beta))
    )");
    return rh::vec("replay");
}

void expectfirstsweep(const zelreg& r, const arma::vec& replay) {
    const arma::uword k = r.beta.n_rows, L = r.lam.n_rows;
    EXPECT_TRUE(arma::approx_equal(r.beta.col(0), replay.head(k), "absdiff", 1e-8));
    EXPECT_NEAR(r.tau2(0, 0), replay(k), 1e-10 * replay(k));
    EXPECT_TRUE(arma::approx_equal(r.lam.col(0), replay.tail(L), "reldiff", 1e-8));
}

}  // namespace

// ---------------------------------------------------------------------------
// Two smoothness blocks
// ---------------------------------------------------------------------------

TEST(SmoothingStudentTwoBlocks, FirstSweepFollowsRsGenerator) {
    const st::design d = st::makedesign(61, 70, "t4");
    st::settings p;
    p.lam0 = {1.5, 0.7};
    p.lamc = {2.0, 0.5};
    p.nu = 5.0;
    const zelreg r = st::quiet(62, [&] { return run2(d, 0, 25, p); });
    rh::set_seed(62);
    expectfirstsweep(r, replayfirstsweep(d.y, d.X, d.A0inv, d.kf, d.cholA0invls, d.beta0r, p));
}

// The members it writes and those it leaves alone; nothing is printed, even
// at 15,000 sweeps; logmarg is its sum of terms with the smoothness ordinate,
// which the result does not hold; the same seed gives the same run.
TEST(SmoothingStudentTwoBlocks, MembersShapesAndSilence) {
    const st::design d = st::makedesign(63, 60, "t4");
    st::settings p;
    p.lam0 = {1.0, 2.0, -1.0};  // entries after the second do not enter the run
    p.lamsd = {1.0, 1.5, 1.0};
    p.lamc = {1.0, 3.0, 0.0};
    std::string out;
    const zelreg r = st::quiet(64, [&] { return run2(d, 14970, 30, p); }, &out);
    EXPECT_EQ(out, "");
    EXPECT_EQ(r.beta.n_rows, 12u);
    EXPECT_EQ(r.beta.n_cols, 30u);
    EXPECT_EQ(r.tau2.n_rows, 1u);
    EXPECT_EQ(r.tau2.n_cols, 30u);
    EXPECT_EQ(r.lam.n_rows, 2u);
    EXPECT_TRUE(arma::approx_equal(r.s2, r.tau2 * 4.0 / 2.0, "reldiff", 1e-15));
    EXPECT_DOUBLE_EQ(r.lambda0, arma::mean(r.lam.row(0)));
    EXPECT_DOUBLE_EQ(r.lambda1, arma::mean(r.lam.row(1)));
    const arma::vec lamstar = {r.lambda0, r.lambda1};
    EXPECT_TRUE(arma::approx_equal(r.B0inv, makeB0inv_(d.A0inv, lamstar, d.kf, 12, 2),
                                   "absdiff", 1e-12));
    arma::vec a0;
    const arma::vec b0 = paramgv_(p.lam0, p.lamsd, a0);
    EXPECT_TRUE(arma::approx_equal(r.a0_, a0, "absdiff", 0.0));
    EXPECT_TRUE(arma::approx_equal(r.b0_, b0, "absdiff", 0.0));
    // lamst* = lam* lamc.
    EXPECT_NEAR(r.priorlam0, pdfg1_(r.lambda0 * 1.0, a0(0) / 2, b0(0) / 2), 1e-10);
    EXPECT_NEAR(r.priorlam1, pdfg1_(r.lambda1 * 3.0, a0(1) / 2, b0(1) / 2), 1e-10);
    const double tau2star = arma::mean(arma::vectorise(r.tau2));
    EXPECT_NEAR(r.loglik, likregt_(d.y, d.X, arma::mean(r.beta, 1), tau2star, 4.0), 1e-8);
    EXPECT_TRUE(std::isnan(r.pdflam) && std::isnan(r.priorlam) && std::isnan(r.v0_) &&
                std::isnan(r.d0_) && r.lambda.is_empty());
    EXPECT_TRUE(std::isnan(r.priors2) && std::isnan(r.pdfs2));
    const double rest = r.loglik + r.priorbeta + r.priorlam0 + r.priorlam1 + r.priortau2 -
                        r.pdftau2 - r.pdfb;
    EXPECT_TRUE(std::isfinite(r.logmarg) && std::isfinite(r.nse) && r.nse > 0.0);
    // The smoothness ordinate that logmarg subtracts is a log density of two
    // precisions near their posterior: finite and of moderate size.
    EXPECT_TRUE(std::isfinite(rest - r.logmarg) && std::abs(rest - r.logmarg) < 20.0);

    const zelreg again = st::quiet(64, [&] { return run2(d, 14970, 30, p); });
    EXPECT_TRUE(arma::approx_equal(r.beta, again.beta, "absdiff", 0.0));
    EXPECT_EQ(r.logmarg, again.logmarg);
    EXPECT_EQ(r.nse, again.nse);
}

// The same model as the common-scale sampler with the design's two blocks:
// the log marginal likelihoods agree within their standard errors, and both
// runs recover the regression function.
TEST(SmoothingStudentTwoBlocks, AgreesWithCommonScaleSampler) {
    const st::design d = st::makedesign(65, 150, "t4");
    const zelreg two = st::quiet(66, [&] { return run2(d, 200, 1500); });
    const zelreg k = st::quietrun(st::sampler::t, d, 67, 200, 1500);
    EXPECT_LT(std::abs(two.logmarg - k.logmarg), 4.0 * std::hypot(two.nse, k.nse))
        << two.logmarg << " vs " << k.logmarg << ", nse " << two.nse << " and " << k.nse;
    EXPECT_GE(st::bandcoverage(d, two.beta), 0.85);
    EXPECT_NEAR(arma::mean(arma::vectorise(two.tau2)), 0.09, 0.04);  // scale 0.3 squared
}

TEST(SmoothingStudentTwoBlocks, RefusedBeforeTheRun) {
    const st::design d = st::makedesign(68, 30);
    st::design exact = st::makedesign(68, 12);  // n = k: no residual degrees of freedom
    st::settings badnu;
    badnu.nu = 0.0;
    st::settings noprior;
    noprior.s2mean = -1.0;
    st::settings badlam;
    badlam.lamsd = {1.0, -1.0};
    st::settings shortlam;
    shortlam.lamc = {1.0};
    st::design oneblock = d;
    oneblock.A0invls.set_size(1);
    oneblock.A0invls(0) = d.A0invls(0);
    st::expectrefusedbeforerun({
        [&] { return run2(exact, 0, 30); },
        [&] { return run2(d, 0, 20); },
        [&] { return run2(d, -1, 30); },
        [&] { return run2(d, 0, 30, badnu); },
        [&] { return run2(d, 0, 30, noprior); },
        [&] { return run2(d, 0, 30, badlam); },
        [&] { return run2(d, 0, 30, shortlam); },
        [&] { return run2(oneblock, 0, 30); },
    });
}

// ---------------------------------------------------------------------------
// Additive covariate design
// ---------------------------------------------------------------------------

// Sweep 0 from the least-squares start replayed in R; the same seed gives
// the same run.
TEST(SmoothingStudentAdditive, FirstSweepFollowsRsGenerator) {
    const additive a = makeadditive(71, 80);
    st::settings p = threeblocks();
    p.lam0 = {0.5, 2.0, 1.0};
    p.lamc = {1.0, 4.0, 0.5};
    const zelreg r = st::quiet(72, [&] { return runk0(a, 0, 25, p); });
    const zelreg& b = a.basis;
    rh::set_seed(72);
    expectfirstsweep(r, replayfirstsweep(a.y, b.X, b.A0inv_, b.kf, b.cholA0invls, b.beta0r_, p));

    const zelreg again = st::quiet(72, [&] { return runk0(a, 0, 25, p); });
    EXPECT_TRUE(arma::approx_equal(r.beta, again.beta, "absdiff", 0.0));
    EXPECT_TRUE(arma::approx_equal(r.lam, again.lam, "absdiff", 0.0));
    EXPECT_EQ(r.logmarg, again.logmarg);
    EXPECT_EQ(r.nse, again.nse);
}

// One block per covariate block; the members of the common-scale sampler;
// nse from the two reduced-run rows; the output of 15,000 sweeps: one
// progress block, then the posterior means without the line announcing the
// marginal-likelihood calculation.
TEST(SmoothingStudentAdditive, MembersShapesAndOutput) {
    const additive a = makeadditive(73, 60);
    const zelreg& b = a.basis;
    ASSERT_EQ(b.kf.n_elem, 3u);
    const arma::uword k = b.X.n_cols;
    std::string out;
    const zelreg r = st::quiet(74, [&] { return runk0(a, 14970, 30); }, &out);
    EXPECT_EQ(r.beta.n_rows, k);
    EXPECT_EQ(r.beta.n_cols, 30u);
    EXPECT_EQ(r.lam.n_rows, 3u);
    EXPECT_EQ(r.tau2.n_cols, 30u);
    EXPECT_TRUE(arma::approx_equal(r.s2, r.tau2 * 2.0, "reldiff", 1e-15));
    EXPECT_TRUE(arma::approx_equal(r.lambda, arma::mean(r.lam, 1), "absdiff", 1e-12));
    EXPECT_TRUE(arma::approx_equal(r.B0inv, makeB0inv_(b.A0inv_, r.lambda, b.kf, k, 3),
                                   "absdiff", 1e-12));
    EXPECT_EQ(r.a0_.n_elem, 3u);
    EXPECT_TRUE(std::isfinite(r.v0_) && std::isfinite(r.d0_));
    double priorlam = 0.0;
    for (int j = 0; j < 3; ++j) priorlam += pdfg1_(r.lambda(j), r.a0_(j) / 2, r.b0_(j) / 2);
    EXPECT_NEAR(r.priorlam, priorlam, 1e-10);
    EXPECT_NEAR(r.loglik,
                likregt_(a.y, b.X, arma::mean(r.beta, 1), arma::mean(arma::vectorise(r.tau2)),
                         4.0),
                1e-8);
    EXPECT_EQ(r.logmarg, r.loglik + r.priorbeta + r.priorlam + r.priortau2 -
                             (r.pdflam + r.pdftau2 + r.pdfb));
    EXPECT_TRUE(std::isfinite(r.logmarg) && std::isfinite(r.nse) && r.nse > 0.0);

    const arma::uword last = 29;
    const arma::vec lamlast = r.lam.col(last);
    std::ostringstream o;
    o << "this is g15000\nthis is tau2\n" << r.tau2(0, last) << "\n";
    o << "this is lamst1\n" << lamlast.t() << "\n";
    o << "this is lam1\n" << lamlast.t() << "\n";
    o << "****************\n";
    o << "POSTERIOR MEAN\ntau2\n" << arma::mean(arma::vectorise(r.tau2)) << "\n";
    o << "lambast\n" << r.lambda.t() << "\n";
    o << "lambda\n" << r.lambda.t() << "\n";
    o << "****************\n";
    EXPECT_EQ(out, o.str());
}

// The same model as the common-scale sampler on the builder's design: the
// log marginal likelihoods agree within their standard errors; the fitted
// function covers the truth.
TEST(SmoothingStudentAdditive, AgreesWithCommonScaleSamplerAndRecoversTruth) {
    const additive a = makeadditive(75, 200);
    const zelreg k0 = st::quiet(76, [&] { return runk0(a, 200, 1500); });
    const zelreg k = st::quiet(77, [&] { return runk(a, 200, 1500); });
    EXPECT_LT(std::abs(k0.logmarg - k.logmarg), 4.0 * std::hypot(k0.nse, k.nse))
        << k0.logmarg << " vs " << k.logmarg << ", nse " << k0.nse << " and " << k.nse;
    EXPECT_GE(st::bandcoverage(a.truth, a.basis.X, k0.beta), 0.85);
    EXPECT_NEAR(arma::mean(arma::vectorise(k0.tau2)), 0.09, 0.04);
}

TEST(SmoothingStudentAdditive, RefusedBeforeTheRun) {
    const additive a = makeadditive(78, 40);
    additive few = makeadditive(78, 9);  // n = k = 9
    ASSERT_EQ(few.basis.X.n_cols, 9u);
    additive shortknots = a;
    shortknots.nknots = {8};
    additive rows = a;
    rows.W0.ones(39, 1);
    st::settings badnu = threeblocks();
    badnu.nu = -1.0;
    st::settings twolam = threeblocks();
    twolam.lam0 = {1.0, 1.0};
    twolam.lamsd = {1.0, 1.0};
    twolam.lamc = {1.0, 1.0};
    st::settings zerosd = threeblocks();
    zerosd.s2sd = 0.0;
    st::expectrefusedbeforerun({
        [&] { return runk0(few, 0, 30); },
        [&] { return runk0(shortknots, 0, 30); },
        [&] { return runk0(rows, 0, 30); },
        [&] { return runk0(a, 0, 30, badnu); },
        [&] { return runk0(a, 0, 30, twolam); },
        [&] { return runk0(a, 0, 30, zerosd); },
        [&] { return runk0(a, 0, 10); },
    });
}

// ---------------------------------------------------------------------------
// Metropolis-Hastings log-scale step
// ---------------------------------------------------------------------------

namespace {

// Data of the design with errors three times as large (squared scale about
// 0.8).
st::design mhdesign(int seed, int n, int M = 6) {
    st::design d = st::makedesign(seed, n, "t4", M);
    d.y *= 3.0;
    d.truth *= 3.0;
    return d;
}

st::settings mhsettings() {
    st::settings p;
    p.s2mean = 1.0;
    p.s2sd = 1.0;
    return p;
}

zelreg runmh(const st::design& d, int n0, int m, const st::settings& p = mhsettings()) {
    return tregnufixedlamkMH_(d.y, d.X, d.beta0r, d.beta0ls, d.A0inv, d.A0invls, d.A0, d.A0ls,
                              d.cholA0invls, d.kf, p.s2mean, p.s2sd, p.lam0, p.lamsd, p.lamc,
                              p.nu, n0, m);
}

// The moments of the prior of psi as a run from set.seed(seed) draws them.
double psimoments(int seed, const st::settings& p, double& vpsi) {
    rh::set_seed(seed);
    return psiprior_(p.s2mean, p.s2sd, vpsi);
}

// The whole run step by step with the blocks' routines, in the order of the
// draws: the prior moments of psi, the discarded joint start draw, the main
// sweeps (psi step, weights, beta, smoothness), reduced run 1 (psi step with
// the numerator term, weights, beta) and reduced run 2 (denominator term,
// weights, beta with its ordinate), every ordinate at psi* and exp(psi*).
zelreg plainmh(const st::design& d, int n0, int m, const st::settings& p) {
    const arma::vec& y = d.y;
    const arma::mat& X = d.X;
    const int n = X.n_rows, k = X.n_cols, L = d.kf.n_elem;
    const double nu = p.nu, a = p.s2mean * p.s2mean / (p.s2sd * p.s2sd) + 2.0;
    double vpsi = 0.0, unused = 0.0;
    const double mpsi = psiprior_(p.s2mean, p.s2sd, vpsi);
    arma::vec a0, nu1(L), d1(L), lam = p.lam0 / p.lamc, lamst, b1, se;
    const arma::vec b0 = paramgv_(p.lam0, p.lamsd, a0), zero(k, arma::fill::zeros);
    arma::mat B0inv = makeB0inv_(d.A0inv, lam, d.kf, k, L), B1, B1inv;
    betas2reggen1_(arma::dot(y, y), X.t() * y, n, X.t() * X, k, d.beta0r, B0inv * d.beta0r,
                   B0inv, 2.0 * a, 2.0 * (a - 1.0) * p.s2mean, zero, 0.0, 0);
    arma::vec beta = ols_(y, X, unused, se);
    double psi = 0.0, vq = 0.0, ord = 0.0;
    int accepted = 0;
    const auto psistep = [&](double from, int steps, double star, int flag, double& term) {
        const arma::vec e = y - X * beta;
        const double psihat = newtonraphsontpsi_(from, e, nu, steps, vq);
        psi = psigenmh_(e, psi, nu, mpsi, vpsi, 10.0, psihat, vq, 1 / vq, star, flag, accepted,
                        term);
    };
    const auto coefficients = [&](double tau2, const arma::vec& star, int flag) {
        const arma::vec w = lamreggen_(y, n, X, beta, tau2, nu);
        beta = betareggen_(y % w, n, X.each_col() % w, k, tau2, B0inv * d.beta0r, B0inv, star,
                           flag, b1, B1, B1inv, ord);
    };
    arma::mat bs(k, m), lams(L, m), lamsts(L, m), nu1s(L, m), d1s(L, m);
    arma::rowvec ps(m);
    for (int g = 0; g < n0 + m; ++g) {
        psistep(psi, 4, 0.0, 0, unused);
        B0inv = makeB0inv_(d.A0inv, lam, d.kf, k, L);
        coefficients(std::exp(psi), zero, 0);
        lamst = lamstgen_(beta, d.beta0ls, d.cholA0invls, d.kf, a0, b0, L, p.lamc, nu1, d1, lam);
        if (g < n0) continue;
        bs.col(g - n0) = beta;
        ps(g - n0) = psi;
        lams.col(g - n0) = lam;
        lamsts.col(g - n0) = lamst;
        nu1s.col(g - n0) = nu1;
        d1s.col(g - n0) = d1;
    }
    const arma::vec bstar = arma::mean(bs, 1), lamstar = arma::mean(lams, 1),
                    lamststar = arma::mean(lamsts, 1);
    const double psistar = arma::mean(ps);
    zelreg r;
    r.beta = bs;
    r.psi = ps;
    arma::rowvec lp(m, arma::fill::zeros), num(m), den(m), w;
    for (int j = 0; j < L; ++j) lp += pdfg1r_(lamststar(j), nu1s.row(j) / 2, d1s.row(j) / 2);
    r.pdflam = pdfavg_(lp, w);
    B0inv = makeB0inv_(d.A0inv, lamstar, d.kf, k, L);
    for (int i = 0; i < m; ++i) {
        psistep(psi, 3, psistar, 1, num(i));
        coefficients(std::exp(psi), zero, 0);
    }
    for (int i = 0; i < m; ++i) {
        const arma::vec e = y - X * beta;
        const double psihat = newtonraphsontpsi_(psistar, e, nu, 3, vq);
        den(i) = rst_(e, nu, mpsi, vpsi, 10.0, psihat, vq, 1 / vq, psistar);
        coefficients(std::exp(psistar), bstar, 1);
        lp(i) = ord;
    }
    r.pdfb = pdfavg_(lp, w);
    r.pdfpsi = std::log(arma::mean(num) / arma::mean(den));
    r.loglik = likregt_(y, X, bstar, std::exp(psistar), nu);
    r.priorbeta = pdfmvn1_(bstar, d.beta0r, B0inv);
    r.priorpsi = pdfnor1_(psistar, mpsi, vpsi);
    r.priorlam = 0.0;
    for (int j = 0; j < L; ++j) r.priorlam += pdfg1_(lamststar(j), a0(j) / 2, b0(j) / 2);
    r.logmarg = r.loglik + r.priorbeta + r.priorlam + r.priorpsi -
                (r.pdflam + r.pdfpsi + r.pdfb);
    return r;
}

}  // namespace

// Before sweep 0: the 10,000 prior draws of psi's moments and the discarded
// joint start draw.  Sweep 0 from the least-squares beta and psi = 0: four
// Newton steps, one normal, one chi-square and one uniform for the psi step,
// then the weights, beta and one gamma per block.
TEST(SmoothingStudentMH, FirstSweepFollowsRsGenerator) {
    const st::design d = mhdesign(81, 70);
    st::settings p = mhsettings();
    p.lam0 = {1.5, 0.7};
    p.lamc = {2.0, 0.5};
    p.nu = 5.0;
    const zelreg r = st::quiet(82, [&] { return runmh(d, 0, 25, p); });

    double vpsi = 0.0;
    const double mpsi = psimoments(82, p, vpsi);
    const double a = p.s2mean * p.s2mean / (p.s2sd * p.s2sd) + 2.0;
    const arma::mat B0inv = makeB0inv_(d.A0inv, p.lam0 / p.lamc, d.kf, 12, 2);
    betas2reggen1_(arma::dot(d.y, d.y), d.X.t() * d.y, d.y.n_elem, d.X.t() * d.X, 12, d.beta0r,
                   B0inv * d.beta0r, B0inv, 2.0 * a, 2.0 * (a - 1.0) * p.s2mean, arma::zeros(12),
                   0.0, 0);
    rsweepsteps(d.y, d.X, d.A0inv, d.kf, d.cholA0invls, d.beta0r, p);
    rh::assign("mpsi", mpsi);
    rh::assign("vpsi", vpsi);
    rh::eval(R"(
        beta <- qr.solve(X, y); e <- drop(y - X %*% beta)
        psi <- 0
        for (i in 1:4) {
          q <- exp(psi) * nu
          g <- sum(e^2 * (nu + 1) / 2 / (e^2 + q) - 0.5)
          h <- -sum((nu + 1) / 2 * e^2 * q / (q + e^2)^2)
          psi <- psi - g / h
        }
        psihat <- psi; vq <- -1 / h
        lp <- function(p) sum(dt(e / exp(p / 2), nu, log = TRUE) - p / 2) +
          dnorm(p, mpsi, sqrt(vpsi), log = TRUE)
        lq <- function(p) dt((p - psihat) / sqrt(vq), 10, log = TRUE) - log(vq) / 2
        psi1 <- psihat + sqrt(vq) * rnorm(1) / sqrt(rchisq(1, 10) / 10)
        psi <- if (lp(psi1) - lp(0) + lq(0) - lq(psi1) >= log(runif(1))) psi1 else 0
        s <- wbeta(e, exp(psi))
        replay <- c(s$beta, exp(psi), lamdraw(s$beta))
    )");
    const arma::vec replay = rh::vec("replay");
    expectfirstsweep(r, replay);
    EXPECT_NEAR(r.psi(0, 0), std::log(replay(12)), 1e-10);
}

// The sampler's draws, ordinates and stream are those of the step-by-step run.
TEST(SmoothingStudentMH, EqualsPlainRunOfTheSteps) {
    const st::design d = mhdesign(93, 80);
    st::settings p = mhsettings();
    p.lamc = {0.5, 3.0};
    p.nu = 6.0;
    const zelreg ours = st::quiet(94, [&] { return runmh(d, 3, 30, p); });
    const double u1 = rh::num("runif(1)");
    rh::set_seed(94);
    const zelreg plain = plainmh(d, 3, 30, p);
    EXPECT_EQ(u1, rh::num("runif(1)"));
    EXPECT_LT(arma::abs(ours.beta - plain.beta).max(), 1e-9);
    EXPECT_LT(arma::abs(ours.psi - plain.psi).max(), 1e-10);
    EXPECT_NEAR(ours.pdflam, plain.pdflam, 1e-8);
    EXPECT_NEAR(ours.pdfpsi, plain.pdfpsi, 1e-8);
    EXPECT_NEAR(ours.pdfb, plain.pdfb, 1e-8);
    EXPECT_NEAR(ours.loglik, plain.loglik, 1e-8);
    EXPECT_NEAR(ours.priorpsi, plain.priorpsi, 1e-10);
    EXPECT_NEAR(ours.logmarg, plain.logmarg, 1e-7);
}

// The members it writes; tau2 = exp(psi) draw by draw; the likelihood and
// the psi prior at the one point psi*, tau2* = exp(psi*), while the reported
// posterior mean of tau2 is the mean of its draws; a short run writes only
// the posterior means, without a line announcing the marginal likelihood.
TEST(SmoothingStudentMH, MembersAtOnePointAndOutput) {
    const st::design d = mhdesign(83, 60);
    std::string out;
    const zelreg r = st::quiet(84, [&] { return runmh(d, 10, 40); }, &out);
    EXPECT_EQ(r.beta.n_rows, 12u);
    EXPECT_EQ(r.beta.n_cols, 40u);
    EXPECT_EQ(r.lam.n_rows, 2u);
    ASSERT_EQ(r.psi.n_rows, 1u);
    ASSERT_EQ(r.psi.n_cols, 40u);
    EXPECT_TRUE(arma::approx_equal(r.tau2, arma::exp(r.psi), "reldiff", 1e-15));
    EXPECT_TRUE(arma::approx_equal(r.s2, r.tau2 * 2.0, "reldiff", 1e-15));
    EXPECT_TRUE(arma::approx_equal(r.lambda, arma::mean(r.lam, 1), "absdiff", 1e-12));
    EXPECT_TRUE(arma::approx_equal(r.B0inv, makeB0inv_(d.A0inv, r.lambda, d.kf, 12, 2),
                                   "absdiff", 1e-12));
    EXPECT_TRUE(std::isfinite(r.v0_) && std::isfinite(r.d0_) && r.a0_.n_elem == 2);

    const arma::vec betastar = arma::mean(r.beta, 1);
    const double psistar = arma::mean(arma::vectorise(r.psi));
    const double tau2mean = arma::mean(arma::vectorise(r.tau2));
    EXPECT_NEAR(r.loglik, likregt_(d.y, d.X, betastar, std::exp(psistar), 4.0), 1e-8);
    EXPECT_GT(std::abs(r.loglik - likregt_(d.y, d.X, betastar, tau2mean, 4.0)), 1e-6);
    double vpsi = 0.0;
    const double mpsi = psimoments(84, mhsettings(), vpsi);
    rh::assign("psistar", psistar);
    EXPECT_NEAR(r.priorpsi,
                rh::num("dnorm(psistar, " + std::to_string(mpsi) + ", sqrt(" +
                        std::to_string(vpsi) + "), log = TRUE)"),
                1e-5);
    EXPECT_NEAR(r.priorpsi, pdfnor1_(psistar, mpsi, vpsi), 1e-12);
    EXPECT_EQ(r.logmarg, r.loglik + r.priorbeta + r.priorlam + r.priorpsi -
                             (r.pdflam + r.pdfpsi + r.pdfb));
    EXPECT_TRUE(std::isfinite(r.logmarg) && std::isfinite(r.pdfpsi) && std::isfinite(r.nse) &&
                r.nse > 0.0);
    EXPECT_TRUE(std::isnan(r.priortau2) && std::isnan(r.pdftau2) && std::isnan(r.priors2) &&
                std::isnan(r.pdfs2));

    std::ostringstream o;
    o << "POSTERIOR MEAN\ntau2\n" << tau2mean << "\n";
    o << "lambast\n" << r.lambda.t() << "\n";  // lamc = 1
    o << "lambda\n" << r.lambda.t() << "\n";
    o << "****************\n";
    EXPECT_EQ(out, o.str());

    const zelreg again = st::quiet(84, [&] { return runmh(d, 10, 40); });
    EXPECT_TRUE(arma::approx_equal(r.beta, again.beta, "absdiff", 0.0));
    EXPECT_TRUE(arma::approx_equal(r.psi, again.psi, "absdiff", 0.0));
    EXPECT_EQ(r.logmarg, again.logmarg);
    EXPECT_EQ(r.nse, again.nse);
}

TEST(SmoothingStudentMH, ProgressEvery15000Sweeps) {
    const st::design d = mhdesign(85, 30, 4);
    std::string out;
    const zelreg r = st::quiet(86, [&] { return runmh(d, 14970, 30); }, &out);
    std::ostringstream head;
    head << "this is g15000\nthis is tau2\n" << r.tau2(0, 29) << "\nthis is lamst1\n";
    EXPECT_EQ(out.find(head.str()), 0u);
    EXPECT_EQ(out.find("this is g", 1), std::string::npos);
    EXPECT_EQ(out.find("starting marginal likelihood"), std::string::npos);
}

// One coefficient (the mean) in one block: beta | lamst ~ N(0, lamc/(lamst A))
// and lamst ~ Gamma(a0/2, rate b0/2) give beta the Student-t prior with a0
// degrees of freedom and squared scale lamc b0/(A a0), so that the marginal
// likelihood is a double integral over beta and psi, summed on a fine grid.
TEST(SmoothingStudentMH, LogMarginalLikelihoodEqualsNumericalIntegral) {
    rh::set_seed(87);
    const arma::vec y = rh::vec("0.5 + rt(40, 4)");
    const arma::mat X(40, 1, arma::fill::ones);
    const double A = 2.0, nu = 4.0;
    st::design d;
    d.y = y;
    d.X = X;
    d.beta0r = {0.0};
    d.beta0ls.set_size(1);
    d.beta0ls(0) = d.beta0r;
    d.A0inv.set_size(1, 1);
    d.A0inv(0, 0) = A;
    d.cholA0invls.set_size(1);
    d.cholA0invls(0) = arma::mat(1, 1, arma::fill::value(std::sqrt(A)));
    d.kf = {1};
    st::settings p = mhsettings();
    p.lam0 = {1.0};
    p.lamsd = {1.0};
    p.lamc = {1.0};
    const zelreg r = st::quiet(88, [&] { return runmh(d, 500, 4000, p); });

    double vpsi = 0.0;
    const double mpsi = psimoments(88, p, vpsi);
    const double a0 = 2.0, b0 = 2.0;  // 2 lam0^2/lamsd^2 and 2 lam0/lamsd^2
    const double betascale2 = p.lamc(0) * b0 / (A * a0);
    const double bmean = arma::mean(arma::vectorise(r.beta)),
                 bsd = arma::stddev(arma::vectorise(r.beta));
    const double pmean = arma::mean(arma::vectorise(r.psi)),
                 psd = arma::stddev(arma::vectorise(r.psi));
    const int G = 401;
    const arma::vec bg = arma::linspace(bmean - 10 * bsd, bmean + 10 * bsd, G);
    const arma::vec pg = arma::linspace(pmean - 10 * psd, pmean + 10 * psd, G);
    // log t density of x with location mu, squared scale s2 and df degrees.
    const auto logt = [](double x, double mu, double s2, double df) {
        return std::lgamma((df + 1) / 2) - std::lgamma(df / 2) - 0.5 * std::log(df * M_PI * s2) -
               (df + 1) / 2 * std::log1p((x - mu) * (x - mu) / (df * s2));
    };
    arma::mat lf(G, G);
    for (int i = 0; i < G; ++i)
        for (int j = 0; j < G; ++j) {
            double s = logt(bg(i), 0.0, betascale2, a0) + pdfnor1_(pg(j), mpsi, vpsi);
            for (arma::uword t = 0; t < y.n_elem; ++t) s += logt(y(t), bg(i), std::exp(pg(j)), nu);
            lf(i, j) = s;
        }
    const double top = lf.max();
    const double integral = top + std::log(arma::accu(arma::exp(lf - top))) +
                            std::log(bg(1) - bg(0)) + std::log(pg(1) - pg(0));
    EXPECT_NEAR(r.logmarg, integral, 4.0 * r.nse + 1e-3)
        << "nse " << r.nse;
}

TEST(SmoothingStudentMH, RecoversTheTruth) {
    const st::design d = mhdesign(89, 200);
    const zelreg r = st::quiet(90, [&] { return runmh(d, 200, 1000); });
    EXPECT_GE(st::bandcoverage(d, r.beta), 0.85);
    EXPECT_NEAR(arma::mean(arma::vectorise(r.tau2)), 0.81, 0.3);  // scale 0.9 squared
}

// Residuals that give the log scale no finite mode (all zero: the
// least-squares start fits exactly) end the run with a clear error instead of
// a proposal of NaN.
TEST(SmoothingStudentMH, NoFiniteModeIsAnError) {
    st::design exact = st::makedesign(91, 40);
    exact.y.zeros();
    std::string message;
    rh::capture_stdout([&] {
        try {
            runmh(exact, 0, 30);
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
    });
    EXPECT_NE(message.find("tregnufixedlamkMH_"), std::string::npos) << message;
    EXPECT_NE(message.find("Newton"), std::string::npos) << message;
}

// A squared scale far from the start value exp(0) = 1, where undamped Newton
// steps from psi = 0 overshoot and run away: the run completes and finds it.
TEST(SmoothingStudentMH, ScalesFarFromOne) {
    for (const double factor : {1.0, 1000.0}) {
        st::design d = st::makedesign(83, 200, "t4");  // squared scale about 0.09
        d.y *= factor;
        d.truth *= factor;
        st::settings p = mhsettings();
        p.s2mean = 0.09 * factor * factor;
        p.s2sd = p.s2mean;
        const zelreg r = st::quiet(93, [&] { return runmh(d, 100, 400, p); });
        EXPECT_NEAR(arma::mean(arma::vectorise(r.tau2)) / (factor * factor), 0.09, 0.04)
            << "factor " << factor;
        EXPECT_TRUE(std::isfinite(r.logmarg)) << "factor " << factor;
    }
}

TEST(SmoothingStudentMH, RefusedBeforeTheRun) {
    const st::design d = mhdesign(92, 30);
    st::settings badnu = mhsettings();
    badnu.nu = NA_REAL;
    st::settings zerosd = mhsettings();
    zerosd.s2sd = 0.0;
    st::settings shortlam = mhsettings();
    shortlam.lam0 = {1.0};
    st::design rows = d;
    rows.y = d.y.head(29);
    st::expectrefusedbeforerun({
        [&] { return runmh(d, 0, 20); },
        [&] { return runmh(d, -5, 30); },
        [&] { return runmh(d, 0, 30, badnu); },
        [&] { return runmh(d, 0, 30, zerosd); },
        [&] { return runmh(d, 0, 30, shortlam); },
        [&] { return runmh(rows, 0, 30); },
    });
}
