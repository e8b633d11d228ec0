// Gamma (shape a, rate b) and inverse-gamma (shape a, scale b) log-densities:
//   gamma:         (a - 1) log x + (a log b - lgamma a) - b x
//   inverse gamma: (a log b - lgamma a) - (a + 1) log x - b / x
// Every element of the vector and matrix forms equals the scalar form on the
// same (x, a, b) bit for bit.
#include "distributions/distributions.h"

double pdfg1_(double x, double a, double b) {
    const double P = std::log(b) * a;
    const double G = lngamma_(a);
    return ((a - 1) * std::log(x) + (P - G)) - b * x;
}

double pdfig1_(double x, double a, double b) {
    const double P = std::log(b) * a;
    const double G = lngamma_(a);
    return ((P - G) - (a + 1) * std::log(x)) - b / x;
}

// a log b - lgamma a, element by element (shapes and rates or scales of
// equal dimensions).
template <class T>
T gamma_lnconst(const T& A, const T& B) {
    const arma::Mat<double> G = lngamma_(arma::Mat<double>(A));
    return A % arma::log(B) - G;
}

template <class T>
T gamma_at_scalar(double x, const T& A, const T& B) {
    const T C = gamma_lnconst(A, B);
    const double lx = std::log(x);
    return ((A - 1) * lx + C) - B * x;
}

template <class T>
T gamma_at(const T& X, const T& A, const T& B) {
    const T C = gamma_lnconst(A, B);
    return (C + (A - 1) % arma::log(X)) - B % X;
}

template <class T>
T invgamma_at(const T& X, const T& A, const T& B) {
    const T C = gamma_lnconst(A, B);
    const T Q = B / X;
    return (C - (A + 1) % arma::log(X)) - Q;
}

// A column repeated in each of the k columns of a matrix argument.
arma::Mat<double> spread_columns(const arma::Col<double>& x, const arma::Mat<double>& A) {
    return x * arma::ones<arma::Row<double>>(A.n_cols);
}

template <class T>
T filled_like(double x, const T& A) {
    T X;
    X.copy_size(A);
    X.fill(x);
    return X;
}

arma::Col<double> pdfg1_(arma::Col<double> x, arma::Col<double> a, arma::Col<double> b) {
    return gamma_at(x, a, b);
}

arma::Col<double> pdfg1_(double x, arma::Col<double> a, arma::Col<double> b) {
    return gamma_at_scalar(x, a, b);
}

arma::Row<double> pdfg1r_(double x, arma::Row<double> a, arma::Row<double> b) {
    return gamma_at_scalar(x, a, b);
}

arma::Mat<double> pdfg1_(double x, arma::Mat<double> A, arma::Mat<double> B) {
    return gamma_at_scalar(x, A, B);
}

arma::Mat<double> pdfg1_(arma::Mat<double> X, arma::Mat<double> A, arma::Mat<double> B) {
    return gamma_at(X, A, B);
}

arma::Mat<double> pdfg1_(arma::Col<double> x, arma::Mat<double> A, arma::Mat<double> B) {
    return gamma_at(spread_columns(x, A), A, B);
}

arma::Col<double> pdfig1vvv_(arma::Col<double> x, arma::Col<double> a, arma::Col<double> b) {
    return invgamma_at(x, a, b);
}

arma::Col<double> pdfig1_(double x, arma::Col<double> a, arma::Col<double> b) {
    return invgamma_at(filled_like(x, a), a, b);
}

arma::Row<double> pdfig1r_(double x, arma::Row<double> a, arma::Row<double> b) {
    return invgamma_at(filled_like(x, a), a, b);
}

arma::Mat<double> pdfig1_(double x, arma::Mat<double> A, arma::Mat<double> B) {
    return invgamma_at(filled_like(x, A), A, B);
}

arma::Mat<double> pdfig1_(arma::Mat<double> X, arma::Mat<double> A, arma::Mat<double> B) {
    return invgamma_at(X, A, B);
}

arma::Mat<double> pdfig1vmm_(arma::Col<double> x, arma::Mat<double> A, arma::Mat<double> B) {
    return invgamma_at(spread_columns(x, A), A, B);
}
