// The Student-t-link binary regression samplers: both runs written out in R
// from the same seed, recovery of the coefficients and of nu, the marginal
// likelihood against integration over a grid, the refused settings and
// finite draws far in the tails.
#include "parametric/parametric.h"
#include "parametric_testing.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

const arma::vec truth = {0.3, -0.8};
const arma::vec b0 = arma::zeros<arma::vec>(2);
const arma::mat B0 = 4.0 * arma::eye<arma::mat>(2, 2);

// 0/1 outcomes of a t-link model with nu degrees of freedom, left in R as X
// and y.
pt::Data tlinkdata(int seed, int n, double nu) {
    pt::Data d = pt::simulate(seed, n, truth, 1.0, "rt(n, " + std::to_string(nu) + ")");
    rh::eval("y <- as.numeric(y > 0)");
    d.y = rh::vec("y");
    return d;
}

// Both runs written out in R with R's own variates (grid: nu drawn on grid
// with prior nuprior, else nu fixed at nu).  Reads X, y, b0, B0, burnin,
// ndraws and grid, nugrid, nuprior, nu from R.
const char* const replay = R"(
  n <- length(y); k <- ncol(X); P0 <- solve(B0)
  lmvn <- function(x, b, P) { R <- chol(P); e <- R %*% (x - b)
    sum(log(diag(R))) - k / 2 * log(2 * pi) - sum(e^2) / 2 }
  tll <- function(b, v) { F <- pt(drop(X %*% b), v); sum(log(y * F + (1 - y) * (1 - F))) }
  coef <- function(z, mu, v, star) {
    s <<- sqrt(rchisq(n, v + 1) / ((z - mu)^2 + v)); Xs <- X * s
    B1inv <- crossprod(Xs) + P0; b1 <- solve(B1inv, crossprod(Xs, z * s) + P0 %*% b0)
    beta <<- drop(b1 + backsolve(chol(B1inv), rnorm(k)))
    list(b1 = drop(b1), P = B1inv, ord = if (is.null(star)) 0 else lmvn(star, b1, B1inv)) }
  normlatent <- function(mu) { u <- runif(n); F <- pnorm(-mu * s)
    qnorm(u * F * (1 - 2 * y) + (F + u) * y) / s + mu }
  beta <- qr.solve(X, y); s <- rep(1, n)
  B <- matrix(0, k, ndraws); NUS <- numeric(ndraws); PR <- matrix(0, length(nugrid), ndraws)
  KEPT <- list(); lp <- numeric(ndraws)
  lavg <- function(lp) max(lp) + log(mean(exp(lp - max(lp))))
  for (g in 1:(burnin + ndraws)) {
    mu <- drop(X %*% beta)
    if (grid) {
      l <- sapply(nugrid, function(v) tll(beta, v)); p <- nuprior * exp(l - max(l)); p <- p / sum(p)
      v <- nugrid[which(runif(1) < cumsum(p))[1]]
      z <- normlatent(mu)
    } else {
      v <- nu; u <- runif(n); F <- pt(-mu, v); z <- mu + qt(u * F * (1 - 2 * y) + (F + u) * y, v)
    }
    cs <- coef(z, mu, v, NULL)
    if (g > burnin) { j <- g - burnin; B[, j] <- beta; NUS[j] <- v; KEPT[[j]] <- cs
      if (grid) PR[, j] <- p }
  }
  bstar <- rowMeans(B)
  if (grid) {
    pbar <- rowMeans(PR); i <- which.max(pbar); nustar <- nugrid[i]
    for (r in 1:ndraws) { mu <- drop(X %*% beta); z <- normlatent(mu)
      lp[r] <- coef(z, mu, nustar, bstar)$ord }
    pdfb <- lavg(lp); loglik <- tll(bstar, nustar)
    logmarg <- loglik + lmvn(bstar, b0, P0) + log(nuprior[i]) - log(pbar[i]) - pdfb
  } else {
    pdfb <- lavg(sapply(KEPT, function(cs) lmvn(bstar, cs$b1, cs$P))); loglik <- tll(bstar, nu)
    logmarg <- loglik + lmvn(bstar, b0, P0) - pdfb
  }
)";

struct gridprior {
    arma::vec nugrid, nuprior;
};

