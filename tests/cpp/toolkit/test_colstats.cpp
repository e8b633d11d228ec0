/*
 * Exercises the column reductions on small literal matrices whose results can be worked by hand. A
 * matrix argument yields one entry per column, gathered in a column vector, while a vector
 * argument yields a single number; the running sum keeps the shape of its input instead. Failing
 * calls go through errorof and are compared with the complete message text, so a change of wording
 * breaks these tests as surely as a change of behaviour.
 */
#include "toolkit_testing.h"

using arma::Col;
using arma::Mat;

TEST(ToolkitColstats, SumsMeansAndSpreads) {
    const Mat<double> X = {{1, 4}, {2, 5}, {3, 9}};
    EXPECT_TRUE(same(sumc_(X), Col<double>{6, 18}));
    EXPECT_TRUE(same(meanc_(X), Col<double>{2, 6}));
    // The spread divides by n - 1: column 4, 5, 9 has mean 6 and squared deviations 4 + 1 + 9 =
    // 14, and 14 / 2 = 7.
    EXPECT_TRUE(arma::approx_equal(stdc_(X), Col<double>{1, std::sqrt(7.0)}, "absdiff", 1e-14));
    EXPECT_TRUE(same(prodc_(X), column({6, 180})));
    EXPECT_EQ(sumc_(Col<double>{1, 2.5}), 3.5);
    EXPECT_EQ(sumc_(Col<double>()), 0.0);
    EXPECT_EQ(sumc_(Col<int>{1, -4, 10}), 7);
    EXPECT_EQ(sumc_(Col<int>()), 0);
    EXPECT_DOUBLE_EQ(stdc1_(Col<double>{1, 2, 3, 4}), std::sqrt(5.0 / 3.0));
    // With one value the divisor n - 1 would be 0, yet the result must be 0 and not NaN.
    EXPECT_EQ(stdc1_(Col<double>{7}), 0.0);
    EXPECT_EQ(stdc1_(Col<double>()), 0.0);
    EXPECT_TRUE(same(stdc_(Mat<double>{{1, 2, 3}}), Col<double>{0, 0, 0}));
    EXPECT_TRUE(same(cumsumc_(Col<double>{1, 2, 3}), Col<double>{1, 3, 6}));
    EXPECT_TRUE(same(cumsumc_(X), Mat<double>{{1, 4}, {3, 9}, {6, 18}}));
}

TEST(ToolkitColstats, IntSumOverflowFails) {
    // Added from left to right, no partial sum leaves the int range, so the exact total INT_MAX is
    // expected and no error.
    EXPECT_EQ(sumc_(Col<int>{INT_MAX, -1, 1}), INT_MAX);
    EXPECT_EQ(errorof([] { sumc_(Col<int>{INT_MAX, 1}); }),
              "sumc_(): the sum leaves the range of int");
    EXPECT_EQ(errorof([] { sumc_(Col<int>{INT_MIN, -1}); }),
              "sumc_(): the sum leaves the range of int");
}

TEST(ToolkitColstats, EmptyShapes) {
    // Columns without rows give the neutral element of the reduction: 0 for a sum, 1 for a
    // product.
    EXPECT_TRUE(same(sumc_(Mat<double>(0, 3)), Col<double>{0, 0, 0}));
    EXPECT_TRUE(same(prodc_(Mat<double>(0, 3)), Mat<double>(3, 1, arma::fill::ones)));
    const Mat<double> none = prodc_(Mat<double>(4, 0));
    EXPECT_EQ(none.n_rows, 0u);
    EXPECT_EQ(none.n_cols, 1u);
    const std::string layout =
        "Mat::init(): requested size is not compatible with column vector layout";
    const std::vector<std::function<void(const Mat<double>&)> > reductions = {
        [](const Mat<double>& m) { meanc_(m); },   [](const Mat<double>& m) { stdc_(m); },
        [](const Mat<double>& m) { minc_(m); },    [](const Mat<double>& m) { maxc_(m); },
        [](const Mat<double>& m) { medianc_(m); }, [](const Mat<double>& m) { minindc_(m); },
        [](const Mat<double>& m) { maxindc_(m); }};
    for (const auto& r : reductions) {
        // Two columns with nothing in them fail, whereas a 0x0 matrix has no column to reduce and
        // passes with an empty result.
        EXPECT_EQ(errorof([&] { r(Mat<double>(0, 2)); }), layout);
        EXPECT_EQ(errorof([&] { r(Mat<double>()); }), "<no error>");
    }
    EXPECT_EQ(meanc_(Mat<double>()).n_elem, 0u);
    EXPECT_EQ(maxindc_(Mat<double>()).n_elem, 0u);
}

