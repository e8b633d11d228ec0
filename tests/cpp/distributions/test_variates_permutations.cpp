// Permutations and random blocks: results for R's uniforms and the number of
// uniforms consumed.
#include "test_variates.h"

#include <stdexcept>

namespace {

// Replays in R: the shuffle from the end, the row shuffle and the blocks.
void define_replays() {
    // Each function must take uniforms in the same order as the routine it stands for. With i = 10
    // and a uniform of 0.35, fy swaps elements ceiling(3.5) = 4 and 10; it stops at i = 1, so n
    // values cost n - 1 uniforms, while perrows also draws for the final row left and costs n. In
    // blocks the n - 1 flags come before the shuffle. With n = 4, p = 0.35 and flags 0.9, 0.2,
    // 0.6, which() gives 2, already the zero-based start of the second block, so the blocks are
    // perm[1:2] and perm[3:4].
    rh::eval(R"(
fy <- function(v) {
  i <- length(v)
  while (i > 1) { j <- ceiling(i * runif(1)); i <- i - 1; t <- v[j]; v[j] <- v[i + 1]; v[i + 1] <- t }
  v
}
perrows <- function(X) {
  Y <- cbind(seq_len(nrow(X)), X)
  for (i in rev(seq_len(nrow(X)) - 1)) {
    j <- ceiling((i + 1) * runif(1)) - 1
    t <- Y[j + 1, ]; Y[j + 1, ] <- Y[i + 1, ]; Y[i + 1, ] <- t
  }
  Y
}
blocks <- function(n, p, sorted) {
  starts <- c(0, which(p > runif(n - 1)))
  perm <- fy(0:(n - 1))
  ends <- c(starts[-1], n)
  lapply(seq_along(starts), function(b) {
    x <- perm[(starts[b] + 1):ends[b]]
    if (sorted) sort(x) else x
  })
})");
}

arma::mat permuted(const arma::Col<unsigned int>& v) {
    return arma::conv_to<arma::mat>::from(rndper_(v));
}

arma::vec as_vec(const arma::Col<unsigned int>& v) { return arma::conv_to<arma::vec>::from(v); }

}  // namespace

TEST(VariatesPermutations, ShufflesEqualAReplay) {
    define_replays();
    vt::expect_stream(21, [] { return permuted(arma::regspace<arma::Col<unsigned int> >(0, 9)); },
                      "fy(0:9)");
    vt::expect_stream(21, [] { return permuted(arma::Col<unsigned int>{4}); }, "4");
    // ceiling(2u) is 1 for u up to 0.5, which swaps the pair, and 2 above it, which swaps the
    // second value with itself.
    vt::expect_stream(21, [] { return permuted(arma::Col<unsigned int>{3, 9}); },
                      "{u <- runif(1); if (u <= 0.5) c(9, 3) else c(3, 9)}");
    const arma::mat X{{1.5, -1}, {2.5, -2}, {3.5, -3}, {4.5, -4}};
    rh::assign("X", X);
    vt::expect_stream(22, [&] { return rndper_(X); }, "perrows(X)");
    // One row still costs a uniform, unlike the single value above, because the row loop also runs
    // for index 0.
    vt::expect_stream(22, [] { return rndper_(arma::mat{{7, 8}}); },
                      "{runif(1); matrix(c(1, 7, 8), 1)}");
    vt::expect_stream(22, [] { return rndper_(arma::mat(0, 2)); }, "matrix(numeric(0), 0, 3)");
}

TEST(VariatesPermutations, RowsCarryTheirFormerPosition) {
    rh::set_seed(23);
    arma::mat X = rndn_(50, 3);
    arma::mat Y = rndper_(X);
    ASSERT_EQ(Y.n_cols, 4u);
    // Sorted positions 1 to 50 mean no row was lost or repeated; the loop then ties each row to
    // its source, with 1 subtracted because positions count from 1.
    EXPECT_TRUE(vt::same(arma::sort(Y.col(0)), arma::regspace(1, 50)));
    for (arma::uword k = 0; k < Y.n_rows; ++k)
        EXPECT_TRUE(vt::same(Y(k, arma::span(1, 3)),
                             X.row(static_cast<arma::uword>(Y(k, 0)) - 1)));
}

TEST(VariatesPermutations, RandomBlocksEqualAReplay) {
    define_replays();
    for (bool sorted : {true, false}) {
        SCOPED_TRACE(sorted);
        rh::set_seed(31);
        arma::field<arma::Col<unsigned int> > got = sorted ? rndblocks_(12, 0.35) : rndblock_(12, 0.35);
        // Read before reseeding, to show where the C++ draws left the stream; the same read after
        // blocks() must agree, 11 flags and 11 swaps later.
        double next = vt::next_uniform();
        rh::set_seed(31);
        rh::eval(std::string("want <- blocks(12, 0.35, ") + (sorted ? "TRUE" : "FALSE") + ")");
        EXPECT_EQ(next, vt::next_uniform()) << "2 (n - 1) uniforms";
        ASSERT_EQ(got.n_rows, 1u);
        ASSERT_EQ(static_cast<int>(got.n_cols), rh::integer("length(want)"));
        for (arma::uword b = 0; b < got.n_cols; ++b)
            EXPECT_TRUE(vt::same(as_vec(got(b)), rh::vec("want[[" + std::to_string(b + 1) + "]]")));
    }
}

TEST(VariatesPermutations, BlockEdgeCases) {
    vt::expect_stream(3, [] { return arma::mat(as_vec(rndblocks_(1, 0.5)(0))); }, "0");
    rh::set_seed(4);
    arma::field<arma::Col<unsigned int> > one = rndblocks_(6, 0.0);
    ASSERT_EQ(one.n_elem, 1u);
    EXPECT_TRUE(vt::same(as_vec(one(0)), arma::regspace(0, 5)));
    // With p = 1 every position is a block and the blocks spell the permutation
    // drawn after the five flag uniforms.
    rh::set_seed(4);
    arma::field<arma::Col<unsigned int> > singles = rndblock_(6, 1.0);
    rh::set_seed(4);
    // Skips the five flags, so rndper_ starts at the uniform where the block routine began its
    // shuffle.
    rh::eval("invisible(runif(5))");
    arma::Col<unsigned int> perm = rndper_(arma::regspace<arma::Col<unsigned int> >(0, 5));
    ASSERT_EQ(singles.n_elem, 6u);
    for (arma::uword b = 0; b < 6; ++b) EXPECT_EQ(singles(b)(0), perm(b));
    vt::expect_refused<std::invalid_argument>(3, [] { rndblocks_(0, 0.5); }, "numeric(0)");
    vt::expect_refused<std::invalid_argument>(3, [] { rndblock_(-2, 0.5); }, "numeric(0)");
}