// nugrid empty: the fixed-nu sampler at nu.
zelreg runtlink(const pt::Data& d, const gridprior& g, double nu, int burnin, int ndraws,
                const arma::vec& prior0 = b0, const arma::mat& prior1 = B0) {
    if (g.nugrid.is_empty()) return bintprobitnufixed_(d.y, d.X, prior0, prior1, nu, burnin, ndraws);
    return bintprobit_(d.y, d.X, prior0, prior1, g.nugrid, g.nuprior, burnin, ndraws);
}

const char* name(const gridprior& g) { return g.nugrid.is_empty() ? "bintprobitnufixed_" : "bintprobit_"; }

// log m(y | nu) under the prior N(0, 4 I) by integration over a grid of the
// two coefficients; uses X and y in R.
double gridlogmarg(double nu) {
    rh::assign("nuint", nu);
    return rh::num(
        "g <- seq(-3, 3, length.out = 151); h <- g[2] - g[1];"
        "lf <- sapply(g, function(b2) { E <- X %*% rbind(g, b2);"
        "  colSums(y * pt(E, nuint, log.p = TRUE) + (1 - y) * pt(-E, nuint, log.p = TRUE)) +"
        "  dnorm(g, 0, 2, log = TRUE) + dnorm(b2, 0, 2, log = TRUE) });"
        "m <- max(lf); m + log(sum(exp(lf - m)) * h * h)");
}

}  // namespace

// The draws, the stream, the ordinates and the log marginal likelihood of
// both samplers equal the runs written out in R; the same seed repeats a run.
TEST(ParametricTLink, EqualsRunWrittenOutInR) {
    const pt::Data d = tlinkdata(71, 30, 4.0);
    const gridprior grid{{2.0, 5.0, 20.0}, {0.2, 0.5, 0.3}}, fixed{};
    for (const gridprior& g : {grid, fixed}) {
        rh::set_seed(72);
        const zelreg r = runtlink(d, g, 4.0, 2, 21);
        const double after = rh::num("runif(1)");
        rh::assign("b0", b0);
        rh::assign("B0", B0);
        rh::assign("nugrid", g.nugrid.is_empty() ? arma::vec{4.0} : g.nugrid);
        rh::assign("nuprior", g.nuprior.is_empty() ? arma::vec{1.0} : g.nuprior);
        rh::assign("nu", 4.0);
        rh::eval(std::string("grid <- ") + (g.nugrid.is_empty() ? "FALSE" : "TRUE") +
                 "; burnin <- 2; ndraws <- 21");
        rh::set_seed(72);
        rh::eval(replay);
        EXPECT_EQ(after, rh::num("runif(1)")) << name(g);
        ASSERT_EQ(r.beta.n_rows, 2u);
        ASSERT_EQ(r.beta.n_cols, 21u);
        EXPECT_LT(arma::abs(r.beta - rh::mat("B")).max(), 1e-8) << name(g);
        EXPECT_NEAR(r.pdfb, rh::num("pdfb"), 1e-7) << name(g);
        EXPECT_NEAR(r.loglik, rh::num("loglik"), 1e-9) << name(g);
        EXPECT_NEAR(r.logmarg, rh::num("logmarg"), 1e-7) << name(g);
        EXPECT_TRUE(std::isfinite(r.nse) && r.nse > 0.0) << name(g);
        EXPECT_TRUE(r.s2.is_empty() && r.tau2.is_empty() && R_IsNA(r.priors2)) << name(g);
        if (g.nugrid.is_empty()) {
            EXPECT_TRUE(r.nu.is_empty() && r.nuprob.is_empty());
            EXPECT_EQ(r.logmarg, (r.loglik + r.priorbeta) - r.pdfb);
        } else {
            EXPECT_TRUE(arma::approx_equal(r.nu, rh::mat("matrix(NUS, 1)"), "absdiff", 0.0));
            ASSERT_EQ(r.nuprob.n_rows, 3u);
            EXPECT_LT(arma::abs(r.nuprob - rh::mat("PR")).max(), 1e-10);
            EXPECT_LT(arma::abs(arma::sum(r.nuprob, 0) - 1.0).max(), 1e-12);
        }
        rh::set_seed(72);
        const zelreg again = runtlink(d, g, 4.0, 2, 21);
        EXPECT_TRUE(arma::approx_equal(again.beta, r.beta, "absdiff", 0.0)) << name(g);
        EXPECT_EQ(again.logmarg, r.logmarg) << name(g);
    }
}

