// Additive designs, one-side basis data and the additive prior blocks.
#include "harness.h"
#include "splines/splines.h"

#include <stdexcept>

namespace {

// Ties the three matrices together: A0 must invert A0inv, and R must satisfy R'R = A0inv, so R is
// a root of the precision and not of the covariance. The first bound is absolute because the
// target is the identity. The second grows with the largest precision entry, since rounding in R'R
// grows with it.
void expectproperprior(const arma::mat& A0, const arma::mat& A0inv, const arma::mat& R) {
    const arma::mat I = arma::eye(A0inv.n_rows, A0inv.n_rows);
    EXPECT_LT(arma::abs(A0 * A0inv - I).max(), 1e-7);
    EXPECT_LT(arma::abs(R.t() * R - A0inv).max(), 1e-8 * (1 + arma::abs(A0inv).max()));
    // upper, or lower for a forward ordinate-root block; a positive diagonal
    EXPECT_TRUE(R.is_trimatu() || R.is_trimatl());
    EXPECT_TRUE(arma::all(R.diag() > 0));
}

// Runs the single-block check over r.kf and then checks the joined matrices. The block widths in
// kf must sum to the columns of X, so a block left out of the join, or counted twice, shows up
// here.
void expectproperblocks(const zelreg& r) {
    for (arma::uword b = 0; b < r.kf.n_elem; ++b) {
        expectproperprior(r.A0ls(b), r.A0invls(b), r.cholA0invls(b));
        EXPECT_EQ(r.Xls(b).n_cols, arma::uword(r.kf(b)));
    }
    EXPECT_EQ(arma::accu(r.kf), int(r.X.n_cols));
    EXPECT_EQ(r.beta0r_.n_elem, r.X.n_cols);
    EXPECT_LT(arma::abs(r.A0_ * r.A0inv_ - arma::eye(r.X.n_cols, r.X.n_cols)).max(), 1e-7);
}

struct data {
    arma::mat W, X;
};

// Reseeds on entry, so tests with the same n see the same numbers whatever ran before. The draws
// share one random stream, so reordering them changes the data. Column 0 of X is normal and column
// 1 uniform on (0, 1).
data covariates(int n = 300) {
    rh::set_seed(41);
    data d;
    d.W = rh::mat("cbind(1, rnorm(" + std::to_string(n) + "))");
    d.X = rh::mat("cbind(rnorm(" + std::to_string(n) + "), runif(" + std::to_string(n) + "))");
    return d;
}

}  // namespace

