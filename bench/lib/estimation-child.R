# One whole estimation through the registered routine in a child R process
# (the example's data: one cut-off at 0, n observations), so that its peak
# resident memory is its own: the highest resident memory during the call
# (VmHWM, reset just before it) minus the resident memory before it, so R
# itself and the data y and z are not counted, the result list is.  threads
# is the option korvel.threads of the child.  Returns the call's seconds, its
# peak MiB and the design's MiB (n x k doubles).
estimation_child <- function(n, model, n0, m, threads = 1L) {
  script <- tempfile(fileext = ".R")
  writeLines(sprintf('
suppressPackageStartupMessages(library(korvel))
options(korvel.threads = %dL)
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
', threads, n, model$distribution, n0, m, model$hetero), script)
  out <- system2(file.path(R.home("bin"), "Rscript"), script, stdout = TRUE, stderr = FALSE)
  res <- strsplit(grep("^RESULT", out, value = TRUE), " ")[[1]]
  as.numeric(res[2:4])
}

# The mixture likelihood's thread count of the benchmarks: KORVEL_BENCH_THREADS,
# by default korvel's own default, the machine's cores, at most 8.
bench_threads <- as.integer(Sys.getenv("KORVEL_BENCH_THREADS", min(parallel::detectCores(), 8L)))

# The error models of the benchmarks: distribution and hetero of the call.
bench_models <- list(gaussian = list(distribution = "gaussian", hetero = FALSE),
                     t = list(distribution = "t", hetero = FALSE),
                     mixture = list(distribution = "dpm", hetero = TRUE))
