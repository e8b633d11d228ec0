/*
 * Checks the draws of error variances, error precisions and blockwise smoothness parameters. Each
 * routine adds the sample size to the prior degrees of freedom and a sum of squares to the prior
 * rate, reports both updated values through reference arguments, and draws a gamma variate from
 * their halves. Exact tests reseed R and replay that gamma; a large-sample test compares moments
 * with the theoretical ones. Other tests check that bad shapes or rates are refused before the
 * random stream moves.
 */
#include "blocks/blocks.h"
#include "blocks_testing.h"

#include <cmath>

namespace {

// Three smoothness blocks of sizes 2, 3, 1 with base precisions K_j = R_j'R_j.
struct Blocks {
    arma::field<arma::vec> b0 = arma::field<arma::vec>(3);
    arma::field<arma::mat> R = arma::field<arma::mat>(3);
    // The sizes must add up to the length of beta, 2 + 3 + 1 = 6, because the blocks are read from
    // it back to back.
    arma::Col<int> kf = {2, 3, 1};
    arma::vec nu0 = {2.0, 3.0, 4.0};
    arma::vec d0 = {1.0, 0.5, 2.0};
    arma::vec c = {1.5, 0.5, 2.0};
    arma::vec beta = {0.3, -0.2, 1.0, 0.5, 0.1, -0.7};
    Blocks() {
        for (int j = 0; j < 3; ++j) {
            b0(j) = arma::vec(kf(j), arma::fill::value(0.1 * j));
            // Adding 1 + j to the diagonal of a constant 0.2 matrix keeps A positive definite, so
            // the Cholesky factorisation succeeds. The factor is upper triangular, as K_j =
            // R_j'R_j requires.
            arma::mat A(kf(j), kf(j), arma::fill::value(0.2));
            A.diag() += 1.0 + j;
            R(j) = arma::chol(A);
        }
    }
};

}  // namespace

TEST(BlocksScales, VarianceAndPrecisionDrawsMatchR) {
    arma::vec e = {0.5, -1.0, 2.0, 0.25};
    double nu1 = 0, d1 = 0, nu1t = 0, d1t = 0;
    rh::set_seed(5);
    const double s2 = s2reggen_(e, 4, 3.0, 2.0, nu1, d1);
    // Restarting from the same seed gives both routines the same gamma variate, which makes the
    // second draw the reciprocal of the first.
    rh::set_seed(5);
    const double tau = tau2reggen_(e, 4, 3.0, 2.0, nu1t, d1t);
    EXPECT_EQ(nu1, 7.0);
    // The squares 0.25 + 1 + 4 + 0.0625 add up to 5.3125, so with the prior 2 the rate is 7.3125;
    // the degrees of freedom are 3 + 4 = 7.
    EXPECT_DOUBLE_EQ(d1, 5.3125 + 2.0);
    EXPECT_EQ(nu1t, nu1);
    EXPECT_EQ(d1t, d1);
    rh::set_seed(5);
    EXPECT_NEAR(s2, (d1 / 2) / rh::num("rgamma(1, 3.5)"), 1e-12);
    EXPECT_NEAR(s2 * tau, 1.0, 1e-12);
    double nu1u = 0;
    EXPECT_DOUBLE_EQ(s2regupdate_(e, 4, 3.0, 2.0, nu1u), d1);
    EXPECT_EQ(nu1u, 7.0);
    // An empty residual vector with n = 0 is a draw from the prior.
    s2reggen_(arma::vec(), 0, 3.0, 2.0, nu1, d1);
    EXPECT_EQ(nu1, 3.0);
    EXPECT_EQ(d1, 2.0);
}

