/*
 * Replays C++ draws in R from the same seed and compares them, covering the Polya-urn sweep over
 * cluster labels, the gamma draws of cluster values and the steps for the concentration.
 * sregdpgen_ turns data and per-observation lambdas into counts and labels; regdplamgen_ turns
 * those labels and the residuals into cluster values and the lambdas of the next sweep. Both sides
 * share R's random number stream, so a replay has to reseed first, and a uniform read afterwards
 * shows whether both used it equally. The remaining tests use moments, numerical integration or
 * refused input.
 */
#include "blocks/blocks.h"
#include "blocks_testing.h"

#include <cmath>
#include <stdexcept>

namespace {

// A direct R transcription of one Polya-urn sweep (natural-scale weights,
// which are exact for the moderate data used with it).
const char* kUrnInR = R"(
sregdp_r <- function(y, m, s2, lam, nu, alpha) {
  n <- length(y); vals <- sort(unique(lam)); lab <- match(lam, vals)
  cnt <- tabulate(lab, length(vals)); r <- (y - m)^2 / s2
  for (i in seq_len(n)) {
    if (cnt[lab[i]] >= 1) cnt[lab[i]] <- cnt[lab[i]] - 1
    t <- dt((y[i] - m[i]) / sqrt(s2), nu) / sqrt(s2)
    w <- c(alpha * t, cnt * dnorm(y[i], m[i], sqrt(s2 / vals))) / (n + alpha - 1)
    p <- w / sum(w); u <- runif(1); j <- which(u < cumsum(p))[1]
    if (is.na(j)) j <- 1
    if (j == 1) {
      vals <- c(vals, 2 * rgamma(1, (nu + 1) / 2) / (nu + r[i])); cnt <- c(cnt, 1)
      lab[i] <- length(vals)
    } else { cnt[j - 1] <- cnt[j - 1] + 1; lab[i] <- j - 1 }
  }
  used <- sort(unique(lab))
  list(labels = match(lab, used), counts = tabulate(match(lab, used)))
}
)";

// One sweep's input: observations y, fitted values m and one scale weight lam per observation. No
// labels are stored, as equal entries of lam mean the same cluster.
struct Sample {
    arma::vec y, m, lam;
};

// The three vectors come from one stream after seeding, so their order m, y, lam is part of the
// result: swapping two lines changes the sample a seed gives.
Sample sample(int n, int seed) {
    rh::set_seed(seed);
    Sample s;
    s.m = rh::vec("rnorm(" + std::to_string(n) + ")");
    s.y = s.m + rh::vec("rt(" + std::to_string(n) + ", 3)");
    // Only three values can occur, so observations tie and start in at most three clusters;
    // continuous draws would put each one alone.
    s.lam = rh::vec("sample(c(0.5, 1, 2), " + std::to_string(n) + ", replace = TRUE)");
    return s;
}

// Labels 1, 2, ..., K, 1, 2, ... of n observations.
arma::Col<int> cyclic(int n, int K) {
    arma::Col<int> labels(n);
    // With n = 5 and K = 3 this gives 1, 2, 3, 1, 2. Labels are one-based: label k refers to entry
    // k - 1 of the cluster values.
    for (int i = 0; i < n; ++i) labels(i) = i % K + 1;
    return labels;
}

}  // namespace

// The sweep replays in R: same uniforms, same gammas for new clusters, same
// final labels, and the stream ends at the same place.
TEST(BlocksDpScale, UrnSweepMatchesRReplay) {
    rh::eval(kUrnInR);
    for (int seed : {1, 2, 3}) {
        Sample s = sample(40, seed);
        rh::assign("y", s.y);
        rh::assign("m", s.m);
        rh::assign("lam", s.lam);
        arma::vec counts;
        arma::Col<int> labels;
        // This gives 0.5, 1 and 1.5, which std::to_string passes to R exactly with its six
        // decimals.
        const double alpha = 0.5 * seed;
        rh::set_seed(100 + seed);
        arma::vec e = sregdpgen_(s.y, s.m, 1.3, s.lam, 4.0, alpha, counts, labels);
        // Has to be read before reseeding, because it records where the sweep left the stream. One
        // draw more or fewer in either language would make the later comparison fail.
        const double next = rh::num("runif(1)");
        rh::set_seed(100 + seed);
        rh::eval("ref <- sregdp_r(y, m, 1.3, lam, 4, " + std::to_string(alpha) + ")");
        EXPECT_EQ(next, rh::num("runif(1)"));
        // The tolerance is 0 because labels are integers. The numbering has to agree too, not just
        // the partition: the R code closes gaps while keeping the order of the surviving clusters.
        EXPECT_TRUE(arma::approx_equal(arma::conv_to<arma::vec>::from(labels),
                                       rh::vec("ref$labels"), "absdiff", 0.0));
        EXPECT_TRUE(arma::approx_equal(counts, rh::vec("ref$counts"), "absdiff", 0.0));
        // The return value is the plain residual, not divided by the scale 1.3; regdplamgen_ takes
        // it in this form along with s2.
        EXPECT_TRUE(arma::approx_equal(e, s.y - s.m, "absdiff", 0.0));
        bt::expect_dense(counts, labels, 40);
    }
}

