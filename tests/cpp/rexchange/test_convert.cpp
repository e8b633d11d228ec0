/*
 * Checks the conversion of R values to Armadillo vectors and matrices and to C++ scalars and
 * strings. R expressions are evaluated from text and passed to a converter, whose result is
 * compared by shape and value. Refused input goes through a helper that turns the exception into
 * its message, so the tests can pin the wording, in full or in part.
 */
#include "harness.h"
#include "rexchange/rexchange.h"

#include <functional>

namespace {

// Runs f and returns the message of the exception it throws ("" if none).
std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        // The text is copied into the returned string, because the pointer from what() is not
        // valid once the exception is gone.
        return e.what();
    }
    return "";
}

}  // namespace

TEST(RexchangeConvert, VectorsCopyInStorageOrder) {
    EXPECT_EQ(rtoa_(rh::eval("numeric(0)")).n_rows, 0u);
    EXPECT_EQ(rtorowa_(rh::eval("numeric(0)")).n_cols, 0u);
    EXPECT_TRUE(arma::approx_equal(rtoa_(rh::eval("1:3")), arma::vec{1, 2, 3}, "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(rtoa_(rh::eval("c(TRUE, FALSE)")), arma::vec{1, 0}, "absdiff", 0));
    // A matrix is accepted as a vector and read column by column, so its dimensions are dropped.
    EXPECT_TRUE(arma::approx_equal(rtoaclone_(rh::eval("matrix(c(1, 2, 3, 4), 2)")), arma::vec{1, 2, 3, 4},
                                   "absdiff", 0));
    arma::Row<double> r = rtorowaclone_(rh::eval("c(5, 6)"));
    EXPECT_EQ(r.n_cols, 2u);
    EXPECT_EQ(r(1), 6.0);
    // Fractions are cut off towards zero: 1.9 becomes 1 and -1.9 becomes -1, where rounding down
    // would give -2.
    arma::Col<int> i = rtoai_(rh::eval("c(1.9, -1.9)"));
    EXPECT_EQ(i(0), 1);
    EXPECT_EQ(i(1), -1);
    EXPECT_EQ(rtoaiclone_(rh::eval("c(4L, NA)"))(1), NA_INTEGER);
}

TEST(RexchangeConvert, ConversionLeavesTheRValueUnchanged) {
    // Integer and logical values have to be converted to double, so writing 99 into the result
    // must not reach R. A double input is not covered here.
    rh::eval("x <- c(1L, 2L); m <- matrix(c(TRUE, FALSE, TRUE, TRUE), 2)");
    arma::vec v = rtoa_(rh::eval("x"));
    v(0) = 99;
    arma::mat A = rtoA_(rh::eval("m"));
    A(0, 0) = 99;
    EXPECT_EQ(rh::str("typeof(x)"), "integer");
    EXPECT_EQ(rh::integer("x[1]"), 1);
    EXPECT_EQ(rh::str("typeof(m)"), "logical");
    EXPECT_EQ(rh::integer("sum(m)"), 3);
}

TEST(RexchangeConvert, Scalars) {
    // A longer vector is no error for rtodouble_, which takes the first element. An empty one is
    // refused.
    EXPECT_EQ(rtodouble_(rh::eval("c(2.5, 7)")), 2.5);
    EXPECT_EQ(rtoint_(rh::eval("2.9")), 2);
    EXPECT_EQ(rtoint_(rh::eval("-2.9")), -2);
    EXPECT_EQ(rtointclone_(rh::eval("17L")), 17);
    EXPECT_EQ(rtoint_(rh::eval("2147483647")), 2147483647);
    EXPECT_EQ(failure([] { rtoint_(rh::eval("'a'")); }),
              "Not compatible with requested type: [type=character; target=double].");
    EXPECT_EQ(failure([] { rtodouble_(rh::eval("numeric(0)")); }), "Expecting a single value: [extent=0].");
    EXPECT_EQ(failure([] { rtoint_(rh::eval("integer(0)")); }), "Expecting a single value: [extent=0].");
    // -2147483648 would fit a C++ int, but R uses that bit pattern for its integer NA, so it
    // counts as out of range.
    for (const char* bad : {"NA", "NaN", "Inf", "-2147483648", "3e9"})
        EXPECT_NE(failure([&] { rtoint_(rh::eval(bad)); }).find("int range"), std::string::npos) << bad;
}

TEST(RexchangeConvert, Strings) {
    EXPECT_EQ(rtostring_(rh::eval("'gaussian'")), "gaussian");
    // A missing string arrives as the two letters NA and can no longer be told apart from a real
    // string of that text.
    EXPECT_EQ(rtostring_(rh::eval("NA_character_")), "NA");
    EXPECT_EQ(failure([] { rtostring_(rh::eval("c('a', 'b')")); }),
              "Expecting a single string value: [type=character; extent=2].");
    EXPECT_EQ(failure([] { rtostring_(rh::eval("3")); }),
              "Expecting a single string value: [type=double; extent=1].");
    EXPECT_EQ(failure([] { rtostring_(rh::eval("character(0)")); }),
              "Expecting a single string value: [type=character; extent=0].");
}

TEST(RexchangeConvert, IndexVectorsRefuseNegativesAndNA) {
    arma::Col<unsigned int> u = rtoauclone_(rh::eval("c(3, 0, 5)"));
    EXPECT_EQ(u(0), 3u);
    EXPECT_EQ(u(2), 5u);
    // Converted to unsigned, -3 would wrap to a huge index, hence the refusal. Zero is accepted.
    EXPECT_NE(failure([] { rtoauclone_(rh::eval("c(-3L, 0L, 5L)")); }).find("non-negative"), std::string::npos);
    EXPECT_NE(failure([] { rtoauclone_(rh::eval("c(1L, NA)")); }).find("[value=NA]"), std::string::npos);
}

TEST(RexchangeConvert, Matrices) {
    arma::mat A = rtoAclone_(rh::eval("matrix(1:6, 2, 3)"));
    EXPECT_EQ(A.n_rows, 2u);
    EXPECT_EQ(A.n_cols, 3u);
    EXPECT_EQ(A(1, 2), 6.0);
    // A matrix without rows keeps its column count.
    EXPECT_EQ(rtoA_(rh::eval("matrix(0, 0, 3)")).n_cols, 3u);
    arma::Mat<int> I = rtoAi_(rh::eval("matrix(c(1.5, 2.5), 1)"));
    EXPECT_EQ(I(0, 1), 2);
    EXPECT_EQ(rtoAiclone_(rh::eval("matrix(1:4, 2)"))(1, 1), 4);
    // A plain vector has no dimensions and is refused, not treated as a single column.
    EXPECT_EQ(failure([] { rtoA_(rh::eval("1:3")); }), "Not a matrix.");
    EXPECT_EQ(failure([] { rtoA_(rh::eval("matrix('a', 2, 2)")); }),
              "Not compatible with requested type: [type=character; target=double].");
    EXPECT_EQ(failure([] { rtoAi_(rh::eval("list(1)")); }),
              "Not compatible with requested type: [type=list; target=integer].");
}
