/*
 * Checks three Gibbs samplers for the normal linear model: one drawing the error variance, one
 * drawing the precision, and one with a variance per group of rows. Short runs are matched sweep
 * by sweep with the same algorithm written in R; long runs are judged by recovery of the true
 * coefficients and by the marginal likelihood, which R obtains by integrating over the variance.
 * The R code reads the y, X, n and k left by the latest pt::simulate, so the order of simulate and
 * R calls matters.
 */
#include "parametric/parametric.h"
#include "parametric_testing.h"

#include <stdexcept>

namespace {

const arma::vec truth = {1.0, -0.5, 2.0};
const arma::vec b0 = arma::zeros<arma::vec>(3);
const arma::mat B0 = 10.0 * arma::eye<arma::mat>(3, 3);

// Zero tolerance asks for bitwise equal draws. A NaN in logmarg or nse fails as well, since NaN
// never equals itself.
void expect_identical(const zelreg& a, const zelreg& b) {
    EXPECT_TRUE(arma::approx_equal(a.beta, b.beta, "absdiff", 0.0));
    EXPECT_TRUE(arma::approx_equal(a.s2, b.s2, "absdiff", 0.0));
    EXPECT_EQ(a.logmarg, b.logmarg);
    EXPECT_EQ(a.nse, b.nse);
}

}  // namespace

TEST(ParametricGaussian, RunIsReproducibleAndFollowsRStream) {
    pt::Data d = pt::simulate(11, 30, truth, 0.7);
    rh::set_seed(5);
    zelreg a = gaussreg_(d.y, d.X, b0, B0, 1.0, 0.5, 3, 25);
    // Taken before the seed is reset, this number marks where the first run left R's generator;
    // the R version below has to end at the same place.
    const double after = rh::num("runif(1)");
    rh::set_seed(5);
    zelreg b = gaussreg_(d.y, d.X, b0, B0, 1.0, 0.5, 3, 25);
    expect_identical(a, b);

    // The same Gibbs sweeps written in R: k normals then one gamma per sweep,
    // then k normals for the coefficient ordinate.
    rh::assign("b0", b0);
    rh::assign("B0", B0);
    // The prior mean 1 and standard deviation 0.5 become nu0 = 12 and d0 = 10. Each sweep draws
    // beta before s2, so only the least squares s2 affects the chain, not the starting beta. The
    // loop makes 3 + 25 = 28 sweeps, and sweep 4 fills column 1.
    rh::eval(
        "set.seed(5); nu0 <- 12; d0 <- 10; P0 <- solve(B0); P0b0 <- P0 %*% b0;"
        "Xty <- crossprod(X, y); XtX <- crossprod(X); beta <- qr.solve(X, y);"
        "s2 <- sum((y - X %*% beta)^2) / (n - k); B <- matrix(0, k, 25); S <- numeric(25);"
        "for (g in 1:28) { B1 <- solve(P0 + XtX / s2); b1 <- B1 %*% (P0b0 + Xty / s2);"
        "  beta <- b1 + t(chol(B1)) %*% rnorm(k); e <- y - X %*% beta;"
        "  s2 <- ((sum(e^2) + d0) / 2) / rgamma(1, (n + nu0) / 2);"
        "  if (g > 3) { B[, g - 3] <- beta; S[g - 3] <- s2 } }; invisible(rnorm(k))");
    EXPECT_LT(arma::abs(a.beta - rh::mat("B")).max(), 1e-8);
    EXPECT_LT(arma::abs(a.s2.row(0).t() - rh::vec("S")).max(), 1e-8);
    // Equality here needs the final rnorm(k) above: without it the R stream would lag the
    // sampler's by the k normals spent on the coefficient ordinate.
    EXPECT_EQ(after, rh::num("runif(1)"));
}

