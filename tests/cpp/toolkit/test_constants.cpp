/*
 * Covers the builders of sequences and constant matrices, the size queries, the conversions
 * between number types and two small geometry helpers. The argument types choose between the int
 * and the double form of a sequence, which is why the literals are written as 0 or 0.0 with care.
 * A count of zero mostly gives an empty object, with seqaby_ as the exception, while a negative
 * count is refused with a message that starts with the routine's name.
 */
#include "toolkit_testing.h"

#include <cmath>
#include <limits>

using arma::Col;
using arma::Mat;

TEST(ToolkitConstants, EvenlySpacedSequences) {
    EXPECT_TRUE(same(seqav_(0, 1, 5), Col<double>{0, 0.25, 0.5, 0.75, 1}));
    // A sequence of length one holds the end point, not the start.
    EXPECT_TRUE(same(seqav_(3, 7, 1), Col<double>{7}));
    const Mat<double> m = seqa_(0.0, 1.0, 5);
    EXPECT_EQ(m.n_cols, 1u);
    EXPECT_TRUE(same(m, Mat<double>(Col<double>{0, 0.25, 0.5, 0.75, 1})));
    const Mat<double> none = seqa_(2.0, 9.0, 0);
    EXPECT_EQ(none.n_elem, 0u);
    // Compared without tolerance, because adding up steps of 0.1 could miss 0.7 by a rounding
    // error.
    EXPECT_EQ(seqav_(0.1, 0.7, 7)(6), 0.7);  // the end point is exact
    struct Case {
        int a, b, n;
        Col<int> expected;
    };
    // Int sequences truncate the evenly spaced values toward zero: -5, -1.67, 1.67, 5 becomes -5,
    // -1, 1, 5, where rounding down would give -2. In the last case the distance between the ends
    // does not fit in an int, so the step cannot be computed in int arithmetic.
    const Case cases[] = {{0, 10, 4, {0, 3, 6, 10}},
                          {10, 0, 4, {10, 6, 3, 0}},
                          {-5, 5, 4, {-5, -1, 1, 5}},
                          {3, 8, 1, {8}},
                          {3, 8, 0, {}},
                          {INT_MIN, INT_MAX, 2, {INT_MIN, INT_MAX}}};
    for (const Case& c : cases)
        EXPECT_TRUE(same(seqa_(c.a, c.b, c.n), c.expected)) << c.a << " " << c.b << " " << c.n;
}

TEST(ToolkitConstants, AdditiveSequences) {
    // The arguments are start, step and count, unlike seqa_, whose second argument is the end
    // point.
    EXPECT_TRUE(same(seqaby_(1, 2, 4), Col<int>{1, 3, 5, 7}));
    EXPECT_TRUE(same(seqaby_(5, 2, 1), Col<int>{5}));
    EXPECT_TRUE(same(seqai_(0, 3, 3), Col<int>{0, 3, 6}));
    // Here a count of zero gives an empty vector; seqaby_ fails on the same count with Armadillo's
    // row error, checked below.
    EXPECT_EQ(seqai_(0, 1, 0).n_elem, 0u);
    const Col<double> tenths = seqaby_(0.0, 0.1, 11);
    double sum = 0.0;
    for (int i = 0; i < 10; ++i) sum += 0.1;
    EXPECT_EQ(tenths(10), sum);  // a running sum, one ulp below 1
    EXPECT_EQ(tenths(10), std::nextafter(1.0, 0.0));
    const std::string rowerror = "Col::row(): indices out of bounds or incorrectly used";
    EXPECT_EQ(errorof([] { seqaby_(0, 1, 0); }), rowerror);
    EXPECT_EQ(errorof([] { seqaby_(0.0, 1.0, 0); }), rowerror);
}

TEST(ToolkitConstants, IntSequenceOverflowFails) {
    // The third term would be INT_MAX + 1; the first two, INT_MAX - 1 and INT_MAX, still fit.
    EXPECT_EQ(errorof([] { seqaby_(INT_MAX - 1, 1, 3); }),
              "seqaby_(): the sequence leaves the int range");
    EXPECT_EQ(errorof([] { seqai_(INT_MIN, -1, 2); }),
              "seqai_(): the sequence leaves the int range");
}

