// Quantile and equally spaced knot rules, block-scaled prior precision and
// the evaluation utilities.
#include "harness.h"
#include "splines/splines.h"

#include <stdexcept>

TEST(SplinesQuantileKnots, ThreeKnotsAreCutoffMinAndMax) {
    const arma::vec z = {2.5, 1.2, 3.7, 1.9, 2.2};
    // The cutoff takes the first of the three places and the other two are the quantiles of z at 0
    // and 1, so the unsorted input still gives 1, 1.2, 3.7.
    const arma::vec up = seqa1q_(z, 1.0, 3, 1);
    const arma::vec wantup = {1.0, 1.2, 3.7};
    EXPECT_TRUE(arma::approx_equal(up, wantup, "absdiff", 1e-15));
    // With the last argument 0 the cutoff goes at the end instead; negated data and cutoff give
    // the mirrored knots.
    const arma::vec down = seqa1q_(-z, -1.0, 3, 0);
    const arma::vec wantdown = {-3.7, -1.2, -1.0};
    EXPECT_TRUE(arma::approx_equal(down, wantdown, "absdiff", 1e-15));
}

TEST(SplinesQuantileKnots, SeqaqMatchesRQuantiles) {
    rh::set_seed(3);
    const arma::vec z = rh::vec("z <- rexp(50); z");
    const arma::vec k = seqa1q_(z, 0.0, 6, 1);
    // Six knots leave five quantiles beside the cutoff, at 0, 0.25, 0.5, 0.75 and 1. The cutoff is
    // not part of the sample they are taken from, unlike in makeK_.
    const arma::vec want = rh::vec("c(0, quantile(z, probs = seq(0, 1, length.out = 5)))");
    EXPECT_TRUE(arma::approx_equal(k, want, "absdiff", 1e-14));
}

TEST(SplinesQuantileKnots, MakeKAboveAndBelow) {
    rh::set_seed(4);
    const arma::vec z = rh::vec("z <- runif(80, 1, 4); z");
    // Here the cutoff joins the sample before the quantiles are taken. The counts 4 and 3 give
    // probabilities 0, 0.1, 0.2, 0.3 and then about 0.533, 0.767, 1; the [-1] in the R code drops
    // the second 0.3, hence 7 knots and not 8.
    const arma::vec a = makeK_(z, 1.0, 0.3, 4, 3, 1);
    const arma::vec want = rh::vec(
        "zz <- c(1, z); c(quantile(zz, seq(0, 0.3, length.out = 4)),"
        " quantile(zz, seq(0.3, 1, length.out = 4)[-1]))");
    ASSERT_EQ(a.n_elem, 7u);
    EXPECT_TRUE(arma::approx_equal(a, want, "absdiff", 1e-14));
    // The draws lie between 1 and 4, so the cutoff 1 is the sample minimum and comes back exactly
    // as the 0-quantile.
    EXPECT_EQ(a(0), 1.0);
    EXPECT_EQ(a(6), z.max());

    // On this side the cutoff -1 is the sample maximum and comes out last. The first part runs
    // from 0 to 0.7 in four points, followed by 0.8, 0.9 and 1.
    const arma::vec b = makeK_(-z, -1.0, 0.7, 4, 3, 0);
    const arma::vec wantb = rh::vec(
        "zz <- c(-z, -1); c(quantile(zz, seq(0, 0.7, length.out = 4)),"
        " quantile(zz, seq(0.7, 1, length.out = 4)[-1]))");
    ASSERT_EQ(b.n_elem, 7u);
    EXPECT_TRUE(arma::approx_equal(b, wantb, "absdiff", 1e-14));
    EXPECT_EQ(b(0), -z.max());
    EXPECT_EQ(b(6), -1.0);
    // the p-quantile appears once, between the two parts
    EXPECT_LT(b(3), b(4));
}

TEST(SplinesQuantileKnots, MakeKRefusesTooShortParts) {
    const arma::vec z = {1, 2, 3};
    // A first count of 1 or -1 is refused, and so is a second count of 0 when the first is
    // acceptable.
    EXPECT_THROW(makeK_(z, 0.0, 0.5, 1, 2, 1), std::invalid_argument);
    EXPECT_THROW(makeK_(z, 4.0, 0.5, 3, 0, 0), std::invalid_argument);
    EXPECT_THROW(makeK_(z, 0.0, 0.5, -1, 2, 1), std::invalid_argument);
}

