// Helpers shared by the parametric suites: simulated regressions and R
// computations of their marginal likelihoods.
#ifndef KORVEL_PARAMETRIC_TESTING_H
#define KORVEL_PARAMETRIC_TESTING_H

#include "harness.h"

#include <sstream>
#include <string>

namespace pt {

// A regression simulated in R: y = X beta + sd * error, X with an intercept;
// the data are also left in R as X and y.
struct Data {
    arma::vec y;
    arma::mat X;
    arma::vec beta;
};

// error: R code for n errors of unit scale, e.g. "rnorm(n)" or "rt(n, 4)".
inline Data simulate(int seed, int n, const arma::vec& beta, double sd,
                     const std::string& error = "rnorm(n)") {
    rh::set_seed(seed);
    rh::assign("beta", beta);
    rh::eval("n <- " + std::to_string(n) + "; k <- length(beta)");
    rh::eval("X <- cbind(1, matrix(rnorm(n * (k - 1)), n))");
    rh::eval("y <- drop(X %*% beta) + " + std::to_string(sd) + " * " + error);
    return Data{rh::vec("y"), rh::mat("X"), beta};
}

// Each true coefficient lies within z posterior standard deviations of the
// posterior mean of the draws (one column per draw).
inline void expect_recovered(const arma::mat& draws, const arma::vec& truth, double z = 3.5) {
    const arma::vec mean = arma::mean(draws, 1);
    const arma::vec sd = arma::stddev(draws, 0, 1);
    for (arma::uword i = 0; i < truth.n_elem; ++i)
        EXPECT_LT(std::abs(mean(i) - truth(i)), z * sd(i)) << "coefficient " << i;
}

// log of the marginal likelihood of y = X beta + e, e ~ N(0, s2 I),
// beta ~ N(b0, B0) independent of s2, with s2 integrated numerically over its
// prior log density given as R code in s2 (vectorised).  Uses y, X in R.
inline double gaussian_logmarg_r(const arma::vec& b0, const arma::mat& B0,
                                 const std::string& logprior) {
    rh::assign("b0", b0);
    rh::assign("B0", B0);
    rh::eval(
        "lmy <- function(s2) { V <- s2 * diag(n) + X %*% B0 %*% t(X); r <- y - X %*% b0;"
        " -0.5 * (n * log(2 * pi) + determinant(V)$modulus + sum(r * solve(V, r))) }");
    rh::eval("lp <- function(s2) " + logprior);
    rh::eval("lf <- function(s2) sapply(s2, lmy) + lp(s2)");
    rh::eval("s2hat <- optimize(lf, c(1e-4, 100), maximum = TRUE)$maximum; c0 <- lf(s2hat)");
    return rh::num(
        "c0 + log(integrate(function(s) exp(lf(s) - c0), 0, s2hat, rel.tol = 1e-10)$value + "
        "integrate(function(s) exp(lf(s) - c0), s2hat, Inf, rel.tol = 1e-10)$value)");
}

// What the samplers print for one vector: the row in Armadillo's stream
// format and one more line end.
inline std::string row_text(const arma::vec& v) {
    std::ostringstream s;
    s << v.t() << "\n";
    return s.str();
}

inline std::string scalar_text(double x) {
    std::ostringstream s;
    s << x << "\n";
    return s.str();
}

}  // namespace pt

#endif
