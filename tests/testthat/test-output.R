# Progress lines go through R's console: capture.output (and so sink) sees
# them, and a run under Rscript still writes them to standard output.

# A mixture run of 1,000 sweeps: one progress block (every 1,000 sweeps), the
# posterior means and the closing lines.
mixture_args <- function() {
  rdd_args(rdd_data(), distribution = "dpm", hetero = TRUE, n0 = 900L, m = 100L)
}

mixture_lines <- c("this is g1000", "this is tau20", "this is tau21", "this is lamst1",
                   "this is lam1", "this is alpha0",
                   "this is number of clusters to the left of tau", "this is alpha1",
                   "this is number of clusters to the right of tau", "****************",
                   "POSTERIOR MEAN", "tau20", "tau21", "lambast", "lambda", "alpha0", "alpha1",
                   "calculating log-likelihood ...", "done ",
                   "calculating marginal likelihood and various summaries ")

numbers <- function(line) scan(text = line, quiet = TRUE)

test_that("capture.output receives the posterior-mean block of a Gaussian run", {
  args <- rdd_args(rdd_data(), n0 = 50L, m = 200L)
  set.seed(5)
  out <- capture.output(fit <- rdd_call(args))
  expect_s3_class(fit, "korvel")
  # label lines, value lines, and the empty line after each Armadillo row
  expect_identical(out[c(1, 2, 4, 6, 7, 9, 10, 11)],
                   c("POSTERIOR MEAN", "s2", "lambast", "", "lambda", "",
                     "****************",
                     "starting marginal likelihood calculation by Varnel (1995)"))
  expect_length(out, 11)
  # the printed values are the posterior means of the returned draws
  expect_equal(numbers(out[3]), mean(fit$thetamls$s2), tolerance = 1e-5)
  expect_equal(numbers(out[5]), unname(colMeans(fit$thetamls$lam)), tolerance = 1e-3)
  expect_equal(numbers(out[8]), numbers(out[5]))  # lamc = 1: lambda equals lambast
})

test_that("capture.output receives the progress block of a sweep", {
  set.seed(5)
  out <- capture.output(fit <- rdd_call(mixture_args()))
  expect_true(all(mixture_lines %in% out))
  expect_identical(out[1], "this is g1000")
  expect_identical(tail(out, 1), "calculating marginal likelihood and various summaries ")
  # the block reports the sweep just finished: the last kept draw
  s2 <- fit$thetamls$s2[100, ]
  nu <- fit$logmargls$nuval
  expect_equal(numbers(out[3]), unname(s2[1]) * (nu - 2) / nu, tolerance = 1e-5)
})

test_that("under Rscript the progress lines reach standard output, and sink diverts them", {
  sunk <- tempfile(fileext = ".txt")
  out <- run_child(c(
    "args <- rdd_args(rdd_data(), distribution = 'dpm', hetero = TRUE, n0 = 900L, m = 100L)",
    "set.seed(5)",
    "invisible(rdd_call(args))",
    "cat('FIRST RUN DONE\\n')",
    sprintf("sink(%s)", deparse(sunk)),
    "set.seed(5)",
    "invisible(rdd_call(args))",
    "sink()",
    "cat('SECOND RUN DONE\\n')"))
  first <- seq_len(match("FIRST RUN DONE", out) - 1)
  expect_true(all(mixture_lines %in% out[first]))
  # the sunk run wrote to the file only
  expect_identical(out[-first], c("FIRST RUN DONE", "SECOND RUN DONE"))
  expect_identical(readLines(sunk), out[first])
})
