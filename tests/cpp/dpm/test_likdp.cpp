// Sequential-importance-sampling likelihood of the scale mixture, against a
// brute-force replay in R of the same orderings and allocations.
#include "harness.h"
#include "dpm/dpm.h"

#include <cmath>
#include <limits>

namespace {

// The estimator written out in R: the same uniforms in the same order (the
// Fisher-Yates permutation from the last row, then one allocation uniform
// per observation from the second on), the predictive densities from R's dt
// on the log scale, summed with the largest term taken out.
const char* replay = R"(
likdp3_replay <- function(y, m, s2, alpha, nu, M) {
  n <- length(y)
  lse <- function(l) { top <- max(l); top + log(sum(exp(l - top))) }
  ldt <- function(x, df, sc2) dt(x / sqrt(sc2), df, log = TRUE) - 0.5 * log(sc2)
  out <- numeric(M)
  for (r in seq_len(M)) {
    idx <- seq_len(n)
    for (i in (n - 1):0) {
      j <- ceiling((i + 1) * runif(1)) - 1
      tmp <- idx[i + 1]; idx[i + 1] <- idx[j + 1]; idx[j + 1] <- tmp
    }
    e <- y[idx] - m[idx]; z <- e^2 / s2
    ll <- ldt(e[1], nu, s2)
    cnt <- 1; S <- z[1]
    for (i in seq_len(n - 1) + 1) {
      lw <- c(log(alpha) + ldt(e[i], nu, s2),
              log(cnt) + ldt(e[i], nu + cnt, s2 * (nu + S) / (nu + cnt)))
      ll <- ll + lse(lw) - log(i - 1 + alpha)
      q <- exp(lw - max(lw)); q <- q / sum(q)
      j <- which(runif(1) < cumsum(q))[1]
      if (is.na(j) || j == 1) { cnt <- c(cnt, 1); S <- c(S, z[i]) }
      else { cnt[j - 1] <- cnt[j - 1] + 1; S[j - 1] <- S[j - 1] + z[i] }
    }
    out[r] <- ll
  }
  out
}
)";

struct Sample {
    arma::vec y, m;
};

Sample tiny_sample() {
    rh::eval("set.seed(11); y <- c(rnorm(4, 0, 0.3), rnorm(3, 1, 2)); m <- rnorm(7, 0, 0.2)");
    return {rh::vec("y"), rh::vec("m")};
}

// Runs the estimator after set.seed(seed), then the R replay after the same
// seed; also returns the next uniform of both streams (the draw count).
void run_both(const Sample& d, double s2, double alpha, double nu, int M, arma::rowvec& ours,
              arma::vec& theirs, double& next_ours, double& next_theirs) {
    rh::eval(replay);
    rh::set_seed(5);
    ours = likdp3_(d.y, d.m, s2, alpha, nu, M);
    next_ours = rh::num("runif(1)");
    rh::assign("y", d.y);
    rh::assign("m", d.m);
    rh::set_seed(5);
    theirs = rh::vec("likdp3_replay(y, m, " + std::to_string(s2) + ", " + std::to_string(alpha) +
                     ", " + std::to_string(nu) + ", " + std::to_string(M) + ")");
    next_theirs = rh::num("runif(1)");
}

}  // namespace

TEST(DpmLikdp, EqualsBruteForceReplayAndItsDrawOrder) {
    struct Case {
        double s2, alpha, nu;
    };
    const Case cases[] = {{0.25, 1.0, 4.0}, {1.0, 0.3, 10.0}, {0.04, 5.0, 3.0}};
    const Sample d = tiny_sample();
    for (const Case& c : cases) {
        arma::rowvec ours;
        arma::vec theirs;
        double next_ours, next_theirs;
        run_both(d, c.s2, c.alpha, c.nu, 6, ours, theirs, next_ours, next_theirs);
        ASSERT_EQ(ours.n_elem, 6u);
        for (arma::uword r = 0; r < 6; ++r)
            EXPECT_NEAR(ours(r), theirs(r), 1e-10 * std::fabs(theirs(r)) + 1e-12)
                << "ordering " << r << ", s2 " << c.s2;
        EXPECT_EQ(next_ours, next_theirs) << "the estimator must draw 2n - 1 uniforms per ordering";
        EXPECT_GT(arma::stddev(ours), 0.0) << "orderings of n >= 3 give different estimates";
    }
}

