// Categorical draws and integers with and without replacement: results for
// R's uniforms and the number of uniforms consumed.
#include "test_variates.h"

#include <stdexcept>

namespace {

// Stream checks compare double matrices, so integer draws are converted first.
arma::mat as_mat(const arma::Col<int>& x) { return arma::conv_to<arma::mat>::from(x); }
arma::mat as_mat(const arma::Col<unsigned int>& x) { return arma::conv_to<arma::mat>::from(x); }

}  // namespace

// Each case pairs a draw with an R expression that must give the same values and use the same
// number of uniforms, because expect_stream also compares the uniform that follows.
TEST(VariatesDiscrete, InversionDrawsEqualAReplay) {
    struct Case {
        const char* name;
        std::function<arma::mat()> draw;
        const char* r;
    };
    // The lambdas below capture these by reference, so they have to outlive the loop that runs the
    // cases.
    const arma::vec v57{5, 7}, half{0.5, 0.5}, p3{0.2, 0.5, 0.3};
    // findInterval counts the cumulative sums that are at most u. With p = (0.2, 0.5, 0.3) the
    // sums are 0.2, 0.7 and 1, so u = 0.45 gives 1, plus 1 is the second category, and the value
    // is 6. Empty input still consumes its uniforms: one for the empty vector, four for the matrix
    // with four columns and no rows, with 0 as the result. The equal-weight integers use ceiling(k
    // * u) instead: k = 6 and u = 0.45 give 3.
    const std::vector<Case> cases = {
        {"discret1_(int v, p)",
         [&] { return vt::scalar(discret1_(arma::Col<int>{4, 6, 8}, p3)); },
         "{u <- runif(1); c(4, 6, 8)[findInterval(u, cumsum(c(0.2, 0.5, 0.3))) + 1]}"},
        {"discret1_(empty, p)",
         [] { return vt::scalar(discret1_(arma::Col<int>(), arma::vec())); }, "{runif(1); 0}"},
        {"discret1_(v, p, m)", [&] { return arma::mat(discret1_(v57, half, 40)); },
         "ifelse(runif(40) < 0.5, 5, 7)"},
        {"discret3_(v, p, m)", [&] { return arma::mat(discret3_(arma::vec{1, 2, 3}, p3, 30)); },
         "findInterval(runif(30), cumsum(c(0.2, 0.5, 0.3))) + 1"},
        {"discret1_(v, m)", [] { return arma::mat(discret1_(arma::vec{10, 20, 30, 40}, 25)); },
         "c(10, 20, 30, 40)[findInterval(runif(25), cumsum(rep(1/4, 4))) + 1]"},
        {"discrete1_(3, m)", [] { return as_mat(discrete1_(3, 30)); },
         "findInterval(runif(30), cumsum(rep(1/3, 3))) + 1"},
        {"discret3_(P)",
         [] { return arma::mat(discret3_(arma::mat{{0.1, 0.9, 0.5}, {0.9, 0.1, 0.5}})); },
         "{u <- runif(3); c(1 + (u[1] >= 0.1), 1 + (u[2] >= 0.9), 1 + (u[3] >= 0.5))}"},
        {"discret3_(P) with no rows", [] { return arma::mat(discret3_(arma::mat(0, 4))); },
         "{runif(4); rep(0, 4)}"},
        {"discret3_(V, P)",
         [] {
             // One draw per column: column j of the second matrix holds the weights for column j
             // of the first. The first uniform chooses between 3 and 5, the second between 4 and
             // 6.
             return arma::mat(
                 discret3_(arma::mat{{3, 4}, {5, 6}}, arma::mat{{0.3, 0.6}, {0.7, 0.4}}));
         },
         "{u <- runif(2); c(if (u[1] < 0.3) 3 else 5, if (u[2] < 0.6) 4 else 6)}"},
        {"discret3_(V, p, m)",
         [] { return discret3_(arma::mat{{1, 2}, {3, 4}, {5, 6}}, arma::vec{0.2, 0.5, 0.3}, 6); },
         "matrix(c(1, 2, 3, 4, 5, 6), 3, 2, byrow = TRUE)[findInterval(runif(6), "
         "cumsum(c(0.2, 0.5, 0.3))) + 1, ]"},
        {"rndint_(k, n)", [] { return arma::mat(rndint_(6, 20)); }, "ceiling(6 * runif(20))"},
        {"rndint1_(x, n)", [] { return arma::mat(rndint1_(arma::vec{1.5, 2.5, 3.5}, 12)); },
         "c(1.5, 2.5, 3.5)[ceiling(3 * runif(12))]"},
    };
    // Seeds follow the position in the table, so inserting a case changes the seeds of those after
    // it.
    int seed = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vt::expect_stream(seed++, c.draw, c.r);
    }
}

