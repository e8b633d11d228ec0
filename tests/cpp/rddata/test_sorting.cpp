// Sorting of the observations into segments.
#include "harness.h"
#include "rddata/rddata.h"

#include <stdexcept>

namespace {

// The lengths are compared first, since Armadillo's elementwise == throws on vectors of different
// size. Equality is exact, which suits values that are only moved and not computed.
template <class V>
bool same(const V& a, const V& b) {
    return a.n_elem == b.n_elem && arma::all(a == b);
}

}  // namespace

// Observations keep their input order within a segment and are not sorted by value: segment 0
// holds -1 before -3. ztauls adds the bounding cut-off, at the end for segment 0 and at the start
// for segment 1, and x gives the segment number of each regrouped observation.
TEST(RddataSorting, OneCutoffExample) {
    const arma::vec z = {0.5, -1, 2, -3};
    const arma::vec tau = {0};
    const zelrddat d = sortrdall_(z, tau);
    ASSERT_EQ(d.zls.n_elem, 2u);
    EXPECT_TRUE(same(d.indls(0), arma::Col<unsigned int>{1, 3}));
    EXPECT_TRUE(same(d.indls(1), arma::Col<unsigned int>{0, 2}));
    EXPECT_TRUE(same(d.zls(0), arma::vec{-1, -3}));
    EXPECT_TRUE(same(d.zls(1), arma::vec{0.5, 2}));
    EXPECT_TRUE(same(d.ztauls(0), arma::vec{-1, -3, 0}));
    EXPECT_TRUE(same(d.ztauls(1), arma::vec{0, 0.5, 2}));
    EXPECT_TRUE(same(d.x, arma::vec{0, 0, 1, 1}));
    EXPECT_EQ(d.nnf(0), 2);
    EXPECT_EQ(d.nnf(1), 2);
}

// The indices are zero-based positions in the input: 1 and 2 lie below 2.5 and come from positions
// 1 and 2, while 3 comes from position 0.
TEST(RddataSorting, RegatheringIndices) {
    const arma::vec z = {3, 1, 2};
    const arma::vec tau = {2.5};
    const zelrddat d = sortrdall_(z, tau);
    EXPECT_TRUE(same(d.indls(0), arma::Col<unsigned int>{1, 2}));
    EXPECT_TRUE(same(d.indls(1), arma::Col<unsigned int>{0}));
}

TEST(RddataSorting, ObservationAtACutoffBelongsToTheRight) {
    const arma::vec z = {-1, 0, 1, -0.5, 0};
    const arma::vec tau = {0};
    const zelrddat d = sortrdall_(z, tau);
    // Both observations equal to 0 are kept. ztauls(1) still gets the cut-off in front, so it
    // holds three zeros.
    EXPECT_TRUE(same(d.zls(1), arma::vec{0, 1, 0}));
    EXPECT_TRUE(same(d.ztauls(1), arma::vec{0, 0, 1, 0}));
    EXPECT_TRUE(same(d.zls(0), arma::vec{-1, -0.5}));
}