TEST(BlocksDpScale, AllocationsAreDenseAndCountsSumToN) {
    for (int seed = 1; seed <= 20; ++seed) {
        // Sizes run from 8 to 141 while alpha rises from 0.1 to 2.
        Sample s = sample(1 + 7 * seed, seed);
        arma::vec counts;
        arma::Col<int> labels;
        sregdpgen_(s.y, s.m, 0.8, s.lam, 3.0, 0.1 * seed, counts, labels);
        bt::expect_dense(counts, labels, s.y.n_elem);
    }
    // One observation always opens a new cluster: one uniform, then one gamma.
    arma::vec counts;
    arma::Col<int> labels;
    double after = bt::next_uniform_after(5, [&] {
        sregdpgen_(arma::vec{2.0}, arma::vec{0.0}, 1.0, arma::vec{0.3}, 4.0, 1.0, counts,
                   labels);
    });
    // The shape is (nu + 1) / 2 = 2.5 for nu = 4. Taking out the only observation leaves no
    // occupied cluster, so the choice is certain, yet its uniform is still used up.
    EXPECT_EQ(after, bt::next_uniform_after_r(5, "runif(1); rgamma(1, 2.5)"));
    EXPECT_TRUE(arma::approx_equal(counts, arma::vec{1.0}, "absdiff", 0.0));
    EXPECT_EQ(labels(0), 1);
    // No observation: empty results, nothing drawn.
    after = bt::next_uniform_after(5, [&] {
        // counts and labels still hold the one-observation results here, so the size checks below
        // also show that the call resets them.
        arma::vec e = sregdpgen_(arma::vec(), arma::vec(), 1.0, arma::vec(), 4.0, 1.0, counts,
                                 labels);
        EXPECT_EQ(e.n_elem, 0u);
    });
    EXPECT_EQ(after, bt::next_uniform_after_r(5, "NULL"));
    EXPECT_EQ(counts.n_elem, 0u);
    EXPECT_EQ(labels.n_elem, 0u);
}

// An observation far from every cluster: every natural-scale weight would
// underflow to 0; on the log scale the nearest cluster still wins.
TEST(BlocksDpScale, FarObservationJoinsTheNearestCluster) {
    arma::vec y = {0.0, 0.1, -0.1, 100.0}, m(4, arma::fill::zeros);
    // Equal lambdas put all four in one cluster with standard deviation 1 / sqrt(0.25) = 2. The
    // value 100 is then 50 deviations out, with a log density near -1250, and exp of that is 0 in
    // a double.
    arma::vec lam(4, arma::fill::value(0.25));
    arma::vec counts;
    arma::Col<int> labels;
    for (int seed = 1; seed <= 5; ++seed) {
        rh::set_seed(seed);
        // With nu = 1e6 the density for a new cluster is close to a normal with variance 1, about
        // -4975 on the log scale at 100. The old cluster therefore wins by a wide margin even
        // before alpha = 1e-6 counts against a new one.
        sregdpgen_(y, m, 1.0, lam, 1e6, 1e-6, counts, labels);
        EXPECT_TRUE(arma::approx_equal(counts, arma::vec{4.0}, "absdiff", 0.0));
    }
}

