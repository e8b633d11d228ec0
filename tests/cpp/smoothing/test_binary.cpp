// The binary-response samplers (probit and Student-t link): the whole run
// replayed in R from the same seed, the output lines, the refused settings,
// finite draws far in the tails, recovery of the latent regression function
// and its jump, and the log marginal likelihood against importance sampling.
#include "smoothing_testing.h"

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

// The probit or the t link with nu degrees of freedom.
zelreg runbinary(const st::design& d, bool tlink, double nu, int n0, int m,
                 const st::settings& p) {
    if (!tlink)
        return binprobnufixedlamk_(d.y, d.X, d.beta0r, d.beta0ls, d.A0inv, d.A0invls, d.A0, d.A0ls,
                                   d.cholA0invls, d.kf, p.lam0, p.lamsd, p.lamc, n0, m);
    return tbinprobnufixedlamk_(d.y, d.X, d.beta0r, d.beta0ls, d.A0inv, d.A0invls, d.A0, d.A0ls,
                                d.cholA0invls, d.kf, p.lam0, p.lamsd, p.lamc, nu, n0, m);
}

// nu NA: the probit.
zelreg quietbinary(const st::design& d, double nu, int seed, int n0, int m,
                   const st::settings& p = st::settings(), std::string* out = nullptr) {
    return st::quiet(seed, [&] { return runbinary(d, !R_IsNA(nu), nu, n0, m, p); }, out);
}

const char* linkname(double nu) { return ISNAN(nu) ? "probit" : "t link"; }

// The design of smoothing_testing.h with a 0/1 outcome: y = 1 exactly when
// g(z) + e > 0, e standard normal (nu NA) or Student t with nu degrees of
// freedom.  Leaves g, y and X in R.
st::design binarydesign(int seed, int n, double nu) {
    st::design d = st::makedesign(seed, n);
    rh::eval(ISNAN(nu) ? "e <- rnorm(length(z))"
                       : "e <- rt(length(z), " + std::to_string(nu) + ")");
    rh::eval("y <- as.numeric(g + e > 0)");
    d.y = rh::vec("y");
    rh::assign("X", d.X);
    return d;
}

// The whole run written out in R with R's own variates: start, n0 + m sweeps
// (latent utilities by inversion, t weights, coefficients, smoothness), the
// posterior means, the smoothness ordinate, the reduced run at lam* and the
// log marginal likelihood.  Reads y, X, beta0r, A0inv, Rs (list of block
// roots), kf, lam0, lamsd, lamc, nu (NA: probit), n0, m from R.
const char* const replay = R"(
  n <- length(y); k <- ncol(X); L <- length(kf); off <- c(0, cumsum(kf))
  bb <- lam0 / lamsd^2; a0 <- 2 * lam0 * bb; b0 <- 2 * bb
  prior <- function(lam) { P <- A0inv
    for (j in 1:L) { s <- (off[j] + 1):off[j + 1]; P[s, s] <- lam[j] * A0inv[s, s] }; P }
  lmvn <- function(x, b, P) { R <- chol(P); e <- R %*% (x - b)
    sum(log(diag(R))) - k / 2 * log(2 * pi) - sum(e^2) / 2 }
  tlink <- !is.na(nu)
  onesweep <- function(beta, w, P, star) {
    mu <- drop(X %*% beta); u <- runif(n); F <- pnorm(-mu * w)
    z <- qnorm(u * F * (1 - 2 * y) + (F + u) * y) / w + mu
    if (tlink) w <- sqrt(rchisq(n, nu + 1) / ((z - mu)^2 + nu))
    Xs <- X * w; zs <- z * w
    B1inv <- crossprod(Xs) + P; b1 <- solve(B1inv, crossprod(Xs, zs) + P %*% beta0r)
    list(beta = drop(b1 + backsolve(chol(B1inv), rnorm(k))), w = w,
         ord = if (is.null(star)) 0 else lmvn(star, b1, B1inv))
  }
  lam <- lam0 / lamc
  beta <- drop(solve(crossprod(X) + prior(lam), crossprod(X, y))); w <- rep(1, n)
  B <- matrix(0, k, m); LAM <- LST <- NU1 <- D1 <- matrix(0, L, m)
  for (g in 1:(n0 + m)) {
    s <- onesweep(beta, w, prior(lam), NULL); beta <- s$beta; w <- s$w
    lst <- nu1 <- d1 <- numeric(L)
    for (j in 1:L) { i <- (off[j] + 1):off[j + 1]
      v <- Rs[[j]] %*% (beta[i] - beta0r[i]) / sqrt(lamc[j])
      nu1[j] <- kf[j] + a0[j]; d1[j] <- sum(v^2) + b0[j]
      lst[j] <- rgamma(1, nu1[j] / 2, 1) / (d1[j] / 2) }
    lam <- lst / lamc
    if (g > n0) { B[, g - n0] <- beta; LAM[, g - n0] <- lam; LST[, g - n0] <- lst
      NU1[, g - n0] <- nu1; D1[, g - n0] <- d1 }
  }
  bstar <- rowMeans(B); lamstar <- rowMeans(LAM); lststar <- rowMeans(LST)
  lavg <- function(lp) max(lp) + log(mean(exp(lp - max(lp))))
  pdflam <- lavg(colSums(dgamma(lststar, NU1 / 2, D1 / 2, log = TRUE)))
  P <- prior(lamstar); lp <- numeric(m)
  for (g in 1:m) { s <- onesweep(beta, w, P, bstar); beta <- s$beta; w <- s$w; lp[g] <- s$ord }
  pdfb <- lavg(lp)
  eta <- drop(X %*% bstar); Fy <- if (tlink) pt(eta, nu) else pnorm(eta)
  loglik <- sum(log(y * Fy + (1 - y) * (1 - Fy)))
  logmarg <- loglik + lmvn(bstar, beta0r, P) + sum(dgamma(lststar, a0 / 2, b0 / 2, log = TRUE)) -
             pdflam - pdfb
)";

