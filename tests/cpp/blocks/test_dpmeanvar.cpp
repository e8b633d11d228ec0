#include "blocks/blocks.h"
#include "blocks_testing.h"

#include <cmath>
#include <stdexcept>

TEST(BlocksDpMeanVar, ClusterPairsMatchRInLabelOrder) {
    arma::vec e = {0.5, -1.0, 2.0, 0.3};
    arma::Col<int> labels = {1, 3, 1, 3};  // cluster 2 empty
    arma::mat theta(4, 3, arma::fill::value(7.0));
    arma::vec sd, inv;
    const double h = 2.0, nu0 = 3.0, d0 = 1.5;
    rh::set_seed(4);
    arma::mat pars = regdpmuis2ilamgen_(e, labels, arma::vec(), h, nu0, d0, theta, sd, inv);
    rh::set_seed(4);
    ASSERT_EQ(pars.n_cols, 3u);
    const double sums[3] = {2.5, 0.0, -0.7}, ssq[3] = {4.25, 0.0, 1.09}, nk[3] = {2, 0, 2};
    for (int k = 0; k < 3; ++k) {
        const double w = h / (1.0 + nk[k] * h);
        const double S = ssq[k] - w * sums[k] * sums[k];
        const double s2 = ((S + d0) / 2.0) /
                          rh::num("rgamma(1, " + std::to_string((nk[k] + nu0) / 2.0) + ")");
        const double V = s2 / (nk[k] + 1.0 / h);
        const double mu = sums[k] / (nk[k] + 1.0 / h) + rh::num("rnorm(1)") * std::sqrt(V);
        EXPECT_NEAR(pars(1, k), s2, 1e-10 * s2);
        EXPECT_NEAR(pars(0, k), mu, 1e-10);
    }
    EXPECT_EQ(theta(0, 0), pars(0, 0));
    EXPECT_EQ(theta(1, 1), pars(1, 2));
    EXPECT_EQ(theta(0, 2), 7.0);  // third column untouched
    ASSERT_EQ(sd.n_elem, 4u);
    EXPECT_DOUBLE_EQ(sd(3), std::sqrt(pars(1, 2)));
    EXPECT_DOUBLE_EQ(inv(2), 1.0 / std::sqrt(pars(1, 0)));
    EXPECT_ANY_THROW(regdpmuis2ilamgen_(e, arma::Col<int>(), arma::vec(), h, nu0, d0, theta, sd,
                                        inv));
    arma::mat narrow(4, 1);
    EXPECT_ANY_THROW(regdpmuis2ilamgen_(e, labels, arma::vec(), h, nu0, d0, narrow, sd, inv));
}

// A label below 1 names no cluster (its row would keep a stale pair):
// refused before any draw.
TEST(BlocksDpMeanVar, ClusterPairsRefuseLabelsOutsideTheClusters) {
    const arma::vec e = {0.5, -1.0, 2.0};
    arma::mat theta(3, 2, arma::fill::ones);
    arma::vec sd, inv;
    for (const arma::Col<int>& labels : {arma::Col<int>{2, 1, 0}, arma::Col<int>{1, -3, 1}}) {
        const double after = bt::next_uniform_after(7, [&] {
            EXPECT_THROW(regdpmuis2ilamgen_(e, labels, arma::vec(), 1.0, 3.0, 1.0, theta, sd, inv),
                         std::invalid_argument);
        });
        EXPECT_EQ(after, bt::next_uniform_after_r(7, "NULL"));
    }
}