TEST(VariatesDiscrete, UniformAtACumulativeSumSelectsTheNextCategory) {
    // The search is strict: u = 0.5 with p = (0.5, 0.5) selects the second.
    arma::vec p{0.5, 0.5}, cs = arma::cumsum(p);
    // category returns a zero-based index, so 1 is the second category; a uniform just under the
    // first sum gives 0.
    EXPECT_EQ(rng::category(cs, p, 2, 0.5), 1);
    EXPECT_EQ(rng::category(cs, p, 2, 0.4999), 0);
}

TEST(VariatesDiscrete, UniformBeyondTheLastCumulativeSumSelectsTheLastPossibleCategory) {
    // Ten copies of 1/10 add up to just below 1.
    arma::vec p(10);
    p.fill(1.0 / 10);
    arma::vec cs = arma::cumsum(p);
    // The test means something only if rounding leaves the last sum below 1; otherwise a uniform
    // could not reach it.
    ASSERT_LT(cs(9), 1.0);
    // The largest double below 1. No cumulative sum exceeds it, so the search runs off the end and
    // the fallback has to answer.
    double u = std::nextafter(1.0, 0.0);
    ASSERT_GE(u, cs(9));
    EXPECT_EQ(rng::category(cs, p, 10, u), 9);
    // Trailing zero weights cannot be drawn; no positive weight, no category.
    arma::vec q{0.2, 0.3, 0.0}, qs = arma::cumsum(q);
    // The sums are 0.2, 0.5 and 0.5, all below 0.7. The fallback passes over the zero weight at
    // index 2 and settles on index 1.
    EXPECT_EQ(rng::category(qs, q, 3, 0.7), 1);
    arma::vec zero(3, arma::fill::zeros), zs = arma::cumsum(zero);
    EXPECT_EQ(rng::category(zs, zero, 3, 0.7), -1);
    // Through the draws: weights adding up to 0.5 never give "no category".
    vt::expect_stream(
        7, [] { return arma::mat(discret1_(arma::vec{5, 7, 9}, arma::vec{0.2, 0.3, 0}, 30)); },
        "ifelse(runif(30) < 0.2, 5, 7)");
}

TEST(VariatesDiscrete, ValuesShorterThanTheSearchAreABoundError) {
    // The first weight is 0, so any uniform selects the second category, for which there is no
    // value. The error comes after the uniform has been used.
    vt::expect_refused<std::logic_error>(
        2, [] { discret3_(arma::vec{1}, arma::vec{0.0, 1.0}, 1); }, "runif(1)");
    // The opposite mismatch, two values but a single weight, also fails after one uniform.
    vt::expect_refused<std::logic_error>(
        2, [] { discret1_(arma::vec{1, 2}, arma::vec{0.0}, 1); }, "runif(1)");
}