void assigndesign(const st::design& d, const st::settings& p, double nu, int n0, int m) {
    rh::assign("X", d.X);
    rh::assign("y", d.y);
    rh::assign("beta0r", d.beta0r);
    rh::assign("A0inv", d.A0inv);
    rh::eval("Rs <- list()");
    for (arma::uword j = 0; j < d.cholA0invls.n_elem; ++j) {
        rh::assign("Rj", d.cholA0invls(j));
        rh::eval("Rs[[" + std::to_string(j + 1) + "]] <- Rj");
    }
    rh::assign("kf", arma::conv_to<arma::vec>::from(d.kf));
    rh::assign("lam0", p.lam0);
    rh::assign("lamsd", p.lamsd);
    rh::assign("lamc", p.lamc);
    rh::assign("nu", nu);
    rh::assign("n0", static_cast<double>(n0));
    rh::assign("m", static_cast<double>(m));
}

// The probit (NA) and a t link (NA_REAL is set once R runs).
std::vector<double> links() { return {NA_REAL, 5.0}; }

}  // namespace

// The stores, the members written and left alone, the random numbers of every
// sweep and of the reduced run, the ordinates and the log marginal likelihood
// all equal the run written out in R; the same seed gives the same run.
TEST(SmoothingBinary, EqualsRunWrittenOutInR) {
    st::settings p;
    p.lam0 = {2.0, 1.0};
    p.lamsd = {1.0, 2.0};
    p.lamc = {0.5, 4.0};
    for (double nu : links()) {
        const st::design d = binarydesign(51, 40, nu);
        const int n0 = 3, m = 22;
        const zelreg r = quietbinary(d, nu, 52, n0, m, p);
        const double after = rh::num("runif(1)");
        assigndesign(d, p, nu, n0, m);
        rh::set_seed(52);
        rh::eval(replay);
        EXPECT_EQ(after, rh::num("runif(1)")) << linkname(nu);

        ASSERT_EQ(r.beta.n_rows, 12u);
        ASSERT_EQ(r.beta.n_cols, 22u);
        ASSERT_EQ(r.lam.n_rows, 2u);
        ASSERT_EQ(r.lam.n_cols, 22u);
        EXPECT_LT(arma::abs(r.beta - rh::mat("B")).max(), 1e-8) << linkname(nu);
        EXPECT_LT(arma::abs(r.lam - rh::mat("LAM")).max(), 1e-8) << linkname(nu);
        EXPECT_LT(arma::abs(r.lambda - rh::vec("lamstar")).max(), 1e-8) << linkname(nu);
        EXPECT_LT(arma::abs(r.B0inv - rh::mat("P")).max(), 1e-8) << linkname(nu);
        EXPECT_LT(arma::abs(r.a0_ - rh::vec("a0")).max(), 1e-10);
        EXPECT_LT(arma::abs(r.b0_ - rh::vec("b0")).max(), 1e-10);
        EXPECT_NEAR(r.pdflam, rh::num("pdflam"), 1e-7) << linkname(nu);
        EXPECT_NEAR(r.pdfb, rh::num("pdfb"), 1e-6) << linkname(nu);
        EXPECT_NEAR(r.loglik, rh::num("loglik"), 1e-7) << linkname(nu);
        EXPECT_NEAR(r.logmarg, rh::num("logmarg"), 1e-6) << linkname(nu);
        EXPECT_EQ(r.logmarg, r.loglik + r.priorbeta + r.priorlam - (r.pdflam + r.pdfb));
        EXPECT_TRUE(std::isfinite(r.nse) && r.nse > 0.0) << linkname(nu);
        // No variance: the variance and scale members keep their defaults.
        EXPECT_TRUE(r.s2.is_empty() && r.tau2.is_empty()) << linkname(nu);
        for (double v : {r.v0_, r.d0_, r.priors2, r.pdfs2, r.priortau2, r.pdftau2})
            EXPECT_TRUE(R_IsNA(v)) << linkname(nu);

        const zelreg again = quietbinary(d, nu, 52, n0, m, p);
        EXPECT_TRUE(arma::approx_equal(again.beta, r.beta, "absdiff", 0.0));
        EXPECT_EQ(again.logmarg, r.logmarg);
        EXPECT_EQ(again.nse, r.nse);
    }
}

