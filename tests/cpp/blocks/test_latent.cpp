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
