# The R blocks of the README, run as they are printed, in order, in one
# session (figures go to a null device, progress lines are dropped): its
# calls must keep running as the argument checks and numerics change, and
# their estimates must hold the truths of the simulated data.  The README sits
# beside the tests in the source tree only.
readme_blocks <- function() {
  readme <- file.path(test_path(), "..", "..", "README.md")
  if (!file.exists(readme)) return(NULL)
  text <- paste(readLines(readme), collapse = "\n")
  blocks <- regmatches(text, gregexpr("(?s)\n```r\n.*?\n```", text, perl = TRUE))[[1]]
  sub("\n```$", "", sub("^\n```r\n", "", blocks))
}

# Runs the blocks one after the other in a new environment and returns it; a
# block that fails is named by its number and first line.
run_blocks <- function(blocks) {
  env <- new.env()
  libpaths <- .libPaths()
  sinks <- sink.number()
  pdf(NULL)
  device <- dev.cur()
  on.exit({
    while (sink.number() > sinks) sink()
    dev.off(device)
    .libPaths(libpaths)
  })
  sink(nullfile())
  for (i in seq_along(blocks))
    tryCatch(eval(parse(text = blocks[[i]]), env), error = function(e)
      stop(sprintf("README block %d (%s) fails: %s", i,
                   sub("\n.*", "", blocks[[i]]), conditionMessage(e)), call. = FALSE))
  env
}

covers <- function(interval, truth) interval[["lower"]] < truth && truth < interval[["upper"]]

test_that("every R block of the README runs and its estimates hold the truths", {
  blocks <- readme_blocks()
  skip_if(is.null(blocks), "README.md is not beside the tests")
  expect_gte(length(blocks), 6)
  env <- run_blocks(blocks)

  # The worked session: the effect of 5 points lies inside each error
  # model's interval, and every model has a log marginal likelihood.
  expect_identical(names(env$models), c("gaussian", "t", "mixture"))
  for (f in env$models) expect_true(covers(env$effect(f), 5))
  expect_true(all(is.finite(vapply(env$models, function(f) f$logmargls$logmarg, 0))))

  # The call with every argument in its place is the session's call: the same
  # band and knots as rdd(ys, margin), and it finds the effect too; the
  # session's fit, which the later blocks read, is still the one printed.
  expect_equal(env$fitall$datintls$p, env$models$gaussian$datintls$p)
  expect_equal(env$fitall$datls$Kls, env$models$gaussian$datls$Kls)
  expect_true(covers(env$effect(env$fitall), 5))
  expect_identical(env$fit, env$models$gaussian)

  # Two cut-offs and covariates: three segments, the W0 block and a spline
  # of 8 knots; the effects at both cut-offs from the joint fit and from each
  # cut-off's own run, the coefficient of income and the term of age.
  fit2 <- env$fit2
  expect_equal(as.vector(fit2$datls$kf), c(8, 8, 8, 1, 7))
  effects <- sd(env$y2) * fit2$atesummary
  for (k in 1:2) {
    expect_true(covers(effects[k, ], c(0.8, 0.5)[k]))
    expect_true(covers(env$effects2[k, ], c(0.8, 0.5)[k]))
  }
  expect_true(covers(sd(env$y2) * fit2$thetasummaryls$beta[env$seg + 1, ], 0.6))
  truth <- env$fage(env$a[env$at])
  expect_gte(mean(env$band[1, ] < truth & truth < env$band[2, ]), 0.85)
  expect_lt(max(abs(rowMeans(env$g) - truth)), 0.15)
})
