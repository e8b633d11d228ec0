# One whole estimation through the registered routine in a child R process
# (the example's data: one cut-off at 0, n observations), so that its peak
# resident memory is its own: the highest resident memory during the call
# (VmHWM, reset just before it) minus the resident memory before it, so R
# itself and the data y, z, W0 and W are not counted, the result list is.
# threads is the option korvel.threads of the child.  Returns the call's
# seconds, its peak MiB and the design's MiB (n x k doubles).
estimation_child <- function(n, model, n0, m, threads = 1L, covariates = FALSE) {
  script <- tempfile(fileext = ".R")
  writeLines(sprintf('
suppressPackageStartupMessages(library(korvel))
here <- "%s"
source(file.path(here, "lib", "estimation-child.R"))
options(korvel.threads = %dL)
status <- function(field) {
  line <- grep(paste0("^", field), readLines("/proc/self/status"), value = TRUE)
  as.numeric(gsub("[^0-9]", "", line)) / 1024
}
a <- bench_arguments(%d, %s, "%s", %s, %dL, %dL)
invisible(gc())
before <- status("VmRSS")
writeLines("5", "/proc/self/clear_refs")
t0 <- proc.time()[["elapsed"]]
fit <- do.call(.Call, c(list("_korvel_korvelvdxlam0"), unname(a)))
elapsed <- proc.time()[["elapsed"]] - t0
cat("RESULT", elapsed, status("VmHWM") - before, 8 * length(fit$datls$X) / 2^20, "\\n")
', bench_folder, threads, n, covariates, model$distribution, model$hetero, n0, m), script)
  out <- system2(file.path(R.home("bin"), "Rscript"), script, stdout = TRUE, stderr = FALSE)
  res <- strsplit(grep("^RESULT", out, value = TRUE), " ")[[1]]
  as.numeric(res[2:4])
}
# The benchmarks' folder (here: the folder of the calling script); the child
# sources this file from it.
bench_folder <- normalizePath(here)

# The 26 arguments of the call on n observations (set.seed(1); with
# covariates two linear columns W0 and one column W of 8 knots).
bench_arguments <- function(n, covariates, distribution, hetero, n0, m) {
  set.seed(1)
  z <- runif(n, -1, 1)
  y <- ifelse(z < 0, 0.5 + 0.8 * sin(2 * z), 1.5 + 0.6 * z - 0.8 * z^2) + rnorm(n, sd = 0.3)
  W0 <- W <- nknots <- NULL
  quantflag <- integer(0)
  L <- 2
  if (covariates) {
    W0 <- cbind(rnorm(n), rnorm(n))
    W <- cbind(runif(n))
    y <- y + as.vector(W0 %*% c(0.3, -0.2)) + 0.2 * sin(3 * W[, 1])
    nknots <- 8L
    quantflag <- 1L
    L <- 4
  }
  list(y, z, 0, W0, W, c(0.8, 0.2), c(6L, 6L), c(3L, 3L), nknots, 0L, quantflag, c(20L, 20L),
       c(10L, 10L), rep(0, 2 * L), NULL, rep(10, L), rep(1, L), 0.1, 1, distribution, 5, 1, 1,
       n0, m, hetero)
}
# The mixture likelihood's thread count of the benchmarks: KORVEL_BENCH_THREADS,
# by default korvel's own default, the machine's cores, at most 8.
bench_threads <- as.integer(Sys.getenv("KORVEL_BENCH_THREADS", min(parallel::detectCores(), 8L)))

# The error models of the benchmarks: distribution and hetero of the call.
bench_models <- list(gaussian = list(distribution = "gaussian", hetero = FALSE),
                     t = list(distribution = "t", hetero = FALSE),
                     mixture = list(distribution = "dpm", hetero = TRUE))
