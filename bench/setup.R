# The set-up of an estimation against a reference build: the README's call
# (one cut-off at 0, p = c(1 - s, s), mz 6, mzdel 3, nminfar 20, nminnear 10)
# at n observations, timed through the registered routine in child R
# processes that alternate between the two builds, each on one core
# (taskset), the fastest of reps runs kept.  Cases: without covariates and
# with three columns of W0 and two spline columns of W (nknots 8, quantile
# and walked knots), each as set-up alone (n0 0, m 21) and as the whole run
# (n0 1000, m 5000); and requests the data set refuses (a copy among the
# columns of W0, z on a grid of 0.5), timed to the refusal.
#   Rscript bench/setup.R [--n 1e6] [--reps 8] [--core 3] [--cases a,b] reference candidate
# reference and candidate are library folders holding korvel; the ratios are
# candidate over reference.  SETUP_BENCH_DEBUG=1 shows what the children write to
# their error stream (the refusals' messages).
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "lib", "load.R"))

args <- commandArgs(trailingOnly = TRUE)
option <- function(name, default) {
  at <- match(paste0("--", name), args)
  if (is.na(at)) default else args[at + 1]
}
n <- as.numeric(option("n", 1e6))
reps <- as.integer(option("reps", 8))
core <- as.integer(option("core", 3))
options_at <- which(startsWith(args, "--"))
libs <- if (length(options_at)) args[-c(options_at, options_at + 1)] else args
stopifnot(length(libs) == 2)
names(libs) <- c("reference", "candidate")

# Each case: the data-set arguments of the call and its sweeps.
cases <- list(
  plain_setup = list(covariates = FALSE, n0 = 0L, m = 21L, grid = 0),
  plain_whole = list(covariates = FALSE, n0 = 1000L, m = 5000L, grid = 0),
  covariates_setup = list(covariates = TRUE, n0 = 0L, m = 21L, grid = 0),
  covariates_whole = list(covariates = TRUE, n0 = 1000L, m = 5000L, grid = 0),
  refused_copy = list(covariates = "copy", n0 = 0L, m = 21L, grid = 0),
  refused_grid = list(covariates = FALSE, n0 = 0L, m = 21L, grid = 0.5))
chosen <- option("cases", paste(names(cases), collapse = ","))
cases <- cases[strsplit(chosen, ",")[[1]]]

child <- function(lib, case) {
  script <- tempfile(fileext = ".R")
  writeLines(sprintf('
suppressPackageStartupMessages(library(korvel, lib.loc = "%s"))
set.seed(1)
n <- %.0f
z <- runif(n, -1, 1)
y <- ifelse(z < 0, 0.5 + 0.8 * sin(2 * z), 1.5 + 0.6 * z - 0.8 * z^2) + rnorm(n, sd = 0.3)
y <- (y - mean(y)) / sd(y)
if (%s > 0) z <- round(z / %s) * %s
W0 <- W <- nknots <- NULL
quantflag <- integer(0)
covariates <- "%s"
if (covariates != "FALSE") {
  W0 <- matrix(rnorm(3 * n), n, 3)
  if (covariates == "copy") W0[, 3] <- 2 * W0[, 1]
  W <- matrix(runif(2 * n), n, 2)
  nknots <- c(8L, 8L)
  quantflag <- c(1L, 0L)
}
# prior blocks: 2 segments, W0, a column of W each; prior values: 2 a
# segment, 1 a column of W0, 2 a spline column of W
ncols <- function(M) if (is.null(M)) 0 else ncol(M)
blocks <- 2 + (ncols(W0) > 0) + ncols(W)
values <- 4 + ncols(W0) + 2 * ncols(W)
s <- 0.2 * (n / 500)^(-1/5)
sink(nullfile())
t0 <- proc.time()[["elapsed"]]
fit <- tryCatch(.Call("_korvel_korvelvdxlam0", y, z, 0, W0, W, c(1 - s, s), c(6L, 6L), c(3L, 3L),
                      nknots, 0L, quantflag, c(20L, 20L), c(10L, 10L), rep(0, values), NULL,
                      rep(10, blocks), rep(1, blocks), 0.5, 0.5, "gaussian", 5, 1, 1, %dL, %dL,
                      FALSE), error = function(e) { message(conditionMessage(e)); NULL })
elapsed <- proc.time()[["elapsed"]] - t0
sink()
cat("RESULT", elapsed, is.null(fit), "\\n")
', lib, n, case$grid, case$grid, case$grid, case$covariates, case$n0, case$m), script)
  out <- system2("taskset", c("-c", core, file.path(R.home("bin"), "Rscript"), script),
                 stdout = TRUE, stderr = if (nzchar(Sys.getenv("SETUP_BENCH_DEBUG"))) "" else FALSE)
  unlink(script)
  res <- strsplit(grep("^RESULT", out, value = TRUE), " ")[[1]]
  c(seconds = as.numeric(res[2]), refused = as.logical(res[3]))
}

cat(sprintf("n = %.0f, fastest of %d alternating runs on core %d; %s\n", n, reps, core,
            machine_load()))
cat(sprintf("reference %s\ncandidate %s\n", libs[1], libs[2]))
cat(sprintf("%-18s %10s %10s %8s %8s\n", "case", "reference", "candidate", "ratio", "refused"))
for (name in names(cases)) {
  best <- c(reference = Inf, candidate = Inf)
  refused <- c(reference = NA, candidate = NA)
  for (r in seq_len(reps)) {
    order <- if (r %% 2 == 1) names(libs) else rev(names(libs))
    for (which in order) {
      res <- child(libs[[which]], cases[[name]])
      best[which] <- min(best[which], res[["seconds"]])
      refused[which] <- as.logical(res[["refused"]])
    }
  }
  cat(sprintf("%-18s %10.3f %10.3f %8.3f %8s\n", name, best[1], best[2], best[2] / best[1],
              paste(ifelse(refused, "yes", "no"), collapse = "/")))
}
