/*
 * Feeds R values, mostly built from source text with rh::eval, to the readers that turn lists into
 * Armadillo fields, matrices and an options struct, and then checks the lagged correlation
 * functions. Reader results are compared with literals; the statistics are also compared with what
 * R computes from the same seeded series. Refusals are pinned down by their message, which
 * failure() hands back as a string, so the wording of those exceptions is part of what is tested.
 */
#include "harness.h"
#include "rexchange/rexchange.h"

namespace {

// Returns an empty string when f completes, so comparing with a message also fails if nothing was
// thrown. An exception not derived from std::exception passes through.
std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// The tolerance is 0 because the readers only move values about; any difference is an error.
bool same(const arma::mat& a, const arma::mat& b) {
    return a.n_rows == b.n_rows && a.n_cols == b.n_cols && arma::approx_equal(a, b, "absdiff", 0);
}

}  // namespace

TEST(RexchangeListReaders, TwoByTwoFieldsAreColumnMajor) {
    // A list, an atomic vector and a list with a fifth element must all give the same field; the
    // 99 is left out.
    for (const char* value : {"list(1, 2, 3, 4)", "c(1, 2, 3, 4)", "list(1, 2, 3, 4, 99)"}) {
        arma::field<double> F = field2by2fromdoublelist_(rh::eval(value));
        ASSERT_EQ(F.n_rows, 2u) << value;
        ASSERT_EQ(F.n_cols, 2u) << value;
        EXPECT_EQ(F(0, 0), 1.0);
        // The second element goes down the first column: element k lands at row k % 2, column k /
        // 2, so 2 is at (1, 0) and 3 at (0, 1).
        EXPECT_EQ(F(1, 0), 2.0);
        EXPECT_EQ(F(0, 1), 3.0);
        EXPECT_EQ(F(1, 1), 4.0);
    }
    // One element is too few for a field and gives an empty one rather than an error.
    EXPECT_EQ(field2by2fromdoublelist_(rh::eval("list(1)")).n_elem, 0u);
    // An element longer than one value contributes its first value, here the 5 of c(5, 6).
    EXPECT_EQ(field2by2fromdoublelist_(rh::eval("list(c(5, 6), 2, 3)"))(0, 0), 5.0);
    // Six elements are refused, although five were accepted above.
    EXPECT_NE(failure([] { field2by2fromdoublelist_(rh::eval("as.list(1:6)")); }).find("2 x 2"), std::string::npos);
    arma::field<arma::Mat<double> > M = field2by2frommatlist_(rh::eval("lapply(1:4, function(i) matrix(i, 2, 2))"));
    // The third matrix, filled with 3, sits at row 0, column 1.
    EXPECT_EQ(M(0, 1)(1, 1), 3.0);
    arma::field<arma::Col<double> > V = field2by2fromvectorlist_(rh::eval("list(1, 2:3, 4, 5:7)"));
    EXPECT_EQ(V(1, 1).n_elem, 3u);
    // A bare number has no dim attribute, so the matrix reader does not take it as 1 x 1.
    EXPECT_EQ(failure([] { field2by2frommatlist_(rh::eval("list(1, 2, 3, 4)")); }), "Not a matrix.");
}

TEST(RexchangeListReaders, FieldsInListOrder) {
    arma::field<arma::Col<double> > V = fieldfromvectorlist_(rh::eval("list(1:2, numeric(0), c(1, 2, 3, 4))"));
    ASSERT_EQ(V.n_rows, 3u);
    // A zero-length vector keeps its place in the field, so later entries do not move up.
    EXPECT_EQ(V(1, 0).n_elem, 0u);
    EXPECT_EQ(V(2, 0)(3), 4.0);
    arma::field<arma::Mat<double> > M = fieldfrommatlist_(rh::eval("list(diag(2), matrix(1:3, 3, 1))"));
    arma::field<arma::Mat<double> > N = makematfieldfromlist_(rh::eval("list(diag(2), matrix(1:3, 3, 1))"));
    ASSERT_EQ(M.n_rows, 2u);
    EXPECT_TRUE(same(M(0, 0), arma::eye(2, 2)));
    EXPECT_TRUE(same(N(1, 0), M(1, 0)));
    EXPECT_EQ(fieldfrommatlist_(rh::eval("list()")).n_elem, 0u);
    // NULL is read like an empty list.
    EXPECT_EQ(fieldfromvectorlist_(rh::eval("NULL")).n_elem, 0u);
    EXPECT_EQ(failure([] { fieldfrommatlist_(rh::eval("list(1:3)")); }), "Not a matrix.");
    EXPECT_EQ(failure([] { fieldfromvectorlist_(rh::eval("list(1, 'a')")); }),
              "Not compatible with requested type: [type=character; target=double].");
}