TEST(BlocksDpScale, UrnInputErrors) {
    arma::vec counts;
    arma::Col<int> labels;
    EXPECT_ANY_THROW(sregdpgen_(arma::vec(3), arma::vec(2), 1.0, arma::vec(3), 4.0, 1.0,
                                counts, labels));
    // A NaN equals nothing, itself included, so it cannot be matched to a cluster by value.
    EXPECT_ANY_THROW(sregdpgen_(arma::vec(3, arma::fill::zeros), arma::vec(3, arma::fill::zeros),
                                1.0, arma::vec{1.0, NAN, 2.0}, 4.0, 1.0, counts, labels));
    EXPECT_ANY_THROW(sregdpgen_(arma::vec(3, arma::fill::zeros), arma::vec(3, arma::fill::zeros),
                                1.0, arma::vec{1.0, 2.0}, 4.0, 1.0, counts, labels));
}

TEST(BlocksDpScale, ClusterValuesMatchRInLabelOrder) {
    arma::vec e = {0.5, -1.0, 2.0, 0.1};
    arma::Col<int> labels = {2, 1, 2, 4};  // label 3 has no member
    arma::vec lam, root, inv;
    rh::set_seed(7);
    // The empty vector stands in the place of the counts, so the cluster sizes 1, 2, 0, 1 have to
    // follow from the labels.
    arma::rowvec v = regdplamgen_(e, 2.0, labels, arma::vec(), 3.0, lam, root, inv);
    rh::set_seed(7);
    // Shapes are (nu + size) / 2 with nu = 3. Label 3 takes its draw although it is empty;
    // skipping it would shift the gamma for label 4.
    arma::vec g = rh::vec("c(rgamma(1, 2), rgamma(1, 2.5), rgamma(1, 1.5), rgamma(1, 2))");
    // Each S is the cluster's sum of squared residuals over s2 = 2, and the rate is (S + nu) / 2.
    // Cluster 2 has S = 2.125 and rate 2.5625; the empty cluster has S = 0 and rate 1.5.
    const double S1 = 0.5, S2 = (0.25 + 4.0) / 2.0, S4 = 0.01 / 2.0;
    arma::rowvec expected = {g(0) / ((S1 + 3.0) / 2), g(1) / ((S2 + 3.0) / 2), g(2) / 1.5,
                             g(3) / ((S4 + 3.0) / 2)};
    EXPECT_LT(arma::abs(v - expected).max(), 1e-12);
    // Each observation receives the value of its own label, so v(2), drawn for the empty label 3,
    // appears nowhere.
    arma::vec lamexp = {v(1), v(0), v(1), v(3)};
    EXPECT_TRUE(arma::approx_equal(lam, lamexp, "absdiff", 0.0));
    EXPECT_TRUE(arma::approx_equal(root, arma::sqrt(lamexp), "absdiff", 0.0));
    EXPECT_NEAR(inv(0), 1.0 / std::sqrt(v(1)), 1e-15);
    EXPECT_ANY_THROW(regdplamgen_(arma::vec(), 1.0, arma::Col<int>(), arma::vec(), 3.0, lam,
                                  root, inv));
}

// A label below 1 names no cluster (it would give the observation lambda 0
// and an infinite weight 1/sqrt(lambda)): refused before any draw.
TEST(BlocksDpScale, ClusterValuesRefuseLabelsOutsideTheClusters) {
    const arma::vec e = {0.5, -1.0, 2.0};
    arma::vec lam, root, inv;
    // Valid labels come before the bad one in both vectors, so a check made while drawing would
    // already have moved the stream.
    for (const arma::Col<int>& labels : {arma::Col<int>{2, 1, 0}, arma::Col<int>{1, -3, 1}}) {
        rh::set_seed(7);
        EXPECT_THROW(regdplamgen_(e, 1.0, labels, arma::vec(), 3.0, lam, root, inv),
                     std::invalid_argument);
        const double next = rh::num("runif(1)");
        rh::set_seed(7);
        EXPECT_EQ(next, rh::num("runif(1)"));
    }
}