TEST(BlocksScales, NonPositiveShapeOrRateIsRefused) {
    arma::vec e = {0.5};
    double nu1 = 0, d1 = 0;
    // Refusals come before any draw.
    double after = bt::next_uniform_after(6, [&] {
        // The rate becomes 0.25 - 3 = -2.75. The next call leaves a shape of 0 with n = 0, and the
        // one after passes a NaN, which an ordinary test for nu <= 0 would let through.
        EXPECT_THROW(s2reggen_(e, 1, 1.0, -3.0, nu1, d1), std::invalid_argument);
        EXPECT_THROW(tau2reggen_(e, 0, 0.0, 1.0, nu1, d1), std::invalid_argument);
        EXPECT_THROW(s2reggen_(e, 1, NAN, 1.0, nu1, d1), std::invalid_argument);
        EXPECT_THROW(s2treggensn_(e, 1, arma::mat(1, 1, arma::fill::ones), arma::vec{0.0},
                                  arma::vec{1.0}, 0.0, 0.0, 2.0, -5.0, nu1, d1),
                     std::invalid_argument);
    });
    // "NULL" draws nothing in R, so equality means that none of the refused calls consumed a
    // random number.
    EXPECT_EQ(after, bt::next_uniform_after_r(6, "NULL"));
    Blocks b;
    // The quadratic form of a block is divided by its c, so a zero here cannot be used.
    b.c(1) = 0.0;
    arma::vec nu1v(3), d1v(3), lam(3);
    EXPECT_THROW(lamstgen_(b.beta, b.b0, b.R, b.kf, b.nu0, b.d0, 3, b.c, nu1v, d1v, lam),
                 std::invalid_argument);
}

TEST(BlocksScales, SmoothnessDrawsMatchRBlockByBlock) {
    Blocks b;
    arma::vec nu1(3), d1(3), lam(3);
    rh::set_seed(9);
    arma::vec lamst = lamstgen_(b.beta, b.b0, b.R, b.kf, b.nu0, b.d0, 3, b.c, nu1, d1, lam);
    int off = 0;
    rh::set_seed(9);
    for (int j = 0; j < 3; ++j) {
        // off is the position in beta where block j starts: 0, 2 and then 5.
        arma::vec dev = b.beta.rows(off, off + b.kf(j) - 1) - b.b0(j);
        const double q = arma::as_scalar(dev.t() * b.R(j).t() * b.R(j) * dev) / b.c(j);
        EXPECT_EQ(nu1(j), b.kf(j) + b.nu0(j));
        EXPECT_NEAR(d1(j), q + b.d0(j), 1e-12);
        // One gamma per block in block order, with shapes (2 + 2)/2 = 2, (3 + 3)/2 = 3 and (1 +
        // 4)/2 = 2.5. Halves of whole numbers pass through to_string's six decimals without loss.
        const double g = rh::num("rgamma(1, " + std::to_string(nu1(j) / 2.0) + ")");
        EXPECT_NEAR(lamst(j), g / (d1(j) / 2.0), 1e-8);
        EXPECT_NEAR(lam(j), lamst(j) / b.c(j), 1e-12);
        off += b.kf(j);
    }
    // Prior means as beta: d1 = d0.  Unit divisors: lam = lamst.
    arma::vec means = arma::join_cols(b.b0(0), b.b0(1), b.b0(2));
    b.c.ones();
    lamst = lamstgen_(means, b.b0, b.R, b.kf, b.nu0, b.d0, 3, b.c, nu1, d1, lam);
    EXPECT_TRUE(arma::approx_equal(d1, b.d0, "absdiff", 1e-14));
    EXPECT_TRUE(arma::approx_equal(lam, lamst, "absdiff", 0.0));
    // No blocks: nothing drawn, nothing written.
    arma::vec keep = {7.0, 7.0, 7.0};
    // Marker values that would reveal a write when the number of blocks is 0.
    nu1 = keep;
    double after = bt::next_uniform_after(2, [&] {
        EXPECT_EQ(lamstgen_(b.beta, b.b0, b.R, b.kf, b.nu0, b.d0, 0, b.c, nu1, d1, lam).n_elem,
                  0u);
    });
    EXPECT_EQ(after, bt::next_uniform_after_r(2, "NULL"));
    EXPECT_TRUE(arma::approx_equal(nu1, keep, "absdiff", 0.0));
    // A block past the end of beta.
    b.kf(2) = 5;
    // The blocks now claim 2 + 3 + 5 = 10 elements while beta holds 6.
    EXPECT_ANY_THROW(lamstgen_(b.beta, b.b0, b.R, b.kf, b.nu0, b.d0, 3, b.c, nu1, d1, lam));
}

