// Properties of the natural cubic-spline basis in ordinate form.
#include "harness.h"
#include "splines/splines.h"

#include <cmath>
#include <stdexcept>

namespace {

// Several tests hard-code six ordinates or row ranges such as 2 to 5, so changing the number of
// knots means changing those too. The values must stay strictly increasing.
const arma::vec kKnots = {-1.0, -0.2, 0.5, 1.7, 2.0, 3.5};  // unequal spacings

// The knots are appended after the even grid, so the points are unsorted and both end knots occur
// twice; the basis has to cope with either.
arma::vec pointsin(const arma::vec& t, int m) {
    arma::vec x = arma::linspace(t(0), t(t.n_elem - 1), m);
    return arma::join_cols(x, t);
}

}  // namespace

TEST(SplinesBasis, ValueBasisIsIdentityAtKnots) {
    // The third argument selects the reduced sum-to-zero basis, the fourth adds a constant column
    // to it, and the fifth picks the first (1) or last (0) knot as reference. All zeros give one
    // column per knot.
    const zelsplinemakedat s = makesplinedat_(kKnots, kKnots, 0, 0, 0);
    EXPECT_LT(arma::abs(s.Z - arma::eye(6, 6)).max(), 1e-12);
    // at a knot the slope row is the knot's row of the ordinate-to-slope map
    EXPECT_LT(arma::abs(s.Z1 - s.AinvC).max(), 1e-10);
}

TEST(SplinesBasis, RowsOfConstantSplineSumToOneAndZero) {
    const zelsplinemakedat s = makesplinedat_(pointsin(kKnots, 57), kKnots, 0, 0, 0);
    // The coefficients are the spline's values at the knots, so a vector of ones describes the
    // constant 1, whose derivatives vanish. The tolerances widen with each derivative.
    const arma::vec one = arma::ones(kKnots.n_elem);
    EXPECT_LT(arma::abs(s.Z * one - 1).max(), 1e-12);
    EXPECT_LT(arma::abs(s.Z1 * one).max(), 1e-10);
    EXPECT_LT(arma::abs(s.Z2 * one).max(), 1e-9);
}

TEST(SplinesBasis, NaturalEndsAndContinuousSecondDerivative) {
    rh::set_seed(11);
    const arma::vec g = rh::vec("rnorm(6)");
    const double eps = 1e-7;
    arma::vec x = {kKnots(0), kKnots(5)};
    const zelsplinemakedat ends = makesplinedat_(x, kKnots, 0, 0, 0);
    EXPECT_NEAR(arma::as_scalar(ends.Z2.row(0) * g), 0.0, 1e-10);
    EXPECT_NEAR(arma::as_scalar(ends.Z2.row(1) * g), 0.0, 1e-10);
    for (arma::uword j = 1; j + 1 < kKnots.n_elem; ++j) {
        // A continuous quantity moves by only about eps times its next derivative between these
        // points, far below the tolerances, so a larger gap means a real jump at the knot.
        const arma::vec around = {kKnots(j) - eps, kKnots(j), kKnots(j) + eps};
        const zelsplinemakedat s = makesplinedat_(around, kKnots, 0, 0, 0);
        const arma::vec v = s.Z * g, d1 = s.Z1 * g, d2 = s.Z2 * g;
        const double scale = 1 + std::abs(d2(1));
        EXPECT_NEAR(d2(0), d2(1), 1e-4 * scale) << "second derivative jumps at knot " << j;
        EXPECT_NEAR(d1(0), d1(1), 1e-5 * (1 + std::abs(d1(1)))) << "slope jumps at knot " << j;
        EXPECT_NEAR(v(0), v(1), 1e-5) << "value jumps at knot " << j;
    }
}

TEST(SplinesBasis, DerivativeBasesAgreeWithFiniteDifferences) {
    // The range stops 0.05 inside the end knots so that x + e and x - e stay within them; a point
    // outside gets a zero row and would ruin the difference.
    const arma::vec x = arma::linspace(-0.95, 3.45, 41);
    const double e = 1e-6;
    const zelsplinemakedat s = makesplinedat_(x, kKnots, 0, 0, 0);
    const zelsplinemakedat up = makesplinedat_(x + e, kKnots, 0, 0, 0);
    const zelsplinemakedat dn = makesplinedat_(x - e, kKnots, 0, 0, 0);
    EXPECT_LT(arma::abs((up.Z - dn.Z) / (2 * e) - s.Z1).max(), 1e-5);
    EXPECT_LT(arma::abs((up.Z1 - dn.Z1) / (2 * e) - s.Z2).max(), 1e-4);
}

TEST(SplinesBasis, SpacingsStartWithTheFirstKnot) {
    const arma::vec t = {0.5, 1, 2};
    const zelsplinemakedat s = makesplinedat_(t, t, 0, 0, 0);
    // h has one entry per knot: h(0) is the first knot 0.5 itself, and h(j) after it is knot j
    // minus knot j - 1.
    const arma::vec expect = {0.5, 0.5, 1};
    EXPECT_TRUE(arma::approx_equal(s.h, expect, "absdiff", 1e-15));
}

