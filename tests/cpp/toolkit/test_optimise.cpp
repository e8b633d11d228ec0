/*
 * Checks the derivatives of a Student t log-likelihood in the log of the squared scale, the
 * Newton-Raphson steps that use them, and a general maximiser that calls a function returning one
 * contribution per observation. Small residual vectors give exact fractions, and R supplies
 * independent values. The contribution functions below are passed to the maximiser; one of them
 * logs its arguments in a shared vector, so that a test can count and inspect the evaluations.
 */
#include "toolkit_testing.h"

using arma::Col;
using arma::Mat;

namespace {
// Holds the evaluated points in call order. It outlives each test, so a test that counts
// evaluations must clear it first.
std::vector<Col<double> > visited;

Col<double> normalcontributions(Col<double>& a, Mat<double>&, Col<double>& x) {
    visited.push_back(x);
    return -arma::square(x(0) - a) / 2;
}

// Log-likelihood contributions of N(mu, exp(logs)^2) observations a.
Col<double> normalloglik(Col<double>& a, Mat<double>&, Col<double>& x) {
    // Using the log of the scale as the parameter keeps s positive for whatever step the maximiser
    // tries.
    const double s = std::exp(x(1));
    return -x(1) - arma::square(a - x(0)) / (2 * s * s);
}

// Does not depend on the parameter, so its derivatives are zero and their outer product is
// singular.
Col<double> flat(Col<double>& a, Mat<double>&, Col<double>&) { return a * 0.0; }
}  // namespace

TEST(ToolkitOptimise, StudentScaleDerivatives) {
    const Col<double> e = {1, -1, 2};
    // With 5 degrees of freedom each residual adds -1/2 + 3 e^2 / (5 + e^2) at psi = 0: -3/2 + 3
    // (1/6 + 1/6 + 4/9) = 5/6.
    EXPECT_NEAR(tgrad_(0, e, 5), 5.0 / 6.0, 1e-15);
    EXPECT_NEAR(thess_(0, e, 5), -85.0 / 54.0, 1e-15);
    EXPECT_EQ(tgrad_(0, Col<double>{1, -1}, 5), 0.0);
    // Zero residuals leave only the -1/2 of each of the four observations.
    EXPECT_EQ(tgrad_(0.3, Col<double>(4, arma::fill::zeros), 5), -2.0);
    EXPECT_EQ(thess_(0.3, Col<double>(4, arma::fill::zeros), 5), 0.0);
    EXPECT_EQ(tgrad_(0.3, Col<double>(), 5), 0.0);
    // Against a numerical derivative of R's t log-density.
    rh::eval("e <- c(0.3, -1.2, 2.5, 0.1); ll <- function(psi) sum(dt(e / exp(psi / 2), 4, "
             "log = TRUE) - psi / 2)");
    const Col<double> ev = {0.3, -1.2, 2.5, 0.1};
    EXPECT_NEAR(tgrad_(0.4, ev, 4), rh::num("(ll(0.4 + 1e-6) - ll(0.4 - 1e-6)) / 2e-6"), 1e-6);
    EXPECT_NEAR(thess_(0.4, ev, 4),
                rh::num("(ll(0.4 + 1e-4) - 2 * ll(0.4) + ll(0.4 - 1e-4)) / 1e-8"), 1e-4);
}

TEST(ToolkitOptimise, NewtonRaphsonForTheLogScale) {
    const Col<double> e = {1, -1, 2};
    double v = 0;
    // One step from 0 is minus the gradient over the second derivative: (5/6) / (85/54) = 9/17.
    // The reciprocal 54/85 comes back in v.
    EXPECT_NEAR(newtonraphsontpsi_(0, e, 5, 1, v), 9.0 / 17.0, 1e-15);
    EXPECT_NEAR(v, 54.0 / 85.0, 1e-15);
    const double psi4 = newtonraphsontpsi_(0, e, 5, 4, v);
    EXPECT_LT(std::abs(tgrad_(psi4, e, 5)), 1e-12);
    // v belongs to the point the last step started from.
    double v3 = 0;
    const double psi3 = newtonraphsontpsi_(0, e, 5, 3, v3);
    // Four steps leave v at the point reached after three, not at the point returned.
    EXPECT_EQ(v, -1.0 / thess_(psi3, e, 5));
    for (int niter : {0, -2}) {
        v = 3;
        // Without steps the start of 0.7 is not returned; the result is 0 and v is overwritten
        // with negative zero, which only the sign bit reveals.
        EXPECT_EQ(newtonraphsontpsi_(0.7, e, 5, niter, v), 0.0);
        EXPECT_EQ(v, 0.0);
        EXPECT_TRUE(std::signbit(v));
    }
}

