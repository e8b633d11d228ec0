# Succeeding and failing calls of the three .Call routines, run under
# valgrind by tools/memcheck.
suppressPackageStartupMessages(library(korvel))
set.seed(1)
n <- 80
z <- runif(n, -1, 1)
y <- ifelse(z < 0, 0.5 + 0.8 * sin(2 * z), 1.5 + 0.6 * z) + rnorm(n, sd = 0.3)
estimate <- function(..., y. = y, distribution = "gaussian", hetero = FALSE, m = 25L) {
  .Call("_korvel_korvelvdxlam0", y., z, 0, NULL, NULL, c(0.8, 0.2), c(4L, 4L), c(3L, 3L),
        NULL, 0L, integer(0), c(10L, 10L), c(5L, 5L), rep(0, 4), NULL, c(10, 10), c(1, 1),
        0.1, 1, distribution, 5, 1, 1, 5L, m, hetero)
}
# Failing calls end in an R error; what counts here is memory, not the outcome.
fails <- function(expr) invisible(tryCatch(expr, error = identity))

invisible(estimate())
invisible(estimate(distribution = "t", hetero = TRUE))
invisible(estimate(distribution = "dpm", hetero = TRUE))
# The mixture's likelihood on threads (the run above has one: OMP_NUM_THREADS=1).
options(korvel.threads = 4L)
invisible(estimate(distribution = "dpm", hetero = TRUE))
options(korvel.threads = NULL)
fails(estimate(y. = c(NA, y[-1])))
fails(estimate(m = 5L))
fails(estimate(y. = factor(y)))
invisible(.Call("_korvel_summaryout", matrix(rnorm(60), 10, 6)))
fails(.Call("_korvel_summaryout", rnorm(3)))
fails(.Call("_korvel_summaryout", matrix(rnorm(50), 10, 5)))
invisible(.Call("_korvel_rndgnew", 3, 4, 2.5))
fails(.Call("_korvel_rndgnew", "a", 4, 2.5))
fails(.Call("_korvel_rndgnew", -1, 4, 2.5))
cat("memcheck calls done\n")
