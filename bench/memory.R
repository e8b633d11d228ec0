# Peak memory of whole estimations through the registered routine against
# the memory guard's count of their stores (the largest moment of the run):
# each error model at n = 10,000, 100,000 and 1,000,000, without and with
# covariates (two columns W0, one column W of 8 knots), on 1 and 8 threads
# (the mixture's likelihood uses them; the sweeps run on one thread), each in
# a child R process (bench/lib/estimation-child.R: the highest resident
# memory during the call above that of the process holding R and the data).
# Short runs, 10 burn-in and 100 kept draws.  What depends on the run length
# is R's summaries of the draws (coda's effectiveSize and mcmc objects, R's
# garbage until its next collection), measured with the Gaussian model at
# n = 1,000: 2.3 MiB at 100 kept draws, 46 at 5,000, 70 at 20,000 and 99 at
# 50,000 (about 9 KB a draw up to 5,000, 1 to 1.6 KB a draw beyond).  On
# long runs it dominates the peak up to about n = 100,000 (the Gaussian peak
# at 5,000 draws is 53 MiB there, 102 at n = 300,000): the mixture at
# n = 100,000 on one thread peaks at 33 MiB with these runs and at 54 MiB with
# 1,000 burn-in and 5,000 kept draws; at n = 1,000,000 the Gaussian peak is
# 307 MiB either way.  The mixture's likelihood (2 x 2,500 orderings) runs
# once either way; its work space depends on the thread count.
#   Rscript bench/memory.R [sizes...]     (KORVEL_BENCH_THREADS: "1 8")
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "lib", "estimation-child.R"))
source(file.path(here, "lib", "native.R"))
link_korvel(here)
Rcpp::sourceCpp(file.path(here, "memory_count.cpp"))
args <- commandArgs(trailingOnly = TRUE)
sizes <- if (length(args)) as.integer(args) else c(10000L, 100000L, 1000000L)
threads <- as.integer(strsplit(Sys.getenv("KORVEL_BENCH_THREADS", "1 8"), " ")[[1]])
n0 <- 10L
m <- 100L

cat(sprintf("%-9s %8s %4s %7s %8s %10s %10s %8s\n", "model", "n", "cov", "threads", "seconds",
            "peak MiB", "count MiB", "count/peak"))
for (n in sizes) {
  for (covariates in c(FALSE, TRUE)) {
    for (name in names(bench_models)) {
      for (used in threads) {
        model <- bench_models[[name]]
        r <- estimation_child(n, model, n0, m, used, covariates)
        options(korvel.threads = used)
        count <- countedbytes(bench_arguments(n, covariates, model$distribution, model$hetero,
                                              n0, m)) / 2^20
        cat(sprintf("%-9s %8d %4d %7d %8.2f %10.1f %10.1f %8.2f\n", name, n, covariates, used,
                    r[1], r[2], count, count / r[2]))
      }
    }
  }
}
