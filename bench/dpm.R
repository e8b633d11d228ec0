# Benchmark of the two-sided Dirichlet-process scale-mixture sampler
# dpmregnufixedlamk1_ on the simulated regression-discontinuity design of
# bench/samplers.R (n = 10,000, 30 spline ordinates).  Prints the
# time per sweep (main and both reduced runs together) and the time of the
# likelihood step (two likdp3_ calls of 2,500 orderings each, timed apart
# from the run at its posterior means of beta and the scales); then the same
# for the mean-and-variance mixture sampler dpmmuis2ireglamk_ (one reduced
# run, ndraws orderings of likdp3muis2i_).
#   R_LIBS=<library with korvel> Rscript bench/dpm.R
# Settings through the environment: KORVEL_BENCH_N (10000), KORVEL_BENCH_BURNIN
# (100), KORVEL_BENCH_DRAWS (200).
suppressPackageStartupMessages(library(Rcpp))

setting <- function(name, default) as.integer(Sys.getenv(name, default))
n <- setting("KORVEL_BENCH_N", "10000")
burnin <- setting("KORVEL_BENCH_BURNIN", "100")
ndraws <- setting("KORVEL_BENCH_DRAWS", "200")

# The sampler and the likelihood are native routines without an R entry: a
# small wrapper linked to the installed library calls and times them.
here <- if (length(f <- grep("^--file=", commandArgs(FALSE), value = TRUE)))
  dirname(normalizePath(sub("^--file=", "", f))) else "bench"
source(file.path(here, "lib", "native.R"))
link_korvel(here)
sourceCpp(code = '
// [[Rcpp::depends(RcppArmadillo)]]
#include "dpm/dpm.h"
#include <chrono>

static double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Two smoothness blocks of K ordinates with precision P and prior mean 0.
struct priorblocks {
    arma::field<arma::vec> beta0ls;
    arma::field<arma::mat> blocks, chol;
    arma::Col<int> kf;
    priorblocks(const arma::mat& P, int K) : beta0ls(2), blocks(2), chol(2), kf{K, K} {
        for (int j = 0; j < 2; ++j) {
            beta0ls(j).zeros(K);
            blocks(j) = P;
            chol(j) = arma::chol(P);
        }
    }
};

// [[Rcpp::export]]
Rcpp::List dpmbench(arma::vec y, arma::mat X, arma::mat A0inv, arma::mat P, int K, int nsplit,
                    int burnin, int ndraws) {
    const priorblocks b(P, K);
    const arma::vec ones(2, arma::fill::ones);
    auto t0 = std::chrono::steady_clock::now();
    zelreg r = dpmregnufixedlamk1_(y, X, arma::zeros<arma::vec>(2 * K), b.beta0ls, A0inv,
                                   b.blocks, A0inv, b.blocks, b.chol, b.kf, 0.1, 0.1, nsplit,
                                   ones, ones, ones, 1.0, 1.0, 4.0, burnin, ndraws);
    const double total = seconds_since(t0);

    // The likelihood step alone, at the posterior means of beta and the scales.
    const arma::vec fit = X * arma::mean(r.beta, 1);
    const arma::uword n = y.n_elem, cut = nsplit;
    t0 = std::chrono::steady_clock::now();
    likdp3_(y.rows(0, cut - 1), fit.rows(0, cut - 1), arma::mean(r.tau2.row(0)), 1.0, 4.0, 2500);
    likdp3_(y.rows(cut, n - 1), fit.rows(cut, n - 1), arma::mean(r.tau2.row(1)), 1.0, 4.0, 2500);
    const double lik = seconds_since(t0);
    return Rcpp::List::create(Rcpp::Named("total") = total, Rcpp::Named("likelihood") = lik,
                              Rcpp::Named("logmarg") = r.logmarg, Rcpp::Named("nse") = r.nse);
}

// The one-sample mean-and-variance mixture sampler on the same data, and its
// likelihood step (ndraws orderings) timed apart at the posterior mean of beta.
// [[Rcpp::export]]
Rcpp::List dpmmvbench(arma::vec y, arma::mat X, arma::mat A0inv, arma::mat P, int K,
                      int burnin, int ndraws) {
    const priorblocks b(P, K);
    const arma::vec ones(2, arma::fill::ones);
    auto t0 = std::chrono::steady_clock::now();
    zelreg r = dpmmuis2ireglamk_(y, X, arma::zeros<arma::vec>(2 * K), b.beta0ls, A0inv,
                                 b.blocks, A0inv, b.blocks, b.chol, b.kf, 1.0, 0.1, 0.1,
                                 ones, ones, ones, 1.0, 1.0, burnin, ndraws);
    const double total = seconds_since(t0);
    t0 = std::chrono::steady_clock::now();
    likdp3muis2i_(y, X * arma::mean(r.beta, 1), 1.0, 1.0, 12.0, 2.0, ndraws);
    const double lik = seconds_since(t0);
    return Rcpp::List::create(Rcpp::Named("total") = total, Rcpp::Named("likelihood") = lik,
                              Rcpp::Named("logmarg") = r.logmarg, Rcpp::Named("nse") = r.nse);
}
')

# The design and outcome of bench/samplers.R.
set.seed(20240101)
M <- 15
z <- sort(runif(n, -1, 1))
left <- z < 0
hat <- function(x, knots) pmax(0, 1 - abs(outer(x, knots, "-")) / (knots[2] - knots[1]))
X <- matrix(0, n, 2 * M)
X[left, 1:M] <- hat(z[left], seq(-1, 0, length.out = M))
X[!left, M + 1:M] <- hat(z[!left], seq(0, 1, length.out = M))
y <- ifelse(left, sin(2 * z), 1 + z - z^2) + 0.3 * rnorm(n)
P <- crossprod(diff(diag(M), differences = 2)) + 0.01 * diag(M)

out <- dpmbench(y, X, kronecker(diag(2), P), P, M, sum(left), burnin, ndraws)
sweeps <- burnin + 3 * ndraws
cat(sprintf("dpmregnufixedlamk1_: n = %d, k = %d, %d burn-in + %d kept draws (+ 2 reduced runs)\n",
            n, 2 * M, burnin, ndraws))
cat(sprintf("  time per sweep (main and reduced runs): %.2f ms\n",
            1000 * (out$total - out$likelihood) / sweeps))
cat(sprintf("  likelihood step (2 x 2,500 orderings of likdp3_): %.2f s\n", out$likelihood))
cat(sprintf("  whole run: %.2f s; log marginal likelihood %.2f (nse %.3f)\n",
            out$total, out$logmarg, out$nse))

mv <- dpmmvbench(y, X, kronecker(diag(2), P), P, M, burnin, ndraws)
cat(sprintf("dpmmuis2ireglamk_: the same data, %d burn-in + %d kept draws (+ 1 reduced run)\n",
            burnin, ndraws))
cat(sprintf("  time per sweep (main and reduced run): %.2f ms\n",
            1000 * (mv$total - mv$likelihood) / (burnin + 2 * ndraws)))
cat(sprintf("  likelihood step (%d orderings of likdp3muis2i_): %.2f s\n", ndraws, mv$likelihood))
cat(sprintf("  whole run: %.2f s; log marginal likelihood %.2f (nse %.3f)\n",
            mv$total, mv$logmarg, mv$nse))