TEST(BlocksDpScale, ConcentrationStepsMatchR) {
    arma::vec x(25, arma::fill::ones);
    arma::rowvec clusters(4, arma::fill::ones);
    rh::set_seed(3);
    const double eta = udpmgen_(x, clusters, 1.7);
    rh::set_seed(3);
    // The beta parameters are alpha + 1 = 2.7 and the 25 observations.
    EXPECT_DOUBLE_EQ(eta, rh::num("rbeta(1, 2.7, 25)"));
    rh::set_seed(3);
    // Only the row count of x enters: another number of columns and nine clusters instead of four
    // leave the draw unchanged.
    EXPECT_DOUBLE_EQ(udpmgen_(arma::mat(25, 2), arma::mat(1, 9), 1.7), eta);

    double ord = NAN;
    rh::set_seed(4);
    const double alpha = alphadpmgen_(x, clusters, 0.3, 2.0, 1.5, 1, 0.8, ord);
    // Here L is about 2.704, the odds 5 / 67.6 = 0.074 and pi 0.069, so shape 6 is picked in about
    // 7% of draws and shape 5 otherwise. The ordinate at 0.8 averages both gamma densities with
    // these weights instead of using the shape picked.
    rh::eval("L <- 1.5 - log(0.3); odds <- (2 + 4 - 1)/(25*L); pi <- odds/(1 + odds);"
             "set.seed(4); u <- runif(1); sh <- if (pi >= u) 6 else 5;"
             "a <- rgamma(1, sh)/L;"
             "o <- pi*dgamma(0.8, 6, L) + (1 - pi)*dgamma(0.8, 5, L)");
    EXPECT_NEAR(alpha, rh::num("a"), 1e-12);
    EXPECT_NEAR(ord, rh::num("o"), 1e-12);
    double ordm = NAN;
    rh::set_seed(4);
    // The number of clusters is read from the columns, so a matrix of 2 by 4 still means four.
    EXPECT_EQ(alphadpmgen_(arma::mat(25, 2), arma::mat(2, 4), 0.3, 2.0, 1.5, 1, 0.8, ordm),
              alpha);
    EXPECT_EQ(ordm, ord);
    // Any flag tried here other than 1 sets the ordinate to 0; the NaN start shows that it is
    // really written.
    for (int flag : {0, 2}) {
        ord = NAN;
        alphadpmgen_(x, clusters, 0.3, 2.0, 1.5, flag, 0.8, ord);
        EXPECT_EQ(ord, 0.0);
    }
}

// The concentration ordinate is a density in alpha: it integrates to 1.
TEST(BlocksDpScale, ConcentrationOrdinateIntegratesToOne) {
    arma::vec x(40, arma::fill::ones);
    for (int k : {1, 3, 12}) {
        arma::rowvec clusters(k, arma::fill::ones);
        // The largest case, k = 12, has shape 13 at most and rate 1 - log(0.2) = 2.609, so its
        // mean is at most about 5 and the mass beyond 40 is negligible.
        const double h = 1e-3;
        double total = 0.0;
        for (int i = 1; i <= 40000; ++i) {  // midpoint rule on (0, 40)
            double ord = 0.0;
            alphadpmgen_(x, clusters, 0.2, 1.0, 1.0, 1, (i - 0.5) * h, ord);
            total += ord * h;
        }
        EXPECT_NEAR(total, 1.0, 1e-6) << k;
    }
}

// Large samples: cluster values and alpha against their gamma full conditionals.
TEST(BlocksDpScale, DrawMomentsMatchFullConditionals) {
    const int G = 30000;
    arma::vec e = {0.5, -1.0, 2.0};
    arma::Col<int> labels = {1, 1, 2};
    arma::vec lam, root, inv;
    arma::mat v(2, G);
    arma::vec alphas(G), x(30, arma::fill::ones);
    arma::rowvec clusters(5, arma::fill::ones);
    double ord;
    rh::set_seed(29);
    for (int g = 0; g < G; ++g) {
        v.col(g) = regdplamgen_(e, 1.0, labels, arma::vec(), 4.0, lam, root, inv).t();
        alphas(g) = alphadpmgen_(x, clusters, 0.4, 1.0, 2.0, 0, 0.0, ord);
    }
    // Cluster 1 has two members with squared residuals 0.25 + 1, giving shape 3 and rate 2.625;
    // cluster 2 has one with 4, giving shape 2.5 and rate 4.
    const double shape[2] = {(2 + 4.0) / 2, (1 + 4.0) / 2};
    const double rate[2] = {(1.25 + 4.0) / 2, (4.0 + 4.0) / 2};
    for (int k = 0; k < 2; ++k) {
        const double mean = shape[k] / rate[k], var = shape[k] / (rate[k] * rate[k]);
        EXPECT_NEAR(arma::mean(v.row(k)), mean, 4.0 * std::sqrt(var / G));
        // The relative standard error of a gamma sample variance is sqrt((2 + 6 / shape) / G),
        // about 0.012 here, so 6% allows roughly five of them.
        EXPECT_NEAR(arma::var(v.row(k)), var, 0.06 * var);
    }
    const double L = 2.0 - std::log(0.4), odds = (1.0 + 5 - 1) / (30 * L), pi = odds / (1 + odds);
    const double mean = (pi * 6 + (1 - pi) * 5) / L;
    // A gamma with shape s and rate L has second moment s(s + 1) / L^2. The mixture's variance
    // must come from the mixed moments, since averaging the two variances would miss the gap
    // between the means.
    const double second = (pi * 6 * 7 + (1 - pi) * 5 * 6) / (L * L);
    EXPECT_NEAR(arma::mean(alphas), mean, 4.0 * std::sqrt((second - mean * mean) / G));
}

