/*
 * Converts Armadillo fields to R lists and matrices to R matrices with dimnames, then inspects the
 * results from the R side. Each result is bound to a global R name, and R expressions report its
 * length, names, type and dimensions, so attributes are checked as R code sees them. Several names
 * are reused between tests; a check must follow the bind it refers to.
 */
#include "harness.h"
#include "rexchange/rexchange.h"

namespace {

// Makes an R value visible to R code under the given name.
void bind(const std::string& name, SEXP value) { Rcpp::Environment::global_env().assign(name, value); }

// The catch-all returns a fixed non-empty text, so an exception from outside the std::exception
// hierarchy still counts as a failure when compared with an empty string.
std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "non-standard exception";
    }
    return "";
}

}  // namespace

TEST(RexchangeLists, ColumnLayoutKeepsShapesAndIgnoresLaterColumns) {
    // F(1, 0) is left unset to show that an empty vector still takes a list position. The 9 stored
    // in column 1 must not appear in the result.
    arma::field<arma::Col<double> > F(3, 2);
    F(0, 0) = {1, 2};
    F(2, 0) = {1, 2, 3, 4, 5};
    F(0, 1) = {9};
    bind("l", makelistfromvecfield_(F));
    EXPECT_EQ(rh::integer("length(l)"), 3);
    // Entries arrive as n x 1 matrices, not as plain vectors; the unset one is 0x1.
    EXPECT_EQ(rh::str("paste(sapply(l, function(e) paste(dim(e), collapse = 'x')), collapse = ' ')"),
              "2x1 0x1 5x1");
    EXPECT_TRUE(rh::integer("is.null(names(l))"));

    bind("n", makelistfromvecfieldwithnames_(F, "b"));
    // Names are the prefix followed by the zero-based row, although R itself counts the elements
    // from 1.
    EXPECT_EQ(rh::str("paste(names(n), collapse = ' ')"), "b0 b1 b2");
    bind("e", makelistfromvecfieldwithnames_(F, ""));
    EXPECT_EQ(rh::str("paste(names(e), collapse = ' ')"), "0 1 2");
    bind("g", makelistfromvecfield_(F, Rcpp::CharacterVector::create("x", "y", "z")));
    EXPECT_EQ(rh::str("names(g)[3]"), "z");

    arma::field<arma::Col<int> > I(1, 1);
    I(0, 0) = {4, 5};
    bind("i", makelistfromivecfield_(I, Rcpp::CharacterVector::create("k")));
    EXPECT_EQ(rh::str("typeof(i$k)"), "integer");
    EXPECT_EQ(rh::integer("nrow(i$k)"), 2);
}

TEST(RexchangeLists, EmptyFieldAndMatrixEntries) {
    arma::field<arma::Mat<double> > empty(0, 1);
    bind("l", makelistfrommatfieldwithnames_(empty, "A"));
    EXPECT_EQ(rh::integer("length(l)"), 0);
    arma::field<arma::Mat<double> > M(2, 1);
    M(0, 0) = arma::mat(2, 3, arma::fill::ones);
    bind("m", makelistfrommatfield_(M));
    EXPECT_EQ(rh::str("paste(sapply(m, function(e) paste(dim(e), collapse = 'x')), collapse = ' ')"),
              "2x3 0x0");
    // There are rows but no column 0 to read, so this is an error, whereas the 0 x 1 field above
    // is a valid empty list.
    arma::field<arma::Mat<double> > rowsonly(2, 0);
    EXPECT_NE(failure([&] { makelistfrommatfield_(rowsonly); }), "");
}

TEST(RexchangeLists, IndexVectorsBecomeOneBasedOnlyInTheColumnBuilder) {
    arma::field<arma::Col<unsigned int> > F(2, 2);
    // Linear indexing reaches all four cells, so every builder below sees the same three indices.
    for (arma::uword k = 0; k < 4; ++k) F(k) = {0u, 4u, 5u};
    bind("a", makelistfromuvecfield_(F));
    // The column builder adds 1 to each index, 0, 4, 5 becoming 1, 5, 6, and returns doubles
    // rather than integers.
    EXPECT_EQ(rh::str("typeof(a[[1]])"), "double");
    EXPECT_EQ(rh::str("paste(a[[1]], collapse = ' ')"), "1 5 6");
    EXPECT_EQ(rh::integer("ncol(a[[1]])"), 1);
    // The shift is made on a copy; the caller's field keeps its zero-based values.
    EXPECT_EQ(F(0, 0)(0), 0u);
    // This builder and the 2 x 2 one pass the indices on unshifted, so callers must know which
    // base they receive.
    bind("r", listfromuvecrowfield_(F));
    EXPECT_EQ(rh::integer("length(r)"), 2);
    EXPECT_EQ(rh::str("paste(r[[2]], collapse = ' ')"), "0 4 5");
    bind("t", listfrom22uvecfieldwithnames_(F, "u"));
    EXPECT_EQ(rh::str("paste(t$u01, collapse = ' ')"), "0 4 5");
}

