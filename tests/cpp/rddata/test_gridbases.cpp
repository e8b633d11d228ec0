// Segment bases on a grid and the maps from the ordinates to the limits and
// jumps at the cut-offs.
#include "harness.h"
#include "expectmessage.h"
#include "rddata/rddata.h"
#include "splines/splines.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using knotfield = arma::field<arma::vec>;

knotfield field(std::vector<arma::vec> v) {
    knotfield f(v.size());
    for (arma::uword j = 0; j < v.size(); ++j) f(j) = v[j];
    return f;
}

// The block-diagonal slope map of the segments, as a data set holds it.
arma::mat slopes(const knotfield& K) {
    arma::mat S;
    for (arma::uword j = 0; j < K.n_elem; ++j) {
        const arma::mat A = makesplinedat_(K(j), K(j), 0, 0, 0).AinvC;
        S = j == 0 ? A : blockdiag_(S, A);
    }
    return S;
}

// Ordinates of the line c + s z at every segment's knots (segment j has its
// own line), stacked in segment order.
arma::vec lineordinates(const knotfield& K, const arma::vec& c, const arma::vec& s) {
    arma::vec g;
    for (arma::uword j = 0; j < K.n_elem; ++j) g = arma::join_cols(g, c(j) + s(j) * K(j));
    return g;
}

struct gridcase {
    const char* name;
    arma::vec x, tau;
    knotfield knots;
};

std::vector<gridcase> gridcases() {
    rh::set_seed(51);
    const arma::vec x2 = rh::vec("c(runif(40, -1, 2), 0, 1)");  // unsorted, two points at cut-offs
    return {
        {"one cut-off", {0.3, -0.8, 0.0, -0.1, 0.9, 0.45}, {0},
         field({{-1, -0.5, 0}, {0, 0.5, 0.75, 1}})},
        {"two cut-offs", x2, {0, 1}, field({{-1, -0.4, 0}, {0, 0.5, 1}, {1, 1.3, 1.6, 2}})},
        {"knots short of the cut-offs", x2, {0, 1},
         field({{-1.2, -0.2}, {0.1, 0.4, 0.9}, {1.2, 2.1}, {9, 10}})},  // the extra entry is ignored
    };
}

}  // namespace

TEST(RddataGridBases, BothLayoutsGiveTheBlockDiagonalBases) {
    for (const gridcase& c : gridcases()) {
        SCOPED_TRACE(c.name);
        const zelrddat plain = makeBzgriddat_(c.x, c.knots, c.tau, 0);
        const zelrddat cut = makeBzgriddat_(c.x, c.knots, c.tau, 1);
        EXPECT_TRUE(arma::approx_equal(plain.Bz, cut.Bz, "absdiff", 0));
        EXPECT_TRUE(arma::approx_equal(makeBzgriddat_(c.x, c.knots, c.tau, 7).Bz, plain.Bz,
                                       "absdiff", 0));

        // block j: segment j's value basis at its points, in input order
        const zelrddat s = sortrdall_(c.x, c.tau);
        arma::uword r = 0, col = 0;
        for (arma::uword j = 0; j <= c.tau.n_elem; ++j) {
            const arma::mat Z = makesplinedat_(s.zls(j), c.knots(j), 0, 0, 0).Z;
            const arma::span rows(r, r + Z.n_rows - 1), cols(col, col + Z.n_cols - 1);
            EXPECT_TRUE(arma::approx_equal(arma::mat(plain.Bz(rows, cols)), Z, "absdiff", 0)) << j;
            arma::mat off = plain.Bz.rows(rows);
            off.cols(cols).zeros();
            EXPECT_EQ(arma::abs(off).max(), 0.0) << j;
            r += Z.n_rows;
            col += Z.n_cols;
        }
        EXPECT_EQ(plain.Bz.n_rows, c.x.n_elem);
        EXPECT_EQ(plain.Bz.n_cols, col);
        for (const arma::mat* m : {&plain.Bzf, &plain.a, &plain.B, &plain.atesum, &plain.AinvC})
            EXPECT_TRUE(m->is_empty());
        EXPECT_EQ(plain.zls.n_elem + plain.ztauls.n_elem + plain.g0hat.n_elem, 0u);
    }
}

TEST(RddataGridBases, PointAtACutoffIsOneRowOfTheSegmentAbove) {
    const knotfield K = field({{-1, -0.5, 0}, {0, 0.5, 1}});
    for (int layout : {0, 1}) {
        const zelrddat d = makeBzgriddat_({-0.5, 0.0, 0.5}, K, {0}, layout);
        ASSERT_EQ(d.Bz.n_rows, 3u);
        // row 1 is segment 1 at its first knot: the unit ordinate there
        arma::rowvec want(6, arma::fill::zeros);
        want(3) = 1;
        EXPECT_LT(arma::abs(d.Bz.row(1) - want).max(), 1e-12) << layout;
    }
}

TEST(RddataGridBases, Refusals) {
    const knotfield K = field({{-1, -0.5, 0}, {0, 0.5, 1}, {1, 2}});
    for (int layout : {0, 1}) {
        SCOPED_TRACE(layout);
        // segment 0 holds no point: refused before any row is read
        expectmessage([&] { makeBzgriddat_({0.2, 1.5}, K, {0, 1}, layout); },
                      "segment 0 holds no point of x");
    }
    expectmessage([&] { makeBzgriddat_({-0.3, 0.2, 1.4}, field({{-1, 0}, {0, 1}}), {0, 1}, 0); },
                  "needs one knot vector per segment (3), got 2");
    // a segment above the first without points is the sorter's refusal
    EXPECT_THROW(makeBzgriddat_({-0.3, 1.4}, K, {0, 1}, 0), std::invalid_argument);
}