TEST(SplinesGridKnots, TwoGridsTable) {
    struct Case {
        // Width of the finer grid at the cutoff end; 0 gives one plain grid of three points
        // instead of two joined ones.
        double dist;
        // Side 1 puts the finer grid at a, side 0 at b. withtau overwrites the knot at that end
        // with tau and nothing is sorted afterwards, so side 0 expects -1 in last place.
        int side, withtau;
        arma::vec want;
    };
    // a = 0, b = 1, tau = -1, m = 3, mtau = 3
    const Case cases[] = {
        {0.2, 1, 0, {0, 0.1, 0.2, 0.2 + 0.8 / 3, 0.2 + 1.6 / 3, 1}},
        {0.2, 0, 0, {0, 0.8 / 3, 1.6 / 3, 0.8, 0.9, 1}},
        {0, 1, 0, {0, 0.5, 1}},
        {0.2, 1, 1, {-1, 0.1, 0.2, 0.2 + 0.8 / 3, 0.2 + 1.6 / 3, 1}},
        {0.2, 0, 1, {0, 0.8 / 3, 1.6 / 3, 0.8, 0.9, -1}},
        {0, 1, 1, {-1, 0.5, 1}},
        {0, 0, 1, {0, 0.5, -1}},
    };
    for (const Case& c : cases) {
        const arma::vec k = seqa1_(0, 1, -1, c.dist, 3, 3, c.side, c.withtau);
        // The fatal assertion keeps the subtraction below from running on vectors of unequal
        // length, which Armadillo rejects with an exception.
        ASSERT_EQ(k.n_elem, c.want.n_elem) << k.t();
        EXPECT_LT(arma::abs(k - c.want).max(), 1e-12) << k.t();
    }
    EXPECT_THROW(seqa1_(0, 1, -1, 0.2, 0, 3, 1, 0), std::invalid_argument);
    EXPECT_THROW(seqa1_(0, 1, -1, 0.2, 3, 1, 1, 1), std::invalid_argument);
}

