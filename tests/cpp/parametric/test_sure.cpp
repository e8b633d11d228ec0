/*
 * Tests a system of regression equations with correlated errors, from its building blocks up to
 * the full samplers. The conditional update of beta is checked first, against separate regressions
 * and direct solves, then the draw built on it, and last the two sampler entries, one taking Y and
 * X by equation and the other the stacked form. Omega in the update is a precision matrix, whereas
 * the samplers report covariances, so tests invert where they move between the two. Vectors of
 * coefficients hold the equations one after another.
 */
#include "parametric/parametric.h"
#include "parametric_testing.h"
#include "toolkit/toolkit.h"

#include <cmath>
#include <stdexcept>

namespace {

// A two-equation system simulated in R: equation e has an intercept and one
// regressor of its own; the errors are correlated.
struct System {
    // Y has one column per equation and X holds the equations' regressors side by side. k gives
    // the number of columns each equation owns, here 2 and 2, and truth follows the column order
    // of X.
    arma::mat Y, X;
    arma::Col<int> k;
    arma::vec truth;
};

System simulate_system(int seed, int n) {
    rh::set_seed(seed);
    // chol gives the upper factor R with R'R equal to the covariance, so rows of independent
    // normals times R have covariance (1, 0.6; 0.6, 1.5).
    rh::eval("n <- " + std::to_string(n) +
             "; x1 <- rnorm(n); x2 <- rnorm(n);"
             "E <- matrix(rnorm(2 * n), n) %*% chol(matrix(c(1, 0.6, 0.6, 1.5), 2));"
             "Y <- cbind(1 + 2 * x1, -1 + 0.5 * x2) + E; X <- cbind(1, x1, 1, x2)");
    return System{rh::mat("Y"), rh::mat("X"), arma::Col<int>{2, 2}, arma::vec{1.0, 2.0, -1.0, 0.5}};
}

const arma::vec b0 = arma::zeros<arma::vec>(4);
const arma::mat B0 = 10.0 * arma::eye<arma::mat>(4, 4);
const arma::mat S0 = arma::eye<arma::mat>(2, 2);

// The tolerance is 0 throughout, so this suits only runs that start from the same seed and do the
// same arithmetic.
void expect_identical(const zelsure& a, const zelsure& b) {
    EXPECT_TRUE(arma::approx_equal(a.beta, b.beta, "absdiff", 0.0));
    EXPECT_TRUE(arma::approx_equal(a.omega, b.omega, "absdiff", 0.0));
    EXPECT_EQ(a.loglik, b.loglik);
    EXPECT_EQ(a.pdfomega, b.pdfomega);
    EXPECT_EQ(a.logmarg, b.logmarg);
    EXPECT_EQ(a.nse, b.nse);
}

// Single-equation update: B1inv = X'X/s2 + P0, b1 = B1inv^-1 (X'y/s2 + P0 b0).
void single_update(const arma::vec& y, const arma::mat& X, double s2, const arma::mat& P0,
                   const arma::vec& P0b0, arma::mat& B1inv, arma::vec& b1) {
    B1inv = X.t() * X / s2 + P0;
    b1 = arma::solve(B1inv, X.t() * y / s2 + P0b0);
}

}  // namespace

TEST(ParametricSureUpdate, DiagonalPrecisionSplitsIntoSeparateEquations) {
    System d = simulate_system(21, 15);
    const arma::vec y = vecr_(d.Y);
    const arma::mat Xs = suremat_(d.X, d.k);
    // With no off-diagonal precision the equations share nothing, and the error variances are 1 /
    // 2.0 = 0.5 and 1 / 0.5 = 2.
    const arma::mat Omega = arma::diagmat(arma::vec{2.0, 0.5});
    const arma::mat P0 = arma::diagmat(arma::vec{0.1, 0.2, 0.3, 0.4});
    const arma::vec P0b0 = P0 * arma::vec{1.0, 0.0, -1.0, 2.0};
    arma::vec b1;
    arma::mat B1;
    // The update returns the posterior precision and fills b1 with the mean and B1 with the
    // covariance.
    const arma::mat B1inv = betasureupdate_(y, 15, Xs, 4, Omega, 2, arma::mat(P0b0), P0, b1, B1);

    for (int e = 0; e < 2; ++e) {
        // Equation 0 owns coefficients 0 to 1 and equation 1 owns 2 to 3.
        const arma::span c(2 * e, 2 * e + 1);
        arma::mat Pe;
        arma::vec be;
        single_update(d.Y.col(e), d.X.cols(2 * e, 2 * e + 1), 1.0 / Omega(e, e), P0(c, c),
                      P0b0(c), Pe, be);
        EXPECT_LT(arma::abs(B1inv(c, c) - Pe).max(), 1e-10);
        EXPECT_LT(arma::abs(b1(c) - be).max(), 1e-10);
    }
    // The cross block vanishes because P0 is diagonal as well; a prior linking the equations would
    // show up here.
    EXPECT_LT(arma::abs(B1inv(arma::span(0, 1), arma::span(2, 3))).max(), 1e-12);
    EXPECT_LT(arma::abs(B1 * B1inv - arma::eye(4, 4)).max(), 1e-10);
}