TEST(RddataSorting, TwoCutoffsAndCovariates) {
    const arma::vec z = {2.5, 0.2, -1, 1.5, 3, 0.7, -0.3, 3};
    const arma::vec tau = {0, 1.2};
    arma::mat W0(8, 2), W(8, 1);
    // Each covariate cell encodes its own row number, so the regrouped matrices reveal directly
    // which input row went where.
    for (arma::uword i = 0; i < 8; ++i) {
        W0(i, 0) = i;
        W0(i, 1) = 10 + i;
        W(i, 0) = 100 + i;
    }
    const zelrddat d = sortrdall_(W0, W, z, tau);
    ASSERT_EQ(d.zls.n_elem, 3u);
    EXPECT_TRUE(same(d.indls(0), arma::Col<unsigned int>{2, 6}));
    EXPECT_TRUE(same(d.indls(1), arma::Col<unsigned int>{1, 5}));
    EXPECT_TRUE(same(d.indls(2), arma::Col<unsigned int>{0, 3, 4, 7}));
    // The middle segment is bounded on both sides and so gets a cut-off at each end.
    EXPECT_TRUE(same(d.ztauls(1), arma::vec{0, 0.2, 0.7, 1.2}));
    EXPECT_TRUE(same(d.ztauls(2), arma::vec{1.2, 2.5, 1.5, 3, 3}));
    EXPECT_TRUE(same(d.x, arma::vec{0, 0, 1, 1, 2, 2, 2, 2}));
    // covariate rows regrouped in segment order
    const arma::vec order = {2, 6, 1, 5, 0, 3, 4, 7};
    EXPECT_TRUE(arma::approx_equal(arma::vec(d.W0.col(0)), order, "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(arma::vec(d.W.col(0)), order + 100, "absdiff", 0));
    // Segment 2 holds input rows 0, 3, 4 and 7, and column 1 adds 10 to the row number.
    EXPECT_TRUE(arma::approx_equal(arma::vec(d.W0ls(2).col(1)), arma::vec{10, 13, 14, 17}, "absdiff", 0));
    // the one-matrix sorters fill their own members only
    const zelrddat a = sortrdall0_(W0, z, tau);
    EXPECT_TRUE(arma::approx_equal(a.W0, d.W0, "absdiff", 0));
    EXPECT_EQ(a.W.n_elem, 0u);
    const zelrddat b = sortrdall_(W, z, tau);
    EXPECT_TRUE(arma::approx_equal(b.W, d.W, "absdiff", 0));
    EXPECT_EQ(b.W0.n_elem, 0u);
    // sortrd_ gives the covariates per segment in Wls but leaves the stacked W and the segment
    // numbers x empty.
    const zelrddat c = sortrd_(W, z, tau);
    EXPECT_EQ(c.Wls.n_elem, 3u);
    EXPECT_EQ(c.x.n_elem, 0u);
    EXPECT_EQ(c.W.n_elem, 0u);
}

// A last cut-off equal to the maximum is allowed because observations at a cut-off go to the
// right, so the last segment still holds both 3s.
TEST(RddataSorting, LastCutoffAtTheLargestValue) {
    const arma::vec z = {1, 2, 3, 3};
    const arma::vec tau = {1.5, 3};
    const zelrddat d = sortrdall_(z, tau);
    EXPECT_TRUE(same(d.zls(2), arma::vec{3, 3}));
    EXPECT_TRUE(same(d.zls(1), arma::vec{2}));
}

TEST(RddataSorting, Refusals) {
    const arma::vec z = {-1, 0.5, 1, 2};
    const arma::vec unsorted = {1, 0};
    const arma::vec equal = {0, 0};
    const arma::vec nantau = {arma::datum::nan};
    const arma::vec none;
    const arma::vec beyond = {0, 5};
    const arma::vec tau = {0};
    // Cut-offs must be strictly increasing, not NaN and at least one in number. The last case puts
    // 5 above the largest observation 2, which would leave the final segment empty.
    for (const arma::vec* t : {&unsorted, &equal, &nantau, &none, &beyond})
        EXPECT_THROW(sortrdall_(z, *t), std::invalid_argument);
    const arma::vec nanz = {-1, arma::datum::nan, 1};
    const arma::vec infz = {-1, arma::datum::inf, 1};
    EXPECT_THROW(sortrdall_(nanz, tau), std::invalid_argument);
    EXPECT_THROW(sortrdall_(infz, tau), std::invalid_argument);
    EXPECT_THROW(sortrdall_(arma::vec(), tau), std::invalid_argument);
    // covariate matrices must have one row per observation
    EXPECT_THROW(sortrdall0_(arma::mat(3, 2, arma::fill::ones), z, tau), std::invalid_argument);
    EXPECT_THROW(sortrdall_(arma::mat(5, 1, arma::fill::ones), z, tau), std::invalid_argument);
    // segment 0 may be empty only without covariates
    const arma::vec above = {0.5, 1, 2};
    // All three values lie above the cut-off 0, so segment 0 gets none of them.
    EXPECT_NO_THROW(sortrdall_(above, tau));
    EXPECT_THROW(sortrdall0_(arma::mat(3, 1, arma::fill::ones), above, tau), std::invalid_argument);
}
