// Joins of scalars, vectors and matrices.  Every join is Armadillo's vertical
// or horizontal join; a scalar takes the part of a one-element vector.
#include "toolkit/toolkit.h"

// Joins its arguments top to bottom in the rbind family and side by side in the cbind family, with
// the overload chosen by argument types. Arguments arrive by value and the result is a new object,
// so the caller's data stays unchanged. Names with a suffix such as vv or vm fix the argument
// kinds; most of them forward to the matching overload.
arma::Col<int> rbind_(int a, int b) { return arma::Col<int>{a, b}; }

arma::Col<double> rbind_(double a, double b) { return arma::Col<double>{a, b}; }

arma::Col<double> rbind_(double a, arma::Col<double> x) {
    return arma::join_cols(arma::Col<double>{a}, x);
}

arma::Col<double> rbind_(arma::Col<double> x, double a) {
    return arma::join_cols(x, arma::Col<double>{a});
}

arma::Col<double> rbind_(arma::Col<double> x, arma::Col<double> y) {
    return arma::join_cols(x, y);
}

arma::Col<double> rbindvv_(arma::Col<double> x, arma::Col<double> y) {
    // The parameters are this call's own copies, so moving them lets the overload take their
    // storage rather than copy again.
    return rbind_(std::move(x), std::move(y));
}

arma::Col<int> rbind_(arma::Col<int> x, arma::Col<int> y) { return arma::join_cols(x, y); }

arma::Col<int> rbind_(arma::Col<int> x, int a) {
    // Braces make a one-element vector holding a; in parentheses a would be read as a length.
    return arma::join_cols(x, arma::Col<int>{a});
}

arma::Col<int> rbind_(int a, arma::Col<int> x) {
    return arma::join_cols(arma::Col<int>{a}, x);
}

arma::Col<unsigned int> rbind_(arma::Col<unsigned int> x, int a) {
    // The cast wraps negative values, so -1 is appended as 4294967295, unlike imattoumat_, which
    // clamps to 0.
    return arma::join_cols(x, arma::Col<unsigned int>{static_cast<unsigned int>(a)});
}

// Two rows of length k give a 2-by-k matrix, whereas cbind_ of two rows gives one longer row.
arma::Mat<double> rbind_(arma::Row<double> x, arma::Row<double> y) {
    return arma::join_cols(x, y);
}

arma::Mat<double> rbind_(arma::Mat<double> A, arma::Mat<double> B) {
    return arma::join_cols(A, B);
}

arma::Row<double> cbind_(double a, double b) { return arma::Row<double>{a, b}; }

arma::Row<double> cbind_(arma::Row<double> x, double a) {
    return arma::join_rows(x, arma::Row<double>{a});
}

arma::Row<double> cbind_(arma::Row<double> x, arma::Row<double> y) {
    return arma::join_rows(x, y);
}

arma::Mat<double> cbind_(arma::Col<double> x, arma::Col<double> y) {
    return arma::join_rows(x, y);
}

arma::Mat<double> cbindvv_(arma::Col<double> x, arma::Col<double> y) {
    return cbind_(std::move(x), std::move(y));
}

arma::Mat<double> cbind_(arma::Col<double> x, arma::Mat<double> B) {
    return arma::join_rows(x, B);
}

arma::Mat<double> cbindvm_(arma::Col<double> x, arma::Mat<double> B) {
    return cbind_(std::move(x), std::move(B));
}

// Row counts must agree, except that Armadillo lets a 0-by-0 matrix join as nothing.
arma::Mat<double> cbind_(arma::Mat<double> A, arma::Mat<double> B) {
    return arma::join_rows(A, B);
}

arma::Mat<double> cbindmv_(arma::Mat<double> A, arma::Col<double> x) {
    return arma::join_rows(A, x);
}