TEST(ParametricGaussian, MarginalLikelihoodMembersAndExactValue) {
    pt::Data d = pt::simulate(12, 40, truth, 0.7);
    rh::set_seed(6);
    zelreg r = gaussreg_(d.y, d.X, b0, B0, 1.0, 0.5, 200, 3000);
    pt::expect_recovered(r.beta, truth);
    EXPECT_NEAR(r.logmarg, r.loglik + r.priorbeta + r.priors2 - r.pdfs2 - r.pdfb, 1e-9);

    // The likelihood and prior terms are evaluated at the means of the kept draws, so the R checks
    // use the same point.
    rh::assign("bs", arma::vec(arma::mean(r.beta, 1)));
    const double s2star = arma::mean(r.s2.row(0));
    rh::assign("s2s", s2star);
    // IG(6, 5) prior: the mean 1, standard deviation 0.5.
    EXPECT_NEAR(r.priors2, rh::num("6 * log(5) - lgamma(6) - 7 * log(s2s) - 5 / s2s"), 1e-10);
    EXPECT_NEAR(r.loglik, rh::num("sum(dnorm(y, X %*% bs, sqrt(s2s), log = TRUE))"), 1e-9);
    const double exact = pt::gaussian_logmarg_r(b0, B0, "6 * log(5) - lgamma(6) - 7 * log(s2) - 5 / s2");
    // The allowance is four numerical standard errors plus a fixed 0.05, because the sampled
    // estimate varies while the integral does not.
    EXPECT_NEAR(r.logmarg, exact, 0.05 + 4 * r.nse);
    EXPECT_GT(r.nse, 0.0);
    EXPECT_EQ(r.beta.n_cols, 3000u);
}

TEST(ParametricGaussian, PrecisionSamplerMatchesExactMarginal) {
    pt::Data d = pt::simulate(13, 40, truth, 0.7);
    rh::set_seed(7);
    // h ~ Gamma(2, rate 1).
    zelreg r = gaussreg1_(d.y, d.X, b0, B0, 4.0, 2.0, 200, 3000);
    pt::expect_recovered(r.beta, truth);
    // This sampler reports its variance terms through priortau2 and pdftau2 and leaves priors2 and
    // pdfs2 NaN, so the identity uses the former pair.
    EXPECT_NEAR(r.logmarg, r.loglik + r.priorbeta + r.priortau2 - r.pdftau2 - r.pdfb, 1e-9);
    EXPECT_TRUE(std::isnan(r.priors2) && std::isnan(r.pdfs2));
    // The stored variances are the reciprocals of the precision draws.
    EXPECT_GT(arma::min(r.s2.row(0)), 0.0);
    // Density of s2 = 1/h with h ~ Gamma(2, 1): IG(2, 1).
    const double exact = pt::gaussian_logmarg_r(b0, B0, "-3 * log(s2) - 1 / s2");
    EXPECT_NEAR(r.logmarg, exact, 0.05 + 4 * r.nse);
}

TEST(ParametricGaussian, GroupVariancesRecoveredAndPrinted) {
    // Rows 0-39 with sd 0.5, rows 40-99 with sd 2.
    pt::Data d = pt::simulate(14, 100, truth, 1.0, "rep(c(0.5, 2), c(40, 60)) * rnorm(n)");
    // The groups are consecutive blocks of rows given by the lengths of the entries: 40 elements,
    // then 60.
    arma::field<arma::Col<unsigned int> > groups(2, 1);
    groups(0) = arma::Col<unsigned int>(40, arma::fill::value(7));  // values are not read
    groups(1) = arma::Col<unsigned int>(60, arma::fill::zeros);
    rh::set_seed(8);
    zelreg r;
    const std::string out =
        rh::capture_stdout([&] { r = gaussregh_(d.y, d.X, groups, b0, B0, 1.0, 10.0, 0, 1000); });
    ASSERT_EQ(r.s2.n_rows, 2u);
    pt::expect_recovered(r.beta, truth);
    // A weak prior IG(a, a - 1), a = 2.01; given the true coefficients the
    // posterior mean of a group variance is (d0 + e'e) / (n_j + nu0 - 2).
    rh::eval("a <- 2.01; e2 <- tapply((y - X %*% beta)^2, rep(1:2, c(40, 60)), sum);"
             "post <- (2 * (a - 1) + e2) / (c(40, 60) + 2 * a - 2)");
    const arma::vec s2mean = arma::mean(r.s2, 1);
    const arma::vec post = rh::vec("post");
    for (int j = 0; j < 2; ++j) EXPECT_NEAR(s2mean(j), post(j), 0.5 * post(j)) << j;
    EXPECT_NEAR(r.logmarg, r.loglik + r.priorbeta + r.priors2 - r.pdfs2 - r.pdfb, 1e-9);
    rh::assign("bs", arma::vec(arma::mean(r.beta, 1)));
    rh::assign("s2g", s2mean);
    EXPECT_NEAR(r.loglik,
                rh::num("sum(dnorm(y, X %*% bs, sqrt(rep(s2g, c(40, 60))), log = TRUE))"), 1e-9);
    EXPECT_NEAR(r.priors2,
                rh::num("sum(a * log(a - 1) - lgamma(a) - (a + 1) * log(s2g) - (a - 1) / s2g)"),
                1e-10);
    // One block after sweep 1000, with the last kept values.
    const std::string expected = "this is g1000\nthis is beta1\n" +
                                 pt::row_text(r.beta.col(999)) + "this is s2\n" +
                                 pt::row_text(r.s2.col(999)) + "****************\n";
    EXPECT_EQ(out, expected);
}