// Coefficients recovered within the posterior spread; nu takes grid values
// only, as often as its grid probabilities say.
TEST(ParametricTLink, RecoversTruth) {
    const pt::Data d = tlinkdata(73, 200, 1.0);
    rh::set_seed(74);
    const zelreg fixed = bintprobitnufixed_(d.y, d.X, b0, B0, 1.0, 200, 2000);
    pt::expect_recovered(fixed.beta, truth);
    const arma::vec nugrid = {1.0, 4.0, 50.0};
    rh::set_seed(75);
    const zelreg grid = bintprobit_(d.y, d.X, b0, B0, nugrid, arma::vec{1.0, 1.0, 1.0}, 200, 2000);
    pt::expect_recovered(grid.beta, truth);
    const arma::vec pbar = arma::mean(grid.nuprob, 1);
    for (arma::uword i = 0; i < nugrid.n_elem; ++i) {
        // Each nu is drawn from that sweep's probabilities: the share of a
        // grid point among the draws follows their average.
        const double share = arma::mean(arma::conv_to<arma::vec>::from(grid.nu.row(0) == nugrid(i)));
        EXPECT_NEAR(share, pbar(i), 0.05) << nugrid(i);
    }
    EXPECT_EQ(arma::accu(grid.nu == 1.0) + arma::accu(grid.nu == 4.0) + arma::accu(grid.nu == 50.0),
              2000u);
}

// logmarg against integration over a grid of the coefficients: with nu fixed
// it is log m(y | nu); with nu on a grid, log of the prior-weighted sum of
// the m(y | nu_g); with a one-point grid, the fixed-nu value plus the log
// prior weight.
TEST(ParametricTLink, MarginalLikelihoodAgreesWithIntegration) {
    const pt::Data d = tlinkdata(76, 80, 4.0);
    rh::set_seed(77);
    const zelreg fixed = bintprobitnufixed_(d.y, d.X, b0, B0, 4.0, 200, 2500);
    const double exact4 = gridlogmarg(4.0);
    EXPECT_NEAR(fixed.logmarg, exact4, 0.05 + 4.0 * fixed.nse);

    rh::set_seed(78);
    const zelreg one = bintprobit_(d.y, d.X, b0, B0, arma::vec{4.0}, arma::vec{0.25}, 200, 2500);
    EXPECT_TRUE(arma::all(arma::vectorise(one.nu) == 4.0));
    EXPECT_EQ(one.logmarg, ((one.loglik + one.priorbeta) + std::log(0.25)) - (0.0 + one.pdfb));
    EXPECT_NEAR(one.logmarg, exact4 + std::log(0.25), 0.05 + 4.0 * one.nse);

    rh::set_seed(79);
    const zelreg two = bintprobit_(d.y, d.X, b0, B0, arma::vec{1.0, 4.0}, arma::vec{0.5, 0.5}, 200, 2500);
    const double e1 = gridlogmarg(1.0), top = std::max(e1, exact4);
    const double exactmix = top + std::log(0.5 * std::exp(e1 - top) + 0.5 * std::exp(exact4 - top));
    EXPECT_NEAR(two.logmarg, exactmix, 0.1 + 4.0 * two.nse);
}