TEST(RexchangeListReaders, AValueThatIsNoListGoesThroughBasesAsList) {
    // A user's as.list of the global environment is not the one called.
    rh::eval("as.list <- function(x, ...) stop('the user\\'s as.list')");
    const arma::field<arma::Col<double> > V = fieldfromvectorlist_(rh::eval("c(a = 1, b = 2)"));
    // Removed before the assertions, because a failing ASSERT_EQ returns at once and would leave
    // the masking function in the global environment.
    rh::eval("rm(as.list)");
    ASSERT_EQ(V.n_rows, 2u);
    EXPECT_EQ(V(1, 0)(0), 2.0);
}

TEST(RexchangeListReaders, BlockDiagonalAndStackedColumn) {
    // Blocks of 2 x 2 and 1 x 3 give 3 x 5, so blocks need not be square. R fills by column, which
    // makes the first block's rows {1, 3} and {2, 4}.
    arma::mat B = blockdiagfromlist_(rh::eval("list(matrix(1:4, 2), matrix(5:7, 1))"));
    arma::mat expected = {{1, 3, 0, 0, 0}, {2, 4, 0, 0, 0}, {0, 0, 5, 6, 7}};
    EXPECT_TRUE(same(B, expected));
    EXPECT_TRUE(same(blockdiagfromlist_(rh::eval("list(diag(3))")), arma::eye(3, 3)));
    EXPECT_EQ(blockdiagfromlist_(rh::eval("list()")).n_elem, 0u);
    EXPECT_TRUE(same(rbindfromvectorlist_(rh::eval("list(c(1, 2), 3:5)")), arma::mat(arma::vec{1, 2, 3, 4, 5})));
    // A matrix entry is unrolled column by column before stacking.
    EXPECT_TRUE(same(rbindfromvectorlist_(rh::eval("list(matrix(1:4, 2))")), arma::mat(arma::vec{1, 2, 3, 4})));
    EXPECT_EQ(rbindfromvectorlist_(rh::eval("list()")).n_elem, 0u);
}

TEST(RexchangeOptions, AllKeysInAnyOrder) {
    // The keys are out of order, one is unknown and sf appears twice. The lookup goes by name and
    // the first sf wins, giving 1 and not 99.
    Rcpp::List opts = rh::eval(
        "list(printi = 2.7, co = 1L, extra = 'x', mr = 4, ns = TRUE, sl = 0.5, epsln = 1e-6,"
        " cs = 0.25, it = 30, trf = 2, sf = 1, sf = 99)");
    zelcsa c = makezelcsaoptfromlist_(opts);
    EXPECT_EQ(c.sf, 1.0);
    EXPECT_EQ(c.trf, 2.0);
    EXPECT_EQ(c.it, 30.0);
    EXPECT_EQ(c.cs, 0.25);
    // The list has no cs2 key; the field is filled from cs.
    EXPECT_EQ(c.cs2, 0.25);
    EXPECT_EQ(c.epsln, 1e-6);
    EXPECT_EQ(c.sl, 0.5);
    EXPECT_EQ(c.ns, 1);
    EXPECT_EQ(c.mr, 4);
    EXPECT_EQ(c.co, 1);
    // Conversion to integer truncates: 2.7 becomes 2, not 3.
    EXPECT_EQ(c.printi, 2);
}

