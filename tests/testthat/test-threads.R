# The estimation gives bit-identical results whatever the thread count: each
# run happens in a child R process started with its own OMP_NUM_THREADS.
run_in_child <- function(threads, distribution, hetero) {
  out <- tempfile(fileext = ".rds")
  script <- tempfile(fileext = ".R")
  writeLines(c(
    "suppressPackageStartupMessages(library(korvel))",
    sprintf("source(%s)", deparse(test_path("helper-estimation.R"))),
    "dat <- rdd_data(n = 300, tau = c(-0.3, 0.4))",
    sprintf("args <- rdd_args(dat, distribution = %s, hetero = %s)",
            deparse(distribution), hetero),
    "set.seed(11)",
    "fit <- rdd_call(args)",
    sprintf("saveRDS(fit, %s)", deparse(out))), script)
  status <- system2(file.path(R.home("bin"), "Rscript"), script, stdout = FALSE,
                    stderr = FALSE,
                    env = c(sprintf("OMP_NUM_THREADS=%d", threads),
                            sprintf("R_LIBS=%s", paste(.libPaths(), collapse = ":"))))
  expect_identical(status, 0L)
  readRDS(out)
}

test_that("results are identical with 1 and 4 threads", {
  for (model in list(c("t", "FALSE"), c("dpm", "TRUE"), c("gaussian", "TRUE"))) {
    one <- run_in_child(1L, model[1], model[2])
    four <- run_in_child(4L, model[1], model[2])
    expect_identical(one, four, label = model[1])
  }
})