// Two progress blocks in 1,000 sweeps, then the posterior means; nothing else.
TEST(SmoothingBinary, OutputLinesExactly) {
    st::settings p;
    p.lamc = {2.0, 4.0};  // powers of two: lamst* = lamc lam* exactly
    for (double nu : links()) {
        const st::design d = binarydesign(53, 30, nu);
        std::string out;
        const zelreg r = quietbinary(d, nu, 54, 0, 1000, p, &out);
        std::string expected;
        for (int g : {500, 1000}) {
            expected += "this is g" + std::to_string(g) + "\nthis is lam1\n";
            std::ostringstream row;
            row << r.lam.col(g - 1).t() << "\n";
            expected += row.str() + "****************\n";
        }
        const arma::vec lamst = r.lambda % p.lamc;
        std::ostringstream means;
        means << "POSTERIOR MEAN\nlambast\n" << lamst.t() << "\nlambda\n" << r.lambda.t()
              << "\n****************\n";
        EXPECT_EQ(out, expected + means.str()) << linkname(nu);
    }
}

// Settings no run can use are refused, naming the routine, before any draw.
TEST(SmoothingBinary, RefusesSettingsBeforeAnyDraw) {
    struct bad {
        const char* what;
        double nu;  // NA: the probit, else the t link
        void (*spoil)(st::design&, st::settings&, int&, int&);
    };
    const bad cases[] = {
        {"y holds a 2", NA_REAL, [](st::design& d, st::settings&, int&, int&) { d.y(3) = 2.0; }},
        {"y holds 0.5", 5.0, [](st::design& d, st::settings&, int&, int&) { d.y(0) = 0.5; }},
        {"y holds NA", 5.0, [](st::design& d, st::settings&, int&, int&) { d.y(7) = NA_REAL; }},
        {"y holds -1", NA_REAL, [](st::design& d, st::settings&, int&, int&) { d.y(1) = -1.0; }},
        {"nu zero", 0.0, [](st::design&, st::settings&, int&, int&) {}},
        {"nu negative", -3.0, [](st::design&, st::settings&, int&, int&) {}},
        {"nu infinite", R_PosInf, [](st::design&, st::settings&, int&, int&) {}},
        {"nu NaN", R_NaN, [](st::design&, st::settings&, int&, int&) {}},
        {"m of 20", NA_REAL, [](st::design&, st::settings&, int&, int& m) { m = 20; }},
        {"negative burn-in", 5.0, [](st::design&, st::settings&, int& n0, int&) { n0 = -1; }},
        {"zero lam0", NA_REAL,
         [](st::design&, st::settings& p, int&, int&) { p.lam0 = {0.0, 1.0}; }},
        {"NaN lamsd", 5.0,
         [](st::design&, st::settings& p, int&, int&) { p.lamsd = {1.0, R_NaN}; }},
        {"lamc too short", NA_REAL,
         [](st::design&, st::settings& p, int&, int&) { p.lamc = {1.0}; }},
        {"prior mean of block 1 too short", 5.0,
         [](st::design& d, st::settings&, int&, int&) { d.beta0ls(1) = arma::vec(5); }},
        {"root of block 0 of another size", NA_REAL,
         [](st::design& d, st::settings&, int&, int&) { d.cholA0invls(0) = arma::eye(5, 5); }},
        {"y shorter than X", NA_REAL,
         [](st::design& d, st::settings&, int&, int&) { d.y.shed_row(0); }},
    };
    for (const bad& b : cases) {
        st::design d = binarydesign(55, 30, NA_REAL);
        st::settings p;
        int n0 = 0, m = 25;
        b.spoil(d, p, n0, m);
        rh::set_seed(56);
        const double fresh = rh::num("runif(1)");
        rh::set_seed(56);
        try {
            runbinary(d, !R_IsNA(b.nu), b.nu, n0, m, p);
            ADD_FAILURE() << b.what << " accepted";
        } catch (const std::invalid_argument& e) {
            const std::string who = R_IsNA(b.nu) ? "binprobnufixedlamk_: " : "tbinprobnufixedlamk_: ";
            EXPECT_EQ(std::string(e.what()).rfind(who, 0), 0u) << b.what << ": " << e.what();
        }
        EXPECT_EQ(rh::num("runif(1)"), fresh) << b.what;
    }
}