TEST(ParametricGaussian, ProgressEveryTenThousandSweeps) {
    pt::Data d = pt::simulate(17, 30, truth, 0.7);
    zelreg a, b;
    const std::string out = rh::capture_stdout([&] {
        // Sweep 10000 is the last of 5000 + 5000, so the printed state is the last kept column,
        // 4999.
        a = gaussreg_(d.y, d.X, b0, B0, 1.0, 0.5, 5000, 5000);
        // After 9999 burn-in sweeps, sweep 10000 is the first one kept, column 0. The precision is
        // printed but its reciprocal stored, hence 1.0 / b.s2 in the expected text.
        b = gaussreg1_(d.y, d.X, b0, B0, 4.0, 2.0, 9999, 21);
    });
    const std::string expected =
        "this is g10000\nthis is beta1\n" + pt::row_text(a.beta.col(4999)) + "this is s2\n" +
        pt::scalar_text(a.s2(0, 4999)) + "****************\n" +
        "this is g10000\nthis is beta2\n" + pt::row_text(b.beta.col(0)) +
        "this is om22inv\n" + pt::scalar_text(1.0 / b.s2(0, 0)) + "****************\n";
    EXPECT_EQ(out, expected);
}

TEST(ParametricGaussian, OneGroupIsTheLinearModel) {
    pt::Data d = pt::simulate(15, 40, truth, 0.7);
    arma::field<arma::Col<unsigned int> > groups(1, 1);
    groups(0) = arma::Col<unsigned int>(40, arma::fill::zeros);
    rh::set_seed(9);
    // A single group holding all rows has one variance with the IG(6, 5) prior, so the exact value
    // of the plain model applies.
    zelreg r = gaussregh_(d.y, d.X, groups, b0, B0, 1.0, 0.5, 200, 3000);
    const double exact = pt::gaussian_logmarg_r(b0, B0, "6 * log(5) - lgamma(6) - 7 * log(s2) - 5 / s2");
    EXPECT_NEAR(r.logmarg, exact, 0.05 + 4 * r.nse);
}

TEST(ParametricGaussian, RefusesBadRunsAndGroups) {
    pt::Data d = pt::simulate(16, 20, truth, 0.7);
    EXPECT_THROW(gaussreg_(d.y, d.X, b0, B0, 1.0, 0.5, 0, -1), std::invalid_argument);
    EXPECT_THROW(gaussreg1_(d.y, d.X, b0, B0, 4.0, 2.0, -1, 30), std::invalid_argument);
    // Too few kept draws for the 20-lag window of the standard error.
    EXPECT_ANY_THROW(gaussreg_(d.y, d.X, b0, B0, 1.0, 0.5, 0, 20));
    // 21 is the smallest number of kept draws that exceeds the 20 lags.
    EXPECT_NO_THROW(gaussreg_(d.y, d.X, b0, B0, 1.0, 0.5, 0, 21));
    arma::field<arma::Col<unsigned int> > groups(2, 1);
    groups(0) = arma::Col<unsigned int>(20, arma::fill::zeros);  // second group empty
    EXPECT_ANY_THROW(gaussregh_(d.y, d.X, groups, b0, B0, 1.0, 0.5, 0, 30));
}