// An observation far from every cluster: on the natural scale every
// predictive density underflows to 0 and the estimate would be log 0.
TEST(DpmLikdp, FarObservationStaysFinite) {
    const Sample near = tiny_sample();
    Sample d = near;
    d.y(6) = 80.0;
    arma::rowvec ours;
    arma::vec theirs;
    double next_ours, next_theirs;
    run_both(d, 0.01, 1.0, 1e4, 4, ours, theirs, next_ours, next_theirs);
    ASSERT_TRUE(ours.is_finite());
    for (arma::uword r = 0; r < 4; ++r)
        EXPECT_NEAR(ours(r), theirs(r), 1e-10 * std::fabs(theirs(r)));
    EXPECT_LT(ours.max(), -1e4);
}

TEST(DpmLikdp, OneObservationIsTheBaseDensity) {
    rh::set_seed(3);
    const arma::rowvec est = likdp3_(arma::vec{0.7}, arma::vec{0.2}, 0.5, 2.0, 5.0, 4);
    const double base = rh::num("dt(0.5 / sqrt(0.5), 5, log = TRUE) - 0.5 * log(0.5)");
    ASSERT_EQ(est.n_elem, 4u);
    for (double v : est) EXPECT_NEAR(v, base, 1e-12);
    // One permutation uniform per ordering and no allocation uniform.
    const double next = rh::num("runif(1)");
    rh::set_seed(3);
    EXPECT_EQ(next, rh::num("runif(4); runif(1)"));
}

TEST(DpmLikdp, TwoObservationsHaveTheClosedForm) {
    const arma::vec y{0.3, -1.1}, m{0.0, 0.0};
    const double s2 = 0.8, alpha = 1.5, nu = 4.0;
    rh::set_seed(8);
    const arma::rowvec est = likdp3_(y, m, s2, alpha, nu, 20);
    // Either ordering: first the base density, then the mixture of a new
    // cluster and the first observation's cluster.
    const double a = rh::num(R"(
      f <- function(e, df, sc2) dt(e / sqrt(sc2), df) / sqrt(sc2)
      s2 <- 0.8; alpha <- 1.5; nu <- 4
      p <- function(e0, e1) f(e0, nu, s2) * (alpha / (1 + alpha) * f(e1, nu, s2) +
            1 / (1 + alpha) * f(e1, nu + 1, s2 * (nu + e0^2 / s2) / (nu + 1)))
      log(p(0.3, -1.1)))");
    const double b = rh::num("log(p(-1.1, 0.3))");
    EXPECT_NEAR(a, b, 1e-12) << "the joint density does not depend on the order";
    for (double v : est) EXPECT_NEAR(v, a, 1e-12);
}

TEST(DpmLikdp, LargeConcentrationGivesTheBaseDensities) {
    const Sample d = tiny_sample();
    rh::assign("y", d.y);
    rh::assign("m", d.m);
    rh::set_seed(2);
    const arma::rowvec est = likdp3_(d.y, d.m, 0.5, 1e12, 4.0, 3);
    const double base =
        rh::num("sum(dt((y - m) / sqrt(0.5), 4, log = TRUE) - 0.5 * log(0.5))");
    for (double v : est) EXPECT_NEAR(v, base, 1e-8);
}

TEST(DpmLikdp, RefusesBadSizes) {
    const arma::vec y{1.0, 2.0}, m{0.0, 0.0};
    EXPECT_EQ(likdp3_(y, m, 1.0, 1.0, 4.0, 0).n_elem, 0u);
    EXPECT_THROW(likdp3_(y, m, 1.0, 1.0, 4.0, -1), std::invalid_argument);
    EXPECT_THROW(likdp3_(arma::vec(), arma::vec(), 1.0, 1.0, 4.0, 3), std::invalid_argument);
    EXPECT_THROW(likdp3_(y, arma::vec{0.0}, 1.0, 1.0, 4.0, 3), std::invalid_argument);
}
