/*
 * Compares mixture log likelihoods over a 2 by 2 table of cells with sums written out by hand.
 * Three types, c, n and a, have the probabilities q(0), q(1) and q(2), and their coefficients and
 * variances sit at (0,0), (1,0) and (0,1) of the beta and V fields. Cells (0,0) and (1,1) mix two
 * types per observation, while the other two cells hold a single type. Variants of the likelihood
 * are then tied to the basic one by choosing inputs for which they must agree.
 */
#include "blocks/blocks.h"
#include "blocks_testing.h"

#include <cmath>

namespace {

// Xn and Xa are copied from Xc while the members are initialised, so Xc has to stay declared
// before them.
struct Fuzzy {
    arma::field<arma::vec> Y = arma::field<arma::vec>(2, 2), beta = arma::field<arma::vec>(2, 2);
    arma::field<arma::mat> Xc = arma::field<arma::mat>(2, 2), Xn = Xc, Xa = Xc;
    arma::field<double> V = arma::field<double>(2, 2);
    arma::vec q = {0.5, 0.3, 0.2};
};

Fuzzy fuzzy() {
    Fuzzy f;
    rh::set_seed(4);
    // All four sizes differ, so a swapped cell index cannot go unnoticed.
    const int sizes[2][2] = {{6, 4}, {5, 7}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            const int n = sizes[i][j];
            f.Y(i, j) = rh::vec("rnorm(" + std::to_string(n) + ", 1)");
            f.Xc(i, j) = bt::design(n, 2, 10 + i + 2 * j);
            f.Xn(i, j) = bt::design(n, 2, 20 + i + 2 * j);
            f.Xa(i, j) = bt::design(n, 2, 30 + i + 2 * j);
            f.beta(i, j) = arma::vec{0.2 * (i + 1), -0.3 * (j + 1)};
            // Gives 0.5, 0.75, 1.0 and 1.25 for (0,0), (1,0), (0,1) and (1,1), so reading the
            // wrong variance changes the result.
            f.V(i, j) = 0.5 + 0.25 * (i + 2 * j);
        }
    return f;
}

// Sums the normal log densities of y around X b; v is the variance, not the standard deviation.
double dens(const arma::vec& y, const arma::mat& X, const arma::vec& b, double v) {
    return 0.0 + arma::accu(-0.5 * std::log(2 * M_PI * v) - arma::square(y - X * b) / (2 * v));
}

}  // namespace

TEST(BlocksFuzzy, MixtureMembersAgainstDirectSums) {
    Fuzzy f = fuzzy();
    // Direct evaluation of liktyperdd_.
    double expected = 0.0;
    arma::vec lc = -0.5 * std::log(2 * M_PI * f.V(0, 0)) -
                   arma::square(f.Y(0, 0) - f.Xc(0, 0) * f.beta(0, 0)) / (2 * f.V(0, 0));
    arma::vec ln = -0.5 * std::log(2 * M_PI * f.V(1, 0)) -
                   arma::square(f.Y(0, 0) - f.Xn(0, 0) * f.beta(1, 0)) / (2 * f.V(1, 0));
    // The mixture is formed for each observation before the log is taken. Summing the log
    // densities first would wrongly give the whole cell one common type.
    expected += arma::accu(arma::log(0.5 * arma::exp(lc) + 0.3 * arma::exp(ln)));
    // With a single type the probability factors out, so log(0.3) counts once for each of the 5
    // observations in this cell.
    expected += std::log(0.3) * 5 + dens(f.Y(1, 0), f.Xn(1, 0), f.beta(1, 0), f.V(1, 0));
    expected += std::log(0.2) * 4 + dens(f.Y(0, 1), f.Xa(0, 1), f.beta(0, 1), f.V(0, 1));
    lc = -0.5 * std::log(2 * M_PI * f.V(0, 0)) -
         arma::square(f.Y(1, 1) - f.Xc(1, 1) * f.beta(0, 0)) / (2 * f.V(0, 0));
    arma::vec la = -0.5 * std::log(2 * M_PI * f.V(0, 1)) -
                   arma::square(f.Y(1, 1) - f.Xa(1, 1) * f.beta(0, 1)) / (2 * f.V(0, 1));
    expected += arma::accu(arma::log(0.5 * arma::exp(lc) + 0.2 * arma::exp(la)));
    const double rdd = liktyperdd_(f.Y, f.Xc, f.Xn, f.Xa, f.beta, f.V, f.q);
    EXPECT_NEAR(rdd, expected, 1e-10);

    // Unread elements do not matter; the h members with V(1,1) = V(0,0) agree.
    Fuzzy g = f;
    g.beta(1, 1).fill(99.0);
    // liktyperdd_ takes the variance of type c from V(0,0) in both mixed cells, so this change
    // must leave its value exactly the same.
    g.V(1, 1) = f.V(0, 0);
    g.Xn(1, 1).fill(5.0);
    g.Xa(0, 0).fill(5.0);
    EXPECT_EQ(liktyperdd_(g.Y, g.Xc, g.Xn, g.Xa, g.beta, g.V, g.q), rdd);
    EXPECT_NEAR(liktyperddh_(g.Y, g.Xc, g.Xn, g.Xa, g.beta, g.V, g.q), rdd, 1e-12);
    EXPECT_NEAR(likttyperddh_(g.Y, g.Xc, g.Xn, g.Xa, g.beta, g.V, g.q, 4.0),
                likttyperdd_(g.Y, g.Xc, g.Xn, g.Xa, g.beta, g.V, g.q, 4.0), 1e-12);
    // Student-t members approach the normal ones for a large nu.
    EXPECT_NEAR(likttyperdd_(f.Y, f.Xc, f.Xn, f.Xa, f.beta, f.V, f.q, 1e7), rdd, 1e-4);

    // One coefficient vector for every type.
    Fuzzy r = f;
    arma::vec b = {0.1, 0.4};
    r.beta(0, 0) = r.beta(1, 0) = r.beta(0, 1) = b;
    // liktyperddr_ has no argument for Xa, so the general form gets Xn in that place as well to
    // describe the same model.
    EXPECT_NEAR(liktyperddr_(r.Y, r.Xc, r.Xn, b, r.V, r.q),
                liktyperdd_(r.Y, r.Xc, r.Xn, r.Xn, r.beta, r.V, r.q), 1e-12);
}

