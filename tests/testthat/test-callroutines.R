test_that("the library registers its utility routines with their argument counts", {
  calls <- getDLLRegisteredRoutines("korvel")$.Call
  expect_equal(calls[["_korvel_summaryout"]]$numParameters, 1L)
  expect_equal(calls[["_korvel_rndgnew"]]$numParameters, 3L)
})

replications <- function(n = 100, p = 6) {
  set.seed(11)
  matrix(rnorm(n * p, mean = rep(seq_len(p), each = n)), n, p)
}

test_that("summaryout returns the named summary table of R's own statistics", {
  m <- replications()
  s <- .Call("_korvel_summaryout", m)
  expect_equal(dim(s), c(5L, 6L))
  expect_identical(rownames(s), c("mean", "sd", "median", "q.025", "q.975"))
  expect_identical(colnames(s), c("atetrue", "atebayes", "coverbayes", "marg", "ateIK", "coverIK"))
  expected <- rbind(apply(m, 2, mean), apply(m, 2, sd), apply(m, 2, median),
                    apply(m, 2, quantile, probs = 0.025), apply(m, 2, quantile, probs = 0.975))
  expect_equal(unname(s), unname(expected), tolerance = 1e-12)
  expect_equal(s[, "marg"], c(mean = mean(m[, 4]), sd = sd(m[, 4]), median = median(m[, 4]),
                              q.025 = unname(quantile(m[, 4], 0.025)),
                              q.975 = unname(quantile(m[, 4], 0.975))), tolerance = 1e-12)
})

test_that("summaryout takes integer matrices and leaves its argument unchanged", {
  m <- matrix(1:60, 10, 6)
  before <- m
  expect_equal(.Call("_korvel_summaryout", m), .Call("_korvel_summaryout", m * 1.0))
  expect_identical(m, before)
})

test_that("summaryout refuses other shapes and types with R errors", {
  expect_error(.Call("_korvel_summaryout", replications(p = 5)),
               "summaryout: x must have six columns (atetrue, atebayes, coverbayes, marg, ateIK, coverIK), got 5",
               fixed = TRUE)
  expect_error(.Call("_korvel_summaryout", matrix(0, 0, 6)),
               "summaryout: x must hold at least one replication (row), got 0", fixed = TRUE)
  expect_error(.Call("_korvel_summaryout", rnorm(10)), "Not a matrix.", fixed = TRUE)
  expect_error(.Call("_korvel_summaryout", matrix(letters[1:12], 2, 6)),
               "Not compatible with requested type: [type=character; target=double].", fixed = TRUE)
  # Types R's coercion would turn into other numbers without a word.
  m <- replications()
  refused <- list(
    list(x = m + 1i, msg = "summaryout: x must be a numeric matrix, got a complex matrix"),
    list(x = matrix(as.raw(1:60), 10, 6), msg = "summaryout: x must be a numeric matrix, got a raw matrix"),
    list(x = structure(factor(1:60), dim = c(10L, 6L)), msg = "summaryout: x must be a numeric matrix, got a factor"),
    list(x = factor(1:6), msg = "summaryout: x must be a numeric matrix, got a factor"),
    list(x = list(1), msg = "summaryout: x: Not compatible with requested type: [type=list; target=double]."),
    list(x = 1:6, msg = "summaryout: x: Not a matrix."))
  for (case in refused)
    expect_error(.Call("_korvel_summaryout", case$x), case$msg, fixed = TRUE)
  err <- tryCatch(.Call("_korvel_summaryout", rnorm(10)), error = identity)
  expect_s3_class(err, "C++Error")
  # R keeps running and the routine still works.
  expect_equal(dim(.Call("_korvel_summaryout", replications())), c(5L, 6L))
})

test_that("rndgnew continues R's stream of gamma draws", {
  set.seed(42)
  g <- .Call("_korvel_rndgnew", 2, 3, 2.5)
  set.seed(42)
  expect_identical(g, matrix(rgamma(6, 2.5), 2, 3))

  set.seed(7)
  first <- .Call("_korvel_rndgnew", 2, 3, 2.5)
  second <- .Call("_korvel_rndgnew", 2L, 3L, 2.5)
  set.seed(7)
  expect_identical(cbind(first, second), matrix(rgamma(12, 2.5), 2, 6))
})

