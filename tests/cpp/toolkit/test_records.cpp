/*
 * Checks the plain records that carry results and options: what they hold before they are filled,
 * and what copying and moving leave in the source and the target. The last test covers the helpers
 * that evaluate R code, on which other tests rely for reference values.
 */
#include "harness.h"
#include "toolkit/toolkit.h"

TEST(Records, ScalarsStartAsNA) {
    zelreg r;
    EXPECT_TRUE(R_IsNA(r.loglik));
    EXPECT_TRUE(R_IsNA(r.nse));
    EXPECT_TRUE(R_IsNA(r.pdfs2t));
    zelmakebasisdatOU_ b;
    EXPECT_TRUE(R_IsNA(b.del));
    // Integer fields use R's integer NA, which is an ordinary int value, so it is compared
    // directly.
    EXPECT_EQ(b.k, NA_INTEGER);
    zelcsa c;
    EXPECT_TRUE(R_IsNA(c.cs2));
    EXPECT_EQ(c.printi, NA_INTEGER);
    zelsure s;
    EXPECT_TRUE(R_IsNA(s.logmarg));
}

TEST(Records, DefaultShapes) {
    zelreg r;
    EXPECT_EQ(r.beta.n_rows, 0u);
    EXPECT_EQ(r.beta.n_cols, 0u);
    EXPECT_EQ(r.kf.n_rows, 0u);
    // An empty vector keeps its one column, whereas an empty matrix is 0 x 0.
    EXPECT_EQ(r.kf.n_cols, 1u);
    EXPECT_EQ(r.b1.n_cols, 1u);
    EXPECT_EQ(r.Xls.n_elem, 0u);
    zelrddat d;
    EXPECT_EQ(d.x.n_cols, 1u);
    EXPECT_EQ(d.indls.n_rows, 0u);
    zelsplinemakedat s;
    EXPECT_EQ(s.h.n_rows, 0u);
    EXPECT_EQ(s.h.n_cols, 1u);
}

// A small matrix lives inside the object, a large one on the heap: both move
// with the same observable result and leave the source empty.
TEST(Records, MoveEmptiesSourceAndKeepsContents) {
    // With two rows these are 6 and 40000 elements, one on each side of Armadillo's limit for
    // storage inside the object.
    for (arma::uword cols : {3u, 20000u}) {
        zelreg src;
        src.beta = arma::mat(2, cols, arma::fill::randu);
        src.kf = arma::Col<int>{1, 2, 3};
        src.b1 = arma::vec(7, arma::fill::ones);
        src.Xls.set_size(20);
        src.Xls(4) = arma::mat(3, 3, arma::fill::eye);
        src.loglik = -3.5;
        // A copy made before the move, as the source no longer holds the values afterwards.
        arma::mat beta = src.beta;
        zelreg dst;
        dst = std::move(src);
        EXPECT_TRUE(arma::approx_equal(dst.beta, beta, "absdiff", 0.0));
        EXPECT_EQ(dst.kf(2), 3);
        EXPECT_EQ(dst.Xls.n_elem, 20u);
        EXPECT_EQ(dst.Xls(4)(1, 1), 1.0);
        EXPECT_EQ(dst.loglik, -3.5);
        EXPECT_EQ(src.beta.n_elem, 0u);
        EXPECT_EQ(src.kf.n_rows, 0u);
        EXPECT_EQ(src.kf.n_cols, 1u);
        EXPECT_EQ(src.b1.n_rows, 0u);
        EXPECT_EQ(src.Xls.n_elem, 0u);
        // Moving a double only copies it, so the source keeps its scalar while its arrays are
        // emptied.
        EXPECT_EQ(src.loglik, -3.5);
    }
}

TEST(Records, MovingDefaultRecordEmptiesTarget) {
    zelrddat dst;
    dst.Bz = arma::mat(10, 4, arma::fill::ones);
    dst.zls.set_size(3);
    dst.kf = arma::Col<int>{4};
    // The target's old contents must not survive assignment from an empty record.
    dst = zelrddat();
    EXPECT_EQ(dst.Bz.n_elem, 0u);
    EXPECT_EQ(dst.zls.n_elem, 0u);
    EXPECT_EQ(dst.kf.n_rows, 0u);
}

TEST(Records, OptionRecordCopiesIndependently) {
    zelcsa a;
    a.sf = 1; a.cs = 2; a.cs2 = 2; a.ns = 3;
    zelcsa b(a);
    b.sf = 10;
    EXPECT_EQ(a.sf, 1);
    EXPECT_EQ(b.cs, 2);
    EXPECT_EQ(b.ns, 3);
}

TEST(Harness, EvaluatesR) {
    rh::set_seed(1);
    arma::vec u = rh::vec("runif(3)");
    // Restoring the seed must repeat the draws exactly, hence the tolerance of zero.
    rh::set_seed(1);
    EXPECT_TRUE(arma::approx_equal(u, rh::vec("runif(3)"), "absdiff", 0.0));
    EXPECT_THROW(rh::eval("stop('boom')"), std::exception);
    EXPECT_EQ(rh::str("class(coda::mcmc(1:3))"), "mcmc");
}