TEST(ToolkitConstants, ConstantMatrices) {
    EXPECT_TRUE(same(zeros_(3), Col<double>(3, arma::fill::zeros)));
    EXPECT_TRUE(same(onesr_(2), arma::Row<double>{1, 1}));
    EXPECT_TRUE(same(zerosr_(2), arma::Row<double>{0, 0}));
    EXPECT_TRUE(same(ones_(2, 3), Mat<double>(2, 3, arma::fill::ones)));
    EXPECT_TRUE(same(ones_(2), Col<double>{1, 1}));
    EXPECT_TRUE(same(eye_(2), Mat<double>{{1, 0}, {0, 1}}));
    const Mat<double> z03 = zeros_(0, 3);
    // An empty matrix keeps its column count, which later joins and products depend on.
    EXPECT_EQ(z03.n_rows, 0u);
    EXPECT_EQ(z03.n_cols, 3u);
    EXPECT_EQ(eye_(0).n_elem, 0u);
    const arma::Mat<std::complex<double> > c = eyecx_(2);
    EXPECT_EQ(c(0, 0), std::complex<double>(1, 0));
    EXPECT_EQ(c(1, 0), std::complex<double>(0, 0));
    EXPECT_EQ(c(1, 1), std::complex<double>(1, 0));
}

// A negative size would otherwise become a request for billions of elements.
TEST(ToolkitConstants, NegativeSizesAreRefused) {
    // Pairs a call with the routine name its message must start with.
    struct Case {
        std::function<void()> call;
        std::string routine;
    };
    const Case cases[] = {{[] { zeros_(-1); }, "zeros_()"},
                          {[] { zeros_(2, -1); }, "zeros_()"},
                          {[] { zerosr_(-3); }, "zerosr_()"},
                          {[] { ones_(-1); }, "ones_()"},
                          {[] { ones_(-1, 2); }, "ones_()"},
                          {[] { onesr_(-1); }, "onesr_()"},
                          {[] { eye_(-1); }, "eye_()"},
                          {[] { eyecx_(-2); }, "eyecx_()"},
                          {[] { seqa_(0.0, 1.0, -1); }, "seqa_()"},
                          {[] { seqa_(0, 1, -1); }, "seqa_()"},
                          {[] { seqav_(0.0, 1.0, -1); }, "seqav_()"},
                          {[] { seqaby_(0, 1, -1); }, "seqaby_()"},
                          {[] { seqaby_(0.0, 1.0, -1); }, "seqaby_()"},
                          {[] { seqai_(0, 1, -1); }, "seqai_()"}};
    for (const Case& c : cases) {
        const std::string message = errorof(c.call);
        // rfind with start position 0 matches at the beginning only, so this is a prefix test that
        // leaves the rest of the message free.
        EXPECT_EQ(message.rfind(c.routine + ": a size or count must not be negative", 0), 0u)
            << message;
    }
}

TEST(ToolkitConstants, SizesOfObjects) {
    EXPECT_EQ(rows_(Mat<double>(3, 2)), 3);
    EXPECT_EQ(cols_(Mat<double>(3, 2)), 2);
    EXPECT_EQ(rows_(Col<double>()), 0);
    // Armadillo's default column vector is 0x1, so it reports one column even without elements.
    EXPECT_EQ(cols_(Col<double>()), 1);
    EXPECT_EQ(cols_(Col<double>(5)), 1);
    EXPECT_EQ(rows_(Col<int>(4)), 4);
    EXPECT_EQ(rows_(Col<unsigned int>(2)), 2);
}

TEST(ToolkitConstants, TypeConversions) {
    EXPECT_TRUE(same(mattoimat_(Mat<double>{{-2.7, 2.7}, {0.5, -0.0}}),
                     arma::Mat<int>{{-2, 2}, {0, 0}}));
    // The range applies to the truncated value: 2147483647.9 becomes INT_MAX and -2147483648.9
    // becomes INT_MIN, so both are accepted.
    EXPECT_TRUE(same(vectoivec_(Col<double>{-2.7, 2.7, 2147483647.9, -2147483648.9}),
                     Col<int>{-2, 2, INT_MAX, INT_MIN}));
    // Negative values become 0 instead of wrapping round to large unsigned numbers.
    EXPECT_TRUE(same(imattoumat_(arma::Mat<int>{{-3, 3}}), arma::Mat<unsigned int>{{0, 3}}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::string vmsg = "vectoivec_(): element is NaN or outside the range of int";
    const std::string mmsg = "mattoimat_(): element is NaN or outside the range of int";
    // The two finite values are the nearest whole numbers outside the int range on either side.
    for (double bad : {nan, 2147483648.0, -2147483649.0, Inf}) {
        EXPECT_EQ(errorof([&] { vectoivec_(Col<double>{1, bad}); }), vmsg) << bad;
        EXPECT_EQ(errorof([&] { mattoimat_(mat11(bad)); }), mmsg) << bad;
    }
}

TEST(ToolkitConstants, RectangleAndSphere) {
    EXPECT_EQ(rectangle(2.5, 4), 10.0);
    sphere s;
    s.r = 2;
    EXPECT_DOUBLE_EQ(s.volume(), 4.0 / 3.0 * M_PI * 8);
}
