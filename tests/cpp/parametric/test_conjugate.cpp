/*
 * Checks the normal linear regression with a conjugate prior, and the simulation from its prior
 * predictive, against the same quantities computed in R. pt::simulate leaves y, X, n and k behind
 * as R variables, so each R snippet works on the data of the latest simulate call and has to run
 * after it. Posterior results have closed forms and are held to tight tolerances; the simulation
 * is first matched draw by draw from a common seed, then by its moments.
 */
#include "parametric/parametric.h"
#include "parametric_testing.h"

#include <cmath>
#include <stdexcept>

namespace {

const arma::vec truth = {1.0, -0.5, 2.0};
const arma::vec b0 = {0.5, 0.0, 1.0};
const arma::mat B0inv = {{0.5, 0.1, 0.0}, {0.1, 0.4, 0.0}, {0.0, 0.0, 0.2}};

}  // namespace

TEST(ParametricConjugate, PosteriorAndMarginalMatchDirectR) {
    pt::Data d = pt::simulate(31, 25, truth, 0.8);
    // The prior mean 1 and standard deviation 0.5 of s2 give an inverse gamma of shape 2 + 1 /
    // 0.25 = 6 and scale 1 * (6 - 1) = 5, hence v0_ = 12 and d0_ = 10; the 25 rows then raise nu1
    // to 37.
    zelreg r = gaussregc_(d.y, d.X, b0, arma::mat(), B0inv, 1.0, 0.5);
    EXPECT_EQ(r.v0_, 12.0);
    EXPECT_EQ(r.d0_, 10.0);
    EXPECT_EQ(r.nu1, 37.0);
    EXPECT_NEAR(r.s2star, r.d1 / (r.nu1 - 2.0), 1e-14);
    EXPECT_LT(arma::abs(r.covb1 - r.s2star * r.B1).max(), 1e-12);
    EXPECT_LT(arma::abs(r.B1 * r.B1inv - arma::eye(3, 3)).max(), 1e-10);
    EXPECT_NEAR(r.logmarg, r.priorbeta + r.priors2 + r.loglik - r.pdfs2 - r.pdfb, 1e-10);

    rh::assign("b0", b0);
    rh::assign("P0", B0inv);
    // Posterior moments, and the marginal of y as a multivariate Student t:
    // y ~ t_nu0(X b0, (d0/nu0) (I + X P0^-1 X')).
    rh::eval("P1 <- P0 + crossprod(X); b1 <- solve(P1, crossprod(X, y) + P0 %*% b0);"
             "d1 <- 10 + sum(y^2) + drop(t(b0) %*% P0 %*% b0 - t(b1) %*% P1 %*% b1)");
    EXPECT_LT(arma::abs(r.b1 - rh::vec("b1")).max(), 1e-10);
    EXPECT_NEAR(r.d1, rh::num("d1"), 1e-9);
    const double direct = rh::num(
        "nu0 <- 12; S <- (10 / nu0) * (diag(n) + X %*% solve(P0, t(X))); r <- y - X %*% b0;"
        "lgamma((nu0 + n) / 2) - lgamma(nu0 / 2) - (n / 2) * log(nu0 * pi) -"
        "0.5 * determinant(S)$modulus - ((nu0 + n) / 2) * log(1 + sum(r * solve(S, r)) / nu0)");
    EXPECT_NEAR(r.logmarg, direct, 1e-8);
    // The closed form in the posterior parameters.
    const double closed = rh::num(
        "-(n / 2) * log(pi) + 0.5 * (determinant(P0)$modulus - determinant(P1)$modulus) +"
        "lgamma((n + 12) / 2) - lgamma(6) + 6 * log(10) - ((n + 12) / 2) * log(d1)");
    EXPECT_NEAR(r.logmarg, closed, 1e-8);
    // The coefficient ordinate is a normal log density taken at its own mean, so no quadratic term
    // remains; three coefficients give the constant -(3/2) log(2 pi).
    EXPECT_NEAR(r.pdfb, -1.5 * std::log(2 * M_PI) + 0.5 * arma::log_det_sympd(r.B1inv / r.s2star),
                1e-10);
}

