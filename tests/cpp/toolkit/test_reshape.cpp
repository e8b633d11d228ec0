/*
 * Checks the helpers that rearrange vectors, matrices and fields: stacking, packing triangles,
 * lagging, replicating, and gathering or spreading values by group. Small literal inputs show the
 * element order, and round trips show which helpers undo each other. Unusable sizes are checked by
 * exact message, in part Armadillo's own bounds errors, so a change in how a helper indexes its
 * input can break these tests even when its results stay the same.
 */
#include "toolkit_testing.h"

using arma::Col;
using arma::Mat;
using uvec = arma::Col<unsigned int>;

TEST(ToolkitReshape, Vectorising) {
    const Mat<double> X = {{1, 2}, {3, 4}};
    // The two orders differ only off the diagonal: by rows 2 comes before 3, by columns 3 before
    // 2.
    EXPECT_TRUE(same(vecr_(X), Col<double>{1, 2, 3, 4}));
    EXPECT_TRUE(same(vecc_(X), Col<double>{1, 3, 2, 4}));
    EXPECT_TRUE(same(vecc_(Col<double>{5, 6}), Col<double>{5, 6}));
    EXPECT_EQ(vecr_(Mat<double>()).n_elem, 0u);
    EXPECT_EQ(vecc_(Mat<double>()).n_cols, 1u);
}

TEST(ToolkitReshape, PackedLowerTriangle) {
    // One packed vector with the three matrices expected from it: symmetric, lower triangular, and
    // lower triangular with an exponentiated diagonal.
    struct Case {
        Col<double> packed;
        Mat<double> symmetric, lower, lowerexp;
    };
    // The triangle is packed row by row, so 1, 3, 4 fills (0,0), (1,0), (1,1). Four elements are
    // not a full triangle: order 2 uses three of them and the fourth is ignored.
    const Case cases[] = {
        {{1, 3, 4}, {{1, 3}, {3, 4}}, {{1, 0}, {3, 4}}, {{std::exp(1.0), 0}, {3, std::exp(4.0)}}},
        {{0, 3, 0}, {{0, 3}, {3, 0}}, {{0, 0}, {3, 0}}, {{1, 0}, {3, 1}}},
        {{1, 2, 3, 4}, {{1, 2}, {2, 3}}, {{1, 0}, {2, 3}}, {{std::exp(1.0), 0}, {2, std::exp(3.0)}}},
        {{-2}, mat11(-2), mat11(-2), mat11(std::exp(-2.0))},
        {{1, 2, 3, 4, 5, 6},
         {{1, 2, 4}, {2, 3, 5}, {4, 5, 6}},
         {{1, 0, 0}, {2, 3, 0}, {4, 5, 6}},
         {{std::exp(1.0), 0, 0}, {2, std::exp(3.0), 0}, {4, 5, std::exp(6.0)}}}};
    for (const Case& c : cases) {
        EXPECT_TRUE(same(xpnd_(c.packed), c.symmetric)) << c.packed.t();
        EXPECT_TRUE(same(xpndlow_(c.packed), c.lower)) << c.packed.t();
        EXPECT_TRUE(same(xpndlowexp(c.packed), c.lowerexp)) << c.packed.t();
    }
    // Only the lower triangle is read, so the 2 above the diagonal is lost; in the next case the
    // extra column is ignored too.
    EXPECT_TRUE(same(vech_(Mat<double>{{1, 2}, {3, 4}}), Col<double>{1, 3, 4}));
    EXPECT_TRUE(same(vech_(Mat<double>{{1, 2, 9}, {3, 4, 9}}), Col<double>{1, 3, 4}));
    EXPECT_TRUE(same(vech_(mat11(7)), Col<double>{7}));
    const Mat<double> S = {{2, 1, 5}, {1, 3, 6}, {5, 6, 4}};
    // Packing and unpacking restore a matrix only if it is symmetric.
    EXPECT_TRUE(same(xpnd_(vech_(S)), S));
    const std::string bound = "Mat::operator(): index out of bounds";
    EXPECT_EQ(errorof([] { xpnd_(Col<double>()); }), bound);
    EXPECT_EQ(errorof([] { xpndlow_(Col<double>()); }), bound);
    EXPECT_EQ(errorof([] { xpndlowexp(Col<double>()); }), bound);
    EXPECT_EQ(errorof([] { vech_(Mat<double>()); }), bound);
    EXPECT_EQ(errorof([] { vech_(Mat<double>(1, 0)); }), bound);
    // With more rows than columns the last row of the triangle would need a column that does not
    // exist.
    EXPECT_EQ(errorof([] { vech_(Mat<double>(3, 2, arma::fill::ones)); }),
              "Mat::operator(): indices out of bounds or incorrectly used");
}