// A tight prior far below the data puts the latent means of the ones about
// 40 standard deviations on the wrong side of 0: the latent draws stay in
// their regions and every draw and result stays finite (the log-likelihood
// at the posterior mean too).
TEST(SmoothingBinary, FiniteFarInTheTails) {
    for (double nu : {NA_REAL, 5.0, 1e6}) {
        st::design d = binarydesign(57, 40, NA_REAL);
        d.beta0r.fill(-40.0);
        for (arma::uword j = 0; j < d.beta0ls.n_elem; ++j) d.beta0ls(j).fill(-40.0);
        st::settings p;
        p.lam0 = {1e4, 1e4};
        p.lamsd = {10.0, 10.0};
        const zelreg r = quietbinary(d, nu, 58, 5, 25, p);
        EXPECT_TRUE(r.beta.is_finite() && r.lam.is_finite()) << nu;
        EXPECT_LT(arma::mean(arma::vectorise(r.beta)), -30.0) << nu;
        EXPECT_TRUE(std::isfinite(r.pdfb) && std::isfinite(r.pdflam)) << nu;
        EXPECT_TRUE(std::isfinite(r.loglik) && std::isfinite(r.logmarg)) << nu;
    }
}

// The latent regression function lies inside its 95% band at most design
// points, and the jump at the cut-off (true value 1) is recovered within the
// posterior spread.
TEST(SmoothingBinary, RecoversLatentFunction) {
    for (double nu : links()) {
        const st::design d = binarydesign(59, 200, nu);
        const zelreg r = quietbinary(d, nu, 60, 200, 1500);
        EXPECT_GT(st::bandcoverage(d, r.beta), 0.8) << linkname(nu);
        const arma::rowvec jump = r.beta.row(6) - r.beta.row(5);
        EXPECT_LT(std::abs(arma::mean(jump) - 1.0), 3.5 * arma::stddev(jump)) << linkname(nu);
        EXPECT_TRUE(std::isfinite(r.logmarg) && std::isfinite(r.nse));
    }
}

// With a smoothness prior this tight, lam stays at its prior mean, the
// smoothness terms cancel, and logmarg is the log marginal likelihood of the
// binary regression under the fixed prior N(beta0r, B0inv(lam0)^-1):
// computed here independently by importance sampling from a multivariate t
// around the posterior mode.
TEST(SmoothingBinary, LogMarginalAgreesWithImportanceSampling) {
    st::settings p;
    p.lam0 = {3.0, 3.0};
    p.lamsd = {1e-3, 1e-3};
    for (double nu : links()) {
        const st::design d = binarydesign(61, 60, nu);
        const zelreg r = quietbinary(d, nu, 62, 200, 3000, p);
        rh::assign("P", r.B0inv);
        rh::assign("nu", nu);
        const double is = rh::num(R"(
          k <- ncol(X); Fn <- function(e) if (is.na(nu)) pnorm(e, log.p = TRUE) else pt(e, nu, log.p = TRUE)
          lpost <- function(b) { e <- drop(X %*% b)
            sum(y * Fn(e) + (1 - y) * Fn(-e)) - 0.5 * sum(b * (P %*% b)) +
              0.5 * determinant(P)$modulus - k / 2 * log(2 * pi) }
          o <- optim(rep(0, k), function(b) -lpost(b), method = "BFGS", hessian = TRUE,
                     control = list(reltol = 1e-12, maxit = 1000))
          V <- solve(o$hessian); R <- chol(V); df <- 6; N <- 40000
          set.seed(1); Z <- matrix(rnorm(N * k), N) / sqrt(rchisq(N, df) / df)
          B <- sweep(Z %*% R, 2, o$par, "+")
          lq <- lgamma((df + k) / 2) - lgamma(df / 2) - k / 2 * log(df * pi) - sum(log(diag(R))) -
                (df + k) / 2 * log1p(rowSums(Z^2) / df)
          E <- B %*% t(X)
          ll <- rowSums(sweep(Fn(E), 2, y, "*") + sweep(Fn(-E), 2, 1 - y, "*"))
          lw <- ll - 0.5 * rowSums((B %*% P) * B) + 0.5 * determinant(P)$modulus -
                k / 2 * log(2 * pi) - lq
          max(lw) + log(mean(exp(lw - max(lw))))
        )");
        EXPECT_NEAR(r.logmarg, is, 0.05 + 4.0 * r.nse) << linkname(nu);
    }
}
