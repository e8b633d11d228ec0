# Peak memory of a whole estimation through the registered routine for each
# error model at n = 100,000 and 1,000,000 (the mixture, whose likelihood
# takes about ten minutes at 1,000,000, at 100,000 only; short runs: 10
# burn-in and 100 kept draws, the peak does not depend on the run length), as
# MiB and as a multiple of the design's size (n x k doubles), each in a child
# R process (bench/lib/estimation-child.R).
#   Rscript bench/memory.R [sizes...]
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "lib", "estimation-child.R"))
args <- commandArgs(trailingOnly = TRUE)
sizes <- if (length(args)) as.integer(args) else c(100000L, 1000000L)
# Sizes above this run the Gaussian and Student-t models only.
largest_all <- 100000L
n0 <- 10L
m <- 100L

cat(sprintf("%-9s %8s %8s %10s %12s %12s %10s\n", "model", "n", "threads", "seconds",
            "peak MiB", "design MiB", "x design"))
for (n in sizes) {
  for (name in if (n > largest_all) c("gaussian", "t") else names(bench_models)) {
    r <- estimation_child(n, bench_models[[name]], n0, m)
    cat(sprintf("%-9s %8d %8d %10.2f %12.1f %12.1f %10.2f\n", name, n, 1L, r[1], r[2], r[3],
                r[2] / r[3]))
  }
}
