# Benchmark of the smoothness-prior samplers (not a test).
#
# A simulated regression-discontinuity design with n = 10,000 observations and
# 30 coefficients (a piecewise-linear ordinate basis of 15 knots on each side
# of the cut-off, a second-difference prior per side) is run through
#   gaussregnclamk_   (Gaussian errors, one variance), and
#   tregnufixedlamk_  (Student-t errors, nu = 4),
# each with 1,000 burn-in and 5,000 kept sweeps.  The time per sweep counts
# the main and the reduced runs together (Gaussian: n0 + 2m sweeps, one
# reduced run; Student-t: n0 + 3m sweeps, two reduced runs).  Beside it:
# bayesm::runiregGibbs (5,000 draws) on the same design and outcome, timed
# per draw.  The Gaussian sampler should take at most 1.5 times as long per
# sweep as runiregGibbs per draw.
#
# Run with `make bench` (which installs korvel and bayesm).  The korvel
# library is reached through a small compiled entry (samplers_bench.cpp)
# linked against the installed korvel shared library.

suppressPackageStartupMessages({
  library(korvel)
  library(bayesm)
})

args <- commandArgs(FALSE)
here <- dirname(normalizePath(sub("^--file=", "", args[grep("^--file=", args)])))
libs <- system.file("libs", package = "korvel")
Sys.setenv(PKG_CPPFLAGS = paste0("-I", file.path(dirname(here), "src"), " -DARMA_PRINT_EXCEPTIONS"),
           PKG_LIBS = paste0(file.path(libs, "korvel.so"), " -Wl,-rpath,", libs))
Rcpp::sourceCpp(file.path(here, "samplers_bench.cpp"), rebuild = TRUE)

hat <- function(z, knots) {
  h <- knots[2] - knots[1]
  pmax(0, 1 - abs(outer(z, knots, "-")) / h)
}

set.seed(20240101)
n <- 10000; M <- 15; n0 <- 1000; m <- 5000; nu <- 4
z <- sort(runif(n, -1, 1))
left <- z < 0
X <- matrix(0, n, 2 * M)
X[left, 1:M] <- hat(z[left], seq(-1, 0, length.out = M))
X[!left, M + 1:M] <- hat(z[!left], seq(0, 1, length.out = M))
y <- ifelse(left, sin(2 * z), 1 + z - z^2) + 0.3 * rnorm(n)
D <- diff(diag(M), differences = 2)
K <- crossprod(D) + 0.01 * diag(M)
A0inv <- rbind(cbind(K, 0 * K), cbind(0 * K, K))
s2mean <- 0.1; s2sd <- 0.1

gauss <- benchsampler("gaussian", y, X, A0inv, c(M, M), list(K, K), s2mean, s2sd, nu, n0, m)
tdist <- benchsampler("t", y, X, A0inv, c(M, M), list(K, K), s2mean, s2sd, nu, n0, m)

# runiregGibbs: same design and outcome, prior precision A0inv at lam = 1.
a <- s2mean^2 / s2sd^2 + 2
bayes <- system.time(
  runiregGibbs(Data = list(y = y, X = X),
               Prior = list(betabar = rep(0, ncol(X)), A = A0inv, nu = 2 * a,
                            ssq = (a - 1) * s2mean / a),
               Mcmc = list(R = m, keep = 1, nprint = 0)))[["elapsed"]]

per_gauss <- gauss$seconds / (n0 + 2 * m)
per_t <- tdist$seconds / (n0 + 3 * m)
per_bayesm <- bayes / m
cat(sprintf("design: n = %d, k = %d; %d burn-in and %d kept sweeps\n", n, ncol(X), n0, m))
cat(sprintf("gaussregnclamk_       %8.1f us per sweep (%.2f s total)\n", 1e6 * per_gauss, gauss$seconds))
cat(sprintf("tregnufixedlamk_      %8.1f us per sweep (%.2f s total)\n", 1e6 * per_t, tdist$seconds))
cat(sprintf("bayesm::runiregGibbs  %8.1f us per draw  (%.2f s total)\n", 1e6 * per_bayesm, bayes))
ratio <- per_gauss / per_bayesm
cat(sprintf("gaussregnclamk_ / runiregGibbs: %.2f (%s)\n", ratio,
            if (ratio <= 1.5) "within the 1.5 limit" else "ABOVE the 1.5 limit"))
cat(sprintf("tregnufixedlamk_ / gaussregnclamk_: %.2f\n", per_t / per_gauss))