TEST(SplinesPriorPrecision, ScalesDiagonalBlocksOnly) {
    rh::set_seed(9);
    arma::mat A = rh::mat("matrix(rnorm(25), 5)");
    arma::mat bd = A;
    bd(arma::span(0, 1), arma::span(2, 4)).zeros();
    bd(arma::span(2, 4), arma::span(0, 1)).zeros();
    const arma::Col<int> sizes = {2, 3};
    const arma::vec lam = {2, 0.5};
    // Rows and columns 0 to 1 are scaled by 2, rows and columns 2 to 4 by 0.5. Both factors are
    // powers of two, so the products are exact and a tolerance of 0 holds.
    const arma::mat B = makeB0inv_(bd, lam, sizes, 5, 2);
    EXPECT_TRUE(arma::approx_equal(B(arma::span(0, 1), arma::span(0, 1)),
                                   2 * bd(arma::span(0, 1), arma::span(0, 1)), "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(B(arma::span(2, 4), arma::span(2, 4)),
                                   0.5 * bd(arma::span(2, 4), arma::span(2, 4)), "absdiff", 0));
    EXPECT_EQ(arma::abs(B(arma::span(0, 1), arma::span(2, 4))).max(), 0.0);
    EXPECT_EQ(arma::abs(B(arma::span(2, 4), arma::span(0, 1))).max(), 0.0);
    // a full matrix keeps its cross-block entries, ones change nothing
    const arma::mat F = makeB0inv_(A, lam, sizes, 5, 2);
    EXPECT_TRUE(arma::approx_equal(F(arma::span(0, 1), arma::span(2, 4)),
                                   A(arma::span(0, 1), arma::span(2, 4)), "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(makeB0inv_(A, arma::ones(2), sizes, 5, 2), A, "absdiff", 0));
    // The last argument is the number of blocks to scale; at 0 neither lam nor sizes has an
    // effect.
    EXPECT_TRUE(arma::approx_equal(makeB0inv_(A, lam, sizes, 5, 0), A, "absdiff", 0));
    // sizes adding up to less than p leave the trailing part alone
    const arma::Col<int> short_sizes = {2};
    // With one block only lam(0) is used. The check spans all five columns, so it covers the lower
    // cross block as well.
    const arma::mat T = makeB0inv_(A, lam, short_sizes, 5, 1);
    EXPECT_TRUE(arma::approx_equal(T(arma::span(2, 4), arma::span(0, 4)),
                                   A(arma::span(2, 4), arma::span(0, 4)), "absdiff", 0));
}

TEST(SplinesPriorPrecision, Refusals) {
    const arma::mat A = arma::eye(4, 4);
    // These sizes add up to 5, which fits p = 5 but not the 4 x 4 matrix.
    const arma::Col<int> sizes = {2, 3};
    const arma::Col<int> zero = {0, 2};
    const arma::vec lam = {1, 1};
    EXPECT_ANY_THROW(makeB0inv_(A, lam, sizes, 5, 2));    // A not p x p
    EXPECT_ANY_THROW(makeB0inv_(A, lam, sizes, 4, 2));    // block past the matrix
    EXPECT_ANY_THROW(makeB0inv_(A, lam, zero, 4, 2));     // empty block
    EXPECT_ANY_THROW(makeB0inv_(A, lam, sizes, 4, 3));    // too few sizes
    EXPECT_ANY_THROW(makeB0inv_(A, lam, sizes, -1, 1));
}

TEST(SplinesEvaluation, JumpMapFromCutoffRows) {
    // reshape fills by column, so the rows are 1 6 11, 2 7 12 and so on. Rows are taken in pairs,
    // second minus first; the fifth has no partner and is left out.
    const arma::mat Bzf = arma::reshape(arma::linspace(1, 15, 15), 5, 3);
    const arma::mat a = makeafromBzf_(Bzf);
    ASSERT_EQ(a.n_rows, 2u);
    EXPECT_TRUE(arma::approx_equal(arma::rowvec(a.row(0)), arma::rowvec(Bzf.row(1) - Bzf.row(0)), "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(arma::rowvec(a.row(1)), arma::rowvec(Bzf.row(3) - Bzf.row(2)), "absdiff", 0));
    EXPECT_EQ(makeafromBzf_(arma::mat(1, 3, arma::fill::ones)).n_rows, 0u);
}

TEST(SplinesEvaluation, PlottingGridPerSegment) {
    arma::field<arma::vec> zls(2);
    zls(0) = {-1, -3, -2};
    zls(1) = {0.5, 2, 1};
    // The 101 points are shared between two segments, 50 each with the odd one dropped. Each half
    // runs from the minimum to the maximum of its vector, whatever the order of the values.
    const arma::vec g = makezgridforplotting_(zls, 101);
    ASSERT_EQ(g.n_elem, 100u);
    EXPECT_EQ(g(0), -3.0);
    EXPECT_EQ(g(49), -1.0);
    EXPECT_EQ(g(50), 0.5);
    EXPECT_EQ(g(99), 2.0);
    EXPECT_EQ(makezgridforplotting_(zls, 1).n_elem, 0u);
    EXPECT_EQ(makezgridforplotting_(arma::field<arma::vec>(), 10).n_elem, 0u);
}

TEST(SplinesEvaluation, LinearContinuationHasTheEndSlope) {
    const arma::vec knots = {0, 0.3, 0.7, 1.2, 2};
    const arma::vec z = {0.05, 0.4, 1.1, 1.95, 0.9};
    // s has a leading column of ones (fourth argument 1) and so matches all five entries of theta.
    // The basis at the knots omits it, so its four slope columns pair with theta(1) to theta(4).
    const zelsplinemakedat s = makesplinedat_(z, knots, 1, 1, 1);
    const zelsplinemakedat at = makesplinedat_(knots, knots, 1, 0, 1);
    const arma::vec theta = {0.4, 1.0, -0.5, 0.8, 0.3};
    const int k = 5;
    for (int first : {1, 0}) {
        const double te = first == 1 ? knots(0) : knots(k - 1);
        const double x1 = first == 1 ? -1.0 : 3.0, x2 = first == 1 ? -0.5 : 2.5;
        const double p1 = predictbeyondfirstorlastknot_(x1, z, s.Z, theta, knots, s.AinvC, k, first);
        const double p2 = predictbeyondfirstorlastknot_(x2, z, s.Z, theta, knots, s.AinvC, k, first);
        // the slope of the line is the spline's slope at the end knot
        const arma::uword r = first == 1 ? 0 : k - 1;
        const double slope = arma::as_scalar(at.Z1.row(r) * theta.rows(1, k - 1));
        EXPECT_NEAR((p2 - p1) / (x2 - x1), slope, 1e-10);
        // at the end knot the line gives the fit at the extreme observation
        const arma::uword b = first == 1 ? 0 : 3;
        const double fe = arma::as_scalar(s.Z.row(b) * theta);
        EXPECT_NEAR(predictbeyondfirstorlastknot_(te, z, s.Z, theta, knots, s.AinvC, k, first), fe, 1e-12);
        // the constant does not change the slope
        arma::vec shifted = theta;
        shifted(0) += 5;
        const double q1 = predictbeyondfirstorlastknot_(x1, z, s.Z, shifted, knots, s.AinvC, k, first);
        EXPECT_NEAR(q1 - p1, 5.0, 1e-12);
    }
}