// A one-member cluster: s2 ~ IG((1 + nu0)/2, (e^2/(1 + h) + d0)/2) and
// mu | s2 ~ N(e/(1 + 1/h), s2/(1 + 1/h)).
TEST(BlocksDpMeanVar, DrawMomentsMatchFullConditional) {
    const int G = 30000;
    arma::vec e = {1.2};
    arma::Col<int> labels = {1};
    arma::mat theta(1, 2);
    arma::vec sd, inv, mus(G), s2s(G);
    const double h = 1.5, nu0 = 8.0, d0 = 3.0;
    rh::set_seed(12);
    for (int g = 0; g < G; ++g) {
        arma::mat p = regdpmuis2ilamgen_(e, labels, arma::vec(), h, nu0, d0, theta, sd, inv);
        mus(g) = p(0, 0);
        s2s(g) = p(1, 0);
    }
    const double a = (1 + nu0) / 2, b = (1.44 / (1 + h) + d0) / 2;
    const double m2 = b / (a - 1), v2 = m2 * m2 / (a - 2);
    EXPECT_NEAR(arma::mean(s2s), m2, 4 * std::sqrt(v2 / G));
    EXPECT_NEAR(arma::var(s2s), v2, 0.15 * v2);
    const double c = 1 + 1 / h;
    EXPECT_NEAR(arma::mean(mus), 1.2 / c, 4 * std::sqrt(m2 / c / G));
    EXPECT_NEAR(arma::var(mus), m2 / c, 0.05 * m2 / c);
}

namespace {

// One Polya-urn sweep of the mean-and-variance mixture written out in R: the
// clusters are the distinct (mean, variance) rows of theta in ascending order
// of the means, the weights are formed on the log scale, a fresh pair is
// drawn from the base measure's posterior given the observation alone.
const char* kMeanVarUrnInR = R"(
sregmv_r <- function(y, m, theta, kappa, nu0, delta0, alpha) {
  n <- length(y); e <- y - m; q <- e^2 / (1 + kappa)
  key <- order(theta[, 1], theta[, 2]); sorted <- theta[key, , drop = FALSE]
  first <- c(TRUE, rowSums(sorted[-1, , drop = FALSE] != sorted[-n, , drop = FALSE]) > 0)
  lab <- integer(n); lab[key] <- cumsum(first)
  mu <- sorted[first, 1]; s2 <- sorted[first, 2]; cnt <- tabulate(lab, length(mu))
  h0 <- nu0 / ((1 + kappa) * delta0); r <- kappa / (1 + kappa)
  for (i in seq_len(n)) {
    if (cnt[lab[i]] >= 1) cnt[lab[i]] <- cnt[lab[i]] - 1
    lw <- c(log(alpha) + dt(e[i] * sqrt(h0), nu0, log = TRUE) + 0.5 * log(h0),
            log(cnt) + dnorm(e[i], mu, sqrt(s2), log = TRUE))
    p <- exp(lw - max(lw)); p <- p / sum(p)
    j <- which(runif(1) < cumsum(p))[1]
    if (is.na(j)) j <- 1
    if (j == 1) {
      s2new <- ((delta0 + q[i]) / 2) / rgamma(1, (1 + nu0) / 2)
      mu <- c(mu, r * e[i] + sqrt(r * s2new) * rnorm(1)); s2 <- c(s2, s2new)
      cnt <- c(cnt, 1); lab[i] <- length(mu)
    } else { cnt[j - 1] <- cnt[j - 1] + 1; lab[i] <- j - 1 }
  }
  used <- sort(unique(lab))
  list(labels = match(lab, used), counts = tabulate(match(lab, used)))
}
)";

struct Pairs {
    arma::vec y, m;
    arma::mat theta;
};

// Observations from a two-component mixture; the incoming pairs are drawn
// from three, two of which share their mean.
Pairs pairs_sample(int n, int seed) {
    rh::set_seed(seed);
    const std::string N = std::to_string(n);
    Pairs p;
    p.m = rh::vec("rnorm(" + N + ")");
    p.y = p.m + rh::vec("ifelse(runif(" + N + ") < 0.6, rnorm(" + N + ", -0.5, 0.4), rnorm(" +
                        N + ", 1.5, 1.2))");
    p.theta = rh::mat("cbind(c(0, 0, 1.5), c(1, 3, 0.5))[sample(3, " + N + ", TRUE), ]");
    return p;
}

}  // namespace