TEST(RddataJumpMaps, WorkedExampleWithKnotsShortOfTheCutoff) {
    // last knot of segment 0 0.5 below the cut-off, first of segment 1 0.25 above
    const knotfield K = field({{-2, -1, -0.5}, {0.25, 1, 2, 3}});
    const arma::vec tau = {0};
    const arma::mat S = slopes(K);
    const zelrddat d = makeaBkappab_(K, tau, S);
    const arma::mat A = makeAtau_(K, tau, S);
    const arma::uword M0 = 3, e = 7;

    arma::mat kappa(1, e, arma::fill::zeros), a(1, e, arma::fill::zeros);
    kappa(0, M0 - 1) = -0.5;
    kappa(0, M0) = -0.25;
    a(0, M0 - 1) = -1;
    a(0, M0) = 1;
    EXPECT_TRUE(arma::approx_equal(d.kappa, kappa, "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(d.a, a, "absdiff", 0));
    EXPECT_LT(arma::abs(d.B - arma::eye(e, e)).max(), 1e-12);
    ASSERT_EQ(A.n_rows, 2u);
    EXPECT_LT(arma::abs(A.row(0) - (d.B.row(M0 - 1) + 0.5 * S.row(M0 - 1))).max(), 1e-14);
    EXPECT_LT(arma::abs(A.row(1) - (d.B.row(M0) - 0.25 * S.row(M0))).max(), 1e-14);
    for (const arma::mat* m : {&d.Bz, &d.Bzf, &d.atesum, &d.g0band}) EXPECT_TRUE(m->is_empty());
}

TEST(RddataJumpMaps, LimitsAndJumpsOfSegmentwiseLines) {
    // On each segment the spline through the ordinates of a line is that
    // line, so the extrapolated limits are the lines at the cut-offs.
    struct jumpcase {
        const char* name;
        knotfield K;
        arma::vec tau, c, s;
    };
    const std::vector<jumpcase> cases = {
        {"knots at the cut-off", field({{-1, -0.5, 0}, {0, 0.4, 1}}), {0}, {1, 3}, {2, -1}},
        {"knots short of the cut-off", field({{-2, -1, -0.5}, {0.25, 1, 2, 3}}), {0}, {0.5, -1},
         {1.5, 0.25}},
        {"three cut-offs", field({{-1, -0.6, -0.1}, {0.2, 0.5, 0.8}, {1.1, 1.5, 1.8, 1.9}, {2.2, 3}}),
         {0, 1, 2}, {0, 1, -2, 4}, {1, -1, 0.5, 2}},
    };
    for (const jumpcase& c : cases) {
        SCOPED_TRACE(c.name);
        const arma::mat S = slopes(c.K);
        const arma::vec g = lineordinates(c.K, c.c, c.s);
        const arma::mat A = makeAtau_(c.K, c.tau, S);
        const zelrddat d = makeaBkappab_(c.K, c.tau, S);
        const arma::uword n = c.tau.n_elem;
        ASSERT_EQ(A.n_rows, 2 * n);
        ASSERT_EQ(d.aBkappab.n_rows, n);
        EXPECT_EQ(d.B.n_rows, g.n_elem);
        EXPECT_EQ(d.B.n_cols, g.n_elem);
        const arma::vec limits = A * g, jumps = d.aBkappab * g;
        for (arma::uword i = 0; i < n; ++i) {
            const double left = c.c(i) + c.s(i) * c.tau(i);
            const double right = c.c(i + 1) + c.s(i + 1) * c.tau(i);
            EXPECT_NEAR(limits(2 * i), left, 1e-12) << i;
            EXPECT_NEAR(limits(2 * i + 1), right, 1e-12) << i;
            EXPECT_NEAR(jumps(i), right - left, 1e-12) << i;
            // the jump row is the right-limit row minus the left-limit row
            EXPECT_LT(arma::abs(A.row(2 * i + 1) - A.row(2 * i) - d.aBkappab.row(i)).max(), 1e-14);
        }
    }
}

TEST(RddataJumpMaps, KnotsAtTheCutoffPickTheOrdinates) {
    const knotfield K = field({{-1, -0.5, 0}, {0, 0.4, 1}});
    const arma::mat S = slopes(K);
    const zelrddat d = makeaBkappab_(K, {0}, S);
    EXPECT_EQ(arma::abs(d.kappa).max(), 0.0);
    EXPECT_TRUE(arma::approx_equal(d.aBkappab, d.a * d.B, "absdiff", 0));
    const arma::mat A = makeAtau_(K, {0}, S);
    EXPECT_TRUE(arma::approx_equal(A, arma::mat(d.B.rows(2, 3)), "absdiff", 0));
}

TEST(RddataJumpMaps, Refusals) {
    const knotfield K = field({{-1, -0.5, 0}, {0, 0.4, 1}});
    const arma::mat S = slopes(K);
    for (bool jump : {false, true}) {
        SCOPED_TRACE(jump);
        auto call = [&](const knotfield& k, const arma::vec& t, const arma::mat& s) {
            if (jump) makeaBkappab_(k, t, s);
            else makeAtau_(k, t, s);
        };
        expectmessage([&] { call(K, {0, 1}, S); }, "needs one knot vector per segment (3), got 2");
        expectmessage([&] { call(K, {0}, arma::mat(6, 5, arma::fill::zeros)); },
                      "slope matrix must be 6 x 6");
        expectmessage([&] { call(K, {0}, arma::mat(7, 7, arma::fill::zeros)); },
                      "got 7 x 7");
        EXPECT_THROW(call(field({{-1, -0.5, 0}, {}}), {0}, S), std::invalid_argument);
    }
}
