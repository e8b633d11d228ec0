// Helpers of the variate tests: replays of R's own stream after set.seed and
// element-wise comparison.
#ifndef KORVEL_TEST_VARIATES_H
#define KORVEL_TEST_VARIATES_H

#include "harness.h"
#include "distributions/distributions.h"

#include <cmath>
#include <functional>
#include <string>

namespace vt {

// Identical values element by element (NaN matches NaN), same shape.
inline ::testing::AssertionResult same(const arma::mat& got, const arma::mat& want,
                                       double tol = 0.0) {
    if (got.n_rows != want.n_rows || got.n_cols != want.n_cols)
        return ::testing::AssertionFailure()
               << "shape " << got.n_rows << "x" << got.n_cols << ", expected " << want.n_rows
               << "x" << want.n_cols;
    for (arma::uword i = 0; i < got.n_elem; ++i) {
        double g = got(i), w = want(i);
        bool ok = (std::isnan(g) && std::isnan(w)) || g == w ||
                  (std::isfinite(w) && std::fabs(g - w) <= tol * (1.0 + std::fabs(w)));
        if (!ok)
            return ::testing::AssertionFailure()
                   << "element " << i << ": " << g << ", expected " << w << " (difference "
                   << g - w << ")";
    }
    return ::testing::AssertionSuccess();
}

// The next value of R's stream.
inline double next_uniform() { return rh::num("runif(1)"); }

// R's values of rcode after set.seed(seed), and the uniform that follows.
struct Replay {
    arma::mat values;
    double next;
};

inline Replay replay(int seed, const std::string& rcode) {
    rh::set_seed(seed);
    Replay r;
    r.values = rh::mat(rcode);
    r.next = next_uniform();
    return r;
}

// Runs draw after set.seed(seed) and checks that it gives R's values of rcode
// (within a relative tolerance tol) and leaves the stream where rcode leaves it.
inline void expect_stream(int seed, const std::function<arma::mat()>& draw,
                          const std::string& rcode, double tol = 0.0) {
    Replay want = replay(seed, rcode);
    rh::set_seed(seed);
    arma::mat got = draw();
    double next = next_uniform();
    EXPECT_TRUE(same(got, want.values, tol)) << rcode;
    EXPECT_EQ(next, want.next) << "stream position after " << rcode;
}

// Checks that draw throws E and leaves the stream where rcode leaves it.
template <class E>
void expect_refused(int seed, const std::function<void()>& draw, const std::string& rcode) {
    Replay want = replay(seed, rcode);
    rh::set_seed(seed);
    EXPECT_THROW(draw(), E) << rcode;
    EXPECT_EQ(next_uniform(), want.next) << "stream position after the refusal";
}

inline arma::mat scalar(double x) { return arma::mat(1, 1, arma::fill::value(x)); }

}  // namespace vt

#endif