// Settings no run can use are refused, naming the routine, before any draw.
TEST(ParametricTLink, RefusesSettingsBeforeAnyDraw) {
    const pt::Data good = tlinkdata(80, 30, 4.0);
    const gridprior grid{{2.0, 5.0}, {0.5, 0.5}}, fixed{};
    struct bad {
        const char* what;
        bool gridded;
        void (*spoil)(pt::Data&, gridprior&, double&, int&, int&, arma::vec&, arma::mat&);
    };
    using D = pt::Data;
    using G = gridprior;
    const bad cases[] = {
        {"y holds 2", false, [](D& d, G&, double&, int&, int&, arma::vec&, arma::mat&) { d.y(0) = 2.0; }},
        {"y holds NA", true, [](D& d, G&, double&, int&, int&, arma::vec&, arma::mat&) { d.y(4) = NA_REAL; }},
        {"y holds 0.5", true, [](D& d, G&, double&, int&, int&, arma::vec&, arma::mat&) { d.y(2) = 0.5; }},
        {"y shorter than X", false, [](D& d, G&, double&, int&, int&, arma::vec&, arma::mat&) { d.y.shed_row(0); }},
        {"nuval 0", false, [](D&, G&, double& nu, int&, int&, arma::vec&, arma::mat&) { nu = 0.0; }},
        {"nuval negative", false, [](D&, G&, double& nu, int&, int&, arma::vec&, arma::mat&) { nu = -2.0; }},
        {"nuval infinite", false, [](D&, G&, double& nu, int&, int&, arma::vec&, arma::mat&) { nu = R_PosInf; }},
        {"nuval NaN", false, [](D&, G&, double& nu, int&, int&, arma::vec&, arma::mat&) { nu = R_NaN; }},
        {"grid point 0", true, [](D&, G& g, double&, int&, int&, arma::vec&, arma::mat&) { g.nugrid(1) = 0.0; }},
        {"grid point NaN", true, [](D&, G& g, double&, int&, int&, arma::vec&, arma::mat&) { g.nugrid(0) = R_NaN; }},
        {"negative prior weight", true, [](D&, G& g, double&, int&, int&, arma::vec&, arma::mat&) { g.nuprior(0) = -0.5; }},
        {"prior weights all 0", true, [](D&, G& g, double&, int&, int&, arma::vec&, arma::mat&) { g.nuprior.zeros(); }},
        {"prior weights too short", true, [](D&, G& g, double&, int&, int&, arma::vec&, arma::mat&) { g.nuprior = {1.0}; }},
        {"20 draws", true, [](D&, G&, double&, int&, int& m, arma::vec&, arma::mat&) { m = 20; }},
        {"negative burn-in", false, [](D&, G&, double&, int& b, int&, arma::vec&, arma::mat&) { b = -1; }},
        {"b0 too long", false, [](D&, G&, double&, int&, int&, arma::vec& p, arma::mat&) { p = {0.0, 0.0, 0.0}; }},
        {"B0 of another size", true, [](D&, G&, double&, int&, int&, arma::vec&, arma::mat& P) { P = arma::eye(3, 3); }},
        {"b0 NaN", true, [](D&, G&, double&, int&, int&, arma::vec& p, arma::mat&) { p(1) = R_NaN; }},
    };
    for (const bad& b : cases) {
        pt::Data d = good;
        gridprior g = b.gridded ? grid : fixed;
        double nu = 4.0;
        int burnin = 0, ndraws = 25;
        arma::vec prior0 = b0;
        arma::mat prior1 = B0;
        b.spoil(d, g, nu, burnin, ndraws, prior0, prior1);
        rh::set_seed(81);
        const double fresh = rh::num("runif(1)");
        rh::set_seed(81);
        try {
            runtlink(d, g, nu, burnin, ndraws, prior0, prior1);
            ADD_FAILURE() << b.what << " accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()).rfind(std::string(name(g)) + ": ", 0), 0u)
                << b.what << ": " << e.what();
        }
        EXPECT_EQ(rh::num("runif(1)"), fresh) << b.what;
    }
}

// A tight prior far below the data puts the latent means of the ones about
// 40 standard deviations on the wrong side of 0, also for a t link of very
// many degrees of freedom: every draw stays finite.
TEST(ParametricTLink, FiniteFarInTheTails) {
    const pt::Data d = tlinkdata(82, 40, 4.0);
    const arma::vec far = {-40.0, 0.0};
    const arma::mat tight = 1e-4 * arma::eye<arma::mat>(2, 2);
    for (double nu : {4.0, 1e6}) {
        const gridprior grid{{nu}, {1.0}}, fixed{};
        for (const gridprior& g : {grid, fixed}) {
            rh::set_seed(83);
            const zelreg r = runtlink(d, g, nu, 5, 25, far, tight);
            EXPECT_TRUE(r.beta.is_finite()) << name(g) << " " << nu;
            EXPECT_LT(arma::mean(r.beta.row(0)), -39.0) << name(g) << " " << nu;
            EXPECT_TRUE(std::isfinite(r.pdfb) && std::isfinite(r.logmarg)) << name(g) << " " << nu;
        }
    }
}
