/*
 * Drives the backtracking line search from a start point, its value, its gradient and a direction,
 * with a cap on the step length. Success leaves check false and stores the new point and its
 * value; a step that becomes too small sets check and puts the old point back; a direction that
 * does not lead downhill throws. The objectives share the counter evaluations, which has to be
 * reset before a test puts a bound on it.
 */
#include "toolkit_testing.h"

using arma::Col;
using uvec = arma::Col<unsigned int>;

namespace {
int evaluations = 0;

double sumofsquares(Col<double> x) {
    ++evaluations;
    return arma::dot(x, x);
}

double increasing(Col<double> x) {
    ++evaluations;
    return 10 + arma::accu(arma::abs(x - 1));
}

// Depends on the second coordinate only, so the others may hold anything.
double secondsquared(Col<double> x) {
    ++evaluations;
    return x(1) * x(1);
}

double nanobjective(Col<double>) {
    ++evaluations;
    return NaN;
}

// Rosenbrock's valley: the cubic backtracking is exercised.
double rosenbrock(Col<double> x) {
    ++evaluations;
    return 100 * std::pow(x(1) - x(0) * x(0), 2) + std::pow(1 - x(0), 2);
}
}  // namespace

TEST(ToolkitLinesearch, FirstBacktrackIsQuadratic) {
    // The full step reaches (-1, -1), where the value is again 2. With slope -8 the quadratic
    // model gives the fraction 8 / (2 * (2 - 2 + 8)) = 0.5, which lands on (0, 0).
    Col<double> xold = {1, 1}, g = {2, 2}, p = {-2, -2}, x(2);
    // Start values that the search must overwrite.
    double f = -1;
    bool check = true;
    linesearch(xold, 2.0, g, p, x, f, 10.0, check, sumofsquares);
    EXPECT_TRUE(same(x, Col<double>{0, 0}));
    EXPECT_EQ(f, 0.0);
    EXPECT_FALSE(check);
}

TEST(ToolkitLinesearch, StepIsCappedInPlace) {
    Col<double> xold = {3, 4}, g = {6, 8}, p = {-6, -8}, x(2);
    double f;
    bool check;
    linesearch(xold, 25.0, g, p, x, f, 1.0, check, sumofsquares);
    // The direction has length 10 and the cap is 1, so the caller's p is itself scaled to (-0.6,
    // -0.8).
    EXPECT_NEAR(arma::norm(p), 1.0, 1e-15);
    EXPECT_TRUE(arma::approx_equal(x, Col<double>{2.4, 3.2}, "absdiff", 1e-15));
    EXPECT_FALSE(check);
}

TEST(ToolkitLinesearch, CubicBacktracking) {
    Col<double> xold = {-1.2, 1};
    // A separate copy of the gradient, since the search takes g and p as modifiable arguments and
    // changes p when it caps the step.
    const Col<double> grad = {-215.6, -88};
    Col<double> g = grad, p = -grad, x(2);
    double f;
    bool check;
    const double fold = rosenbrock(xold);
    linesearch(xold, fold, g, p, x, f, 1000.0, check, rosenbrock);
    EXPECT_FALSE(check);
    EXPECT_EQ(f, rosenbrock(x));
    // The accepted point must lie below the start by at least 1e-4 of the decrease that the slope
    // predicts.
    EXPECT_LE(f, fold + 1e-4 * arma::dot(x - xold, grad));
}

TEST(ToolkitLinesearch, NoDecreaseResetsThePoint) {
    // The objective has its minimum at the start point, so the gradient given here promises a
    // descent that no step can deliver.
    Col<double> xold = {1, 1}, g = {-1, -1}, p = {1, 1}, x(2);
    double f;
    bool check = false;
    evaluations = 0;
    linesearch(xold, 10.0, g, p, x, f, 10.0, check, increasing);
    EXPECT_TRUE(check);
    EXPECT_TRUE(same(x, xold));
    EXPECT_LT(evaluations, 2000);
}

// A NaN objective would leave the step NaN for ever: it ends as a too-small step.
TEST(ToolkitLinesearch, NaNObjectiveEnds) {
    Col<double> xold = {1, 1}, g = {2, 2}, p = {-2, -2}, x(2);
    double f;
    bool check = false;
    evaluations = 0;
    linesearch(xold, 2.0, g, p, x, f, 10.0, check, nanobjective);
    EXPECT_TRUE(check);
    EXPECT_TRUE(same(x, xold));
    EXPECT_LE(evaluations, 3);
}

// The failure carries its message as a standard exception.
TEST(ToolkitLinesearch, RoundoffFailures) {
    const std::string roundoff = "Roundoff problem in linesearch";
    // Direction and gradient point the same way, so the slope is 8 and not negative. The search
    // throws with check already cleared and f untouched.
    Col<double> xold = {1, 1}, g = {2, 2}, p = {2, 2}, x(2), empty;
    double f = 5;
    bool check = true;
    EXPECT_EQ(errorof([&] { linesearch(xold, 2, g, p, x, f, 10, check, sumofsquares); }),
              roundoff);
    EXPECT_FALSE(check);
    EXPECT_EQ(f, 5.0);
    // Empty vectors have slope 0, which is refused just like a positive one; an empty selection
    // behaves the same.
    EXPECT_EQ(errorof([&] { linesearch(empty, 0, empty, empty, empty, f, 1, check, sumofsquares); }),
              roundoff);
    EXPECT_EQ(errorof([&] { linesearchp(xold, 2, g, p, x, f, 10, check, sumofsquares, uvec()); }),
              roundoff);
    Col<double> shortx(1);
    // A descent direction is needed to get past the slope test and reach the write into the short
    // vector.
    Col<double> pd = {-2, -2};
    EXPECT_EQ(errorof([&] { linesearch(xold, 2, g, pd, shortx, f, 10, check, sumofsquares); }),
              "Mat::operator(): index out of bounds");
}

TEST(ToolkitLinesearch, SelectedCoordinatesOnly) {
    Col<double> xold = {5, 1, 7}, g = {0, 2, 0}, p = {0, -2, 0};
    // Filled with 9, which differs from xold, to show that coordinates outside the selection are
    // neither moved nor copied.
    Col<double> x = {9, 9, 9};
    double f;
    bool check;
    linesearchp(xold, 1.0, g, p, x, f, 10.0, check, secondsquared, uvec{1});
    EXPECT_FALSE(check);
    EXPECT_EQ(x(0), 9.0);
    EXPECT_EQ(x(2), 9.0);
    EXPECT_EQ(x(1), 0.0);  // the first backtrack lands on the minimum
}