// The allocation a sampler carries between sweeps gives the draws of the
// routines called afresh each sweep: sregdpgen_ on every observation's
// lambda, then regdplamgen_.  Equal cluster values count as one cluster.
TEST(BlocksDpScale, CarriedAllocationReplaysTheSweepRoutines) {
    struct Case {
        const char* name;
        arma::Col<int> labels;
        arma::rowvec values;
    };
    const Case cases[] = {
        {"one cluster", arma::Col<int>(60, arma::fill::ones), arma::rowvec{1.0}},
        {"unsorted values", cyclic(60, 3), arma::rowvec{2.0, 0.5, 1.0}},
        {"equal values", cyclic(60, 4), arma::rowvec{2.0, 0.5, 2.0, 0.5}},
    };
    for (const Case& c : cases) {
        Sample s = sample(60, 4);
        dpscale::allocation a(arma::vec(60, arma::fill::ones));
        a.labels = c.labels;
        a.values = c.values;
        // Counts must agree with the labels before the first sweep, so they are rebuilt after both
        // fields are replaced.
        a.counts.zeros(c.values.n_elem);
        for (int k : c.labels) a.counts(k - 1) += 1.0;
        arma::vec lam(60);
        // The separate routines see only these lambdas. In the case of equal values, labels 1 and
        // 3 both become 2.0 and cannot be told apart, so the carried allocation has to merge them
        // as well.
        for (arma::uword i = 0; i < 60; ++i) lam(i) = c.values(c.labels(i) - 1);
        const double s2 = 1.3, nu = 4.0, alpha = 1.5;
        arma::vec counts, lamobs, root, inv, carriedroot;
        arma::Col<int> labels;
        for (int sweep = 0; sweep < 5; ++sweep) {
            rh::set_seed(40 + sweep);
            const arma::vec e = sregdpgen_(s.y, s.m, s2, lam, nu, alpha, counts, labels);
            const arma::rowvec v = regdplamgen_(e, s2, labels, counts, nu, lamobs, root, inv);
            const double next = rh::num("runif(1)");
            rh::set_seed(40 + sweep);
            // reallocate must run before drawvalues, which receives neither data nor s2 and so
            // depends on what the sweep left in the allocation.
            dpscale::reallocate(a, s.y, s.m, s2, nu, alpha);
            dpscale::drawvalues(a, nu, carriedroot);
            EXPECT_EQ(next, rh::num("runif(1)")) << c.name << " sweep " << sweep;
            EXPECT_TRUE(arma::all(a.labels == labels)) << c.name << " sweep " << sweep;
            EXPECT_TRUE(arma::approx_equal(a.counts, counts, "absdiff", 0.0)) << c.name;
            EXPECT_TRUE(arma::approx_equal(a.values, v, "absdiff", 0.0)) << c.name;
            EXPECT_TRUE(arma::approx_equal(carriedroot, root, "absdiff", 0.0)) << c.name;
            // The separate routines need the new lambdas handed over, whereas the allocation keeps
            // its own state from sweep to sweep.
            lam = lamobs;
            s.m += 0.1;  // the next sweep's fitted values
        }
    }
    // Lengths that do not match the allocation, and no observation at all.
    dpscale::allocation a(3, 1.0);
    arma::vec root;
    EXPECT_THROW(dpscale::reallocate(a, arma::vec(2), arma::vec(3), 1.0, 4.0, 1.0),
                 std::invalid_argument);
    // An allocation of size 0 can be built; it is the draw of values that refuses it.
    dpscale::allocation none(0, 1.0);
    EXPECT_THROW(dpscale::drawvalues(none, 4.0, root), std::invalid_argument);
}