TEST(RexchangeOptions, Failures) {
    // Complete except for printi, so each case below can append its own version of that key.
    const std::string all = "sf = 1, trf = 2, it = 3, cs = 4, epsln = 5, sl = 6, ns = 7, mr = 8, co = 9";
    struct Case {
        std::string list, message;
    };
    // When several keys are absent the message names one: list(sf, it) reports trf. Names are
    // case-sensitive, so Printi does not stand in for printi.
    for (const Case& c : {
             Case{"list(" + all + ")", "Index out of bounds: [index='printi']."},
             Case{"list(sf = 1, it = 3)", "Index out of bounds: [index='trf']."},
             Case{"list(" + all + ", Printi = 1)", "Index out of bounds: [index='printi']."},
             Case{"list(" + all + ", printi = 1:2)", "Expecting a single value: [extent=2]."},
             Case{"list(" + all + ", printi = NULL)", "Expecting a single value: [extent=0]."},
             Case{"list(" + all + ", printi = 'a')",
                  "Not compatible with requested type: [type=character; target=integer]."},
             Case{"list(1, 2)", "Object was created without names."},
         }) {
        EXPECT_EQ(failure([&] { makezelcsaoptfromlist_(Rcpp::List(rh::eval(c.list))); }), c.message) << c.list;
    }
}

TEST(RexchangeAutocorrelations, SimpleSeries) {
    // At lag 1 the pairs of the first series, (1, 2) to (4, 5), lie on a line of slope 1; those of
    // the second lie on one of slope -1. Correlation and slope therefore agree here, though they
    // are different statistics in general.
    arma::vec up = {1, 2, 3, 4, 5}, alternating = {1, -1, 1, -1, 1, -1};
    EXPECT_NEAR(autocor_(up, 1)(0, 0), 1.0, 1e-14);
    EXPECT_NEAR(autocorr_(up, 1)(0), 1.0, 1e-12);
    EXPECT_NEAR(autocor_(alternating, 1)(0, 0), -1.0, 1e-14);
    EXPECT_NEAR(autocorr_(alternating, 1)(0), -1.0, 1e-12);
    EXPECT_NO_THROW(autocor_(up, 4));  // the last lag rests on a single pair
    // Lag 3 leaves two pairs, (1, 4) and (2, 5), enough to determine a slope.
    EXPECT_NO_THROW(autocorr_(up, 3));
    // Lag 5 on five values leaves no pair at all.
    EXPECT_THROW(autocor_(up, 5), std::logic_error);
    EXPECT_THROW(autocorr_(up, 5), std::logic_error);
    // A negative lag count has its own exception type; zero lags, below, is valid and gives no
    // rows.
    EXPECT_THROW(autocor_(up, -1), std::invalid_argument);
    EXPECT_EQ(autocor_(up, 0).n_rows, 0u);
}

TEST(RexchangeAutocorrelations, AgreeWithRAndAcrossSeries) {
    rh::set_seed(12);
    arma::vec x = rh::vec("x <- as.numeric(filter(rnorm(200), 0.7, 'recursive'))");
    // Each lag uses the means of its own two segments of 200 - k values, not the overall mean of
    // x.
    arma::vec expected = rh::vec("sapply(1:5, function(k) cor(x[-(1:k)], x[1:(200 - k)]))");
    EXPECT_TRUE(arma::approx_equal(autocor_(x, 5), arma::mat(expected), "absdiff", 1e-12));
    // autocorr_ is the slope from regressing the later value on the earlier one with an intercept,
    // hence coefficient [2].
    arma::vec slopes = rh::vec("sapply(1:5, function(k) coef(lm(x[-(1:k)] ~ x[1:(200 - k)]))[2])");
    EXPECT_TRUE(arma::approx_equal(autocorr_(x, 5), slopes, "absdiff", 1e-10));

    arma::mat X = arma::join_rows(x, arma::reverse(x), arma::square(x));
    // gibbscor_ expects one series per row and autocorrm_ one per column, so only the first gets
    // the transpose. Both return lags in rows and series in columns.
    arma::mat byrow = gibbscor_(X.t(), 4), bycol = autocorrm_(X, 4);
    for (arma::uword j = 0; j < 3; ++j) {
        EXPECT_TRUE(arma::approx_equal(byrow.col(j), autocor_(X.col(j), 4), "absdiff", 0));
        EXPECT_TRUE(arma::approx_equal(bycol.col(j), autocorr_(X.col(j), 4), "absdiff", 0));
    }
    EXPECT_EQ(gibbscor_(arma::mat(0, 10), 3).n_cols, 0u);
    // Entry (i, j) pairs column i of A with column j of B. The reversed series is in both, so
    // entry (1, 0) is 1.
    arma::mat A = X.cols(0, 1), B = X.cols(1, 2);
    EXPECT_TRUE(arma::approx_equal(corr_(A, B), rh::mat("cor(cbind(x, rev(x)), cbind(rev(x), x^2))"),
                                   "absdiff", 1e-12));
}