TEST(ParametricConjugate, EmptySampleGivesZeroMarginal) {
    // With no rows the posterior must equal the prior, and the density of an empty sample is 1, so
    // its log is 0.
    zelreg r = gaussregc_(arma::vec(), arma::mat(0, 3), b0, arma::mat(), B0inv, 1.0, 0.5);
    EXPECT_LT(arma::abs(r.B1inv - B0inv).max(), 1e-15);
    EXPECT_LT(arma::abs(r.b1 - b0).max(), 1e-12);
    EXPECT_EQ(r.nu1, 12.0);
    EXPECT_NEAR(r.d1, 10.0, 1e-12);
    EXPECT_NEAR(r.logmarg, 0.0, 1e-10);
    EXPECT_TRUE(std::isnan(r.nse));
}

TEST(ParametricConjugate, PriorPredictiveFollowsRStream) {
    pt::Data d = pt::simulate(32, 6, truth, 0.8);
    const arma::mat B0 = arma::inv_sympd(B0inv);
    rh::set_seed(9);
    zelpriorysim a = gaussregcpriorysim_(d.X, b0, B0, 1.0, 0.5, 3);
    rh::set_seed(9);
    zelpriorysim b = gaussregcpriorysim_(d.X, b0, B0, 1.0, 0.5, 3);
    EXPECT_TRUE(arma::approx_equal(a.ymean, b.ymean, "absdiff", 0.0));
    // Per simulation: one gamma, k normals for beta, n normals for the errors.
    rh::assign("b0", b0);
    rh::assign("B0", B0);
    // R's chol returns the upper factor, hence the transpose. The variance divides by the 3
    // simulations, not by 2.
    rh::eval("set.seed(9); Y <- sapply(1:3, function(i) { s <- sqrt(1 / (rgamma(1, 6) / 5));"
             "  beta <- b0 + s * t(chol(B0)) %*% rnorm(3); drop(X %*% beta) + s * rnorm(n) });"
             "m <- rowMeans(Y); v <- rowMeans(Y^2) - m^2");
    EXPECT_LT(arma::abs(a.ymean - rh::vec("m")).max(), 1e-10);
    EXPECT_LT(arma::abs(a.yupper - rh::vec("m + 2 * sqrt(v)")).max(), 1e-8);
    EXPECT_LT(arma::abs(a.ylower - rh::vec("m - 2 * sqrt(v)")).max(), 1e-8);
}

TEST(ParametricConjugate, PriorPredictiveMomentsAndEdges) {
    pt::Data d = pt::simulate(33, 5, truth, 0.8);
    const arma::mat B0 = arma::inv_sympd(B0inv);
    rh::set_seed(10);
    zelpriorysim r = gaussregcpriorysim_(d.X, b0, B0, 1.0, 0.5, 20000);
    const arma::vec mean = d.X * b0;
    // The coefficients have covariance s2 * B0, so a row x of X has variance E[s2] (1 + x B0 x'),
    // with E[s2] = 1.
    const arma::vec var = 1.0 + arma::diagvec(d.X * B0 * d.X.t());
    // The bounds lie two standard deviations either side of the mean, so their distance is four.
    const arma::vec sd = (r.yupper - r.ylower) / 4.0;
    for (arma::uword i = 0; i < 5; ++i) {
        EXPECT_NEAR(r.ymean(i), mean(i), 5 * std::sqrt(var(i) / 20000)) << i;
        EXPECT_NEAR(sd(i) * sd(i) / var(i), 1.0, 0.1) << i;
    }
    // One simulation has no spread, so both bounds fall exactly on the mean; none at all gives
    // NaN.
    zelpriorysim one = gaussregcpriorysim_(d.X, b0, B0, 1.0, 0.5, 1);
    EXPECT_TRUE(arma::approx_equal(one.ylower, one.ymean, "absdiff", 0.0));
    EXPECT_TRUE(arma::approx_equal(one.yupper, one.ymean, "absdiff", 0.0));
    zelpriorysim none = gaussregcpriorysim_(d.X, b0, B0, 1.0, 0.5, 0);
    EXPECT_TRUE(none.ymean.has_nan() && none.ylower.has_nan() && none.yupper.has_nan());
    EXPECT_THROW(gaussregcpriorysim_(d.X, b0, B0, 1.0, 0.5, -1), std::invalid_argument);
}
