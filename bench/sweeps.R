# Cost of one sweep of the Gaussian, Student-t and mixture samplers as a ratio
# to one draw of bayesm::runiregGibbs, at n = 1,000, 10,000 and 100,000 on the
# example's design (inst/examples/rdd-example.R: one cut-off, k = 16 spline
# ordinates, no covariates), CPU time on one thread.
#
# A sweep's cost is the difference of the CPU times of two whole estimations
# (burn-in 100, kept draws 200 and 1,200; the Gaussian one, whose sweeps cost
# microseconds, 200 and 20,200) divided by the difference of their sweeps, so the work done once per run (the data set, the cross-products, the
# mixture's likelihood, the summaries) drops out; that once-per-run work is
# shown as the share of an estimation of 1,000 + 5,000 draws.  runiregGibbs
# runs on the estimation's own design and outcome.  Every measurement of one
# n happens in one child R process started with OMP_NUM_THREADS=1, so the
# ratios come from one run on one machine state.  The row t-draws is the cost
# of the n chi-square draws of one Student-t sweep by R's rchisq alone.
#   Rscript bench/sweeps.R [sizes...]
args <- commandArgs(trailingOnly = TRUE)
sizes <- if (length(args)) as.integer(args) else c(1000L, 10000L, 100000L)

child <- function(n) {
  script <- tempfile(fileext = ".R")
  writeLines(sprintf('
suppressPackageStartupMessages({ library(korvel); library(bayesm) })
set.seed(20261221)
n <- %d
z <- runif(n, -1, 1)
y <- ifelse(z < 0, 0.5 + 0.8 * sin(2 * z), 1.5 + 0.6 * z - 0.8 * z^2) + rnorm(n, sd = 0.3)
estimate <- function(distribution, hetero, n0, m)
  .Call("_korvel_korvelvdxlam0", y, z, 0, NULL, NULL, c(0.8, 0.2), c(6L, 6L), c(3L, 3L),
        NULL, 0L, integer(0), c(20L, 20L), c(10L, 10L), c(0, 0, 0, 0), NULL, c(10, 10),
        c(1, 1), 0.1, 1, distribution, 5, 1, 1, n0, m, hetero)
cpu <- function(expr) { t <- proc.time(); force(expr); t <- proc.time() - t; t[[1]] + t[[2]] }
quiet <- function(expr) { sink(nullfile()); on.exit(sink()); expr }
models <- list(gaussian = list("gaussian", FALSE, 1, 20200L), t = list("t", FALSE, 2, 1200L),
               mixture = list("dpm", TRUE, 2, 1200L))
fit <- quiet(estimate("gaussian", FALSE, 0L, 21L))
X <- fit$datls$X; yy <- as.vector(fit$datls$y)
R <- 2000L
bayes <- cpu(runiregGibbs(Data = list(y = yy, X = X),
                          Prior = list(betabar = rep(0, ncol(X)), A = diag(0.01, ncol(X)),
                                       nu = 3, ssq = 0.1),
                          Mcmc = list(R = R, keep = 1, nprint = 0))) / R
for (name in names(models)) {
  md <- models[[name]]
  sweeps <- function(m) 100 + (1 + md[[3]]) * m
  short <- cpu(quiet(estimate(md[[1]], md[[2]], 100L, 200L)))
  long <- cpu(quiet(estimate(md[[1]], md[[2]], 100L, md[[4]])))
  per <- (long - short) / (sweeps(md[[4]]) - sweeps(200))
  once <- max(0, short - per * sweeps(200))
  cat("RESULT", name, ncol(X), per, bayes, once / (once + per * (1000 + (1 + md[[3]]) * 5000)), "\\n")
}
# The chi-square draws of one Student-t sweep (nu = 5) by rchisq alone: the
# least a t sweep costs while its weights come from the R stream.
reps <- max(20L, 2000000L %%/%% n)
draws <- cpu(for (r in seq_len(reps)) rchisq(n, 6)) / reps
cat("RESULT t-draws", ncol(X), draws, bayes, 0, "\\n")
', n), script)
  out <- system2(file.path(R.home("bin"), "Rscript"), script, stdout = TRUE, stderr = FALSE,
                 env = "OMP_NUM_THREADS=1")
  lapply(strsplit(grep("^RESULT", out, value = TRUE), " "), function(r) r[-1])
}

cat("Per sweep against bayesm::runiregGibbs per draw (CPU, one thread, OMP_NUM_THREADS=1)\n")
cat(sprintf("%-9s %8s %4s %12s %14s %8s %16s\n", "model", "n", "k", "us/sweep",
            "bayesm us/draw", "ratio", "once-per-run %"))
for (n in sizes) {
  for (r in child(n)) {
    per <- as.numeric(r[3]); bayes <- as.numeric(r[4])
    cat(sprintf("%-9s %8d %4s %12.1f %14.1f %8.3f %16.1f\n", r[1], n, r[2], 1e6 * per,
                1e6 * bayes, per / bayes, 100 * as.numeric(r[5])))
  }
}
