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
