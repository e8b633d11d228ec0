/*
 * Checks the functions that reduce a matrix of draws to pointwise means and standard deviations on
 * a grid. The columns of D are draws, and s splits its rows into consecutive blocks. Each reported
 * block is multiplied by its basis matrix from B and yields one column of the returned means and
 * one of gsd, which is filled by reference. The expected values come from a plain matrix product.
 */
#include "harness.h"
#include "rexchange/rexchange.h"

#include <cmath>

namespace {

// Draws from R's generator (standard normal or uniform), column by column.
arma::mat rdraws(const char* fun, int rows, int cols) {
    return rh::mat("matrix(" + std::string(fun) + "(" + std::to_string(rows * cols) + "), " +
                   std::to_string(rows) + ", " + std::to_string(cols) + ")");
}

// Mean and sd (divisor n) over the columns of G * D, computed directly.
void direct(const arma::mat& G, const arma::mat& D, arma::vec& mean, arma::vec& sd) {
    // The second argument of stddev chooses the divisor: 1 divides by n, while the default 0 would
    // divide by n - 1.
    arma::mat values = G * D;
    mean = arma::mean(values, 1);
    sd = arma::stddev(values, 1, 1);
}

}  // namespace

TEST(RexchangeGridSummaries, BlockBasesAgainstDirectComputation) {
    rh::set_seed(1);
    // The blocks occupy rows 0 to 1, 2 to 4 and 5 to 6 of D. Block 0 is not reported, so B(0, 0)
    // can stay empty and the result has two columns.
    arma::Col<int> s = {2, 3, 2};
    arma::mat D = rdraws("rnorm", 8, 50);  // the last row is beyond the blocks
    arma::field<arma::mat> B(3, 1);
    B(1, 0) = rdraws("runif", 4, 3);
    B(2, 0) = rdraws("runif", 4, 2);
    arma::mat gsd;
    arma::mat ghat = calculateghatgsd_(B, s, D, 4, gsd);
    ASSERT_EQ(ghat.n_cols, 2u);
    arma::vec mean, sd;
    direct(B(1, 0), D.rows(2, 4), mean, sd);
    EXPECT_TRUE(arma::approx_equal(ghat.col(0), mean, "absdiff", 1e-12));
    EXPECT_TRUE(arma::approx_equal(gsd.col(0), sd, "absdiff", 1e-10));
    direct(B(2, 0), D.rows(5, 6), mean, sd);
    EXPECT_TRUE(arma::approx_equal(ghat.col(1), mean, "absdiff", 1e-12));
    EXPECT_TRUE(arma::approx_equal(gsd.col(1), sd, "absdiff", 1e-10));
}

TEST(RexchangeGridSummaries, PopulationSdAndEmptyDraws) {
    arma::Col<int> s = {1, 1};
    arma::field<arma::mat> B(2, 1);
    B(1, 0) = arma::mat(1, 1, arma::fill::ones);
    // The second row is the reported block, with values 1 and 3. Their mean is 2 and the sd is
    // sqrt((1 + 1) / 2) = 1; dividing by n - 1 would give about 1.41.
    arma::mat D = {{0, 0}, {1, 3}};
    arma::mat gsd;
    arma::mat ghat = calculateghatgsd_(B, s, D, 1, gsd);
    EXPECT_DOUBLE_EQ(ghat(0, 0), 2.0);
    EXPECT_DOUBLE_EQ(gsd(0, 0), 1.0);
    // Without draws there is nothing to average, and both results are NaN instead of an error.
    ghat = calculateghatgsd_(B, s, arma::mat(2, 0), 1, gsd);
    EXPECT_TRUE(std::isnan(ghat(0, 0)) && std::isnan(gsd(0, 0)));
}