TEST(VariatesDiscrete, SampleThroughRcpp) {
    Rcpp::IntegerVector x{3, 8, 13, 21};
    // The weights add up to 7.5; they need not be normalised, and R's sample receives the same
    // numbers.
    arma::vec p{1, 2, 0.5, 4};
    vt::expect_stream(5, [&] { return vt::scalar(discret1rcpp_(x, p)); },
                      "sample(c(3L, 8L, 13L, 21L), 1, replace = TRUE, prob = c(1, 2, 0.5, 4))");
    // Inside an outer scope the draws continue the stream.
    rh::set_seed(6);
    int a, b;
    {
        // If the second call started again from the seed, b would repeat the uniform of a. The
        // reference takes both values from one sample call of size 2.
        rng::Scope outer;
        a = discret1rcpp_(x, p);
        b = discret1rcpp_(x, p);
    }
    rh::set_seed(6);
    rh::eval("s <- sample(c(3L, 8L, 13L, 21L), 2, replace = TRUE, prob = c(1, 2, 0.5, 4))");
    EXPECT_EQ(a, rh::integer("s[1]"));
    EXPECT_EQ(b, rh::integer("s[2]"));
    // Refused in turn: fewer weights than values, a negative weight, and weights that are all
    // zero.
    EXPECT_THROW(discret1rcpp_(x, arma::vec{1, 2}), std::exception);
    EXPECT_THROW(discret1rcpp_(x, arma::vec{1, -2, 1, 1}), std::exception);
    EXPECT_THROW(discret1rcpp_(x, arma::vec(4, arma::fill::zeros)), std::exception);
}

TEST(VariatesDiscrete, WithoutReplacement) {
    // Reference sampler: pick position ceiling(length * u), then remove that element and keep the
    // order of the rest. From (10, 20, 30), u = 0.5 picks position 2, which is 20, and u = 0.9
    // then picks position 2 of (10, 30), which is 30. The last remaining element still costs a
    // uniform.
    rh::eval(R"(
wr <- function(x, k) {
  out <- numeric(k)
  for (i in seq_len(k)) { j <- ceiling(length(x) * runif(1)); out[i] <- x[j]; x <- x[-j] }
  out
})");
    vt::expect_stream(9, [] { return as_mat(rndintwr_(arma::Col<int>{10, 20, 30}, 3)); },
                      "wr(c(10, 20, 30), 3)");
    vt::expect_stream(
        9, [] { return as_mat(rndintwr_(arma::Col<unsigned int>{4, 5, 6, 7, 8}, 3)); },
        "wr(c(4, 5, 6, 7, 8), 3)");
    vt::expect_stream(9, [] { return as_mat(rndintwr_(arma::Col<int>{1, 2}, 0)); },
                      "numeric(0)");
    // One more element than there are: an error after N + 1 uniforms.
    vt::expect_refused<std::logic_error>(
        9, [] { rndintwr_(arma::Col<int>{10, 20, 30}, 4); }, "runif(4)");
    // With nothing to choose from, both uniforms are consumed before the error.
    vt::expect_refused<std::logic_error>(9, [] { rndint1_(arma::vec(), 2); }, "runif(2)");
}

TEST(VariatesDiscrete, NegativeCountsAreRefusedBeforeDrawing) {
    const std::vector<std::function<void()> > cases = {
        [] { rndintwr_(arma::Col<int>{1}, -1); },
        [] { rndintwr_(arma::Col<unsigned int>{1}, -1); },
        [] { discret1_(arma::vec{1}, arma::vec{1}, -1); },
        [] { discret3_(arma::vec{1}, arma::vec{1}, -1); },
        [] { discret3_(vt::scalar(1), arma::vec{1}, -1); },
        [] { discrete1_(-1, 2); },
        [] { discrete1_(2, -1); },
        [] { rndint_(3, -2); },
        [] { rndint1_(arma::vec{1}, -2); },
    };
    // invalid_argument derives from logic_error, so asking for it here separates a refused count
    // from the bound errors above. The empty R expression requires that no uniform was used.
    for (const auto& c : cases) vt::expect_refused<std::invalid_argument>(9, c, "numeric(0)");
}
