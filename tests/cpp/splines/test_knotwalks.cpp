// Density-adaptive knot walks.
#include "harness.h"
#include "splines/splines.h"

#include <stdexcept>

namespace {

void expectknots(const arma::vec& got, const arma::vec& want) {
    ASSERT_EQ(got.n_elem, want.n_elem) << got.t();
    EXPECT_LT(arma::abs(got - want).max(), 1e-12) << got.t();
}

bool strictlyincreasing(const arma::vec& v) {
    for (arma::uword i = 1; i < v.n_elem; ++i)
        if (!(v(i) > v(i - 1))) return false;
    return true;
}

}  // namespace

TEST(SplinesKnotWalk, DenseDataGiveTheFullGrid) {
    const arma::vec x = arma::shuffle(arma::linspace(0, 1, 1001));
    expectknots(seqa1mixed0_(x, 0, 1, 5, 1), {0, 0.25, 0.5, 0.75, 1});
    expectknots(seqa1mixed0_(x, 0, 1, 2, 1), {0, 1});
}

TEST(SplinesKnotWalk, ExactlyNminIsSparseAndOneMoreIsDense) {
    // first stretch [0, 0.25] holds 0.1 and 0.2: sparse with nmin 2, so the
    // knot moves to the observation nmin + 1 places after the first of them
    const arma::vec x = {0.9, 0.1, 0.2, 0.3, 0.32, 0.34, 0.6, 0.62, 0.64, 0.8, 0.85, 0.95, 0.97};
    const arma::vec w2 = seqa1mixed0_(x, 0, 1, 5, 2);
    EXPECT_DOUBLE_EQ(w2(1), 0.32);
    const arma::vec w1 = seqa1mixed0_(x, 0, 1, 5, 1);
    EXPECT_DOUBLE_EQ(w1(1), 0.25);
    EXPECT_TRUE(strictlyincreasing(w1));
    EXPECT_TRUE(strictlyincreasing(w2));
}

TEST(SplinesKnotWalk, SparseJumpCountsTiesFromTheFirst) {
    // stretch [0, 0.25] holds one value 0.1 twice: nmin 2 keeps it sparse and
    // the jump counts from the first 0.1 (position 0): knot = xs(3)
    const arma::vec x = {0.1, 0.1, 0.3, 0.4, 0.45, 0.6, 0.7, 0.8, 0.9, 0.92, 0.95};
    const arma::vec w = seqa1mixed0_(x, 0, 1, 5, 2);
    EXPECT_DOUBLE_EQ(w(1), 0.4);
}

TEST(SplinesKnotWalk, EmptyStretchMovesOnWithoutAKnot) {
    arma::vec x = arma::join_cols(arma::linspace(0.55, 0.7, 20), arma::linspace(0.8, 1, 20));
    // [0, .25] and [.25, .5] are empty, [.5, .75] dense
    expectknots(seqa1mixed0_(x, 0, 1, 5, 1), {0, 0.75, 1});
}

TEST(SplinesKnotWalk, SparseEndReplacesTheLastKnot) {
    const arma::vec x = {0.1, 0.2, 0.3, 0.4, 0.6, 0.65, 0.7, 0.95};
    // last stretch [0.75, 1] holds only 0.95: b replaces the knot 0.75
    expectknots(seqa1mixed0_(x, 0, 1, 5, 1), {0, 0.25, 0.5, 1});
    // a single sparse stretch: the result is b alone
    const arma::vec one = {0.5};
    expectknots(seqa1mixed0_(one, 0, 1, 2, 1), {1});
}

TEST(SplinesKnotWalk, WalkWithoutProgressEndsAtItsEnd) {
    // b far beyond the data: the clamped walk reaches max(x) and can go no further
    const arma::vec x = {0.1, 0.2, 0.3};
    const arma::vec w = seqa1mixed0_(x, 0, 10, 101, 1);
    EXPECT_DOUBLE_EQ(w(0), 0);
    EXPECT_DOUBLE_EQ(w(w.n_elem - 1), 10);
    EXPECT_TRUE(strictlyincreasing(w));
    // ties at the maximum: no duplicate knots either
    const arma::vec ties = {0.1, 0.5, 0.5, 0.5};
    EXPECT_TRUE(strictlyincreasing(seqa1mixed0_(ties, 0, 3, 31, 3)));
}