TEST(SplinesAdditiveDesign, BlocksInCovariateOrder) {
    const data d = covariates();
    // A count of 4 makes column 0 enter linearly as a single raw column, while 6 makes column 1 a
    // spline with 6 - 1 = 5 columns. With the two columns of W the design has 2 + 1 + 5 = 8.
    const arma::Col<int> nknots = {4, 6};
    const arma::Col<int> quantile = {1, 1};
    const arma::mat D = makebasisdatorig_(d.W, d.X, nknots, quantile);
    ASSERT_EQ(D.n_cols, 2u + 1u + 5u);
    EXPECT_TRUE(arma::approx_equal(D.cols(0, 1), d.W, "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(arma::vec(D.col(2)), arma::vec(d.X.col(0)), "absdiff", 0));
    // the spline block is the unreduced basis on quantile knots minus its first column
    rh::assign("x", arma::vec(d.X.col(1)));
    const arma::vec knots = rh::vec("quantile(x, seq(0, 1, length.out = 6))");
    const zelsplinemakedat full = makesplinedat_(d.X.col(1), knots, 0, 0, 0);
    // The reduction subtracts column 0 from the others instead of just dropping it. That is the
    // full basis under ordinates summing to zero: putting g0 = -(g1 + ... + g5) turns the sum of
    // gj * Zj into the sum of gj * (Zj - Z0) over j = 1..5.
    for (arma::uword j = 0; j < 5; ++j)
        EXPECT_LT(arma::abs(D.col(3 + j) - (full.Z.col(j + 1) - full.Z.col(0))).max(), 1e-12);
    // the walk variant gives the same design on quantile knots
    EXPECT_TRUE(arma::approx_equal(makebasisdat_(d.W, d.X, nknots, quantile), D, "absdiff", 0));
}

TEST(SplinesAdditiveDesign, EvenKnotsWalkAndEdges) {
    const data d = covariates();
    const arma::Col<int> nknots = {5, 7};
    // Neither flag is 1, so quantile knots are not requested. Column 0 is compared below with five
    // evenly spaced knots from its minimum to its maximum.
    const arma::Col<int> other = {0, 2};
    // An empty W adds no columns, so the row count has to come from X. The spline blocks have one
    // column fewer than their knots: 5 and 7 knots give 4 and 6.
    const arma::mat even = makebasisdatorig_(arma::mat(), d.X, nknots, other);
    EXPECT_EQ(even.n_rows, d.X.n_rows);
    EXPECT_EQ(even.n_cols, 4u + 6u);
    const arma::vec x0 = d.X.col(0);
    const zelsplinemakedat s = makesplinedat_(x0, arma::linspace(x0.min(), x0.max(), 5), 1, 0, 1);
    EXPECT_TRUE(arma::approx_equal(even.cols(0, 3), s.Z, "absdiff", 0));
    // On an even grid the walk may end with fewer knots than requested, so only an upper bound on
    // the width holds.
    const arma::mat walk = makebasisdat_(arma::mat(), d.X, nknots, other);
    EXPECT_LE(walk.n_cols, even.n_cols);
    // With no covariate columns the design is W itself, even though nknots and other still hold
    // two entries.
    EXPECT_TRUE(arma::approx_equal(makebasisdat_(d.W, arma::mat(d.W.n_rows, 0), nknots, other), d.W,
                                   "absdiff", 0));
}

TEST(SplinesAdditivePriors, PriorValuesInBlockOrder) {
    const data d = covariates();
    const arma::Col<int> nknots = {3, 6};
    const arma::Col<int> quantile = {1, 1};
    // Values are consumed from the front: two for W, one for the linear covariate, two for the
    // spline. The sixth, 99, lies beyond those five.
    const arma::vec b0 = {0.1, 0.2, 0.3, 0.4, 0.5, 99};
    const zelreg r = makebasisdatOU_(d.W, d.X, nknots, quantile, b0);
    ASSERT_EQ(r.kf.n_elem, 3u);
    EXPECT_EQ(r.kf(0), 2);
    EXPECT_EQ(r.kf(1), 1);
    EXPECT_EQ(r.kf(2), 5);
    EXPECT_TRUE(arma::approx_equal(r.beta0ls(0), arma::vec{0.1, 0.2}, "absdiff", 0));
    EXPECT_DOUBLE_EQ(r.beta0ls(1)(0), 0.3);
    EXPECT_NEAR(r.beta0ls(2)(0), 0.4, 1e-12);
    EXPECT_NEAR(r.beta0ls(2)(1), 0.5, 1e-12);
    const double n = double(d.X.n_rows);
    EXPECT_TRUE(arma::approx_equal(r.A0invls(0), d.W.t() * d.W / n, "absdiff", 1e-12));
    const arma::vec x = d.X.col(0);
    EXPECT_NEAR(arma::as_scalar(r.A0invls(1)), arma::dot(x, x) / n, 1e-12);
    // Kls is indexed by covariate column, not by block. W has no entry, so block 1 goes with
    // Kls(0), which is empty for a linear column, and block 2 with Kls(1).
    ASSERT_EQ(r.Kls.n_elem, 2u);
    EXPECT_EQ(r.Kls(0).n_elem, 0u);
    EXPECT_EQ(r.Kls(1).n_elem, 6u);
    EXPECT_TRUE(arma::approx_equal(r.X.cols(0, 1), d.W, "absdiff", 0));
    expectproperblocks(r);

    // the routines without W and with given knots do not divide linear blocks by n
    const zelreg nw = makebasisdatOU_(d.X, nknots, quantile, arma::vec{0.3, 0.4, 0.5});
    ASSERT_EQ(nw.kf.n_elem, 2u);
    EXPECT_NEAR(arma::as_scalar(nw.A0invls(0)), arma::dot(x, x), 1e-9);
    expectproperblocks(nw);
    // given(0) stays empty because a count of 3 makes column 0 linear and needs no knots. For
    // column 1 the five supplied knots decide the size, not nknots(1) = 6, so the block has 5 - 1
    // = 4 columns.
    arma::field<arma::vec> given(2);
    given(1) = arma::linspace(d.X.col(1).min(), d.X.col(1).max(), 5);
    const arma::Col<int> usegiven = {0, 0};
    const zelreg g = makebasisdatgivenknotsOU_(d.W, d.X, nknots, usegiven, given, b0);
    EXPECT_EQ(g.kf(2), 4);
    // This route leaves Kls empty, so a caller who needs the knots later must keep the field it
    // passed in.
    EXPECT_EQ(g.Kls.n_elem, 0u);
    EXPECT_NEAR(arma::as_scalar(g.A0invls(1)), arma::dot(x, x), 1e-9);
    expectproperblocks(g);

    // a linear block alone
    const zelreg lin = makebasisdatOU_(d.W, arma::vec{1, 2});
    ASSERT_EQ(lin.kf.n_elem, 1u);
    EXPECT_TRUE(arma::approx_equal(lin.A0inv_, d.W.t() * d.W / n, "absdiff", 1e-12));

    // one value short
    EXPECT_THROW(makebasisdatOU_(d.W, d.X, nknots, quantile, arma::vec{0.1, 0.2, 0.3, 0.4}),
                 std::invalid_argument);
}

TEST(SplinesAdditivePriors, SingleCovariate) {
    const data d = covariates();
    const arma::vec x = d.X.col(1);
    // With a count of 4 the covariate stays linear, so the precision is the scalar x'x, not
    // divided by n, and its root is the square root of that sum.
    const zelmakebasisdatOU_ lin = makebasisdatOU_(x, 4, 1, 1, arma::vec{2.0});
    EXPECT_EQ(lin.k, 1);
    EXPECT_NEAR(lin.A0inv(0, 0), arma::dot(x, x), 1e-9);
    EXPECT_NEAR(lin.cholA0inv(0, 0), std::sqrt(arma::dot(x, x)), 1e-9);
    // The two calls differ only in the fourth argument: 1 gives the reduced basis with one column
    // fewer than its knots, 0 the full one. Sizes are compared with the returned knots, not with
    // the requested 6. Two prior values serve either form.
    const zelmakebasisdatOU_ red = makebasisdatOU_(x, 6, 1, 1, arma::vec{1, 2});
    const zelmakebasisdatOU_ full = makebasisdatOU_(x, 6, 1, 0, arma::vec{1, 2});
    EXPECT_EQ(red.k, int(red.knots.n_elem) - 1);
    EXPECT_EQ(full.k, int(full.knots.n_elem));
    EXPECT_NEAR(red.beta0(0), 1, 1e-12);
    EXPECT_NEAR(red.beta0(1), 2, 1e-12);
    expectproperprior(red.A0, red.A0inv, red.cholA0inv);
    expectproperprior(full.A0, full.A0inv, full.cholA0inv);
}

TEST(SplinesOneSide, LeftAndRightOfTheCutoff) {
    rh::set_seed(42);
    const arma::vec z = rh::vec("runif(250, 0, 2)");
    const double tau = 0;
    const arma::vec b0 = {1, 2};
    // tau is joined to z only in the second argument. It becomes the first knot, but Bz still has
    // one row per element of z and del is a quantile of z alone.
    const zelmakebasisdatOU_ right =
        makebasisdatrightOU_(z, rbind_(tau, z), tau, 0.3, 4, 3, 1, 1, 0, b0);
    EXPECT_EQ(right.knots(0), tau);
    EXPECT_EQ(right.knots(right.knots.n_elem - 1), z.max());
    EXPECT_EQ(right.Bz.n_rows, z.n_elem);
    EXPECT_EQ(right.k, int(right.knots.n_elem));
    rh::assign("z", z);
    EXPECT_DOUBLE_EQ(right.del, rh::num("quantile(z, 0.3)"));
    // On the right side the two prior values sit on the last two coefficients, at the end far from
    // tau. On the left side they sit on the first two, which is again the far end.
    EXPECT_NEAR(right.beta0(right.k - 2), 1, 1e-12);
    EXPECT_NEAR(right.beta0(right.k - 1), 2, 1e-12);
    expectproperprior(right.A0, right.A0inv, right.cholA0inv);
    // row i of the basis is the basis at z(i)
    const zelsplinemakedat s = makesplinedat_(z, right.knots, 0, 0, 0);
    EXPECT_LT(arma::abs(right.Bz - s.Z).max(), 1e-14);

    // Mirrors the data about the cutoff at 0, so tau is appended last and the fraction 0.3 becomes
    // 1 - 0.3 = 0.7.
    const arma::vec zl = -z;
    const zelmakebasisdatOU_ left =
        makebasisdatleftOU_(zl, rbind_(zl, tau), tau, 0.7, 4, 3, 1, 1, 0, b0);
    EXPECT_EQ(left.knots(left.knots.n_elem - 1), tau);
    EXPECT_EQ(left.knots(0), zl.min());
    EXPECT_NEAR(left.beta0(0), 1, 1e-12);
    EXPECT_NEAR(left.beta0(1), 2, 1e-12);
    expectproperprior(left.A0, left.A0inv, left.cholA0inv);

    // quantile knots: del is still computed
    const zelmakebasisdatOU_ q = makebasisdatrightOU_(z, rbind_(tau, z), tau, 0.3, 5, 3, 1, 1, 1, b0);
    EXPECT_EQ(q.k, 5);
    EXPECT_DOUBLE_EQ(q.del, right.del);
    EXPECT_THROW(makebasisdatrightOU_(z, rbind_(tau, z), tau, 0.3, 4, 3, 1, 1, 0, arma::vec{1}),
                 std::invalid_argument);
}

// One side in other units and on a fine far grid: the unit-information
// prior is factored through its root, so the block's factor reproduces the
// precision even where the precision itself cannot be factored.
TEST(SplinesOneSide, OtherUnitsAndFineGrids) {
    rh::set_seed(8);
    const arma::vec z = rh::vec("runif(1300, 0, 1)");
    const arma::vec b0 = {0, 0};
    // Eight settings, each run on both sides. Rescaling x rescales the knot spacing and with it
    // the size of the precision entries, and mz = 30 makes the far grid finer than mz = 6.
    for (double units : {1e-2, 1.0, 1e2, 1e4})
        for (int mz : {6, 30}) {
            const arma::vec x = z * units;
            const zelmakebasisdatOU_ right =
                makebasisdatrightOU_(x, rbind_(0.0, x), 0, 0.2, mz, 10, 20, 10, 0, b0);
            const zelmakebasisdatOU_ left =
                makebasisdatleftOU_(-x, rbind_(arma::vec(-x), 0.0), 0, 0.8, mz, 10, 20, 10, 0, b0);
            for (const zelmakebasisdatOU_* s : {&right, &left}) {
                const arma::mat& R = s->cholA0inv;
                // The bound is purely relative, without the added 1 used in expectproperprior, so
                // it stays strict when a change of units makes the entries small.
                EXPECT_LT(arma::abs(R.t() * R - s->A0inv).max(), 1e-12 * arma::abs(s->A0inv).max())
                    << "units " << units << ", mz " << mz;
                EXPECT_TRUE(arma::all(R.diag() > 0));
                // Only finiteness is asked of A0. Where the precision is close to singular, A0 *
                // A0inv need not come near the identity within a fixed tolerance.
                EXPECT_TRUE(s->A0.is_finite());
            }
        }
}