TEST(ParametricSureUpdate, SingleEquationAndEdgeCases) {
    pt::Data d = pt::simulate(22, 12, arma::vec{1.0, -2.0}, 0.5);
    const arma::mat P0 = 0.5 * arma::eye(2, 2);
    const arma::vec P0b0 = {0.3, -0.1};
    arma::vec b1, ref_b1;
    arma::mat B1, ref_P;
    // The variance 0.25 is the inverse of the precision 4.0 handed to the update below.
    single_update(d.y, d.X, 0.25, P0, P0b0, ref_P, ref_b1);
    // n is not read on the single-equation path.
    const arma::mat P = betasureupdate_(d.y, 999, d.X, 2, arma::mat(1, 1, arma::fill::value(4.0)), 1, arma::mat(P0b0),
                                        P0, b1, B1);
    EXPECT_LT(arma::abs(P - ref_P).max(), 1e-10);
    EXPECT_LT(arma::abs(b1 - ref_b1).max(), 1e-10);

    // Unit weights give the unweighted moments (the weighted form always
    // accumulates observation by observation).
    arma::vec tb1;
    // The 7 is a marker: it must survive, which shows that the weighted update leaves its
    // covariance argument alone.
    arma::mat untouched(1, 1, arma::fill::value(7.0));
    const arma::mat tP = betasuretupdate_(d.y, 12, d.X, 2, arma::mat(1, 1, arma::fill::value(4.0)), 1,
                                          arma::ones(12), arma::mat(P0b0), P0, tb1, untouched);
    EXPECT_LT(arma::abs(tP - P).max(), 1e-10);
    EXPECT_LT(arma::abs(tb1 - b1).max(), 1e-10);
    EXPECT_EQ(untouched(0, 0), 7.0);

    // Weights w_t enter as w_t^2: doubling every weight is a quarter of the variance.
    betasuretupdate_(d.y, 12, d.X, 2, arma::mat(1, 1, arma::fill::ones), 1, 2.0 * arma::ones(12),
                     arma::mat(P0b0), P0, tb1, untouched);
    EXPECT_LT(arma::abs(tb1 - b1).max(), 1e-10);

    // No observations: the prior.
    const arma::mat Pn = betasureupdate_(arma::vec(), 0, arma::mat(0, 2), 2, arma::eye(2, 2), 2,
                                         arma::mat(P0b0), P0, b1, B1);
    EXPECT_LT(arma::abs(Pn - P0).max(), 1e-14);
    EXPECT_LT(arma::abs(b1 - arma::solve(P0, P0b0)).max(), 1e-12);

    // A 3 by 3 prior does not fit two coefficients. std::invalid_argument derives from
    // std::logic_error, so either type passes.
    EXPECT_THROW(betasureupdate_(d.y, 12, d.X, 2, arma::eye(2, 2), 2, arma::mat(P0b0),
                                 arma::eye(3, 3), b1, B1),
                 std::logic_error);
    // 6 observations of 2 equations fit the 12 rows, leaving the 5 weights as the one mismatch.
    EXPECT_THROW(betasuretupdate_(d.y, 6, d.X, 2, arma::eye(2, 2), 2, arma::ones(5),
                                  arma::mat(P0b0), P0, b1, B1),
                 std::invalid_argument);
    EXPECT_THROW(betasureupdate_(d.y, -1, d.X, 2, arma::eye(2, 2), 2, arma::mat(P0b0), P0, b1,
                                 B1),
                 std::invalid_argument);
}