TEST(SplinesKnotWalk, OneSideStartsOrEndsAtTheCutoff) {
    rh::set_seed(5);
    const arma::vec above = rh::vec("runif(300, 0, 2)");
    const arma::vec a = seqa1mixed_(above, 0.0, 0.5, 5, 3, 1, 1, 1);
    EXPECT_EQ(a(0), 0.0);
    EXPECT_EQ(a(a.n_elem - 1), above.max());
    EXPECT_TRUE(strictlyincreasing(a));
    // near grid 0, .25, .5 then the far grid out to max(x)
    EXPECT_NEAR(a(1), 0.25, 1e-12);
    EXPECT_NEAR(a(2), 0.5, 1e-12);

    const arma::vec below = -above;
    const arma::vec b = seqa1mixed_(below, 0.0, 0.5, 5, 3, 0, 1, 1);
    EXPECT_EQ(b(b.n_elem - 1), 0.0);
    EXPECT_EQ(b(0), below.min());
    EXPECT_TRUE(strictlyincreasing(b));
    // the mirror image of the side above
    EXPECT_LT(arma::abs(arma::reverse(-b) - a).max(), 1e-12);
}

TEST(SplinesKnotWalk, NoNearBandGivesCutoffAndFarWalk) {
    rh::set_seed(6);
    const arma::vec x = rh::vec("runif(200, 1, 3)");
    const arma::vec k = seqa1mixed_(x, 1.0, 0.0, 5, 0, 1, 1, 1);
    const arma::vec far = seqa1mixed0_(x, 1.0, x.max(), 5, 1);
    EXPECT_EQ(k(0), 1.0);
    expectknots(k, far);
}

TEST(SplinesKnotWalk, AnchorAtTheExtremeObservation) {
    rh::set_seed(7);
    const arma::vec x = rh::vec("runif(200, 1, 3)");
    const arma::vec k = seqa1mixed_(x, 0.4, 5, 3, 1, 1, 1);
    expectknots(k, seqa1mixed_(x, x.min(), 0.4, 5, 3, 1, 1, 1));
    const arma::vec d = seqa1mixed_(x, 0.4, 5, 3, 0, 1, 1);
    EXPECT_EQ(d(d.n_elem - 1), x.max());
}

TEST(SplinesKnotWalk, Refusals) {
    const arma::vec x = {0.1, arma::datum::nan, 0.3};
    EXPECT_THROW(seqa1mixed0_(x, 0, 1, 5, 1), std::invalid_argument);
    const arma::vec y = arma::linspace(0, 1, 50);
    EXPECT_THROW(seqa1mixed0_(y, 0, 1, 1, 1), std::invalid_argument);
    EXPECT_THROW(seqa1mixed_(y, 0, 0.5, 1, 3, 1, 1, 1), std::invalid_argument);
    EXPECT_THROW(seqa1mixed_(arma::vec(), 0, 0.5, 5, 3, 1, 1, 1), std::invalid_argument);
    // a near band whose sparse jump passes the last observation
    const arma::vec few = {0.05, 0.5, 0.9};
    EXPECT_THROW(seqa1mixed_(few, 0, 0.2, 5, 3, 1, 1, 5), std::invalid_argument);
    // the near band already reaches the last observation: no far knot left
    const arma::vec near = {0.1, 0.2, 0.3, 0.4};
    EXPECT_THROW(seqa1mixed_(near, 0, 0.4, 5, 3, 1, 1, 1), std::invalid_argument);
}

// The grid points of a walk are sums of repeated steps; where rounding puts
// the last one just short of the walk's end, it is the end all the same, and
// observations tied at the end do not give a second knot next to it.
TEST(SplinesKnotWalk, GridPointWithinRoundingOfTheEndIsTheEnd) {
    const int m = 8;
    double b = 0;
    for (int k = 1; k <= 200 && b == 0; ++k) {
        const double e = 0.01 * k, delta = gridstep(0, e, m);
        double cur = 0;
        for (int i = 1; i < m; ++i) cur += delta;
        if (cur < e) b = e;
    }
    ASSERT_GT(b, 0) << "no end found whose grid falls short of it by rounding";
    const arma::vec ties(5, arma::fill::value(b));
    const arma::vec x = arma::join_cols(arma::linspace(0, b, 400), ties);
    const arma::vec up = seqa1mixed0_(x, 0, b, m, 1);
    expectknots(up, arma::linspace(0, b, m));
    const arma::vec down = seqa1mixed_(-x, 0, 0, m, 0, 0, 1, 1);
    ASSERT_EQ(down.n_elem, arma::uword(m)) << down.t();
    EXPECT_TRUE(strictlyincreasing(down));
    EXPECT_GT(arma::min(arma::diff(down)), 0.5 * b / (m - 1));
}