TEST(ToolkitReshape, VectorToMatrix) {
    const Col<double> x = arma::regspace<Col<double> >(1, 7);
    // The count is the number of rows, and the columns come from integer division: 7 / 3 = 2, so
    // the seventh element is dropped. With 8 rows no column is complete and the result has none.
    EXPECT_TRUE(same(vectomatbycol_(x, 3), Mat<double>{{1, 4}, {2, 5}, {3, 6}}));
    const Mat<double> tall = vectomatbycol_(x, 8);
    EXPECT_EQ(tall.n_rows, 8u);
    EXPECT_EQ(tall.n_cols, 0u);
    // Here the count is the number of columns, and the incomplete last row is dropped.
    EXPECT_TRUE(same(vectomatbyrow_(x, 3), Mat<double>{{1, 2, 3}, {4, 5, 6}}));
    const Mat<double> wide = vectomatbyrow_(x, 8);
    EXPECT_EQ(wide.n_rows, 0u);
    EXPECT_EQ(wide.n_cols, 8u);
}

// A count of zero would divide an integer by zero.
TEST(ToolkitReshape, NonPositiveCountsAreRefused) {
    const Col<double> x = {1, 2, 3};
    for (int count : {0, -2}) {
        EXPECT_EQ(errorof([&] { vectomatbycol_(x, count); }),
                  "vectomatbycol_(): the count must be positive (got " + std::to_string(count) +
                      ")");
        EXPECT_EQ(errorof([&] { vectomatbyrow_(x, count); }),
                  "vectomatbyrow_(): the count must be positive (got " + std::to_string(count) +
                      ")");
    }
    // Replication refuses only negative counts; zero is valid and gives an empty matrix, as the
    // next test shows.
    EXPECT_EQ(errorof([&] { repcol_(x, -1); }),
              "repcol_(): a size or count must not be negative (got -1)");
    EXPECT_EQ(errorof([&] { reprow_(x.t(), -1); }),
              "reprow_(): a size or count must not be negative (got -1)");
}

TEST(ToolkitReshape, LagsAndReplication) {
    // Values move down by the lag and zeros fill the top.
    EXPECT_TRUE(same(lag_(Col<double>{1, 2, 3}, 1), Col<double>{0, 1, 2}));
    EXPECT_TRUE(same(lag_(Col<double>{1, 2, 3}, 0), Col<double>{1, 2, 3}));
    const std::string colrows = "Col::rows(): indices out of bounds or incorrectly used";
    // A lag must lie between 0 and one less than the length; an empty vector has no valid lag at
    // all.
    for (int p : {3, -1}) EXPECT_EQ(errorof([&] { lag_(Col<double>{1, 2, 3}, p); }), colrows);
    EXPECT_EQ(errorof([] { lag_(Col<double>(), 0); }), colrows);
    const Mat<double> X = {{1, 2}, {3, 4}, {5, 6}};
    EXPECT_TRUE(same(lagmat_(X, 2), Mat<double>{{0, 0}, {0, 0}, {1, 2}}));
    EXPECT_EQ(errorof([&] { lagmat_(X, 3); }),
              "Mat::rows(): indices out of bounds or incorrectly used");
    EXPECT_TRUE(same(repcol_(Col<double>{1, 2}, 3), Mat<double>{{1, 1, 1}, {2, 2, 2}}));
    // Replicating zero times keeps the other dimension, so the result still has 2 rows.
    EXPECT_EQ(repcol_(Col<double>{1, 2}, 0).n_cols, 0u);
    EXPECT_EQ(repcol_(Col<double>{1, 2}, 0).n_rows, 2u);
    EXPECT_TRUE(same(reprow_(arma::Row<double>{1, 2}, 2), Mat<double>{{1, 2}, {1, 2}}));
    EXPECT_EQ(reprow_(arma::Row<double>{1, 2}, 0).n_cols, 2u);
}

