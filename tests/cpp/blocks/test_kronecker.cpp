/*
 * Checks the posterior precision B1inv and mean b1 that several update routines return for stacked
 * regression equations. Each case rebuilds the precision directly and then tests that B1inv times
 * b1 equals the right-hand side, so no inverse is needed as reference.
 */
#include "blocks/blocks.h"
#include "blocks_testing.h"

TEST(BlocksKronecker, UpdatesSolveTheirNormalEquations) {
    const int k = 3, m = 2;
    arma::mat X = bt::design(20, k, 8);
    arma::mat A = X.t() * X;
    arma::vec y = rh::vec("rnorm(6)");
    arma::mat S = {{2.0, 0.5}, {0.5, 1.0}};
    arma::vec p0 = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    arma::mat B0inv = 0.5 * arma::eye(6, 6);
    arma::mat KS = arma::kron(S, A);
    // Coefficients are stacked by equation in blocks of k = 3, so the first block of t is 2.0 *
    // y(0..2) + 0.5 * y(3..5).
    arma::vec t = arma::kron(S, arma::eye(k, k)) * y;

    zelupdate u = Bregupdate_(y, A, k, S, p0, B0inv);
    EXPECT_LT(arma::abs(u.B1inv - (B0inv + KS)).max(), 1e-12);
    // p0 is added as it stands here, as precision times prior mean. The next two forms take p0 as
    // the mean and multiply it by the prior precision themselves.
    EXPECT_LT(arma::abs(u.B1inv * u.b1 - (p0 + t)).max(), 1e-9);

    arma::vec d = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
    u = Bregupdate1_(y, A, k, S, p0, 0.5, d);
    EXPECT_LT(arma::abs(u.B1inv - (KS + arma::diagmat(0.5 * d))).max(), 1e-12);
    EXPECT_LT(arma::abs(u.B1inv * u.b1 - (0.5 * d % p0 + t)).max(), 1e-9);

    arma::mat M1 = {{1.0, 0.1, 0.0}, {0.1, 2.0, 0.0}, {0.0, 0.0, 1.0}};
    arma::mat M2 = {{1.5, 0.0}, {0.0, 0.5}};
    u = Bregupdate3_(y, A, k, S, p0, M1, M2);
    // M1 links the three coefficients within an equation and M2 the two equations, so M2 must come
    // first in the product.
    EXPECT_LT(arma::abs(u.B1inv - (arma::kron(M2, M1) + KS)).max(), 1e-12);
    EXPECT_LT(arma::abs(u.B1inv * u.b1 - (arma::kron(M2, M1) * p0 + t)).max(), 1e-9);

    // Scalar form: the data term is A y, without s.
    arma::vec y3 = y.rows(0, 2), p3 = p0.rows(0, 2), d3 = d.rows(0, 2);
    u = Bregupdate2_(y3, 4.0, A, p3, 2.0, d3);
    EXPECT_LT(arma::abs(u.B1inv - (4.0 * A + arma::diagmat(2.0 * d3))).max(), 1e-12);
    // The prior part is 2 * d3 % p3 = {0.2, 0.8, 1.8}.
    EXPECT_LT(arma::abs(u.B1inv * u.b1 - (2.0 * d3 % p3 + A * y3)).max(), 1e-9);

    // One equation: B0inv + s A and p0 + s y.
    u = Bregupdate_(y3, A, k, arma::mat(1, 1, arma::fill::value(2.0)), p3, arma::eye(3, 3));
    EXPECT_LT(arma::abs(u.B1inv - (arma::eye(3, 3) + 2.0 * A)).max(), 1e-12);
    EXPECT_LT(arma::abs(u.B1inv * u.b1 - (p3 + 2.0 * y3)).max(), 1e-9);
    // Six coefficients need a 6 by 6 prior precision.
    EXPECT_ANY_THROW(Bregupdate_(y, A, k, S, p0, arma::eye(5, 5)));
    EXPECT_ANY_THROW(Bregupdate_(y, A, -1, S, p0, B0inv));
}
