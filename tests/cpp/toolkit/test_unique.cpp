/*
 * Checks the functions that reduce a vector or the rows of a matrix to sorted distinct values, and
 * the row sort by column. Counts line up with the distinct values, while labels line up with the
 * input and give one-based positions among those values. Outputs are passed by reference, so
 * several tests prefill them to see that they are replaced on success and left alone when NaN is
 * refused.
 */
#include "toolkit_testing.h"

#include <set>
#include <vector>

using arma::Col;
using arma::Mat;

TEST(ToolkitUnique, ValuesCountsAndLabels) {
    struct Case {
        Col<double> x;
        Col<double> u, counts;
        Col<int> labels;
    };
    // In the first case 3 is the third distinct value, so both its occurrences get label 3 and its
    // count is 2. Negative and positive zero compare equal and merge into one value with count 2.
    const Case cases[] = {{{3, 1, 3, 2}, {1, 2, 3}, {1, 1, 2}, {3, 1, 3, 2}},
                          {{5}, {5}, {1}, {1}},
                          {{}, {}, {}, {}},
                          {{-0.0, 0.0}, {0}, {2}, {1, 1}},
                          {{2, 2, 2}, {2}, {3}, {1, 1, 1}}};
    for (const Case& c : cases) {
        // Prefilled with wrong sizes and values, so the call has to resize both outputs, down to
        // nothing for empty input.
        Col<double> counts = {42};
        Col<int> labels = {42, 42};
        EXPECT_TRUE(same(matuniq_(c.x, counts, labels), c.u)) << c.x.t();
        EXPECT_TRUE(same(counts, c.counts)) << c.x.t();
        EXPECT_TRUE(same(labels, c.labels)) << c.x.t();
        Col<int> icounts;
        EXPECT_TRUE(same(matuniq_(c.x, icounts, labels), c.u));
        EXPECT_TRUE(same(icounts, arma::conv_to<Col<int> >::from(c.counts)));
    }
}

// Many ties among few values, infinities included: the labels and counts
// of the sorted distinct values, as a sort of all keys gives them.
TEST(ToolkitUnique, ManyTiesEqualSortedLabels) {
    rh::set_seed(17);
    Col<double> x = rh::vec("sample(c(-2.5, 1e-300, 3, 7.25, Inf, -Inf), 5000, replace = TRUE)");
    Col<double> counts;
    Col<int> labels;
    const Col<double> u = matuniq_(x, counts, labels);
    // The set serves as an independent reference: it drops duplicates and iterates in ascending
    // order. That needs input without NaN, which has no place in its ordering.
    const std::set<double> distinct(x.begin(), x.end());
    const Col<double> expected(std::vector<double>(distinct.begin(), distinct.end()));
    EXPECT_TRUE(same(u, expected));
    // Mapping a label back through the distinct values must return the original element; the minus
    // one turns the one-based label into an index.
    for (arma::uword i = 0; i < x.n_elem; ++i) ASSERT_EQ(u(labels(i) - 1), x(i)) << i;
    for (arma::uword j = 0; j < u.n_elem; ++j)
        EXPECT_EQ(counts(j), static_cast<double>(arma::accu(x == u(j)))) << j;
}

TEST(ToolkitUnique, IntegerOverloads) {
    Col<int> x = {4, 4, 9};
    Col<double> counts;
    Col<int> labels;
    EXPECT_TRUE(same(matuniq_(x, counts, labels), Col<int>{4, 9}));
    EXPECT_TRUE(same(counts, Col<double>{2, 1}));
    EXPECT_TRUE(same(labels, Col<int>{1, 1, 2}));
    // The input is a modifiable vector, so this makes sure that finding the distinct values
    // doesn't sort or change it in place.
    EXPECT_TRUE(same(x, Col<int>{4, 4, 9}));
    Col<int> icounts;
    EXPECT_TRUE(same(matuniq_(Col<int>{7, -1, 7}, icounts, labels), Col<int>{-1, 7}));
    EXPECT_TRUE(same(icounts, Col<int>{1, 2}));
    EXPECT_TRUE(same(labels, Col<int>{2, 1, 2}));
}

// NaN is refused in every case, a lone NaN included, before the outputs change.
TEST(ToolkitUnique, NaNIsRefused) {
    for (const Col<double>& x : {Col<double>{1, NaN}, Col<double>{NaN}}) {
        Col<double> counts = {8};
        Col<int> labels = {9};
        EXPECT_EQ(errorof([&] { matuniq_(x, counts, labels); }), "unique(): detected NaN");
        EXPECT_TRUE(same(counts, Col<double>{8}));
        EXPECT_TRUE(same(labels, Col<int>{9}));
        Col<int> icounts = {8};
        EXPECT_EQ(errorof([&] { matuniq_(x, icounts, labels); }), "unique(): detected NaN");
        EXPECT_TRUE(same(icounts, Col<int>{8}));
        // Puts the NaN in the first column, which holds the keys.
        const Mat<double> X = arma::join_rows(x, x);
        EXPECT_EQ(errorof([&] { matuniqm_(X, counts, labels); }), "unique(): detected NaN");
        EXPECT_TRUE(same(counts, Col<double>{8}));
        EXPECT_TRUE(same(labels, Col<int>{9}));
    }
}

