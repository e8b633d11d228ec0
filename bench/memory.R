# Peak memory of a whole estimation through the registered routine for each
# error model at n = 100,000 and 1,000,000 (the mixture, whose likelihood
# takes about ten minutes at 1,000,000, at 100,000 only; short runs: 10
# burn-in and 100 kept draws, the peak does not depend on the run length), as
# MiB and as a multiple of the design's size (n x k doubles).  Each
# estimation runs in a child R process; the peak is the highest resident
# memory during the call (VmHWM, reset just before it) minus the resident
# memory before it, so R itself and the data y and z are not counted, the
# result list is.
#   Rscript bench/memory.R [sizes...]
args <- commandArgs(trailingOnly = TRUE)
sizes <- if (length(args)) as.integer(args) else c(100000L, 1000000L)
models <- list(gaussian = list(distribution = "gaussian", hetero = FALSE),
               t = list(distribution = "t", hetero = FALSE),
               mixture = list(distribution = "dpm", hetero = TRUE))
# Sizes above this run the Gaussian and Student-t models only.
largest_all <- 100000L
n0 <- 10L
m <- 100L

child <- function(n, model) {
  script <- tempfile(fileext = ".R")
  writeLines(sprintf('
suppressPackageStartupMessages(library(korvel))
set.seed(1)
n <- %d
z <- runif(n, -1, 1)
y <- ifelse(z < 0, 0.5 + 0.8 * sin(2 * z), 1.5 + 0.6 * z - 0.8 * z^2) + rnorm(n, sd = 0.3)
status <- function(field) {
  line <- grep(paste0("^", field), readLines("/proc/self/status"), value = TRUE)
  as.numeric(gsub("[^0-9]", "", line)) / 1024
}
invisible(gc())
before <- status("VmRSS")
writeLines("5", "/proc/self/clear_refs")
t0 <- proc.time()[["elapsed"]]
fit <- .Call("_korvel_korvelvdxlam0", y, z, 0, NULL, NULL, c(0.8, 0.2), c(6L, 6L), c(3L, 3L),
             NULL, 0L, integer(0), c(20L, 20L), c(10L, 10L), c(0, 0, 0, 0), NULL, c(10, 10),
             c(1, 1), 0.1, 1, "%s", 5, 1, 1, %dL, %dL, %s)
elapsed <- proc.time()[["elapsed"]] - t0
cat("RESULT", elapsed, status("VmHWM") - before, 8 * length(fit$datls$X) / 2^20, "\\n")
', n, model$distribution, n0, m, model$hetero), script)
  out <- system2(file.path(R.home("bin"), "Rscript"), script, stdout = TRUE, stderr = FALSE)
  res <- strsplit(grep("^RESULT", out, value = TRUE), " ")[[1]]
  as.numeric(res[2:4])
}

cat(sprintf("%-9s %8s %8s %10s %12s %12s %10s\n", "model", "n", "threads", "seconds",
            "peak MiB", "design MiB", "x design"))
for (n in sizes) {
  for (name in if (n > largest_all) c("gaussian", "t") else names(models)) {
    r <- child(n, models[[name]])
    cat(sprintf("%-9s %8d %8d %10.2f %12.1f %12.1f %10.2f\n", name, n, 1L, r[1], r[2], r[3],
                r[2] / r[3]))
  }
}
