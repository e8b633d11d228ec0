# Benchmark of the two-sided Dirichlet-process scale-mixture sampler
# dpmregnufixedlamk1_ and of the mean-and-variance mixture sampler
# dpmmuis2ireglamk_ on the simulated regression-discontinuity design of
# bench/samplers.R (n = 10,000, 30 spline ordinates).
#
# The time per sweep is the difference of two whole runs that differ only in
# their burn-in (BURNIN and BURNIN + EXTRA sweeps, the same kept draws), over
# EXTRA: the likelihood step, the reduced runs and the once-per-run work are
# the same in both and cancel.  Each length is timed REPEATS times and the
# fastest run counts, so that other work on the machine inflates the figure
# as little as possible; a difference that the load leaves unresolved (not
# positive) is reported as such.  The likelihood step (two likdp3_ calls of
# 2,500 orderings, or ndraws orderings of likdp3muis2i_) is timed on its own,
# fastest of REPEATS as well, at the posterior means of the longer run; it is
# part of the whole run.
#   R_LIBS=<library with korvel> Rscript bench/dpm.R
# Settings through the environment: KORVEL_BENCH_N (10000), KORVEL_BENCH_BURNIN
# (100), KORVEL_BENCH_EXTRA (2000), KORVEL_BENCH_DRAWS (200),
# KORVEL_BENCH_REPEATS (3).
suppressPackageStartupMessages(library(Rcpp))

setting <- function(name, default) as.integer(Sys.getenv(name, default))
n <- setting("KORVEL_BENCH_N", "10000")
burnin <- setting("KORVEL_BENCH_BURNIN", "100")
extra <- setting("KORVEL_BENCH_EXTRA", "2000")
ndraws <- setting("KORVEL_BENCH_DRAWS", "200")
repeats <- setting("KORVEL_BENCH_REPEATS", "3")

# The samplers and the likelihoods are native routines without an R entry: a
# small wrapper linked to the installed library calls and times them.
here <- if (length(f <- grep("^--file=", commandArgs(FALSE), value = TRUE)))
  dirname(normalizePath(sub("^--file=", "", f))) else "bench"
source(file.path(here, "lib", "native.R"))
source(file.path(here, "lib", "load.R"))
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

// Seconds of one whole run, its log marginal likelihood and the posterior
// means that the likelihood step is evaluated at.
static Rcpp::List runresult(double seconds, const zelreg& r, const arma::mat& X) {
    return Rcpp::List::create(Rcpp::Named("seconds") = seconds,
                              Rcpp::Named("logmarg") = r.logmarg, Rcpp::Named("nse") = r.nse,
                              Rcpp::Named("fit") = arma::vec(X * arma::mean(r.beta, 1)),
                              Rcpp::Named("tau2") = arma::vec(arma::mean(r.tau2, 1)));
}

// One run of the two-sided scale-mixture sampler.
// [[Rcpp::export]]
Rcpp::List dpmrun(arma::vec y, arma::mat X, arma::mat A0inv, arma::mat P, int K, int nsplit,
                  int burnin, int ndraws) {
    const priorblocks b(P, K);
    const arma::vec ones(2, arma::fill::ones);
    const auto t0 = std::chrono::steady_clock::now();
    const zelreg r = dpmregnufixedlamk1_(y, X, arma::zeros<arma::vec>(2 * K), b.beta0ls, A0inv,
                                         b.blocks, A0inv, b.blocks, b.chol, b.kf, 0.1, 0.1,
                                         nsplit, ones, ones, ones, 1.0, 1.0, 4.0, burnin, ndraws);
    return runresult(seconds_since(t0), r, X);
}

// Seconds of its likelihood step: likdp3_ on both sides, 2,500 orderings each.
// [[Rcpp::export]]
double dpmlikelihood(arma::vec y, arma::vec fit, int nsplit, arma::vec tau2) {
    const arma::uword n = y.n_elem, cut = nsplit;
    const auto t0 = std::chrono::steady_clock::now();
    likdp3_(y.rows(0, cut - 1), fit.rows(0, cut - 1), tau2(0), 1.0, 4.0, 2500);
    likdp3_(y.rows(cut, n - 1), fit.rows(cut, n - 1), tau2(1), 1.0, 4.0, 2500);
    return seconds_since(t0);
}

