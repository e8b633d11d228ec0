// Numeric matrices with fixed row and column names for R.
#include "rexchange/internal.h"

namespace {

// Wraps the matrix as an R value and attaches its names through setrattribute, where R refuses a
// set of names whose length differs from the dimension; R_NilValue leaves a dimension unnamed.
Rcpp::NumericMatrix nummatwithdimnames(const arma::Mat<double>& X, SEXP rownames, SEXP colnames) {
    Rcpp::NumericMatrix out = Rcpp::wrap(X);
    rexchange::setrattribute(out, R_DimNamesSymbol, Rcpp::List::create(rownames, colnames));
    return out;
}

}  // namespace

Rcpp::NumericMatrix nummatwithcolnames_(arma::Mat<double> X, Rcpp::CharacterVector names) {
    return nummatwithdimnames(X, R_NilValue, names);
}

Rcpp::NumericMatrix nummatwithcolnames0_(arma::Mat<double> X) {
    // The two names require X to have exactly two columns.
    return nummatwithdimnames(X, R_NilValue, Rcpp::CharacterVector::create("priormean", "priorsd"));
}

Rcpp::NumericMatrix nummatwithcolnames_(arma::Mat<double> X) {
    // X must have six columns, in the order of these names.
    return nummatwithdimnames(
        X, R_NilValue,
        Rcpp::CharacterVector::create("postmean", "postsd", "postmedian", "lower", "upper", "ineff"));
}

Rcpp::NumericMatrix nummatwithcolnamesout_(arma::Mat<double> X) {
    // Both dimensions are named, so X must be 5 x 6.
    return nummatwithdimnames(
        X, Rcpp::CharacterVector::create("mean", "sd", "median", "q.025", "q.975"),
        Rcpp::CharacterVector::create("atetrue", "atebayes", "coverbayes", "marg", "ateIK", "coverIK"));
}
