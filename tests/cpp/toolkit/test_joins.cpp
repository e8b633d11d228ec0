/*
 * Checks vertical joins (rbind_) and horizontal joins (cbind_) of scalars, vectors and matrices,
 * together with the suffixed variants, which must give the same results. The element type follows
 * the operands, so int input stays int. Shapes obey Armadillo's join rules: the dimension along
 * the seam must agree, except that a 0x0 matrix fits beside anything. Empty vectors are not 0x0,
 * and several cases turn on that difference.
 */
#include "toolkit_testing.h"

using arma::Col;
using arma::Mat;
using arma::Row;

TEST(ToolkitJoins, ScalarsAndVectors) {
    EXPECT_TRUE(same(rbind_(1, 2), Col<int>{1, 2}));
    EXPECT_TRUE(same(rbind_(1.5, 2.5), Col<double>{1.5, 2.5}));
    EXPECT_TRUE(same(rbind_(Col<double>{1, 2}, 3.0), Col<double>{1, 2, 3}));
    EXPECT_TRUE(same(rbind_(0.0, Col<double>{1, 2}), Col<double>{0, 1, 2}));
    // An empty column adds no rows, so the scalar stands alone whichever side it is on.
    EXPECT_TRUE(same(rbind_(Col<double>(), 7.0), Col<double>{7}));
    EXPECT_TRUE(same(rbind_(7.0, Col<double>()), Col<double>{7}));
    EXPECT_TRUE(same(rbind_(Col<double>{1}, Col<double>{2, 3}), Col<double>{1, 2, 3}));
    EXPECT_TRUE(same(rbindvv_(Col<double>{1}, Col<double>{2, 3}), Col<double>{1, 2, 3}));
    EXPECT_TRUE(same(rbind_(Col<int>{1}, Col<int>{2, 3}), Col<int>{1, 2, 3}));
    EXPECT_TRUE(same(rbind_(Col<int>{1, 2}, 3), Col<int>{1, 2, 3}));
    EXPECT_TRUE(same(rbind_(0, Col<int>{1, 2}), Col<int>{0, 1, 2}));
    // The scalar is converted to the vector's unsigned type, and -1 becomes 2^32 - 1 = 4294967295.
    EXPECT_TRUE(same(rbind_(Col<unsigned int>{5}, -1), Col<unsigned int>{5, 4294967295u}));
    EXPECT_TRUE(same(cbind_(1.0, 2.0), Row<double>{1, 2}));
    EXPECT_TRUE(same(cbind_(Row<double>{1, 2}, 3.0), Row<double>{1, 2, 3}));
    EXPECT_TRUE(same(cbind_(Row<double>{1}, Row<double>{2, 3}), Row<double>{1, 2, 3}));
}

TEST(ToolkitJoins, EmptyOperands) {
    EXPECT_EQ(rbind_(Col<double>(), Col<double>()).n_elem, 0u);
    // Each empty column is 0x1, so side by side they make a 0x2 matrix and not a 0x0 one.
    const Mat<double> twocols = cbind_(Col<double>(), Col<double>());
    EXPECT_EQ(twocols.n_rows, 0u);
    EXPECT_EQ(twocols.n_cols, 2u);
    // A default matrix is 0x0 and adds nothing, although its row count differs from 4.
    const Mat<double> x4 = cbind_(Col<double>{1, 2, 3, 4}, Mat<double>());
    EXPECT_EQ(x4.n_rows, 4u);
    EXPECT_EQ(x4.n_cols, 1u);
    const Mat<double> B(2, 3, arma::fill::randu);
    EXPECT_TRUE(same(cbind_(Mat<double>(), B), B));
    // Each empty row is 1x0, so stacking two of them gives two rows without columns.
    const Mat<double> r00 = rbind_(Row<double>(), Row<double>());
    EXPECT_EQ(r00.n_rows, 2u);
    EXPECT_EQ(r00.n_cols, 0u);
}

TEST(ToolkitJoins, MatricesAndColumns) {
    const Mat<double> A = {{1, 2}, {3, 4}};
    const Mat<double> B = {{5, 6}};
    EXPECT_TRUE(same(rbind_(A, B), Mat<double>{{1, 2}, {3, 4}, {5, 6}}));
    EXPECT_TRUE(same(rbind_(Row<double>{1, 2}, Row<double>{3, 4}), A));
    EXPECT_TRUE(same(cbind_(Col<double>{1, 3}, Col<double>{2, 4}), A));
    EXPECT_TRUE(same(cbindvv_(Col<double>{1, 3}, Col<double>{2, 4}), A));
    // Operand order is kept: the column comes first here and last in the cbindmv_ case.
    EXPECT_TRUE(same(cbind_(Col<double>{0, 0}, A), Mat<double>{{0, 1, 2}, {0, 3, 4}}));
    EXPECT_TRUE(same(cbindvm_(Col<double>{0, 0}, A), Mat<double>{{0, 1, 2}, {0, 3, 4}}));
    EXPECT_TRUE(same(cbind_(A, A), Mat<double>{{1, 2, 1, 2}, {3, 4, 3, 4}}));
    EXPECT_TRUE(same(cbindmv_(A, Col<double>{9, 9}), Mat<double>{{1, 2, 9}, {3, 4, 9}}));
}

TEST(ToolkitJoins, SizeMismatchFails) {
    const std::string horiz = "join_rows() / join_horiz(): number of rows must be the same";
    const std::string vert = "join_cols() / join_vert(): number of columns must be the same";
    EXPECT_EQ(errorof([] { cbind_(Col<double>{1, 2, 3, 4}, Mat<double>(3, 2)); }), horiz);
    // The empty column is 0x1, so its row count of 0 is compared with 3 and fails, unlike the 0x0
    // matrix accepted above.
    EXPECT_EQ(errorof([] { cbind_(Col<double>(), Mat<double>(3, 2)); }), horiz);
    EXPECT_EQ(errorof([] { cbind_(Mat<double>(0, 3), Mat<double>(2, 3)); }), horiz);
    EXPECT_EQ(errorof([] { cbindmv_(Mat<double>(2, 3), Col<double>(3)); }), horiz);
    EXPECT_EQ(errorof([] { cbind_(Col<double>(2), Col<double>(3)); }), horiz);
    // The default row is 1x0, so column counts 3 and 0 clash.
    EXPECT_EQ(errorof([] { rbind_(Row<double>(3), Row<double>()); }), vert);
    EXPECT_EQ(errorof([] { rbind_(Mat<double>(1, 2), Mat<double>(1, 3)); }), vert);
}