test_that("rndgnew truncates counts and allows empty results", {
  set.seed(1)
  expect_equal(dim(.Call("_korvel_rndgnew", 2.9, 3, 2.5)), c(2L, 3L))
  expect_equal(dim(.Call("_korvel_rndgnew", 0, 4, 2.5)), c(0L, 4L))
  small <- .Call("_korvel_rndgnew", 50, 1, 0.005)
  expect_true(all(is.finite(small)))
  expect_true(any(small < 0))  # log scale for shapes below 0.01
})

test_that("rndgnew refuses bad arguments with R errors and R keeps running", {
  cases <- list(
    list(args = list("a", 3, 2.5), msg = "Not compatible with requested type: [type=character; target=double]."),
    list(args = list(2, NULL, 2.5), msg = "Not compatible with requested type: [type=NULL; target=double]."),
    list(args = list(numeric(0), 3, 2.5), msg = "Expecting a single value: [extent=0]."),
    list(args = list(NA, 3, 2.5), msg = "rndgnew: the row count nr must be a finite number in the int range, got NA"),
    list(args = list(2, NaN, 2.5), msg = "rndgnew: the column count nc must be a finite number in the int range, got NaN"),
    list(args = list(1e10, 3, 2.5), msg = "rndgnew: the row count nr must be a finite number in the int range, got 10000000000"),
    list(args = list(-1, 3, 2.5), msg = "rndgnew: the row count nr must not be negative, got -1"),
    list(args = list(2, -3.5, 2.5), msg = "rndgnew: the column count nc must not be negative, got -3.5"),
    list(args = list(2, 3, list(1)), msg = "Not compatible with requested type: [type=list; target=double]."),
    list(args = list(1e6, 1e6, 2.5), msg = "bytes of memory available"),
    # Values R's coercion would change without a word, and lengths other
    # than one, named with the argument.
    list(args = list(factor("5"), 3, 2.5), msg = "rndgnew: the row count nr must be a single number, got a factor"),
    list(args = list(2 + 3i, 3, 2.5), msg = "rndgnew: the row count nr must be a single number, got a complex vector"),
    list(args = list(2, as.raw(3), 2.5), msg = "rndgnew: the column count nc must be a single number, got a raw vector"),
    list(args = list(2, 3, factor("2.5")), msg = "rndgnew: the shape must be a single number, got a factor"),
    list(args = list(c(2, 100), 3, 2.5), msg = "rndgnew: the row count nr: Expecting a single value: [extent=2]."),
    list(args = list(2, numeric(0), 2.5), msg = "rndgnew: the column count nc: Expecting a single value: [extent=0]."),
    list(args = list(2, 3, c(2.5, 1)), msg = "rndgnew: the shape: Expecting a single value: [extent=2]."),
    list(args = list(2, 3, list(1)), msg = "rndgnew: the shape: Not compatible with requested type: [type=list; target=double]."),
    # Values printed so that the fault shows.
    list(args = list(2, 3, -1e-300), msg = "rndgnew: the shape must be finite and non-negative, got -1e-300"),
    list(args = list(2, 3, NaN), msg = "rndgnew: the shape must be finite and non-negative, got NaN"),
    list(args = list(2, 3, -Inf), msg = "rndgnew: the shape must be finite and non-negative, got -Inf"),
    list(args = list(-1e-300 - 1, 3, 2.5), msg = "rndgnew: the row count nr must not be negative, got -1"),
    list(args = list(2, -Inf, 2.5), msg = "rndgnew: the column count nc must be a finite number in the int range, got -Inf")
  )
  for (case in cases) {
    expect_error(do.call(.Call, c("_korvel_rndgnew", case$args)), case$msg, fixed = TRUE)
  }
  expect_error(.Call("_korvel_rndgnew", 2, 3, NaN))
  expect_error(.Call("_korvel_rndgnew", 2, 3, -1))
})

test_that("an error leaves the RNG scope balanced", {
  expect_error(.Call("_korvel_rndgnew", 2, 3, "x"))
  expect_error(.Call("_korvel_summaryout", rnorm(3)))
  # After the failed calls set.seed still governs the draws, and the state is
  # written back after each call.
  set.seed(3)
  g <- .Call("_korvel_rndgnew", 1, 4, 3.5)
  after <- runif(1)
  set.seed(3)
  expect_identical(g, matrix(rgamma(4, 3.5), 1, 4))
  expect_identical(after, runif(1))
})
