# The sequential-importance-sampling likelihood of the two-sided mixture model
# (two likdp3_ calls of 2,500 orderings, one a side) with 1, 2, 4 and 8
# threads, and its share of a default mixture estimation (1,000 burn-in and
# 5,000 kept draws), at n = 10,000 and 100,000 on the example's design.
#
# Wall-clock times.  A sweep's cost is the difference of two short
# estimations (burn-in 100, kept draws 100 and 500: their likelihood steps and
# once-per-run work cancel) over the difference of their sweeps; the
# likelihood step is timed on its own at the longer run's posterior means (at
# n = 100,000 over 250 orderings a side, scaled to 2,500).  The share is the
# step's time over the estimated whole run: 16,000 sweeps, the once-per-run
# work and the step.  The thread count is the option korvel.threads.  Each
# thread count's step is timed KORVEL_BENCH_REPEATS times (3) from the same
# seed and the fastest counts: other work on the machine takes cores from the
# threads, so under load the single times scatter and more threads can come
# out slower; the load average at the start is printed with the table.
#   R_LIBS=<library with korvel> Rscript bench/likelihood.R [sizes...]
suppressPackageStartupMessages({ library(Rcpp); library(korvel) })

args <- commandArgs(trailingOnly = TRUE)
sizes <- if (length(args)) as.integer(args) else c(10000L, 100000L)
repeats <- as.integer(Sys.getenv("KORVEL_BENCH_REPEATS", "3"))
# The likelihood has no R entry: a small wrapper linked to the installed
# library calls and times it.
here <- if (length(f <- grep("^--file=", commandArgs(FALSE), value = TRUE)))
  dirname(normalizePath(sub("^--file=", "", f))) else "bench"
source(file.path(here, "lib", "native.R"))
source(file.path(here, "lib", "load.R"))
link_korvel(here)
sourceCpp(code = '
// [[Rcpp::depends(RcppArmadillo)]]
#include "dpm/dpm.h"
#include <chrono>

// Seconds of likdp3_ on both sides (rows 1..n0 and the rest), M orderings each.
// [[Rcpp::export]]
double likelihoodstep(arma::vec y, arma::vec fit, int n0, arma::vec s2, double alpha,
                      double nu, int M) {
    const arma::uword n = y.n_elem, cut = n0;
    const auto t0 = std::chrono::steady_clock::now();
    likdp3_(y.rows(0, cut - 1), fit.rows(0, cut - 1), s2(0), alpha, nu, M);
    likdp3_(y.rows(cut, n - 1), fit.rows(cut, n - 1), s2(1), alpha, nu, M);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
')

wall <- function(expr) { t <- proc.time(); force(expr); (proc.time() - t)[[3]] }
quiet <- function(expr) { sink(nullfile()); on.exit(sink()); expr }

cat("Likelihood step of the two-sided mixture (2 x 2,500 orderings of likdp3_), wall clock,\n")
cat(sprintf("fastest of %d; %s\n", repeats, machine_load()))
cat(sprintf("%8s %8s %14s %9s %24s\n", "n", "threads", "likelihood s", "speed-up",
            "share of a default run %"))
for (n in sizes) {
  set.seed(20261221)
  z <- runif(n, -1, 1)
  y <- ifelse(z < 0, 0.5 + 0.8 * sin(2 * z), 1.5 + 0.6 * z - 0.8 * z^2) + rnorm(n, sd = 0.3)
  estimate <- function(m)
    .Call("_korvel_korvelvdxlam0", y, z, 0, NULL, NULL, c(0.8, 0.2), c(6L, 6L), c(3L, 3L),
          NULL, 0L, integer(0), c(20L, 20L), c(10L, 10L), c(0, 0, 0, 0), NULL, c(10, 10),
          c(1, 1), 0.1, 1, "dpm", 5, 1, 1, 100L, m, TRUE)
  options(korvel.threads = 8L)
  short <- wall(quiet(estimate(100L)))
  long <- wall(fit <- quiet(estimate(500L)))
  per <- (long - short) / (3 * 400)

  d <- fit$datls
  mfit <- as.vector(d$X %*% fit$thetasummaryls$beta[, 1])
  s2 <- fit$thetasummaryls$s2m[, 1]
  orderings <- if (n > 50000) 250L else 2500L
  step <- function(threads) {
    options(korvel.threads = threads)
    min(replicate(repeats, {
      set.seed(1)
      likelihoodstep(as.vector(d$y), mfit, d$nnf[1], s2, 1, 5, orderings)
    })) * 2500 / orderings
  }
  times <- vapply(c(1L, 2L, 4L, 8L), step, 0)
  once <- max(0, short - per * (100 + 3 * 100) - times[4])
  for (i in seq_along(times)) {
    run <- per * (1000 + 3 * 5000) + once + times[i]
    cat(sprintf("%8d %8d %14.2f %9.2f %24.1f\n", n, c(1L, 2L, 4L, 8L)[i], times[i],
                times[1] / times[i], 100 * times[i] / run))
  }
  cat(sprintf("%8d   sweep %.2f ms; default run without the step %.1f s\n", n, 1000 * per,
              per * 16000 + once))
}
options(korvel.threads = NULL)