TEST(ToolkitUnique, OneRowPerKey) {
    const Mat<double> X = {{2, 10}, {1, 20}, {2, 30}};
    Col<double> counts;
    Col<int> labels;
    // Keys come from the first column. Key 2 occurs in the first and third rows, and the later
    // one, {2, 30}, is kept; the count still includes both.
    EXPECT_TRUE(same(matuniqm_(X, counts, labels), Mat<double>{{1, 20}, {2, 30}}));
    EXPECT_TRUE(same(counts, Col<double>{1, 2}));
    EXPECT_TRUE(same(labels, Col<int>{2, 1, 2}));
    // Without rows the column count survives and both outputs become empty.
    const Mat<double> none = matuniqm_(Mat<double>(0, 3), counts, labels);
    EXPECT_EQ(none.n_rows, 0u);
    EXPECT_EQ(none.n_cols, 3u);
    EXPECT_EQ(counts.n_elem, 0u);
    EXPECT_EQ(labels.n_elem, 0u);
    counts = {5};
    // Without columns there is no key column to read, and the error comes before the counts are
    // touched.
    EXPECT_EQ(errorof([&] { matuniqm_(Mat<double>(2, 0), counts, labels); }),
              "Mat::col(): index out of bounds");
    EXPECT_TRUE(same(counts, Col<double>{5}));
}

TEST(ToolkitUnique, DistinctWithSortingOrder) {
    // Unlike matuniq_, uniquec_ needs counts sized beforehand, with room for the distinct values.
    Col<double> counts(3), sorted;
    arma::Col<unsigned int> order;
    EXPECT_TRUE(same(uniquec_(Col<double>{3, 1, 2}, counts, sorted, order), Col<double>{1, 2, 3}));
    EXPECT_TRUE(same(counts, Col<double>{1, 1, 1}));
    EXPECT_TRUE(same(sorted, Col<double>{1, 2, 3}));
    // The order holds one-based input positions: the smallest value, 1, is second in 3, 1, 2, so
    // the order starts with 2.
    EXPECT_TRUE(same(order, arma::Col<unsigned int>{2, 3, 1}));
    // Room for ten counts is more than needed, and the result is cut to the three distinct values.
    Col<double> more(10);
    const Col<double> x = {5, 1, 5, 5, 2};
    EXPECT_TRUE(same(uniquec_(x, more, sorted, order), Col<double>{1, 2, 5}));
    EXPECT_TRUE(same(more, Col<double>{1, 1, 3}));
    // Checks the order through the values it points to, because the three tied fives could be
    // listed in different orders.
    for (arma::uword k = 0; k < x.n_elem; ++k) EXPECT_EQ(sorted(k), x(order(k) - 1));
    const std::string bound = "Mat::operator(): index out of bounds";
    Col<double> nocounts;
    EXPECT_EQ(errorof([&] { uniquec_(Col<double>{3, 1, 2}, nocounts, sorted, order); }), bound);
    Col<double> one(1);
    // Empty input is an error here even though there is room for a count, whereas matuniq_ returns
    // empty results.
    EXPECT_EQ(errorof([&] { uniquec_(Col<double>{}, one, sorted, order); }), bound);
    // Reset to a known value, so the last check can tell that refusing NaN leaves the sorted
    // output as it was.
    sorted = {7};
    EXPECT_EQ(errorof([&] { uniquec_(Col<double>{1, NaN}, one, sorted, order); }),
              "sort(): detected NaN");
    EXPECT_TRUE(same(sorted, Col<double>{7}));
}

TEST(ToolkitUnique, SortRowsByColumn) {
    const Mat<double> X = {{3, 30}, {1, 10}, {2, 20}};
    EXPECT_TRUE(same(sortc_(X, 1), Mat<double>{{1, 10}, {2, 20}, {3, 30}}));
    // The column number is one-based and whole rows move together: second-column keys 3, 1, 2
    // bring the rows starting with 2, 3, 1 into that order.
    EXPECT_TRUE(same(sortc_(Mat<double>{{1, 3}, {2, 1}, {3, 2}}, 2),
                     Mat<double>{{2, 1}, {3, 2}, {1, 3}}));
    // Valid columns here are 1 and 2, so these lie just outside either end, plus a negative one.
    for (int col : {0, 3, -1})
        EXPECT_EQ(errorof([&] { sortc_(X, col); }), "Mat::col(): index out of bounds") << col;
    // NaN is refused even in a single row, where there is nothing to reorder.
    EXPECT_EQ(errorof([] { sortc_(Mat<double>{{NaN, 1}}, 1); }), "sort(): detected NaN");
    const Mat<double> empty(0, 2);
    EXPECT_TRUE(same(sortc_(empty, 2), empty));
}
