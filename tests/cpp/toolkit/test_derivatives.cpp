/*
 * Checks finite-difference gradients, Jacobians and Hessians, both for the derivative values and
 * for the exact points at which the objective is evaluated. The objectives append their argument
 * to the shared vector visited, whose first entry is the unperturbed point, followed by the
 * perturbed ones in order. The vector survives from test to test, so it must be cleared before a
 * test counts or indexes its entries. Steps are compared exactly, derivatives only within a
 * tolerance, since a difference quotient is an approximation.
 */
#include "toolkit_testing.h"

using arma::Col;
using arma::Mat;
using uvec = arma::Col<unsigned int>;

namespace {
// Objectives record the points they are evaluated at.
std::vector<Col<double> > visited;

// Using the leading block of A lets the same function take one to three values. A is symmetric, so
// the gradient is A x and the Hessian is A. The point must not be empty, because x.n_elem - 1 is
// unsigned and would wrap round.
double quadraticform(Col<double> x, zelcsa) {
    visited.push_back(x);
    const Mat<double> A = {{2, 1, 0}, {1, 3, 1}, {0, 1, 4}};
    return arma::as_scalar(x.t() * A.submat(0, 0, x.n_elem - 1, x.n_elem - 1) * x) / 2;
}

double twice(Col<double> x, zelcsa) {
    visited.push_back(x);
    return 2 * x(0);
}

// Never reads x, which makes it usable with an empty point.
double constant(Col<double> x, zelcsa) {
    visited.push_back(x);
    return 1.0;
}

// Combines the sub-vector with the full vector: sum of exp of the full point.
double subvector(Col<double> xs, Col<double> x, uvec idx, Mat<double> data) {
    // Recorded before xs is written in, so that the tests see the full vector exactly as the
    // caller passed it.
    visited.push_back(x);
    x.elem(idx) = xs;
    return arma::accu(arma::exp(x)) * data(0, 0);
}

// Returns one value per element of a, so the Jacobian has as many rows as a and one column per
// element of x.
Col<double> contributions(Col<double>& a, Mat<double>&, Col<double>& x) {
    visited.push_back(x);
    return -arma::square(a - x(0)) / 2 + x(1) * a;
}

// Full length on the first evaluation, one element afterwards. This counts on visited having been
// cleared just before the call.
Col<double> shrinking(Col<double>& a, Mat<double>&, Col<double>& x) {
    visited.push_back(x);
    return visited.size() == 1 ? a : a.head(1);
}
}  // namespace

TEST(ToolkitDerivatives, StepsAreRepresentableDifferences) {
    visited.clear();
    const Col<double> g = gradp_(twice, Col<double>{1}, zelcsa());
    // Adding the step and subtracting the value again gives the step that floating point really
    // takes. Dividing by the nominal 1e-8 instead would add a rounding error to the quotient.
    const double h = (1 + 1e-8) - 1.0;
    EXPECT_EQ(g(0), (2 * (1 + h) - 2) / h);
    ASSERT_EQ(visited.size(), 2u);
    EXPECT_EQ(visited[1](0), 1 + h);
    // Value 0: gradient step 1e-10; value -3: positive gradient step.
    visited.clear();
    gradp_(twice, Col<double>{0, -3}, zelcsa());
    EXPECT_EQ(visited[1](0), 1e-10);
    // The step is 1e-8 times the absolute value, 3e-8 here, and is rounded through the sum in the
    // same way.
    EXPECT_EQ(visited[2](1), -3 + ((-3 + 3e-8) + 3));
    // Jacobian steps follow the sign of the value; +1e-10 at zero.
    visited.clear();
    Col<double> a = {1, 2};
    Mat<double> m;
    Col<double> x = {-3, 0};
    jacobp_(contributions, a, m, x);
    ASSERT_EQ(visited.size(), 3u);
    EXPECT_EQ(visited[1](0), -3 + ((-3 - 3e-8) + 3));
    EXPECT_LT(visited[1](0), -3);
    EXPECT_EQ(visited[2](1), 1e-10);
    // The first coordinate is back at its own value when the second one is perturbed.
    EXPECT_EQ(visited[2](0), -3);
}

