#include "blocks/blocks.h"
#include "blocks_testing.h"

TEST(BlocksLatent, ProbitAndTLinkDrawsMatchRInversion) {
    rh::set_seed(2);
    arma::vec y = rh::vec("as.numeric(rbinom(30, 1, 0.4))");
    arma::vec mu = rh::vec("rnorm(30)");
    arma::vec w = rh::vec("runif(30, 0.5, 2)");
    rh::assign("yb", y);
    rh::assign("mu", mu);
    rh::assign("w", w);
    rh::set_seed(5);
    arma::vec z = zgenbinprobit_(y, 30, mu, w);
    rh::eval("set.seed(5); u <- runif(30); F <- pnorm(-mu * w);"
             "p <- u * F * (1 - 2 * yb) + (F + u) * yb; z <- qnorm(p) / w + mu");
    EXPECT_LT(arma::abs(z - rh::vec("z")).max(), 1e-10);
    EXPECT_TRUE(arma::all(z.elem(arma::find(y == 1.0)) > 0.0));
    EXPECT_TRUE(arma::all(z.elem(arma::find(y == 0.0)) <= 0.0));

    rh::set_seed(6);
    arma::vec zt = zgenbintprobit_(y, 30, mu, 3.0);
    rh::eval("set.seed(6); u <- runif(30); F <- pt(-mu, 3);"
             "p <- u * F * (1 - 2 * yb) + (F + u) * yb; zt <- mu + qt(p, 3)");
    EXPECT_LT(arma::abs(zt - rh::vec("zt")).max(), 1e-9);
    EXPECT_TRUE(arma::all(zt.elem(arma::find(y == 1.0)) > 0.0));
    // n uniforms and nothing else.
    double after = bt::next_uniform_after(7, [&] { zgenbintprobit_(y, 30, mu, 3.0); });
    EXPECT_EQ(after, bt::next_uniform_after_r(7, "runif(30)"));
    // A very large nu gives nearly the probit draws with w = 1.
    rh::set_seed(8);
    arma::vec a = zgenbinprobit_(y, 30, mu, arma::vec(30, arma::fill::ones));
    rh::set_seed(8);
    arma::vec b = zgenbintprobit_(y, 30, mu, 1e7);
    EXPECT_LT(arma::abs(a - b).max(), 1e-4);
    EXPECT_ANY_THROW(zgenbinprobit_(y, 29, mu, w));
}

// Bounds far in the tails on the side of the outcome (40 standard deviations
// for the probit, 10^5 for a t with 3 degrees of freedom) give finite draws in
// their regions, distributed as the tail says: for a normal truncated above
// a = 40 the excess times a is about Exp(1) (mean 1 - 1/a^2), for a t with 3
// degrees of freedom truncated above a the excess over a has mean a/2.
TEST(BlocksLatent, FiniteFarInTheTails) {
    const int n = 4000;
    const arma::vec y = arma::repmat(arma::vec{1.0, 0.0}, n / 2, 1);
    const arma::vec ones(n, arma::fill::ones);
    const arma::vec side = 1.0 - 2.0 * y;  // -1 where y = 1, +1 where y = 0
    rh::set_seed(9);
    const arma::vec z = zgenbinprobit_(y, n, 40.0 * side, ones);
    ASSERT_TRUE(z.is_finite());
    EXPECT_TRUE(arma::all(z.elem(arma::find(y == 1.0)) > 0.0));
    EXPECT_TRUE(arma::all(z.elem(arma::find(y == 0.0)) <= 0.0));
    EXPECT_NEAR(arma::mean(40.0 * arma::abs(z)), 1.0 - 1.0 / 1600.0, 0.07);
    // With weights w the bound is 40 in units of 1/w.
    const arma::vec w = 4.0 * ones;
    rh::set_seed(9);
    const arma::vec zw = zgenbinprobit_(y, n, 10.0 * side, w);
    EXPECT_LT(arma::abs(zw - z / 4.0).max(), 1e-12);

    const arma::vec zt = zgenbintprobit_(y, n, 1e5 * side, 3.0);
    ASSERT_TRUE(zt.is_finite());
    EXPECT_TRUE(arma::all(zt.elem(arma::find(y == 1.0)) > 0.0));
    EXPECT_TRUE(arma::all(zt.elem(arma::find(y == 0.0)) <= 0.0));
    EXPECT_NEAR(arma::mean(arma::abs(zt)) / 1e5, 0.5, 0.07);
    // A t of very many degrees of freedom is the normal, also in its tail.
    rh::set_seed(9);
    const arma::vec zn = zgenbintprobit_(y, n, 40.0 * side, 1e9);
    EXPECT_LT(arma::abs(zn - z).max(), 1e-3);
}
