# The estimation gives bit-identical results whatever the thread count: in a
# child R process started with its own OMP_NUM_THREADS each, and under the
# option korvel.threads in this one.
run_in_child <- function(threads, distribution, hetero) {
  out <- tempfile(fileext = ".rds")
  script <- child_script(c(
    "dat <- rdd_data(n = 300, tau = c(-0.3, 0.4))",
    sprintf("args <- rdd_args(dat, distribution = %s, hetero = %s)",
            deparse(distribution), hetero),
    "set.seed(11)",
    "fit <- rdd_call(args)",
    sprintf("saveRDS(fit, %s)", deparse(out))))
  status <- run_script(script, stdout = FALSE, stderr = FALSE,
                       env = sprintf("OMP_NUM_THREADS=%d", threads))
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

# The mixture's likelihood evaluates its orderings on korvel.threads threads
# (here 150 observations a side over 2,500 orderings, far above the size it
# starts threads at): the result and R's stream after it are the same for 1,
# 4 and 7 threads.
test_that("the mixture gives identical results and stream with 1, 4 and 7 threads", {
  old <- options(korvel.threads = NULL)
  on.exit(options(old))
  dat <- rdd_data(n = 300, tau = 0)
  args <- rdd_args(dat, distribution = "dpm", hetero = TRUE, n0 = 20L, m = 30L)
  run <- function(threads) {
    options(korvel.threads = threads)
    set.seed(17)
    fit <- NULL
    capture.output(fit <- rdd_call(args))
    list(fit = fit, next_uniform = runif(1))
  }
  one <- run(1L)
  expect_true(is.finite(one$fit$logmargls$loglik))
  for (threads in c(4L, 7L)) expect_identical(run(threads), one, label = paste(threads, "threads"))
})

test_that("a bad thread setting is refused before the mixture's run", {
  old <- options(korvel.threads = 0)
  on.exit(options(old))
  args <- rdd_args(rdd_data(n = 100), distribution = "dpm", hetero = TRUE)
  expect_error(rdd_call(args),
               "the option korvel.threads must be a whole number from 1 to 1024, got 0",
               fixed = TRUE)
  options(korvel.threads = "4")
  expect_error(rdd_call(args), "got type character of length 1", fixed = TRUE)
  # The other models start no threads and do not read the setting.
  expect_silent(capture.output(fit <- rdd_call(rdd_args(rdd_data(n = 100)))))
})