TEST(ToolkitReshape, Diagonals) {
    const Mat<double> X = {{1, 2, 3}, {4, 5, 6}};
    // The diagonal of a matrix that is not square has as many elements as its shorter side, here
    // 2, and a replacement must match that length.
    EXPECT_TRUE(same(diag_(X), Col<double>{1, 5}));
    EXPECT_TRUE(same(diagrv_(X, Col<double>{9, 8}), Mat<double>{{9, 2, 3}, {4, 8, 6}}));
    EXPECT_EQ(errorof([&] { diagrv_(X, Col<double>{1, 2, 3}); }),
              "diagview: given object has incompatible size");
    using cx = std::complex<double>;
    // Complex elements go through the same helper, and entries off the diagonal stay as they were.
    const arma::Mat<cx> C(2, 2, arma::fill::zeros);
    const arma::Mat<cx> D = diagrv_(C, arma::Col<cx>{cx(1, 2), cx(3, 4)});
    EXPECT_EQ(D(1, 1), cx(3, 4));
    EXPECT_EQ(D(0, 1), cx(0, 0));
}

TEST(ToolkitReshape, MergeFields) {
    arma::field<Mat<double> > A(2, 2), B(3);
    for (arma::uword i = 0; i < 2; ++i) A(i, 0) = Mat<double>(1, 1, arma::fill::value(i + 1.0));
    // Placed in the second column to show that only the first column of a field is merged.
    A(0, 1) = Mat<double>(1, 1, arma::fill::value(99.0));
    for (arma::uword i = 0; i < 3; ++i) B(i) = Mat<double>(2, 1, arma::fill::value(i + 10.0));
    const arma::field<Mat<double> > M = mergecolvecfield_(A, B);
    ASSERT_EQ(M.n_rows, 5u);
    ASSERT_EQ(M.n_cols, 1u);
    // The elements of the first field come before those of the second.
    const double firsts[] = {1, 2, 10, 11, 12};
    for (arma::uword i = 0; i < 5; ++i) EXPECT_EQ(M(i)(0), firsts[i]);
    arma::field<Col<double> > a(1), b(1);
    a(0) = Col<double>{1};
    b(0) = Col<double>{2, 3};
    const arma::field<Col<double> > m = mergecolvecfield_(a, b);
    EXPECT_TRUE(same(m(1), Col<double>{2, 3}));
    // A default field is 0 x 0, so it has no first column to take.
    EXPECT_EQ(errorof([&] { mergecolvecfield_(a, arma::field<Col<double> >()); }),
              "field::subfield(): indices out of bounds or incorrectly used");
    EXPECT_EQ(errorof([&] { mergecolvecfield_(arma::field<Col<double> >(1, 1, 2), b); }),
              "field::subfield(): field must be 2D");
}

