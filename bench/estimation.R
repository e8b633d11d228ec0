# Whole estimations through the registered routine for each error model at
# n = 1,000, 10,000 and 100,000, and the Gaussian one at 1,000,000 (1,000
# burn-in and 5,000 kept draws): seconds, sweeps per second, peak memory (also
# as a multiple of the design's size).  Each estimation runs in a child R
# process (bench/lib/estimation-child.R).  The sweeps run on one thread; the
# mixture's likelihood on korvel.threads threads (KORVEL_BENCH_THREADS, by
# default the machine's cores, at most 8), shown in the threads column.
#   Rscript bench/estimation.R [sizes...]
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "lib", "estimation-child.R"))
args <- commandArgs(trailingOnly = TRUE)
sizes <- if (length(args)) as.integer(args) else c(1000L, 10000L, 100000L, 1000000L)
# Sizes above this run the Gaussian model only (the others take many minutes).
largest_all <- 100000L
n0 <- 1000L
m <- 5000L

cat(sprintf("%-9s %8s %8s %10s %14s %12s %12s %10s\n", "model", "n", "threads", "seconds",
            "sweeps/second", "peak MiB", "design MiB", "x design"))
for (n in sizes) {
  for (name in if (n > largest_all) "gaussian" else names(bench_models)) {
    used <- if (name == "mixture") bench_threads else 1L
    r <- estimation_child(n, bench_models[[name]], n0, m, used)
    # main run (burn-in and kept draws) and the reduced runs of m sweeps each
    reduced <- if (name == "gaussian") 1 else 2
    sweeps <- n0 + m + reduced * m
    cat(sprintf("%-9s %8d %8d %10.2f %14.1f %12.1f %12.1f %10.2f\n", name, n, used, r[1],
                sweeps / r[1], r[2], r[3], r[2] / r[3]))
  }
}
