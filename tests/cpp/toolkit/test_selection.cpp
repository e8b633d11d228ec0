/*
 * Pins down how the selection helpers treat interval ends, empty input, bad positions and
 * mismatched lengths. The interval tests run the open, half-open and closed variants on the same
 * small vectors, so the variants differ just in which boundary elements they keep. Index vectors
 * filled through a reference are checked along with the returned values, also after an error.
 * Positions are zero-based, while interval numbers and permutations also come in one-based form.
 */
#include "toolkit_testing.h"

using arma::Col;
using arma::Mat;
using uvec = arma::Col<unsigned int>;

TEST(ToolkitSelection, ZerosAndIntervals) {
    // NaN counts as nonzero and -0.0 as zero, so the two finders split the positions into {1, 3}
    // and {0, 2}.
    const Col<double> x = {0, NaN, -0.0, 2};
    EXPECT_TRUE(same(findnz_(x), uvec{1, 3}));
    EXPECT_TRUE(same(findz_(x), uvec{0, 2}));
    const Col<double> z = {1, 2, 3, 4};
    // The lower bound is included and the upper one excluded: of 1, 2, 3, 4 the values 2 and 3 lie
    // in [2, 4). The next call excludes both ends and keeps just 3.
    EXPECT_TRUE(same(findindge_(z, 2, 4), uvec{1, 2}));
    EXPECT_TRUE(same(findind_(z, 2, 4), uvec{2}));
    EXPECT_EQ(findind_(Col<double>(), 0, 1).n_elem, 0u);
}

TEST(ToolkitSelection, SelectByCompanionInterval) {
    const Col<double> z = {1, 2, 3, 4};
    const Col<double> x = {10, 20, 30, 40};
    struct Case {
        const char* name;
        std::function<Col<double>(uvec&)> select;
        Col<double> values;
        uvec positions;
    };
    // With bounds 2 and 3 the closed interval keeps 2 and 3, the half-open one keeps 2, and the
    // open ones keep nothing. The wide case shows that selif_ does select once values lie strictly
    // between the bounds.
    const Case cases[] = {
        {"selifgele_", [&](uvec& i) { return selifgele_(x, z, 2, 3, i); }, {20, 30}, {1, 2}},
        {"selifgtlt_", [&](uvec& i) { return selifgtlt_(x, z, 2, 3, i); }, {}, {}},
        {"selif_", [&](uvec& i) { return selif_(x, z, 2, 3, i); }, {}, {}},
        {"selifge_", [&](uvec& i) { return selifge_(x, z, 2, 3, i); }, {20}, {1}},
        {"selif_ wide", [&](uvec& i) { return selif_(x, z, 1, 4, i); }, {20, 30}, {1, 2}}};
    for (const Case& c : cases) {
        // Starts with stale content of the wrong length, so a function that appended or left old
        // entries would fail, most visibly where nothing is selected.
        uvec idx = {7, 7, 7};
        const Col<double> got = c.select(idx);
        EXPECT_TRUE(same(got, c.values)) << c.name;
        EXPECT_TRUE(same(idx, c.positions)) << c.name;
    }
}

TEST(ToolkitSelection, SelectRows) {
    const Mat<double> X = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    const Col<double> z = {1, 2, 3, 4};
    uvec idx;
    EXPECT_TRUE(same(selif_(X, z, 1, 4, idx), Mat<double>{{4, 5, 6}, {7, 8, 9}}));
    EXPECT_TRUE(same(idx, uvec{1, 2}));
    EXPECT_TRUE(same(selifge_(X, z, 1, 2, idx), Mat<double>{{1, 2, 3}}));
    EXPECT_TRUE(same(idx, uvec{0}));
    // An empty selection keeps the three columns, so callers can still rely on the width.
    const Mat<double> none = selif_(X, z, 5, 6, idx);
    EXPECT_EQ(none.n_rows, 0u);
    EXPECT_EQ(none.n_cols, 3u);
    EXPECT_EQ(idx.n_elem, 0u);
}

TEST(ToolkitSelection, CompanionOfWrongLengthFails) {
    const Col<double> x(4, arma::fill::ones);
    const Col<double> z(3, arma::fill::ones);
    // The message names the comparison with the lower bound: >= where that bound is included, >
    // where it is excluded.
    const std::string ge = "operator>=: incompatible matrix dimensions: 3x1 and 4x1";
    const std::string gt = "operator>: incompatible matrix dimensions: 3x1 and 4x1";
    uvec idx = {5};
    EXPECT_EQ(errorof([&] { selifgele_(x, z, 0, 1, idx); }), ge);
    EXPECT_EQ(errorof([&] { selifge_(x, z, 0, 1, idx); }), ge);
    EXPECT_EQ(errorof([&] { selifgtlt_(x, z, 0, 1, idx); }), gt);
    EXPECT_EQ(errorof([&] { selif_(x, z, 0, 1, idx); }), gt);
    EXPECT_EQ(errorof([&] { selif_(Mat<double>(4, 2), z, 0, 1, idx); }), gt);
    EXPECT_EQ(errorof([&] { selifge_(Mat<double>(4, 2), z, 0, 1, idx); }), ge);
    // The length mismatch is raised before the index output is written.
    EXPECT_TRUE(same(idx, uvec{5}));
}