TEST(ParametricSureUpdate, DrawFollowsRStreamAndOrdinate) {
    System d = simulate_system(23, 10);
    const arma::vec y = vecr_(d.Y);
    const arma::mat Xs = suremat_(d.X, d.k);
    const arma::mat Omega = {{1.0, -0.3}, {-0.3, 0.8}};
    const arma::mat P0 = arma::eye(4, 4);
    const arma::mat P0b0 = arma::zeros(4, 1);
    arma::vec b1;
    arma::mat B1, B1inv;
    double ord = -1.0;
    rh::set_seed(3);
    const arma::vec draw =
        betasuregen_(y, 10, Xs, 4, Omega, 2, P0b0, P0, arma::vec(), 0, b1, B1, B1inv, ord);
    EXPECT_EQ(ord, 0.0);
    rh::assign("P", B1inv);
    rh::assign("b1", b1);
    // With P = R'R, solving R x = u gives x the covariance P^-1, so the draw needs the factor of
    // the precision and no inverse.
    const arma::vec ref = rh::vec("set.seed(3); drop(b1 + backsolve(chol(P), rnorm(4)))");
    EXPECT_LT(arma::abs(draw - ref).max(), 1e-10);

    // b1 is both the evaluation point and an output. The inputs are those of the draw, so the mean
    // is the same and the quadratic term is zero.
    betasuregen_(y, 10, Xs, 4, Omega, 2, P0b0, P0, b1, 1, b1, B1, B1inv, ord);
    // For four coefficients the constant (k/2) log(2 pi) is 2 log(2 pi).
    const double expected =
        arma::accu(arma::log(arma::chol(B1inv).eval().diag())) - 2.0 * std::log(2.0 * M_PI);
    EXPECT_NEAR(ord, expected, 1e-10);
}

TEST(ParametricSureSampler, ReproducibleRecoversTruthAndMarginalTerms) {
    System d = simulate_system(31, 80);
    rh::set_seed(8);
    zelsure a = gausssure_(d.Y, d.X, d.k, b0, B0, 5.0, S0, 100, 1500);
    rh::set_seed(8);
    zelsure b = gausssure_(d.Y, d.X, d.k, b0, B0, 5.0, S0, 100, 1500);
    expect_identical(a, b);

    ASSERT_EQ(a.beta.n_rows, 4u);
    ASSERT_EQ(a.beta.n_cols, 1500u);
    // A symmetric 2 by 2 covariance has 2 * 3 / 2 = 3 distinct elements, one row each.
    ASSERT_EQ(a.omega.n_rows, 3u);
    pt::expect_recovered(a.beta, d.truth);
    // Error covariance (1, 0.6, 1.5) in vech order.
    pt::expect_recovered(a.omega, arma::vec{1.0, 0.6, 1.5});
    EXPECT_NEAR(a.logmarg, a.loglik + a.priorbeta + a.prioromega - a.pdfomega - a.pdfb, 1e-9);
    EXPECT_GT(a.nse, 0.0);
    // Prior scale: inverse of (nu0 - m - 1) S0.
    EXPECT_LT(arma::abs(a.omegascale - 0.5 * arma::eye(2, 2)).max(), 1e-12);

    // Coefficient prior at the posterior medians, from R.
    rh::assign("bs", arma::vec(arma::median(a.beta, 1)));
    rh::assign("b0", b0);
    rh::assign("B0", B0);
    EXPECT_NEAR(a.priorbeta,
                rh::num("r <- bs - b0; -0.5 * (4 * log(2 * pi) + determinant(B0)$modulus +"
                        " sum(r * solve(B0, r)))"),
                1e-10);
}

TEST(ParametricSureSampler, StackedEntryGivesSameRun) {
    System d = simulate_system(32, 40);
    rh::set_seed(9);
    zelsure a = gausssure_(d.Y, d.X, d.k, b0, B0, 6.0, S0, 20, 200);
    rh::set_seed(9);
    // The 40 rows of Y become one stacked vector, and the count 4 of all coefficients replaces the
    // per-equation counts k.
    zelsure b = gausssure1_(vecr_(d.Y), 40, suremat_(d.X, d.k), 4, b0, B0, 6.0, S0, 20, 200);
    expect_identical(a, b);
    EXPECT_EQ(a.priorbeta, b.priorbeta);
    EXPECT_EQ(a.prioromega, b.prioromega);
    EXPECT_EQ(a.pdfb, b.pdfb);
    // The stacked entry leaves the prior scale empty, so this field cannot be part of the
    // comparison.
    EXPECT_TRUE(b.omegascale.is_empty());
}