// Residuals whose squared scale is far from exp(psi) at the start: the steps
// never lower the log-likelihood, stay finite and reach its mode.
TEST(ToolkitOptimise, NewtonRaphsonFromAFarStart) {
    const auto L = [](double psi, const Col<double>& e, double nu) {
        return arma::accu(-psi / 2 - (nu + 1) / 2 * arma::log1p(e % e / (std::exp(psi) * nu)));
    };
    for (const double scale : {0.3, 1e-3, 1e3}) {
        const Col<double> e = scale * Col<double>{0.4, -1.1, 2.0, 0.2, -0.7, 1.5};
        double v = 0;
        // Each call restarts from 0, so a run with one more step extends the previous run, and
        // comparing successive results checks each step.
        double previous = 0;
        for (int niter = 1; niter <= 4; ++niter) {
            const double psi = newtonraphsontpsi_(0, e, 4, niter, v);
            EXPECT_TRUE(std::isfinite(psi) && v > 0) << scale << " " << niter;
            EXPECT_GE(L(psi, e, 4), L(previous, e, 4)) << scale << " " << niter;
            previous = psi;
        }
        const double mode = newtonraphsontpsi_(0, e, 4, 60, v);
        EXPECT_LT(std::abs(tgrad_(mode, e, 4)), 1e-9) << scale;
        // Multiplying the residuals by a factor moves the mode by twice its log, which links the
        // far problem to one of ordinary size.
        EXPECT_NEAR(mode, 2 * std::log(scale) + newtonraphsontpsi_(0, e / scale, 4, 60, v), 1e-9);
    }
}

TEST(ToolkitOptimise, MaximiseHalvingExample) {
    Col<double> a = {1, 1, 1};
    Mat<double> m;
    Col<double> x0 = {0.9}, mg, x;
    Mat<double> vinv, opg;
    visited.clear();
    // At 0.9 the scores are 0.1 each, so the step is 0.3 / 0.03 = 10, far past the mode at 1.
    // Halving continues while it improves: 10/128 lands near 0.978, 10/256 only near 0.939, so the
    // eighth halving is tried and the seventh kept.
    maximize_(normalcontributions, a, m, x0, 1, mg, x, vinv, opg);
    EXPECT_NEAR(mg(0), -0.3, 1e-6);
    // Jacobian (2), full step, eight halvings, final Jacobian (2).
    EXPECT_EQ(visited.size(), 2u + 1u + 8u + 2u);
    // The first two entries belong to the numerical Jacobian, so the third is the full step.
    const double dx = visited[2](0) - 0.9;
    EXPECT_NEAR(dx, 10, 1e-5);
    EXPECT_NEAR(x(0), 0.9 + dx / 128, 1e-12);
    EXPECT_EQ(x0(0), 0.9);
    EXPECT_NEAR(opg(0, 0), 3 * std::pow(1 - x(0), 2), 1e-8);
    EXPECT_NEAR(vinv(0, 0), 1 / opg(0, 0), 1e-6 / opg(0, 0));
}

TEST(ToolkitOptimise, MaximiseFindsTheNormalLikelihoodMode) {
    rh::eval("set.seed(11); obs <- rnorm(200, 3, 2)");
    Col<double> a = rh::vec("obs");
    Mat<double> m;
    Col<double> x0 = {2.0, 0.3}, mg, x;
    Mat<double> vinv, opg;
    maximize_(normalloglik, a, m, x0, 200, mg, x, vinv, opg);
    EXPECT_NEAR(x(0), rh::num("mean(obs)"), 1e-4);
    // The maximum likelihood scale divides by the number of observations, not by one less as sd()
    // does.
    EXPECT_NEAR(std::exp(x(1)), rh::num("sqrt(mean((obs - mean(obs))^2))"), 1e-4);
    EXPECT_TRUE(arma::approx_equal(vinv * opg, Mat<double>(arma::eye(2, 2)), "absdiff", 1e-8));
}

TEST(ToolkitOptimise, MaximiseWithoutPasses) {
    Col<double> a = {1, 2};
    Mat<double> m;
    Col<double> x0 = {0.5}, mg = {42}, x;
    Mat<double> vinv, opg;
    visited.clear();
    maximize_(normalcontributions, a, m, x0, 0, mg, x, vinv, opg);
    // Only the final Jacobian is evaluated; the gradient passed in stays untouched and x becomes
    // the start.
    EXPECT_EQ(visited.size(), 2u);
    EXPECT_TRUE(same(mg, Col<double>{42}));
    EXPECT_TRUE(same(x, x0));
    EXPECT_EQ(opg.n_rows, 1u);
    Col<double> empty;
    EXPECT_EQ(errorof([&] { maximize_(normalcontributions, a, m, empty, 5, mg, x, vinv, opg); }),
              "max(): object has no elements");
    EXPECT_TRUE(errorof([&] { maximize_(flat, a, m, x0, 0, mg, x, vinv, opg); }).rfind("inv()", 0) == 0);
    // The failed inversion leaves the output matrix empty.
    EXPECT_EQ(vinv.n_elem, 0u);
}