// The skew-normal variance integrates the coefficient of z out; with w = 0
// it is the plain variance draw on y - X beta - delta0 z.
TEST(BlocksScales, SkewNormalVarianceDraw) {
    arma::mat X = bt::design(12, 2, 4);
    arma::vec beta = {0.5, 1.0};
    arma::vec z = arma::abs(rh::vec("rnorm(12)"));
    arma::vec y = X * beta + 0.7 * z + rh::vec("rnorm(12)");
    double nu1 = 0, d1 = 0, nu1p = 0, d1p = 0;
    rh::set_seed(14);
    const double a = s2treggensn_(y, 12, X, beta, z, 0.7, 0.0, 3.0, 1.0, nu1, d1);
    rh::set_seed(14);
    const double b = s2reggen_(y - X * beta - 0.7 * z, 12, 3.0, 1.0, nu1p, d1p);
    // With w = 0 the correction for z disappears, so both routines see the same rate, and the
    // shared seed gives the same gamma.
    EXPECT_DOUBLE_EQ(a, b);
    EXPECT_EQ(nu1, nu1p);
    s2treggensn_(y, 12, X, beta, z, 0.7, 2.0, 3.0, 1.0, nu1, d1);
    arma::vec u = y - X * beta - 0.7 * z;
    const double zu = arma::dot(z, u);
    // This is d0 plus u'(I + w zz')^-1 u, expanded with the rank-one inverse formula so that no
    // matrix has to be inverted; here w = 2 and d0 = 1.
    EXPECT_NEAR(d1, 1.0 + arma::dot(u, u) - 2.0 * zu * zu / (2.0 * arma::dot(z, z) + 1.0),
                1e-10);
}

// Large samples against the inverse-gamma and gamma moments.
TEST(BlocksScales, DrawMomentsMatchFullConditionals) {
    arma::vec e = {0.5, -1.0, 2.0, 0.25, 1.5, -0.3};
    const int G = 40000;
    arma::vec s2(G), tau(G), lam0(G);
    double nu1 = 0, d1 = 0;
    Blocks b;
    arma::vec nu1v(3), d1v(3), lam(3);
    rh::set_seed(17);
    for (int g = 0; g < G; ++g) {
        s2(g) = s2reggen_(e, 6, 4.0, 1.0, nu1, d1);
        tau(g) = tau2reggen_(e, 6, 4.0, 1.0, nu1, d1);
        lam0(g) = lamstgen_(b.beta, b.b0, b.R, b.kf, b.nu0, b.d0, 3, b.c, nu1v, d1v, lam)(1);
    }
    // The updated values from the last pass serve for the whole sample, because e and the prior
    // never change in the loop. Here a = (6 + 4)/2 = 5 and sc = 8.6525/2, about 4.33.
    const double a = nu1 / 2.0, sc = d1 / 2.0;
    // Inverse-gamma moments, which need a > 2 for the variance to exist. With these numbers the
    // mean is about 1.08 and the variance about 0.39.
    const double igmean = sc / (a - 1.0), igvar = igmean * igmean / (a - 2.0);
    EXPECT_NEAR(arma::mean(s2), igmean, 4.0 * std::sqrt(igvar / G));
    // The tolerance is twice that of the gamma draws below, since the inverse gamma has a heavier
    // right tail and its sample variance settles more slowly.
    EXPECT_NEAR(arma::var(s2), igvar, 0.1 * igvar);
    EXPECT_NEAR(arma::mean(tau), a / sc, 4.0 * std::sqrt(a / (sc * sc) / G));
    EXPECT_NEAR(arma::var(tau), a / (sc * sc), 0.05 * a / (sc * sc));
    const double a1 = nu1v(1) / 2.0, r1 = d1v(1) / 2.0;
    EXPECT_NEAR(arma::mean(lam0), a1 / r1, 4.0 * std::sqrt(a1 / (r1 * r1) / G));
    EXPECT_NEAR(arma::var(lam0), a1 / (r1 * r1), 0.05 * a1 / (r1 * r1));
}
