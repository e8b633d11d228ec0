# Whole estimations through the registered routine for each error model at
# n = 1,000, 10,000 and 100,000, and the Gaussian one at 1,000,000 (1,000
# burn-in and 5,000 kept draws): seconds, sweeps per second, peak memory and
# the design's size.  Each estimation runs in a child R process so that its
# peak resident memory (VmHWM) is its own; the library starts no threads of
# its own, so every run is on one thread.
#   Rscript bench/estimation.R [sizes...]
args <- commandArgs(trailingOnly = TRUE)
sizes <- if (length(args)) as.integer(args) else c(1000L, 10000L, 100000L, 1000000L)
# Sizes above this run the Gaussian model only (the others take many minutes).
largest_all <- 100000L
models <- list(gaussian = list(distribution = "gaussian", hetero = FALSE),
               t = list(distribution = "t", hetero = FALSE),
               mixture = list(distribution = "dpm", hetero = TRUE))
n0 <- 1000L
m <- 5000L

child <- function(n, model) {
  script <- tempfile(fileext = ".R")
  writeLines(sprintf('
suppressPackageStartupMessages(library(korvel))
set.seed(1)
n <- %d
z <- runif(n, -1, 1)
y <- ifelse(z < 0, 0.5 + 0.8 * sin(2 * z), 1.5 + 0.6 * z - 0.8 * z^2) + rnorm(n, sd = 0.3)
t0 <- proc.time()[["elapsed"]]
fit <- .Call("_korvel_korvelvdxlam0", y, z, 0, NULL, NULL, c(0.8, 0.2), c(6L, 6L), c(3L, 3L),
             NULL, 0L, integer(0), c(20L, 20L), c(10L, 10L), c(0, 0, 0, 0), NULL, c(10, 10),
             c(1, 1), 0.1, 1, "%s", 5, 1, 1, %dL, %dL, %s)
elapsed <- proc.time()[["elapsed"]] - t0
hwm <- grep("^VmHWM", readLines("/proc/self/status"), value = TRUE)
cat("RESULT", elapsed, as.numeric(gsub("[^0-9]", "", hwm)) / 1024,
    8 * length(fit$datls$X) / 2^20, "\\n")
', n, model$distribution, n0, m, model$hetero), script)
  out <- system2(file.path(R.home("bin"), "Rscript"), script, stdout = TRUE, stderr = FALSE)
  res <- strsplit(grep("^RESULT", out, value = TRUE), " ")[[1]]
  as.numeric(res[2:4])
}

cat(sprintf("%-9s %8s %8s %10s %14s %12s %12s\n", "model", "n", "threads", "seconds",
            "sweeps/second", "peak MiB", "design MiB"))
for (n in sizes) {
  for (name in if (n > largest_all) "gaussian" else names(models)) {
    r <- child(n, models[[name]])
    # main run (burn-in and kept draws) and the reduced runs of m sweeps each
    reduced <- if (name == "gaussian") 1 else 2
    sweeps <- n0 + m + reduced * m
    cat(sprintf("%-9s %8d %8d %10.2f %14.1f %12.1f %12.1f\n", name, n, 1L, r[1], sweeps / r[1],
                r[2], r[3]))
  }
}