TEST(ToolkitDerivatives, GradientsOfAQuadratic) {
    const Col<double> x = {0.5, -1, 2};
    const Col<double> exact = {0.0, -0.5, 7.0};  // A x
    const Col<double> g = gradp_(quadraticform, x, zelcsa());
    EXPECT_TRUE(arma::approx_equal(g, exact, "absdiff", 1e-6));
    arma::Row<double> gr(3);
    gradp_(gr, quadraticform, x, zelcsa());
    EXPECT_TRUE(same(gr, arma::Row<double>(g.t())));
    arma::Row<double> gs(2);
    visited.clear();
    // Results follow the order of the selection: entry 0 belongs to coordinate 2 and entry 1 to
    // coordinate 0.
    gradp_(gs, quadraticform, x, zelcsa(), uvec{2, 0});
    EXPECT_NEAR(gs(0), 7.0, 1e-6);
    EXPECT_NEAR(gs(1), 0.0, 1e-6);
    for (const Col<double>& v : visited) EXPECT_EQ(v(1), -1);  // unselected stays
    const Col<double> none = gradp_(constant, Col<double>(), zelcsa());
    EXPECT_EQ(none.n_elem, 0u);
}

TEST(ToolkitDerivatives, GradientOutputOfWrongSize) {
    visited.clear();
    arma::Row<double> empty;
    EXPECT_EQ(errorof([&] { gradp_(empty, quadraticform, Col<double>{1, 2}, zelcsa()); }),
              "Mat::operator(): index out of bounds");
    // The base point and the first perturbation are evaluated before the missing output element is
    // noticed.
    EXPECT_EQ(visited.size(), 2u);
    arma::Row<double> longer(3);
    // A row that is too long survives the element writes and fails only when the whole row is
    // divided by the two steps.
    EXPECT_EQ(errorof([&] { gradp_(longer, quadraticform, Col<double>{1, 2}, zelcsa()); }),
              "element-wise division: incompatible matrix dimensions: 1x3 and 1x2");
    arma::Row<double> g(1);
    EXPECT_EQ(errorof([&] { gradp_(g, quadraticform, Col<double>{1, 2}, zelcsa(), uvec{2}); }),
              "Mat::operator(): index out of bounds");
}

TEST(ToolkitDerivatives, SubVectorGradientAndHessian) {
    const Col<double> x = {0.1, 0.2, 0.3};
    const uvec idx = {2, 0};
    const Col<double> xs = {0.5, -0.4};
    const Mat<double> data = mat11(2);
    visited.clear();
    const arma::Row<double> g = gradpp_(subvector, xs, x, idx, data);
    // The full vector handed over carries xs at idx and never changes.
    ASSERT_EQ(visited.size(), 3u);
    // With idx {2, 0}, 0.5 goes to position 2 and -0.4 to position 0, while position 1 keeps 0.2.
    // The perturbation shows up only in the sub-vector argument.
    for (const Col<double>& v : visited) EXPECT_TRUE(same(v, Col<double>{-0.4, 0.2, 0.5}));
    EXPECT_NEAR(g(0), 2 * std::exp(0.5), 1e-6);
    EXPECT_NEAR(g(1), 2 * std::exp(-0.4), 1e-6);
    const Mat<double> H = hesspp_(subvector, xs, x, idx, data);
    // Forward differences: the error is of the order of the step (about 1%).
    EXPECT_TRUE(arma::approx_equal(H, Mat<double>{{2 * std::exp(0.5), 0}, {0, 2 * std::exp(-0.4)}},
                                   "reldiff", 0.02));
    // Value 0 gets the absolute step 1e-8.
    visited.clear();
    gradpp_(subvector, Col<double>{0}, x, uvec{1}, data);
    EXPECT_EQ(errorof([&] { gradpp_(subvector, Col<double>{0}, x, uvec{3}, data); }),
              "Mat::elem(): index out of bounds");
    // Two sub-vector values need two positions, but the selection holds one.
    EXPECT_EQ(errorof([&] { hesspp_(subvector, Col<double>{0, 1}, x, uvec{1}, data); }),
              "Mat::elem(): size mismatch");
    EXPECT_EQ(gradpp_(subvector, Col<double>(), x, uvec(), data).n_cols, 0u);
    EXPECT_EQ(hesspp_(subvector, Col<double>(), x, uvec(), data).n_elem, 0u);
}