TEST(ParametricSureSampler, SingleEquationAndLikelihoodAtMedians) {
    pt::Data d = pt::simulate(33, 50, arma::vec{0.5, 1.5}, 0.8);
    rh::set_seed(10);
    // 1001 kept draws are odd in number, so the median is one of the draws and inverting keeps it
    // the middle one. An even count averages two middle draws, and the inverse of that average
    // differs from the average of the inverses.
    zelsure r = gausssure1_(d.y, 50, d.X, 2, arma::zeros(2), 10.0 * arma::eye(2, 2), 4.0,
                            arma::mat(1, 1, arma::fill::ones), 50, 1001);
    ASSERT_EQ(r.omega.n_rows, 1u);
    pt::expect_recovered(r.beta, d.beta);
    // The errors are scaled by 0.8, so the variance is 0.64.
    pt::expect_recovered(r.omega, arma::vec{0.64});
    EXPECT_NEAR(r.logmarg, r.loglik + r.priorbeta + r.prioromega - r.pdfomega - r.pdfb, 1e-9);
    // With one equation and an odd number of draws the inverse of the median
    // precision is the median variance; the prior of the precision is
    // Gamma(nu0/2, rate 1/2 (nu0 - 2) S0).
    rh::assign("bs", arma::vec(arma::median(r.beta, 1)));
    rh::assign("s2s", arma::median(r.omega.row(0)));
    EXPECT_NEAR(r.loglik, rh::num("sum(dnorm(y, X %*% bs, sqrt(s2s), log = TRUE))"), 1e-8);
    // With nu0 = 4 and S0 = 1 the shape is 4 / 2 = 2 and the rate is (4 - 2) / 2 = 1.
    EXPECT_NEAR(r.prioromega, rh::num("dgamma(1 / s2s, 2, rate = 1, log = TRUE)"), 1e-9);
}

TEST(ParametricSureSampler, ProgressLinesAndRefusals) {
    System d = simulate_system(34, 10);
    rh::set_seed(11);
    zelsure r;
    // 500 + 1500 = 2000 sweeps give two blocks from this entry, at 1000 and 2000.
    const std::string out = rh::capture_stdout(
        [&] { r = gausssure_(d.Y, d.X, d.k, b0, B0, 5.0, S0, 500, 1500); });
    const std::string tail = "this is omega\n" + pt::row_text(r.omega.col(r.omega.n_cols - 1)) +
                             "****************\n";
    EXPECT_EQ(out.find("this is g1000\nthis is beta\n"), 0u);
    // The last sweep, 2000, is kept draw 2000 - 500 = 1500, stored in column 1499.
    EXPECT_NE(out.find("this is g2000\nthis is beta\n" + pt::row_text(r.beta.col(1499)) + tail),
              std::string::npos);
    EXPECT_EQ(out.find("this is g3000"), std::string::npos);

    rh::set_seed(11);
    const std::string out1 = rh::capture_stdout([&] {
        gausssure1_(vecr_(d.Y), 10, suremat_(d.X, d.k), 4, b0, B0, 5.0, S0, 500, 1500);
    });
    // The stacked entry prints less often: over the same 2000 sweeps its first block is at 2000
    // and none appears at 1000.
    EXPECT_EQ(out1.find("this is g2000\n"), 0u);
    EXPECT_EQ(out1.find("this is g1000\n"), std::string::npos);

    // Zero kept draws, a negative burn-in and a system without observations are each refused with
    // the same exception type.
    EXPECT_THROW(gausssure_(d.Y, d.X, d.k, b0, B0, 5.0, S0, 10, 0), std::invalid_argument);
    EXPECT_THROW(gausssure_(d.Y, d.X, d.k, b0, B0, 5.0, S0, -1, 30), std::invalid_argument);
    EXPECT_THROW(gausssure1_(vecr_(d.Y), 0, suremat_(d.X, d.k), 4, b0, B0, 5.0, S0, 0, 30),
                 std::invalid_argument);
    // nu0 must exceed m + 1 for the prior scale to exist.
    EXPECT_ANY_THROW(gausssure_(d.Y, d.X, d.k, b0, B0, 3.0, S0, 0, 30));
}
