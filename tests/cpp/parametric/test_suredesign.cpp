/*
 * Checks the stacked design that suremat_ builds from a matrix and a vector of block sizes, and
 * the product of a coefficient row with stacked blocks from multbpWsure_. Expected results are
 * written out by hand. Refusals are compared by their full message text, so rewording an error
 * fails these tests.
 */
#include "../toolkit/toolkit_testing.h"
#include "parametric/parametric.h"

using arma::Col;
using arma::Mat;

TEST(ParametricSureDesign, StackedDesign) {
    const Mat<double> X = {{1, 2, 3}, {4, 5, 6}};
    EXPECT_TRUE(same(suremat_(X, Col<int>{1, 2}),
                     Mat<double>{{1, 0, 0}, {0, 2, 3}, {4, 0, 0}, {0, 5, 6}}));
    EXPECT_TRUE(same(suremat_(X, Col<int>{3}), X));
    // A size of 0 still takes its row in every group, filled with zeros, so two rows of X and
    // three sizes give six rows.
    EXPECT_TRUE(same(suremat_(X, Col<int>{2, 0, 1}),
                     Mat<double>{{1, 2, 0}, {0, 0, 0}, {0, 0, 3}, {4, 5, 0}, {0, 0, 0}, {0, 0, 6}}));
    EXPECT_EQ(suremat_(X, Col<int>()).n_elem, 0u);
    EXPECT_EQ(errorof([] { suremat_(Mat<double>(0, 2), Col<int>{2}); }),
              "Col::row(): indices out of bounds or incorrectly used");
    // The sizes sum to 4 but X has 3 columns, so the read runs past its end.
    EXPECT_EQ(errorof([&] { suremat_(X, Col<int>{2, 2}); }), "Mat::elem(): index out of bounds");
    EXPECT_EQ(errorof([&] { suremat_(X, Col<int>{2, -1}); }),
              "suremat_(): a size or count must not be negative (got -1)");
}

// Paired with the row-wise vectorised outcomes, the design reproduces the
// per-equation fits.
TEST(ParametricSureDesign, DesignMatchesRowwiseOutcomes) {
    const Mat<double> X = {{1, 0.5, 2, 1}, {1, -1, 3, 1}, {1, 2, -2, 1}};
    const Col<double> beta = {1, 2, 3, -1};
    const Mat<double> Z = suremat_(X, Col<int>{2, 2});
    const Mat<double> Y = arma::join_rows(X.cols(0, 1) * beta.rows(0, 1), X.cols(2, 3) * beta.rows(2, 3));
    EXPECT_TRUE(arma::approx_equal(Col<double>(Z * beta), vecr_(Y), "absdiff", 1e-14));
}

TEST(ParametricSureDesign, CoefficientTimesBlocks) {
    // Two coefficients cut the column into pairs: 1*1 + 2*1 = 3 and 1*2 + 2*2 = 6. The leftover 9
    // fills no pair and is dropped.
    EXPECT_TRUE(same(multbpWsure_(arma::Row<double>{1, 2}, column({1, 1, 2, 2, 9})),
                     column({3, 6})));
    const Mat<double> few = multbpWsure_(arma::Row<double>{1, 2, 3}, Mat<double>(2, 4));
    EXPECT_EQ(few.n_rows, 0u);
    EXPECT_EQ(few.n_cols, 4u);
    EXPECT_EQ(errorof([] { multbpWsure_(arma::Row<double>(), Mat<double>(2, 2)); }),
              "multbpWsure_(): the coefficient row is empty");
}