TEST(ToolkitDerivatives, HessianOfAQuadratic) {
    const Col<double> x = {0.5, -1, 2};
    const Mat<double> A = {{2, 1, 0}, {1, 3, 1}, {0, 1, 4}};
    // Larger than needed and filled with -7, so that a write outside the leading 3x3 block would
    // show.
    Mat<double> H(4, 4, arma::fill::value(-7.0));
    visited.clear();
    hessp_(H, quadraticform, x, zelcsa());
    EXPECT_EQ(visited.size(), 10u);  // 1 + k + k(k + 1)/2
    EXPECT_TRUE(arma::approx_equal(Mat<double>(H.submat(0, 0, 2, 2)), A, "absdiff", 1e-5));
    EXPECT_TRUE(arma::all(H.col(3) == -7.0));
    EXPECT_TRUE(arma::all(H.row(3) == -7.0));
    // Evaluation order: the point, single perturbations, then the pairs.
    const double hessianfactor = 0.018227016243376828;
    EXPECT_NEAR(hessianfactor, std::cbrt(std::cbrt(2.220446049250313e-16)), 1e-17);
    // The step is about 1.8% of the value, far larger than for gradients, because a second
    // difference is divided by the square of the step and rounding errors grow with it.
    const double h0 = (0.5 + hessianfactor * 0.5) - 0.5;
    EXPECT_TRUE(same(visited[0], x));
    EXPECT_EQ(visited[1](0), 0.5 + h0);
    // Entries 1 to 3 perturb one coordinate each, and the pairs start at 4. The diagonal pair adds
    // the step twice, one after the other, as the exact comparison requires.
    EXPECT_EQ(visited[4](0), (0.5 + h0) + h0);  // pair (0, 0)
    EXPECT_EQ(visited[5](0), 0.5 + h0);         // pair (1, 0)
    EXPECT_NE(visited[5](1), -1.0);
    Mat<double> Hs(2, 2);
    hessp_(Hs, quadraticform, x, zelcsa(), uvec{2, 1});
    // Selecting {2, 1} reorders the Hessian: A(2, 2) = 4 comes first, then A(1, 1) = 3, with A(2,
    // 1) = 1 off the diagonal.
    EXPECT_TRUE(arma::approx_equal(Hs, Mat<double>{{4, 1}, {1, 3}}, "absdiff", 1e-5));
    Mat<double> small(2, 2);
    EXPECT_EQ(errorof([&] { hessp_(small, quadraticform, x, zelcsa()); }),
              "Mat::operator(): index out of bounds");
    Mat<double> untouched = mat11(5);
    visited.clear();
    hessp_(untouched, constant, Col<double>(), zelcsa());
    // Without coordinates only the base point is evaluated, and the output keeps its old content.
    EXPECT_EQ(visited.size(), 1u);
    EXPECT_TRUE(same(untouched, mat11(5)));
}

TEST(ToolkitDerivatives, Jacobian) {
    Col<double> a = {1, 2, 4};
    Mat<double> m;
    Col<double> x = {0.5, 1.5};
    const Mat<double> J = jacobp_(contributions, a, m, x);
    // d/dx0 = a - x0, d/dx1 = a.
    EXPECT_TRUE(arma::approx_equal(J, Mat<double>(arma::join_rows(a - 0.5, a)), "absdiff", 1e-6));
    Col<double> none;
    visited.clear();
    const Mat<double> empty = jacobp_(shrinking, a, m, none);
    // The row count comes from the evaluation at the base point, so it is known even when there is
    // nothing to differentiate.
    EXPECT_EQ(empty.n_rows, 3u);
    EXPECT_EQ(empty.n_cols, 0u);
    // Needed so that the next base evaluation has full length again and only the perturbed one is
    // too short.
    visited.clear();
    EXPECT_EQ(errorof([&] { jacobp_(shrinking, a, m, x); }), "Mat::operator(): index out of bounds");
}