TEST(ToolkitSelection, ExtractAndInsert) {
    // Positions may repeat and come in any order.
    EXPECT_TRUE(same(vecxtrct_(Col<double>{10, 20, 30}, uvec{2, 0, 2}), Col<double>{30, 10, 30}));
    EXPECT_EQ(errorof([] { vecxtrct_(Col<double>{1}, uvec{1}); }),
              "Mat::operator(): index out of bounds");
    Col<double> x = {1, 2, 3};
    // Both values go to position 2 and the later one, 8, stays.
    vecinsrt_(x, Col<double>{9, 8}, uvec{2, 2});
    EXPECT_TRUE(same(x, Col<double>{1, 2, 8}));
    vecinsrt_(x, Col<double>{}, uvec{});
    EXPECT_TRUE(same(x, Col<double>{1, 2, 8}));
    Col<double> y = {1, 2, 3};
    EXPECT_EQ(errorof([&] { vecinsrt_(y, Col<double>{9}, uvec{4}); }),
              "Mat::operator(): index out of bounds");
    EXPECT_TRUE(same(y, Col<double>{1, 2, 3}));
    // Insertion goes element by element without rollback: 9 is already stored at position 0 when
    // position 7 fails.
    EXPECT_EQ(errorof([&] { vecinsrt_(y, Col<double>{9, 8}, uvec{0, 7}); }),
              "Mat::operator(): index out of bounds");
    EXPECT_TRUE(same(y, Col<double>{9, 2, 3}));
    EXPECT_EQ(errorof([&] { vecinsrt_(y, Col<double>{9}, uvec{0, 1}); }),
              "Mat::operator(): index out of bounds");
}

TEST(ToolkitSelection, IntervalNumbers) {
    const Col<double> cuts = {0, 1, 2};
    struct Case {
        double x;
        int onebased, zerobased;
    };
    // Cuts 0, 1, 2 form intervals 1 and 2. An inner cut belongs to the interval above it, the top
    // cut to the last interval, and values below the first cut fall in interval 1. Above the top
    // cut or for NaN both functions give 0, which in the zero-based form looks the same as the
    // first interval.
    const Case cases[] = {{-5, 1, 0}, {0, 1, 0}, {0.5, 1, 0}, {1, 2, 1},
                          {2, 2, 1},  {2.5, 0, 0}, {NaN, 0, 0}};
    Col<double> xs(std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(catind_(cases[i].x, cuts), cases[i].onebased) << cases[i].x;
        EXPECT_EQ(catinds_(cases[i].x, cuts), cases[i].zerobased) << cases[i].x;
        xs(i) = cases[i].x;
    }
    const Col<double> all = catind_(xs, cuts);
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(all(i), cases[i].onebased);
    // One cut leaves no interval, so a value equal to it gets the number of cuts minus two, here
    // -1, or minus one, here 0, in the one-based form.
    EXPECT_EQ(catinds_(3, Col<double>{3}), -1);
    EXPECT_EQ(catinds_(4, Col<double>{3}), 0);
    EXPECT_EQ(catind_(3, Col<double>{3}), 0);
    EXPECT_EQ(catind_(2, Col<double>{0, NaN, 2}), 2);
    const std::string empty = "max(): object has no elements";
    EXPECT_EQ(errorof([] { catind_(1.0, Col<double>()); }), empty);
    EXPECT_EQ(errorof([] { catinds_(1.0, Col<double>()); }), empty);
    // The cuts are examined even when there are no values to classify.
    EXPECT_EQ(errorof([] { catind_(Col<double>(), Col<double>()); }), empty);
}

TEST(ToolkitSelection, GroupRowRanges) {
    arma::field<uvec> G(3);
    G(0) = uvec{7, 8, 9};
    G(1) = uvec();
    G(2) = uvec{0, 1};
    // Group sizes 3, 0, 2 alone set the ranges; the stored indices don't matter. An empty group
    // gets an upper row one below its lower row, here 3 and 2.
    EXPECT_TRUE(same(grouplowupprowind(G), arma::Mat<int>{{0, 2}, {3, 2}, {3, 4}}));
    const arma::Mat<int> none = grouplowupprowind(arma::field<uvec>());
    EXPECT_EQ(none.n_rows, 0u);
    EXPECT_EQ(none.n_cols, 2u);
    EXPECT_EQ(errorof([] { grouplowupprowind(arma::field<uvec>(2, 0)); }),
              "field::operator(): index out of bounds");
}

TEST(ToolkitSelection, PermutationMatrix) {
    // Row i has its one in column p(i), so multiplying by a vector picks element p(i): 2, 3, 1
    // turns 10, 20, 30 into 20, 30, 10.
    const Mat<double> P = permutation_(Col<int>{2, 3, 1});
    EXPECT_TRUE(same(P, Mat<double>{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}));
    EXPECT_TRUE(same(Col<double>(P * Col<double>{10, 20, 30}), Col<double>{20, 30, 10}));
    // Repeated entries are not refused; both rows then pick column 1.
    EXPECT_TRUE(same(permutation_(Col<int>{1, 1}), Mat<double>{{1, 0}, {1, 0}}));
    for (int bad : {0, -1, 3, INT_MIN})
        EXPECT_EQ(errorof([&] { permutation_(Col<int>{1, bad}); }),
                  "Mat::operator(): index out of bounds")
            << bad;
}