// One run of the one-sample mean-and-variance mixture sampler.
// [[Rcpp::export]]
Rcpp::List mvrun(arma::vec y, arma::mat X, arma::mat A0inv, arma::mat P, int K, int burnin,
                 int ndraws) {
    const priorblocks b(P, K);
    const arma::vec ones(2, arma::fill::ones);
    const auto t0 = std::chrono::steady_clock::now();
    const zelreg r = dpmmuis2ireglamk_(y, X, arma::zeros<arma::vec>(2 * K), b.beta0ls, A0inv,
                                       b.blocks, A0inv, b.blocks, b.chol, b.kf, 1.0, 0.1, 0.1,
                                       ones, ones, ones, 1.0, 1.0, burnin, ndraws);
    return runresult(seconds_since(t0), r, X);
}

// Seconds of its likelihood step: ndraws orderings of likdp3muis2i_.
// [[Rcpp::export]]
double mvlikelihood(arma::vec y, arma::vec fit, int ndraws) {
    const auto t0 = std::chrono::steady_clock::now();
    likdp3muis2i_(y, fit, 1.0, 1.0, 12.0, 2.0, ndraws);
    return seconds_since(t0);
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
A0inv <- kronecker(diag(2), P)

# The fastest of `repeats` runs at the short and at the long burn-in (each
# from the same seed, so the repeats do the same work; their progress lines
# are dropped), and the time per sweep from their difference; the long run's
# result is returned too.
quiet <- function(expr) { sink(nullfile()); on.exit(sink()); expr }
sweepcost <- function(run) {
  fastest <- function(b) {
    runs <- lapply(seq_len(repeats), function(i) { set.seed(1); quiet(run(b)) })
    runs[[which.min(vapply(runs, `[[`, 0, "seconds"))]]
  }
  short <- fastest(burnin)
  long <- fastest(burnin + extra)
  list(short = short$seconds, long = long$seconds,
       per = (long$seconds - short$seconds) / extra, result = long)
}
report <- function(name, cost, lik, likname, reduced) {
  cat(sprintf("%s: n = %d, k = %d, %d kept draws (+ %s), burn-in %d or %d, fastest of %d runs each\n",
              name, n, 2 * M, ndraws, reduced, burnin, burnin + extra, repeats))
  cat(sprintf("  whole runs: %.2f s and %.2f s\n", cost$short, cost$long))
  if (cost$per > 0)
    cat(sprintf("  time per sweep (their difference over %d sweeps): %.2f ms\n", extra,
                1000 * cost$per))
  else
    cat(sprintf("  time per sweep: not resolved (the longer run was not slower; machine load?)\n"))
  cat(sprintf("  likelihood step (%s), timed on its own, fastest of %d: %.2f s\n", likname,
              repeats, lik))
  cat(sprintf("  log marginal likelihood %.2f (nse %.3f)\n", cost$result$logmarg,
              cost$result$nse))
}

cat(machine_load(), "\n")
fastest_step <- function(step) min(replicate(repeats, { set.seed(1); step() }))

dpm <- sweepcost(function(b) dpmrun(y, X, A0inv, P, M, sum(left), b, ndraws))
report("dpmregnufixedlamk1_", dpm,
       fastest_step(function() dpmlikelihood(y, dpm$result$fit, sum(left), dpm$result$tau2)),
       "2 x 2,500 orderings of likdp3_", "2 reduced runs")

mv <- sweepcost(function(b) mvrun(y, X, A0inv, P, M, b, ndraws))
report("dpmmuis2ireglamk_", mv, fastest_step(function() mvlikelihood(y, mv$result$fit, ndraws)),
       sprintf("%d orderings of likdp3muis2i_", ndraws), "1 reduced run")