TEST(ToolkitColstats, ExtremesPassOverNaN) {
    struct Case {
        Col<double> x;
        double min, max;
    };
    // NaN entries are skipped. When nothing else is left, the minimum stays at Inf and the maximum
    // at -Inf, which differs from the error for an empty vector below.
    const Case cases[] = {{{NaN, 2, 1}, 1, 2}, {{NaN, NaN}, Inf, -Inf}, {{-3}, -3, -3}};
    for (const Case& c : cases) {
        EXPECT_EQ(minc_(c.x), c.min);
        EXPECT_EQ(maxc_(c.x), c.max);
    }
    EXPECT_EQ(maxc_(3.0, NaN), 3.0);
    EXPECT_EQ(maxc_(2.0, 5.0), 5.0);
    EXPECT_EQ(maxc_(NaN, NaN), -Inf);
    EXPECT_TRUE(same(minc_(Mat<double>{{NaN, 4}, {2, 1}}), Col<double>{2, 1}));
    EXPECT_TRUE(same(maxc_(Mat<double>{{NaN, 4}, {2, 1}}), Col<double>{2, 4}));
    EXPECT_EQ(minc_(Col<int>{3, -1, 2}), -1);
    EXPECT_EQ(maxc_(Col<int>{3, -1, 2}), 3);
    EXPECT_EQ(errorof([] { minc_(Col<double>()); }), "min(): object has no elements");
    EXPECT_EQ(errorof([] { maxc_(Col<double>()); }), "max(): object has no elements");
    EXPECT_EQ(errorof([] { minc_(Col<int>()); }), "min(): object has no elements");
}

TEST(ToolkitColstats, Medians) {
    // An even count averages the two middle values: sorted 1, 2, 3, 4 gives (2 + 3) / 2 = 2.5.
    EXPECT_EQ(medianc_(Col<double>{4, 1, 3, 2}), 2.5);
    EXPECT_EQ(medianc_(Col<double>{5}), 5.0);
    EXPECT_EQ(medianc_(Col<double>{5, 1, 3}), 3.0);
    EXPECT_TRUE(same(medianc_(Mat<double>{{1, 10}, {3, 40}, {2, 20}, {9, 30}}),
                     Col<double>{2.5, 25}));
    EXPECT_EQ(errorof([] { medianc_(Col<double>()); }), "median(): object has no elements");
    // Agrees with R's median.
    rh::eval("set.seed(3); xm <- rnorm(40)");
    EXPECT_DOUBLE_EQ(medianc_(Col<double>(rh::vec("xm"))), rh::num("median(xm)"));
}

TEST(ToolkitColstats, ExtremePositions) {
    const std::string notone = "conv_to(): given object doesn't have exactly one element";
    // Positions count from zero and include the skipped NaN, so the 5 is at 2 and not at 1.
    EXPECT_EQ(maxindcc_(Col<double>{2, NaN, 5}), 2);
    EXPECT_EQ(minindcc_(Col<double>{2, NaN, 5}), 0);
    // A tie is an error, not a choice of the first match: 3 stands at positions 1 and 2.
    EXPECT_EQ(errorof([] { maxindcc_(Col<double>{1, 3, 3}); }), notone);
    EXPECT_EQ(errorof([] { minindcc_(Col<double>{NaN, NaN}); }), notone);
    EXPECT_EQ(errorof([] { minindcc_(Col<double>()); }), "min(): object has no elements");
    EXPECT_EQ(errorof([] { maxindcc_(Col<double>()); }), "max(): object has no elements");
    const Mat<double> X = {{1, 7}, {5, 2}, {3, 9}};
    EXPECT_TRUE(same(maxindc_(X), Col<int>{1, 2}));
    EXPECT_TRUE(same(minindc_(X), Col<int>{0, 1}));
    EXPECT_TRUE(same(maxindc_(column({4, 8, 1})), Col<int>{1}));
    const Mat<double> twice = {{1, 9}, {5, 2}, {3, 9}};
    // The second column holds 9 in rows 0 and 2, and one tied column is enough to fail the whole
    // call.
    EXPECT_EQ(errorof([&] { maxindc_(twice); }), notone);
}
