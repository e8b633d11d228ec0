// Small helpers shared by the toolkit tests.
#ifndef KORVEL_TOOLKIT_TESTING_H
#define KORVEL_TOOLKIT_TESTING_H

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "harness.h"
#include "toolkit/toolkit.h"

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// A 1-by-1 matrix and a one-column matrix (brace lists are ambiguous there).
inline arma::Mat<double> mat11(double v) { return arma::Mat<double>(1, 1, arma::fill::value(v)); }
inline arma::Mat<double> column(std::initializer_list<double> v) {
    return arma::Mat<double>(arma::Col<double>(v));
}

// The message of the exception f throws, or "<no error>".
template <class F>
std::string errorof(F f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no error>";
}

// Exact element-wise equality of shape and contents.
template <class A, class B>
bool same(const A& a, const B& b) {
    return a.n_rows == b.n_rows && a.n_cols == b.n_cols && arma::all(arma::vectorise(a == b));
}

#endif