TEST(ToolkitReshape, GatherByGroups) {
    arma::field<uvec> f(2);
    // Indices count from 0 and their order within a group is kept: 3 and 0 pick 40 and 10, then
    // the second group adds 30.
    f(0) = uvec{3, 0};
    f(1) = uvec{2};
    const Col<double> x = {10, 20, 30, 40};
    EXPECT_TRUE(same(sortandrbindgivenuvecfield_(x, f), Col<double>{40, 10, 30}));
    // The middle group is left empty and contributes nothing. Index 1 occurs in two groups, so its
    // value 20 appears twice.
    arma::field<uvec> withempty(3);
    withempty(0) = uvec{1};
    withempty(2) = uvec{0, 1};
    EXPECT_TRUE(same(sortandrbindgivenuvecfield_(x, withempty), Col<double>{20, 10, 20}));
    EXPECT_EQ(sortandrbindgivenuvecfield_(x, arma::field<uvec>()).n_elem, 0u);
    arma::field<uvec> bad(1);
    bad(0) = uvec{4};
    EXPECT_EQ(errorof([&] { sortandrbindgivenuvecfield_(x, bad); }),
              "Mat::elem(): index out of bounds");
    EXPECT_EQ(errorof([&] { sortandrbindgivenuvecfield_(x, arma::field<uvec>(2, 0)); }),
              "field::operator(): index out of bounds");
}

TEST(ToolkitReshape, SpreadGroupValues) {
    // Each row gives the first and last position of a group, both inclusive and counted from 0.
    // The length follows from the end of the last group used, here 4 + 1 = 5.
    EXPECT_TRUE(same(xpnd_(Col<double>{5, 7}, arma::Mat<int>{{0, 1}, {2, 4}}),
                     Col<double>{5, 5, 7, 7, 7}));
    // Later groups win where ranges overlap; rows beyond the values are ignored.
    EXPECT_TRUE(same(xpnd_(Col<double>{5, 7}, arma::Mat<int>{{0, 2}, {1, 2}, {7, 9}}),
                     Col<double>{5, 7, 7}));
    // Positions no group covers are zero.
    EXPECT_TRUE(same(xpnd_(Col<double>{5, 7}, arma::Mat<int>{{0, 0}, {3, 4}}),
                     Col<double>{5, 0, 0, 7, 7}));
    // Round trip with the group row ranges.
    arma::field<uvec> G(2);
    G(0) = uvec{0, 1, 2};
    G(1) = uvec{3};
    // The groups become the ranges 0 to 2 and 3 to 3, so the first value is repeated three times
    // and the second appears once.
    EXPECT_TRUE(same(xpnd_(Col<double>{1, 2}, grouplowupprowind(G)), Col<double>{1, 1, 1, 2}));
    const std::string rows = "Col::rows(): indices out of bounds or incorrectly used";
    // A range that ends before it starts is refused. In the next case the last group ends at 3, so
    // the result has 4 positions and a range up to 5 does not fit.
    EXPECT_EQ(errorof([] { xpnd_(Col<double>{5, 7}, arma::Mat<int>{{0, 1}, {2, 1}}); }), rows);
    EXPECT_EQ(errorof([] { xpnd_(Col<double>{5, 7}, arma::Mat<int>{{0, 5}, {2, 3}}); }), rows);
    EXPECT_EQ(errorof([] { xpnd_(Col<double>{5}, arma::Mat<int>(1, 1, arma::fill::zeros)); }),
              "Mat::col(): index out of bounds");
    EXPECT_EQ(errorof([] { xpnd_(Col<double>(), arma::Mat<int>{{0, 1}}); }),
              "Mat::operator(): index out of bounds");
    // Each value needs a row of its own; spare rows are allowed, missing ones are not.
    EXPECT_EQ(errorof([] { xpnd_(Col<double>{1, 2}, arma::Mat<int>{{0, 1}}); }),
              "Mat::operator(): index out of bounds");
    // An end of -5 would give a length of -4, so it is refused with a message of its own.
    EXPECT_EQ(errorof([] { xpnd_(Col<double>{1}, arma::Mat<int>{{0, -5}}); }),
              "xpnd_(): the last group ends before position 0");
}