TEST(RexchangeLists, TwoByTwoLayoutIsColumnMajorAndRefusesOtherShapes) {
    arma::field<arma::Mat<double> > F(2, 2);
    // Each value is 10 * row + column, so the printed numbers show which cell was read.
    F(0, 0) = arma::mat(1, 1).fill(0);
    F(1, 0) = arma::mat(1, 1).fill(10);
    F(0, 1) = arma::mat(1, 1).fill(1);
    F(1, 1) = arma::mat(1, 1).fill(11);
    bind("l", listfrom22matfieldwithnames_(F, "A"));
    // The digits after the prefix are row then column, and the row runs fastest: A10 comes before
    // A01.
    EXPECT_EQ(rh::str("paste(names(l), collapse = ' ')"), "A00 A10 A01 A11");
    EXPECT_EQ(rh::str("paste(unlist(l), collapse = ' ')"), "0 10 1 11");
    bind("u", listfrom22matfield_(F));
    EXPECT_TRUE(rh::integer("is.null(names(u)) && length(u) == 4"));

    // One shape has the right number of rows and the other the right number of columns, so testing
    // a single dimension would let one of them through.
    arma::field<arma::Col<double> > wide(2, 3), tall(3, 2);
    EXPECT_NE(failure([&] { listfrom22colvecfield_(wide); }).find("2 x 2"), std::string::npos);
    EXPECT_NE(failure([&] { listfrom22colvecfieldwithnames_(tall, "b"); }).find("2 x 2"), std::string::npos);
    arma::field<arma::Col<unsigned int> > one(1, 1);
    EXPECT_NE(failure([&] { listfrom22uvecfield_(one); }).find("2 x 2"), std::string::npos);
}

TEST(RexchangeNamedMatrices, FixedNameSets) {
    arma::mat X = rh::mat("matrix(runif(18), 3, 6)");
    bind("p", nummatwithcolnames_(X));
    EXPECT_EQ(rh::str("paste(colnames(p), collapse = ' ')"), "postmean postsd postmedian lower upper ineff");
    EXPECT_TRUE(rh::integer("is.null(rownames(p))"));
    // unname drops the dimnames, leaving the values, which must be copied exactly.
    EXPECT_TRUE(arma::approx_equal(rh::mat("unname(p)"), X, "absdiff", 0));

    // A matrix without rows still receives its column names.
    bind("z", nummatwithcolnames0_(arma::mat(0, 2)));
    EXPECT_EQ(rh::str("paste(dim(z), collapse = 'x')"), "0x2");
    EXPECT_EQ(rh::str("colnames(z)[2]"), "priorsd");

    // This name set labels both dimensions, so the matrix has to be exactly 5 x 6.
    bind("o", nummatwithcolnamesout_(arma::mat(5, 6, arma::fill::zeros)));
    EXPECT_EQ(rh::str("paste(rownames(o), collapse = ' ')"), "mean sd median q.025 q.975");
    EXPECT_EQ(rh::str("paste(colnames(o), collapse = ' ')"), "atetrue atebayes coverbayes marg ateIK coverIK");

    bind("g", nummatwithcolnames_(arma::mat(4, 3), Rcpp::CharacterVector::create("a", "b", "c")));
    EXPECT_EQ(rh::str("colnames(g)[3]"), "c");
}

TEST(RexchangeNamedMatrices, NameSetsOfTheWrongLengthAreRefused) {
    // R's dimnames check raises an R error; it leaves the native code as an
    // exception with the native stack unwound.
    EXPECT_ANY_THROW(nummatwithcolnamesout_(arma::mat(5, 5)));
    // Six columns fit, but six rows do not match the five row names.
    EXPECT_ANY_THROW(nummatwithcolnamesout_(arma::mat(6, 6)));
    EXPECT_ANY_THROW(nummatwithcolnames_(arma::mat(4, 3), Rcpp::CharacterVector::create("a", "b")));
    EXPECT_ANY_THROW(nummatwithcolnames0_(arma::mat(2, 3)));
    // R keeps working afterwards.
    EXPECT_EQ(rh::num("1 + 1"), 2.0);
}