// The sweep replays in R: the same uniforms, gammas and normals in the same
// order, the same labels and counts, and the stream ends at the same place.
TEST(BlocksDpMeanVar, UrnSweepMatchesRReplay) {
    rh::eval(kMeanVarUrnInR);
    struct Case {
        double kappa, nu0, delta0, alpha;
    };
    const Case cases[] = {{1.0, 4.0, 2.0, 1.0}, {0.3, 8.0, 5.0, 0.2}, {5.0, 3.0, 0.5, 6.0}};
    int seed = 0;
    for (const Case& c : cases) {
        ++seed;
        Pairs p = pairs_sample(35, seed);
        rh::assign("y", p.y);
        rh::assign("m", p.m);
        rh::assign("theta", p.theta);
        arma::vec counts;
        arma::Col<int> labels;
        rh::set_seed(50 + seed);
        const arma::vec e =
            sregdpmuis2igen_(p.y, p.m, p.theta, c.kappa, c.nu0, c.delta0, c.alpha, counts, labels);
        const double next = rh::num("runif(1)");
        rh::set_seed(50 + seed);
        rh::eval("ref <- sregmv_r(y, m, theta, " + std::to_string(c.kappa) + ", " +
                 std::to_string(c.nu0) + ", " + std::to_string(c.delta0) + ", " +
                 std::to_string(c.alpha) + ")");
        EXPECT_EQ(next, rh::num("runif(1)")) << "case " << seed;
        EXPECT_TRUE(arma::approx_equal(arma::conv_to<arma::vec>::from(labels),
                                       rh::vec("ref$labels"), "absdiff", 0.0))
            << "case " << seed;
        EXPECT_TRUE(arma::approx_equal(counts, rh::vec("ref$counts"), "absdiff", 0.0));
        EXPECT_TRUE(arma::approx_equal(e, p.y - p.m, "absdiff", 0.0));
        bt::expect_dense(counts, labels, 35);
    }
}

// Two pairs with one mean and different variances are two clusters: the
// observations near the mean stay with the narrow pair, the far ones with
// the wide pair (merged by their mean they would be one cluster).
TEST(BlocksDpMeanVar, PairsWithEqualMeansStaySeparate) {
    const arma::vec y = {0.0, 1e-4, -1e-4, 30.0, -30.0, 25.0}, m(6, arma::fill::zeros);
    arma::mat theta = {{0.0, 1e-6}, {0.0, 1e-6}, {0.0, 1e-6},
                       {0.0, 1e6},  {0.0, 1e6},  {0.0, 1e6}};
    arma::vec counts;
    arma::Col<int> labels;
    rh::set_seed(9);
    sregdpmuis2igen_(y, m, theta, 1.0, 4.0, 2.0, 1e-9, counts, labels);
    EXPECT_TRUE(arma::approx_equal(counts, arma::vec{3.0, 3.0}, "absdiff", 0.0));
    EXPECT_TRUE(arma::all(labels == arma::Col<int>({1, 1, 1, 2, 2, 2})));
}

// Every observation far from all pairs: each natural-scale weight underflows
// to 0 (and 0/0 would open a fresh pair); on the log scale the nearest pair
// takes the observation and nothing but the uniforms is drawn.
TEST(BlocksDpMeanVar, FarObservationsJoinTheNearestPair) {
    const arma::vec y = {2000.0, 2001.0}, m(2, arma::fill::zeros);
    arma::mat theta = {{0.0, 1.0}, {40.0, 1.0}};
    arma::vec counts;
    arma::Col<int> labels;
    const double after = bt::next_uniform_after(3, [&] {
        sregdpmuis2igen_(y, m, theta, 1e-6, 1e9, 1e9, 1.0, counts, labels);
    });
    EXPECT_EQ(after, bt::next_uniform_after_r(3, "runif(2)"));
    EXPECT_TRUE(arma::approx_equal(counts, arma::vec{2.0}, "absdiff", 0.0));
    EXPECT_TRUE(arma::all(labels == 1));
}

