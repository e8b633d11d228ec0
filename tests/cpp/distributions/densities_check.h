// Comparison helpers of the density tests.
#ifndef KORVEL_TEST_DENSITIES_CHECK_H
#define KORVEL_TEST_DENSITIES_CHECK_H

#include "harness.h"
#include "distributions/distributions.h"

#include <cmath>
#include <string>

namespace dcheck {

// Equal shapes; every element within rel * max(1, |want|) of want, with
// infinities and NaN in the same places.
inline void expect_close(const arma::mat& got, const arma::mat& want, double rel = 1e-13,
                         const std::string& what = "") {
    ASSERT_EQ(got.n_rows, want.n_rows) << what;
    ASSERT_EQ(got.n_cols, want.n_cols) << what;
    for (arma::uword i = 0; i < got.n_elem; ++i) {
        const double g = got[i], w = want[i];
        if (std::isnan(w)) {
            EXPECT_TRUE(std::isnan(g)) << what << " element " << i << ": " << g;
        } else if (std::isinf(w)) {
            EXPECT_EQ(g, w) << what << " element " << i;
        } else {
            EXPECT_NEAR(g, w, rel * std::max(1.0, std::abs(w))) << what << " element " << i;
        }
    }
}

// Equal shapes and identical values (NaN matches NaN).
inline void expect_same(const arma::mat& got, const arma::mat& want, const std::string& what = "") {
    ASSERT_EQ(got.n_rows, want.n_rows) << what;
    ASSERT_EQ(got.n_cols, want.n_cols) << what;
    for (arma::uword i = 0; i < got.n_elem; ++i) {
        if (std::isnan(want[i]))
            EXPECT_TRUE(std::isnan(got[i])) << what << " element " << i;
        else
            EXPECT_EQ(got[i], want[i]) << what << " element " << i;
    }
}

// The message of the exception f throws ("" when it throws none).
template <class F>
std::string error_of(F f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// A 1 x 1 matrix.
inline arma::mat m11(double v) { return arma::mat(1, 1, arma::fill::value(v)); }

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace dcheck

#endif
