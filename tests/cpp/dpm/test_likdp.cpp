// Sequential-importance-sampling likelihood of the scale mixture, against a
// brute-force replay in R of the same orderings and allocations; the results
// for any thread count.
#include "harness.h"
#include "dpm/dpm.h"

#include <R_ext/GraphicsDevice.h>  // R_interrupts_pending
#include <malloc.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <thread>

namespace {

// The estimator written out in R: the same uniforms in the same order (the
// Fisher-Yates permutation from the last row, sis_order, then one allocation
// uniform per observation from the second on), the predictive densities from R's dt
// on the log scale, summed with the largest term taken out.
const char* replay = R"(
sis_order <- function(n) {
  idx <- seq_len(n)
  for (i in (n - 1):0) {
    j <- ceiling((i + 1) * runif(1)) - 1
    tmp <- idx[i + 1]; idx[i + 1] <- idx[j + 1]; idx[j + 1] <- tmp
  }
  idx
}
likdp3_replay <- function(y, m, s2, alpha, nu, M) {
  n <- length(y)
  lse <- function(l) { top <- max(l); top + log(sum(exp(l - top))) }
  ldt <- function(x, df, sc2) dt(x / sqrt(sc2), df, log = TRUE) - 0.5 * log(sc2)
  out <- numeric(M)
  for (r in seq_len(M)) {
    idx <- sis_order(n)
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

// As nu grows, the base measure Gamma(nu/2, rate nu/2) becomes a point mass
// at 1 and every predictive the normal of variance s2: each ordering gives
// the normal log-likelihood, whatever the allocation (before, the log-gamma
// differences of the predictives lost accuracy from nu = 1e12 on).
TEST(DpmLikdp, LargeNuGivesTheNormalLogLikelihood) {
    const Sample d = tiny_sample();
    rh::assign("y", d.y);
    rh::assign("m", d.m);
    const double normal = rh::num("sum(dnorm(y, m, sqrt(0.5), log = TRUE))");
    for (double nu : {1e12, 1e14, 1e16, 1e100, 1e300}) {
        rh::set_seed(2);
        const arma::rowvec est = likdp3_(d.y, d.m, 0.5, 1.5, nu, 3);
        for (double v : est) EXPECT_NEAR(v, normal, 1e-8) << nu;
    }
}

TEST(DpmLikdp, RefusesBadSizes) {
    const arma::vec y{1.0, 2.0}, m{0.0, 0.0};
    EXPECT_EQ(likdp3_(y, m, 1.0, 1.0, 4.0, 0).n_elem, 0u);
    EXPECT_THROW(likdp3_(y, m, 1.0, 1.0, 4.0, -1), std::invalid_argument);
    EXPECT_THROW(likdp3_(arma::vec(), arma::vec(), 1.0, 1.0, 4.0, 3), std::invalid_argument);
    EXPECT_THROW(likdp3_(y, arma::vec{0.0}, 1.0, 1.0, 4.0, 3), std::invalid_argument);
}

// ---------------------------------------------------------------------------
// The mean-and-variance mixture
// ---------------------------------------------------------------------------

namespace {

// The estimator written out in R from the model: the orderings' uniforms as
// in likdp3_replay (sis_order, defined with it), each cluster's predictive
// the Student-t of its normal-inverse-gamma posterior, evaluated with R's dt
// on the log scale.
const char* replay_mv = R"(
likmv_replay <- function(y, m, alpha, kappa, nu0, delta0, M) {
  n <- length(y)
  lse <- function(l) { top <- max(l); top + log(sum(exp(l - top))) }
  pred <- function(N, SE, SS, x) {
    v <- 1 / (N + 1 / kappa); nu <- nu0 + N
    d <- delta0 + SS - kappa * SE^2 / (1 + kappa * N); h <- nu / ((1 + v) * d)
    dt((x - v * SE) * sqrt(h), nu, log = TRUE) + 0.5 * log(h)
  }
  out <- numeric(M)
  for (r in seq_len(M)) {
    idx <- sis_order(n)
    e <- y[idx] - m[idx]
    ll <- pred(0, 0, 0, e[1]); N <- 1; SE <- e[1]; SS <- e[1]^2
    for (i in seq_len(n - 1) + 1) {
      lw <- c(log(alpha) + pred(0, 0, 0, e[i]), log(N) + pred(N, SE, SS, e[i]))
      ll <- ll + lse(lw) - log(i - 1 + alpha)
      q <- exp(lw - max(lw)); q <- q / sum(q)
      j <- which(runif(1) < cumsum(q))[1]
      if (is.na(j) || j == 1) { N <- c(N, 1); SE <- c(SE, e[i]); SS <- c(SS, e[i]^2) }
      else { N[j - 1] <- N[j - 1] + 1; SE[j - 1] <- SE[j - 1] + e[i]; SS[j - 1] <- SS[j - 1] + e[i]^2 }
    }
    out[r] <- ll
  }
  out
}
)";

struct MeanVar {
    double alpha, kappa, nu0, delta0;
    std::string call(int M) const {
        return "likmv_replay(y, m, " + std::to_string(alpha) + ", " + std::to_string(kappa) +
               ", " + std::to_string(nu0) + ", " + std::to_string(delta0) + ", " +
               std::to_string(M) + ")";
    }
};

// Ours and the replay from set.seed(seed), each with the uniform R draws next.
void run_both_mv(const Sample& d, const MeanVar& c, int M, arma::rowvec& ours,
                 arma::vec& theirs, double& next_ours, double& next_theirs) {
    rh::eval(replay);
    rh::eval(replay_mv);
    rh::set_seed(7);
    ours = likdp3muis2i_(d.y, d.m, c.alpha, c.kappa, c.nu0, c.delta0, M);
    next_ours = rh::num("runif(1)");
    rh::assign("y", d.y);
    rh::assign("m", d.m);
    rh::set_seed(7);
    theirs = rh::vec(c.call(M));
    next_theirs = rh::num("runif(1)");
}

}  // namespace

TEST(DpmLikdpMeanVar, EqualsReplayOfTheOrderingsAndItsDrawOrder) {
    const MeanVar cases[] = {{1.0, 1.0, 4.0, 2.0}, {0.3, 0.2, 10.0, 3.0}, {5.0, 4.0, 3.0, 0.1}};
    const Sample d = tiny_sample();
    for (const MeanVar& c : cases) {
        arma::rowvec ours;
        arma::vec theirs;
        double next_ours, next_theirs;
        run_both_mv(d, c, 6, ours, theirs, next_ours, next_theirs);
        ASSERT_EQ(ours.n_elem, 6u);
        for (arma::uword r = 0; r < 6; ++r)
            EXPECT_NEAR(ours(r), theirs(r), 1e-10 * std::fabs(theirs(r)) + 1e-12)
                << "ordering " << r << ", kappa " << c.kappa;
        EXPECT_EQ(next_ours, next_theirs) << "2n - 1 uniforms per ordering";
        EXPECT_GT(arma::stddev(ours), 0.0);
    }
}

// kappa = 1, nu0 = 4, delta0 = 2: the base predictive is t_4 with squared
// scale 1, log 0.375 at 0; two zero residuals give log(0.375 * 0.432535).
TEST(DpmLikdpMeanVar, SmallSamplesHaveTheClosedForm) {
    rh::set_seed(1);
    arma::rowvec est = likdp3muis2i_(arma::vec{1.5}, arma::vec{1.5}, 2.0, 1.0, 4.0, 2.0, 3);
    for (double v : est) EXPECT_NEAR(v, std::log(0.375), 1e-12);
    est = likdp3muis2i_(arma::vec{0.0, 0.0}, arma::vec{0.0, 0.0}, 1.0, 1.0, 4.0, 2.0, 5);
    const double p2 = rh::num("0.1875 + 0.5 * dt(0, 5) / sqrt(0.6)");
    for (double v : est) EXPECT_NEAR(v, std::log(0.375) + std::log(p2), 1e-12);
    EXPECT_NEAR(est(0), -1.818921, 1e-6);
    // A very large concentration gives the base predictive of every residual.
    const Sample d = tiny_sample();
    rh::assign("e", arma::vec(d.y - d.m));
    est = likdp3muis2i_(d.y, d.m, 1e12, 0.5, 6.0, 3.0, 3);
    const double base =
        rh::num("h0 <- 6 / (1.5 * 3); sum(dt(e * sqrt(h0), 6, log = TRUE)) + 3.5 * log(h0)");
    for (double v : est) EXPECT_NEAR(v, base, 1e-7);
}

// Residuals far from every cluster and the base measure: every predictive
// density underflows on the natural scale, the product for n = 5000 too.
TEST(DpmLikdpMeanVar, StaysFiniteWhereDensitiesUnderflow) {
    Sample d = tiny_sample();
    d.y(6) = 80.0;
    const MeanVar far{1.0, 0.01, 1e4, 100.0};
    arma::rowvec ours;
    arma::vec theirs;
    double next_ours, next_theirs;
    run_both_mv(d, far, 4, ours, theirs, next_ours, next_theirs);
    ASSERT_TRUE(ours.is_finite());
    EXPECT_LT(ours.max(), -745.0) << "the natural-scale density is below the smallest double";
    for (arma::uword r = 0; r < 4; ++r)
        EXPECT_NEAR(ours(r), theirs(r), 1e-10 * std::fabs(theirs(r)));

    rh::set_seed(4);
    const arma::vec e = rh::vec("ifelse(runif(5000) < 0.7, rnorm(5000, -0.3, 0.5), "
                                "rnorm(5000, 1, 1.5))");
    const arma::rowvec big = likdp3muis2i_(e, arma::vec(5000, arma::fill::zeros), 1.0, 1.0,
                                           6.0, 3.0, 2);
    ASSERT_TRUE(big.is_finite());
    EXPECT_LT(big.max(), -1000.0);
}

TEST(DpmLikdpMeanVar, RefusesBadInput) {
    const arma::vec y{1.0, 2.0}, m{0.0, 0.0};
    EXPECT_EQ(likdp3muis2i_(y, m, 1.0, 1.0, 4.0, 2.0, 0).n_elem, 0u);
    EXPECT_THROW(likdp3muis2i_(y, m, 1.0, 1.0, 4.0, 2.0, -1), std::invalid_argument);
    EXPECT_THROW(likdp3muis2i_(arma::vec(), arma::vec(), 1.0, 1.0, 4.0, 2.0, 3),
                 std::invalid_argument);
    EXPECT_THROW(likdp3muis2i_(y, arma::vec{0.0}, 1.0, 1.0, 4.0, 2.0, 3), std::invalid_argument);
    const double nan = std::nan("");
    const double bad[][4] = {{0.0, 1, 4, 2}, {1, 0.0, 4, 2}, {1, -1.0, 4, 2}, {1, nan, 4, 2},
                             {1, 1, 0.0, 2}, {1, 1, 4, -2.0}, {1, INFINITY, 4, 2}};
    for (const auto& b : bad)
        EXPECT_THROW(likdp3muis2i_(y, m, b[0], b[1], b[2], b[3], 3), std::invalid_argument)
            << b[0] << " " << b[1] << " " << b[2] << " " << b[3];
}

// ---------------------------------------------------------------------------
// Threads
// ---------------------------------------------------------------------------

namespace {

// A sample large enough for the threaded path (n M well above its threshold).
Sample threaded_sample(int n) {
    rh::eval("set.seed(21); n <- " + std::to_string(n) +
             "; y <- ifelse(runif(n) < 0.8, rnorm(n, 0, 0.3), rnorm(n, 0.5, 1.2)); "
             "m <- rnorm(n, 0, 0.1)");
    return {rh::vec("y"), rh::vec("m")};
}

void setthreads(int t) { rh::eval("options(korvel.threads = " + std::to_string(t) + "L)"); }

// An estimator's orderings after set.seed(seed), and the uniform R draws next.
struct SeededRun {
    arma::rowvec est;
    double next;
};

template <class F>
SeededRun run_seeded(int seed, F f) {
    rh::set_seed(seed);
    SeededRun r;
    r.est = f();
    r.next = rh::num("runif(1)");
    return r;
}

// Bit for bit: the same doubles in the same order.
void expect_identical(const arma::rowvec& a, const arma::rowvec& b, const std::string& what) {
    ASSERT_EQ(a.n_elem, b.n_elem) << what;
    for (arma::uword r = 0; r < a.n_elem; ++r) EXPECT_EQ(a(r), b(r)) << what << ", ordering " << r;
}

}  // namespace

// Batches of orderings wrap round the ring of uniforms several times; every
// thread count gives the one-thread result and leaves R's stream where 2n - 1
// uniforms per ordering leave it.
TEST(DpmLikdpThreads, IdenticalForAnyThreadCountAndTheStreamMovesAlike) {
    const Sample d = threaded_sample(300);
    const int M = 400;
    const std::function<arma::rowvec()> estimators[] = {
        [&] { return likdp3_(d.y, d.m, 0.09, 1.0, 4.0, M); },
        [&] { return likdp3muis2i_(d.y, d.m, 1.0, 1.0, 6.0, 0.5, M); }};
    rh::set_seed(9);
    const double next = rh::num("invisible(runif(" + std::to_string(M * 599) + ")); runif(1)");
    for (const auto& estimator : estimators) {
        setthreads(1);
        const SeededRun one = run_seeded(9, estimator);
        EXPECT_EQ(one.next, next) << "2n - 1 uniforms per ordering";
        EXPECT_GT(arma::stddev(one.est), 0.0);
        for (int t : {2, 3, 4, 8}) {
            setthreads(t);
            const SeededRun many = run_seeded(9, estimator);
            expect_identical(many.est, one.est, std::to_string(t) + " threads");
            EXPECT_EQ(many.next, one.next) << t << " threads";
        }
    }
    rh::eval("options(korvel.threads = NULL)");
}

// Where the batches start does not matter: 150 orderings and then 250 from
// the stream that follows are the 400 of one call, on 4 threads.
TEST(DpmLikdpThreads, OrderingsDoNotDependOnTheBatches) {
    const Sample d = threaded_sample(300);
    setthreads(4);
    const SeededRun whole = run_seeded(13, [&] { return likdp3_(d.y, d.m, 0.09, 1.0, 4.0, 400); });
    const SeededRun parts = run_seeded(13, [&] {
        const arma::rowvec a = likdp3_(d.y, d.m, 0.09, 1.0, 4.0, 150);
        return arma::rowvec(arma::join_rows(a, likdp3_(d.y, d.m, 0.09, 1.0, 4.0, 250)));
    });
    expect_identical(parts.est, whole.est, "150 + 250 orderings");
    EXPECT_EQ(parts.next, whole.next);
    rh::eval("options(korvel.threads = NULL)");
}

// The threaded path against the replay in R of the same orderings.
TEST(DpmLikdpThreads, ThreadedOrderingsEqualTheReplay) {
    const Sample d = threaded_sample(60);
    setthreads(4);
    arma::rowvec ours;
    arma::vec theirs;
    double next_ours, next_theirs;
    run_both(d, 0.09, 1.0, 4.0, 400, ours, theirs, next_ours, next_theirs);
    ASSERT_EQ(ours.n_elem, 400u);
    for (arma::uword r = 0; r < ours.n_elem; ++r)
        EXPECT_NEAR(ours(r), theirs(r), 1e-10 * std::fabs(theirs(r))) << "ordering " << r;
    EXPECT_EQ(next_ours, next_theirs);
    rh::eval("options(korvel.threads = NULL)");
}

// An interrupt arriving while the threads work (as R's signal handler marks
// it, 50 ms into a call of about a second on one thread) ends the call with
// R's interrupt once they have stopped; the stream and the estimator work after.
TEST(DpmLikdpThreads, InterruptStopsTheThreadsAndLeavesRWorking) {
    const Sample d = threaded_sample(2000);
    setthreads(4);
    korvel::detail::pollinterrupt();  // starts the poll's clock
    std::thread user([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        R_interrupts_pending = 1;
    });
    EXPECT_THROW(likdp3_(d.y, d.m, 0.09, 1.0, 4.0, 2500), Rcpp::internal::InterruptedException);
    user.join();
    EXPECT_EQ(R_interrupts_pending, 0);
    const SeededRun a = run_seeded(4, [&] { return likdp3_(d.y, d.m, 0.09, 1.0, 4.0, 40); });
    setthreads(1);
    const SeededRun b = run_seeded(4, [&] { return likdp3_(d.y, d.m, 0.09, 1.0, 4.0, 40); });
    expect_identical(a.est, b.est, "after the interrupt");
    EXPECT_EQ(a.next, b.next);
    rh::eval("options(korvel.threads = NULL)");
}

TEST(DpmLikdpThreads, RefusesABadThreadSetting) {
    const Sample d = threaded_sample(300);
    rh::eval("options(korvel.threads = 0)");
    EXPECT_THROW(likdp3_(d.y, d.m, 0.09, 1.0, 4.0, 10), std::invalid_argument);
    EXPECT_THROW(likdp3muis2i_(d.y, d.m, 1.0, 1.0, 6.0, 0.5, 10), std::invalid_argument);
    rh::eval("options(korvel.threads = NULL)");
}

namespace {

// A field of /proc/self/status in bytes.
double statusbytes(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string key;
    double kb = 0;
    while (in >> key)
        if (key == field + ":" && in >> kb) return kb * 1024.0;
    return 0;
}

}  // namespace

// The work space the memory guard counts for the likelihood (likdp3doubles)
// against the highest resident memory of the call above that before it,
// large blocks mapped afresh (a fixed mmap threshold: no freed heap reused):
// one slot on one thread, the slots capped by the batches, and the slots
// within 64 MB.
TEST(DpmLikdpThreads, CountedWorkSpaceIsTheMeasuredPeak) {
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    struct workcase {
        int n, M, threads;
    };
    for (const workcase c : {workcase{200000, 8, 1}, workcase{200000, 8, 4},
                             workcase{100000, 40, 4}}) {
        const Sample d = threaded_sample(c.n);
        setthreads(c.threads);
        const double counted = 8.0 * likdp3doubles(c.n, c.M);
        rh::set_seed(3);
        const double before = statusbytes("VmRSS");
        std::ofstream("/proc/self/clear_refs") << "5";
        likdp3_(d.y, d.m, 0.09, 1.0, 4.0, c.M);
        const double peak = statusbytes("VmHWM") - before;
        const std::string what = std::to_string(c.n) + " observations, " + std::to_string(c.M) +
                                 " orderings, " + std::to_string(c.threads) + " threads";
        EXPECT_GE(counted, 0.97 * peak) << what;
        EXPECT_LE(counted, 1.1 * peak) << what;
    }
    rh::eval("options(korvel.threads = NULL)");
}