TEST(SplinesBasis, TwoKnotsInterpolateLinearly) {
    const arma::vec t = {1, 3};
    const arma::vec x = {1, 1.5, 2.2, 3};
    const zelsplinemakedat s = makesplinedat_(x, t, 0, 0, 0);
    // With two knots the natural spline is the straight line between the ordinates. At x = 2.2 the
    // weights are 0.4 and 0.6.
    arma::mat expect = arma::join_rows((3 - x) / 2, (x - 1) / 2);
    EXPECT_LT(arma::abs(s.Z - expect).max(), 1e-12);
    EXPECT_LT(arma::abs(s.Z1 - arma::repmat(arma::rowvec{-0.5, 0.5}, 4, 1)).max(), 1e-12);
    // Both ordinates belong to the anchor pair, so no difference rows remain and the roots are
    // identities.
    EXPECT_TRUE(arma::approx_equal(s.Dfwd, arma::eye(2, 2), "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(s.Dbwd, arma::eye(2, 2), "absdiff", 0));
}

TEST(SplinesBasis, LinearOrdinatesReproduceTheLine) {
    const arma::vec x = pointsin(kKnots, 101);
    const zelsplinemakedat s = makesplinedat_(x, kKnots, 0, 0, 0);
    // A line has zero second derivative everywhere and so meets the natural end conditions; it
    // must come back exactly, with slope -1.9.
    const arma::vec g = 0.7 - 1.9 * kKnots;
    EXPECT_LT(arma::abs(s.Z * g - (0.7 - 1.9 * x)).max(), 1e-11);
    EXPECT_LT(arma::abs(s.Z1 * g + 1.9).max(), 1e-10);
    EXPECT_LT(arma::abs(s.Z2 * g).max(), 1e-9);
}

TEST(SplinesBasis, CubicOrdinatesApproximateTheCubicInside) {
    // a natural spline through a smooth function converges as the knots get dense
    const arma::vec t = arma::linspace(0, 1, 41);
    // The second derivative of the cubic is 6 at v = 1, where the natural spline forces 0. That
    // error fades away from the end, so only 0.2 to 0.8 is compared.
    const arma::vec x = arma::linspace(0.2, 0.8, 61);
    auto f = [](const arma::vec& v) { return arma::vec(v % v % v - v); };
    const zelsplinemakedat s = makesplinedat_(x, t, 0, 0, 0);
    EXPECT_LT(arma::abs(s.Z * f(t) - f(x)).max(), 1e-6);
}

TEST(SplinesBasis, PointsOutsideTheKnotsGetZeroRows) {
    const arma::vec x = {-2, 3.6, arma::datum::nan, 0.1};
    const zelsplinemakedat s = makesplinedat_(x, kKnots, 0, 0, 0);
    // Rows 0 to 2 are the point below the knots, the point above them and the NaN.
    for (arma::uword i = 0; i < 3; ++i) {
        EXPECT_EQ(arma::abs(s.Z.row(i)).max(), 0.0);
        EXPECT_EQ(arma::abs(s.Z1.row(i)).max(), 0.0);
        EXPECT_EQ(arma::abs(s.Z2.row(i)).max(), 0.0);
        EXPECT_EQ(arma::abs(s.Phi.row(i)).max(), 0.0);
        EXPECT_EQ(arma::abs(s.Psi.row(i)).max(), 0.0);
    }
    EXPECT_NEAR(arma::accu(s.Z.row(3)), 1.0, 1e-12);
    // The constant column is filled for outside points too: row 0 is 1 followed by five zeros, so
    // such a point is predicted as the constant alone.
    const zelsplinemakedat r = makesplinedat_(x, kKnots, 1, 1, 1);
    ASSERT_EQ(r.Z.n_cols, kKnots.n_elem);
    arma::rowvec lead(kKnots.n_elem, arma::fill::zeros);
    lead(0) = 1;
    EXPECT_TRUE(arma::approx_equal(arma::rowvec(r.Z.row(0)), lead, "absdiff", 0));
}

TEST(SplinesBasis, SumToZeroBasisAgainstEitherReference) {
    const arma::vec x = pointsin(kKnots, 23);
    const zelsplinemakedat full = makesplinedat_(x, kKnots, 0, 0, 0);
    // Ordinates summing to zero let the reference be written as minus the sum of the rest. Its
    // column is therefore subtracted from each remaining one: column k is full column k + 1 minus
    // column 0 with the first knot as reference, or full column k minus the last one otherwise.
    const zelsplinemakedat first = makesplinedat_(x, kKnots, 1, 0, 1);
    const zelsplinemakedat last = makesplinedat_(x, kKnots, 1, 0, 0);
    const arma::uword N = kKnots.n_elem;
    ASSERT_EQ(first.Z.n_cols, N - 1);
    ASSERT_EQ(first.Z1.n_cols, N - 1);
    ASSERT_EQ(first.Dfwd.n_rows, N - 1);
    for (arma::uword k = 0; k + 1 < N; ++k) {
        EXPECT_LT(arma::abs(first.Z.col(k) - (full.Z.col(k + 1) - full.Z.col(0))).max(), 1e-12);
        EXPECT_LT(arma::abs(first.Z2.col(k) - (full.Z2.col(k + 1) - full.Z2.col(0))).max(), 1e-9);
        EXPECT_LT(arma::abs(last.Z.col(k) - (full.Z.col(k) - full.Z.col(N - 1))).max(), 1e-12);
    }
    // ordinates that sum to zero give the same spline in both forms
    const arma::vec g = {0.3, -1.2, 0.8, 0.5, -0.9, 0.5};
    // g(0) is dropped because the reduced basis implies it: the other five sum to -0.3, so it is
    // 0.3.
    EXPECT_LT(arma::abs(first.Z * g.rows(1, N - 1) - full.Z * g).max(), 1e-12);
}

TEST(SplinesBasis, DifferenceRootsOfConstantAndUnitSpacedOrdinates) {
    // any spacing: constant ordinates have zero increments beyond the anchor pair
    const zelsplinemakedat u = makesplinedat_(kKnots, kKnots, 0, 0, 0);
    const arma::vec c(kKnots.n_elem, arma::fill::value(1.7));
    // Rows 0 and 1 of the forward root return the first two ordinates unchanged, so only rows 2 to
    // 5 are differences. The backward root has its unit rows at the other end, 4 and 5.
    EXPECT_LT(arma::abs(arma::vec(u.Dfwd * c).rows(2, 5)).max(), 1e-12);
    EXPECT_LT(arma::abs(arma::vec(u.Dbwd * c).rows(0, 3)).max(), 1e-12);
    EXPECT_TRUE(u.Dfwd.is_trimatl());
    EXPECT_TRUE(u.Dbwd.is_trimatu());
    // unit spacing: the earlier increment gets weight 1 - h = 0, so the root
    // rows are plain first differences after the two unit rows
    const arma::vec t = arma::linspace(0, 6, 7);
    const zelsplinemakedat s = makesplinedat_(t, t, 0, 0, 0);
    const arma::vec g = {0.3, -1.0, 2.0, 0.5, 0.7, -0.2, 1.1};
    const arma::vec f = s.Dfwd * g, b = s.Dbwd * g, dg = arma::diff(g);
    EXPECT_TRUE(arma::approx_equal(f.rows(0, 1), g.rows(0, 1), "absdiff", 1e-14));
    // Row 2 holds g(2) - g(1) = 3, so the first difference g(1) - g(0) does not appear among these
    // rows.
    EXPECT_LT(arma::abs(f.rows(2, 6) - dg.rows(1, 5)).max(), 1e-12);
    EXPECT_TRUE(arma::approx_equal(b.rows(5, 6), g.rows(5, 6), "absdiff", 1e-14));
    // Backward rows subtract the later ordinate from the earlier one, for example g(0) - g(1) =
    // 1.3, hence the plus sign against dg.
    EXPECT_LT(arma::abs(b.rows(0, 4) + dg.rows(0, 4)).max(), 1e-12);
}

TEST(SplinesBasis, RootsWithThreeKnots) {
    const arma::vec t = {0.5, 1.5, 3.5};
    // The reduced basis leaves two coefficients, just the anchor pair, so both roots are
    // identities.
    const zelsplinemakedat r = makesplinedat_(t, t, 1, 0, 1);
    EXPECT_TRUE(arma::approx_equal(r.Dfwd, arma::eye(2, 2), "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(r.Dbwd, arma::eye(2, 2), "absdiff", 0));
    const zelsplinemakedat u = makesplinedat_(t, t, 0, 0, 0);
    // one three-term row each: forward on the last spacing, backward on the first
    const arma::rowvec f2 = {(1 - 2.0) / std::sqrt(2.0), (2.0 - 2) / std::sqrt(2.0), 1 / std::sqrt(2.0)};
    const arma::rowvec b0 = {1.0, 1.0 - 2, 1 - 1.0};
    EXPECT_TRUE(arma::approx_equal(arma::rowvec(u.Dfwd.row(2)), f2, "absdiff", 1e-14));
    EXPECT_TRUE(arma::approx_equal(arma::rowvec(u.Dbwd.row(0)), b0, "absdiff", 1e-14));
}

TEST(SplinesBasis, RefusesBadKnotVectors) {
    const arma::vec x = {0.5};
    const arma::vec repeated = {0, 1, 1, 2};
    const arma::vec decreasing = {0, 2, 1};
    const arma::vec withnan = {0, arma::datum::nan, 2};
    const arma::vec infinite = {0, 1, arma::datum::inf};
    const arma::vec single = {1};
    const arma::vec two = {0, 1};
    for (const arma::vec* t : {&repeated, &decreasing, &withnan, &infinite, &single})
        EXPECT_THROW(makesplinedat_(x, *t, 0, 0, 0), std::invalid_argument);
    // Two knots are enough for the full basis but are refused for the reduced one, which would
    // keep a single column.
    EXPECT_THROW(makesplinedat_(x, two, 1, 0, 1), std::invalid_argument);
    EXPECT_NO_THROW(makesplinedat_(x, two, 0, 0, 0));
}