TEST(BlocksFuzzy, WeightedMemberAndSpecialCases) {
    Fuzzy f = fuzzy();
    // Weights of 1 leave the six normal terms below unscaled. Cells (0,0) and (1,1) enter twice,
    // as sums of log densities and not as mixtures.
    f.q = {1.0, 1.0, 1.0};
    const double plain =
        dens(f.Y(0, 0), f.Xc(0, 0), f.beta(0, 0), f.V(0, 0)) +
        dens(f.Y(0, 0), f.Xn(0, 0), f.beta(1, 0), f.V(1, 0)) +
        dens(f.Y(1, 0), f.Xn(1, 0), f.beta(1, 0), f.V(1, 0)) +
        dens(f.Y(0, 1), f.Xn(0, 1), f.beta(0, 1), f.V(0, 1)) +
        dens(f.Y(1, 1), f.Xc(1, 1), f.beta(1, 1), f.V(1, 1)) +
        dens(f.Y(1, 1), f.Xn(1, 1), f.beta(0, 1), f.V(0, 1));
    EXPECT_NEAR(liktype_(f.Y, f.Xc, f.Xn, f.beta, f.V, f.q), plain, 1e-10);

    // A density far below double range stays finite on the log scale.
    Fuzzy far = fuzzy();
    // Each of the 5 shifted observations contributes about -1e8 / 1.5, some -3.3e8 in total, where
    // the density itself would be 0 in a double.
    far.Y(1, 0) += 1e4;
    const double ll = liktyperdd_(far.Y, far.Xc, far.Xn, far.Xa, far.beta, far.V, far.q);
    EXPECT_TRUE(std::isfinite(ll));
    EXPECT_LT(ll, -1e7);

    // Empty cells: 0.
    Fuzzy e;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            e.Y(i, j) = arma::vec();
            // The matrices keep two columns so that the product with a coefficient vector of
            // length 2 is still defined.
            e.Xc(i, j) = e.Xn(i, j) = e.Xa(i, j) = arma::mat(0, 2);
            e.beta(i, j) = arma::vec(2, arma::fill::zeros);
            e.V(i, j) = 1.0;
        }
    EXPECT_EQ(liktyperdd_(e.Y, e.Xc, e.Xn, e.Xa, e.beta, e.V, e.q), 0.0);
    EXPECT_EQ(liktype_(e.Y, e.Xc, e.Xn, e.beta, e.V, e.q), 0.0);
    EXPECT_ANY_THROW(liktyperdd_(f.Y, f.Xc, f.Xn, f.Xa, f.beta, f.V, arma::vec{0.5, 0.5}));

    arma::field<arma::mat> B(2, 2);
    arma::field<arma::vec> b0(2, 2);
    // One index runs through the four elements of each field. B(i) is (i + 1) times the identity,
    // so the solution is b0(i) / (i + 1); for i = 2 that is {2, 2} / 3.
    for (int i = 0; i < 4; ++i) {
        B(i) = arma::eye(2, 2) * (i + 1.0);
        b0(i) = arma::vec{1.0 * i, 2.0};
    }
    arma::field<arma::vec> out = fieldBinvfieldb0(B, b0);
    for (int i = 0; i < 4; ++i) EXPECT_LT(arma::abs(out(i) - b0(i) / (i + 1.0)).max(), 1e-14);
}
