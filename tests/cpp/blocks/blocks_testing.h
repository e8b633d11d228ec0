// Helpers shared by the blocks suites: stream checks against R and sample
// moments.
#ifndef KORVEL_BLOCKS_TESTING_H
#define KORVEL_BLOCKS_TESTING_H

#include "harness.h"

#include <functional>
#include <string>

namespace bt {

// The uniform R draws right after f has run from set.seed(seed).
inline double next_uniform_after(int seed, const std::function<void()>& f) {
    rh::set_seed(seed);
    f();
    return rh::num("runif(1)");
}

// The uniform R draws right after the R code has run from set.seed(seed).
inline double next_uniform_after_r(int seed, const std::string& code) {
    rh::set_seed(seed);
    rh::eval(code);
    return rh::num("runif(1)");
}

// Column means and covariance of draws stored one per column.
inline arma::vec sample_mean(const arma::mat& draws) { return arma::mean(draws, 1); }
inline arma::mat sample_cov(const arma::mat& draws) { return arma::cov(draws.t()); }

// A fixed regression design for the tests (n x k, first column ones).
inline arma::mat design(int n, int k, int seed) {
    rh::set_seed(seed);
    arma::mat X = rh::mat("matrix(rnorm(" + std::to_string(n * k) + "), " + std::to_string(n) +
                          ")");
    X.col(0).ones();
    return X;
}

// A dense allocation of n observations: labels 1..K, counts(k - 1) members
// with label k, every cluster in use.
inline void expect_dense(const arma::vec& counts, const arma::Col<int>& labels, arma::uword n) {
    EXPECT_EQ(labels.n_elem, n);
    EXPECT_EQ(arma::accu(counts), static_cast<double>(n));
    EXPECT_TRUE(arma::all(counts > 0.0));
    const int K = static_cast<int>(counts.n_elem);
    for (int k = 1; k <= K; ++k)
        EXPECT_EQ(static_cast<double>(arma::accu(labels == k)), counts(k - 1)) << k;
    EXPECT_TRUE(arma::all(labels >= 1 && labels <= K));
}

}  // namespace bt

#endif
