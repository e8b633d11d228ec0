# Peak memory of a whole estimation through the registered routine for each
# error model at n = 100,000 and 1,000,000, as MiB and as a multiple of the
# design's size (n x k doubles), each in a child R process
# (bench/lib/estimation-child.R).  Short runs, 10 burn-in and 100 kept draws:
# the peak does not depend on the run length, and the mixture's likelihood
# (2 x 2,500 orderings, the longest part at 1,000,000) runs once either way.
# The mixture's likelihood runs on the default thread count (KORVEL_BENCH_THREADS,
# else the machine's cores, at most 8; each thread holds work space of its
# own), the sweeps on one thread.
#   Rscript bench/memory.R [sizes...]
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "lib", "estimation-child.R"))
args <- commandArgs(trailingOnly = TRUE)
sizes <- if (length(args)) as.integer(args) else c(100000L, 1000000L)
n0 <- 10L
m <- 100L

cat(sprintf("%-9s %8s %8s %10s %12s %12s %10s\n", "model", "n", "threads", "seconds",
            "peak MiB", "design MiB", "x design"))
for (n in sizes) {
  for (name in names(bench_models)) {
    used <- if (name == "mixture") bench_threads else 1L
    r <- estimation_child(n, bench_models[[name]], n0, m, used)
    cat(sprintf("%-9s %8d %8d %10.2f %12.1f %12.1f %10.2f\n", name, n, used, r[1], r[2], r[3],
                r[2] / r[3]))
  }
}