TEST(BlocksDpMeanVar, UrnSweepEdges) {
    // One observation leaves its pair empty and always draws a fresh one:
    // one uniform, one gamma, one normal.
    arma::vec counts;
    arma::Col<int> labels;
    double after = bt::next_uniform_after(6, [&] {
        sregdpmuis2igen_(arma::vec{2.0}, arma::vec{0.0}, arma::mat{{0.3, 1.0}}, 1.0, 4.0, 2.0,
                         1.0, counts, labels);
    });
    EXPECT_EQ(after, bt::next_uniform_after_r(6, "runif(1); rgamma(1, 2.5); rnorm(1)"));
    EXPECT_TRUE(arma::approx_equal(counts, arma::vec{1.0}, "absdiff", 0.0));
    EXPECT_EQ(labels(0), 1);
    // No observation: empty results, nothing drawn.
    after = bt::next_uniform_after(6, [&] {
        const arma::vec e = sregdpmuis2igen_(arma::vec(), arma::vec(), arma::mat(0, 2), 1.0, 4.0,
                                             2.0, 1.0, counts, labels);
        EXPECT_EQ(e.n_elem, 0u);
    });
    EXPECT_EQ(after, bt::next_uniform_after_r(6, "NULL"));
    EXPECT_EQ(counts.n_elem, 0u);
    EXPECT_EQ(labels.n_elem, 0u);
    // Allocations of many sizes and concentrations are dense.
    for (int seed = 1; seed <= 10; ++seed) {
        Pairs p = pairs_sample(1 + 9 * seed, seed);
        sregdpmuis2igen_(p.y, p.m, p.theta, 0.5, 5.0, 3.0, 0.3 * seed, counts, labels);
        bt::expect_dense(counts, labels, p.y.n_elem);
    }
}

// Settings and shapes are refused before any draw, naming the argument.
TEST(BlocksDpMeanVar, UrnSweepRefusesBadInput) {
    const arma::vec y = {0.5, -0.2}, m(2, arma::fill::zeros);
    const arma::mat theta = {{0.0, 1.0}, {0.0, 1.0}};
    const double nan = std::nan(""), inf = INFINITY;
    arma::vec counts;
    arma::Col<int> labels;
    struct Case {
        double kappa, nu0, delta0, alpha;
        const char* name;
    };
    const Case cases[] = {{0.0, 4, 2, 1, "kappa"},  {-1.0, 4, 2, 1, "kappa"},
                          {nan, 4, 2, 1, "kappa"},  {inf, 4, 2, 1, "kappa"},
                          {1, 0.0, 2, 1, "nu0"},    {1, 4, -2.0, 1, "delta0"},
                          {1, 4, 2, 0.0, "alpha"},  {1, 4, 2, nan, "alpha"}};
    for (const Case& c : cases) {
        const double after = bt::next_uniform_after(2, [&] {
            try {
                sregdpmuis2igen_(y, m, theta, c.kappa, c.nu0, c.delta0, c.alpha, counts, labels);
                ADD_FAILURE() << c.name << " accepted";
            } catch (const std::invalid_argument& err) {
                EXPECT_NE(std::string(err.what()).find(c.name), std::string::npos) << err.what();
            }
        });
        EXPECT_EQ(after, bt::next_uniform_after_r(2, "NULL"));
    }
    EXPECT_THROW(sregdpmuis2igen_(y, arma::vec{0.0}, theta, 1, 4, 2, 1, counts, labels),
                 std::invalid_argument);
    EXPECT_THROW(sregdpmuis2igen_(y, m, arma::mat(2, 1), 1, 4, 2, 1, counts, labels),
                 std::invalid_argument);
    EXPECT_THROW(sregdpmuis2igen_(y, m, arma::mat(3, 2, arma::fill::ones), 1, 4, 2, 1, counts,
                                  labels),
                 std::invalid_argument);
    EXPECT_THROW(sregdpmuis2igen_(y, m, arma::mat{{0.0, 1.0}, {nan, 1.0}}, 1, 4, 2, 1, counts,
                                  labels),
                 std::invalid_argument);
    EXPECT_THROW(sregdpmuis2igen_(y, m, arma::mat{{0.0, 1.0}, {0.0, 0.0}}, 1, 4, 2, 1, counts,
                                  labels),
                 std::invalid_argument);
}