TEST(RexchangeGridSummaries, StackedDesigns) {
    rh::set_seed(2);
    arma::Col<int> s = {1, 2, 1, 3};
    const int S = 7;
    arma::mat D = rdraws("rnorm", S, 30);
    arma::field<arma::mat> B(2, 2);
    // The single index runs down the columns, so B(0,0), B(1,0), B(0,1) and B(1,1) get 3, 4, 5 and
    // 6 rows. The distinct heights let the row counts show which pair was stacked.
    for (arma::uword k = 0; k < 4; ++k) B(k) = rdraws("runif", 3 + k, S);
    arma::mat gsd, mean, sd;

    // Block 3 only, from B(0,0) over B(1,1).
    arma::mat ghat = calculateWcghatgsd_(B, s, D, gsd);
    // The full-width designs have a column for each of the 7 coefficients, and block 3 starts
    // after 1 + 2 + 1 = 4 of them, hence columns 4 to 6.
    arma::mat top = arma::join_cols(B(0, 0), B(1, 1));
    ASSERT_EQ(ghat.n_cols, 1u);
    ASSERT_EQ(ghat.n_rows, top.n_rows);
    arma::vec m, d;
    direct(top.cols(4, 6), D.rows(4, 6), m, d);
    EXPECT_TRUE(arma::approx_equal(ghat.col(0), m, "absdiff", 1e-12));
    EXPECT_TRUE(arma::approx_equal(gsd.col(0), d, "absdiff", 1e-10));

    // Blocks 1 .. 3 from B(0,1) over B(1,1).
    ghat = calculateWanozghatgsd_(B, s, D, gsd);
    arma::mat stacked = arma::join_cols(B(0, 1), B(1, 1));
    ASSERT_EQ(ghat.n_cols, 3u);
    direct(stacked.cols(1, 2), D.rows(1, 2), m, d);
    EXPECT_TRUE(arma::approx_equal(ghat.col(0), m, "absdiff", 1e-12));
    direct(stacked.cols(4, 6), D.rows(4, 6), m, d);
    EXPECT_TRUE(arma::approx_equal(ghat.col(2), m, "absdiff", 1e-12));

    EXPECT_EQ(calculateWnghatgsd_(B, s, D, gsd).n_cols, 2u);
    EXPECT_EQ(calculateWnnozghatgsd_(B, s, D, gsd).n_rows, B(0, 0).n_rows + B(1, 0).n_rows);
    EXPECT_EQ(calculateWaghatgsd_(B, s, D, gsd).n_cols, 2u);
}

TEST(RexchangeGridSummaries, GroupsOfRows) {
    rh::set_seed(3);
    arma::Col<int> s = {1, 2};
    arma::mat D = rdraws("rnorm", 3, 20);
    arma::field<arma::mat> B(2, 1);
    B(1, 0) = rdraws("runif", 12, 2);
    arma::field<int> F(2, 1);
    // The 12 rows of the basis fall into a first group of 5 and a second of 7. The flag 1 selects
    // rows 0 to 4, and 0 selects rows 5 to 11.
    F(0, 0) = 5;
    F(1, 0) = 7;
    arma::mat gsd;
    arma::vec m, d;
    arma::mat first = calculateghatgsdycia_(B, s, D, F, 1, gsd);
    EXPECT_EQ(first.n_rows, 5u);
    arma::mat second = calculateghatgsdycia_(B, s, D, F, 0, gsd);
    ASSERT_EQ(second.n_rows, 7u);
    direct(B(1, 0).rows(5, 11), D.rows(1, 2), m, d);
    EXPECT_TRUE(arma::approx_equal(second.col(0), m, "absdiff", 1e-12));
}

TEST(RexchangeGridSummaries, ShapeErrors) {
    arma::field<arma::mat> B(2, 1);
    B(1, 0) = arma::mat(3, 2, arma::fill::ones);
    // D has 3 rows, so block sizes of 2 and 2 ask for one more than it holds.
    arma::mat gsd, D(3, 4, arma::fill::ones);
    EXPECT_THROW(calculateghatgsd_(B, arma::Col<int>{1}, D, 3, gsd), std::logic_error);      // no block reported
    EXPECT_THROW(calculateghatgsd_(B, arma::Col<int>{}, D, 3, gsd), std::logic_error);       // no sizes
    EXPECT_THROW(calculateghatgsd_(B, arma::Col<int>{2, 2}, D, 3, gsd), std::logic_error);   // too few rows
    EXPECT_THROW(calculateghatgsd_(B, arma::Col<int>{1, 2}, D, 4, gsd), std::logic_error);   // rows != ng
    EXPECT_THROW(calculateWcghatgsd_(B, arma::Col<int>{1, 1, 1, 1}, D, gsd), std::logic_error);  // no B(1,1)
}
