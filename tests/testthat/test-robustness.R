# Requests run in a child R process, so that a crash cannot take the test run
# down: every malformed request must end with an R error whose message names
# the argument, every valid extreme request must return finite summaries, and
# the child must survive to the end.

run_child <- function(lines, stderr = FALSE) {
  script <- tempfile(fileext = ".R")
  writeLines(c(
    "suppressPackageStartupMessages(library(korvel))",
    sprintf("source(%s)", deparse(normalizePath(test_path("helper-estimation.R")))),
    lines), script)
  system2(file.path(R.home("bin"), "Rscript"), script, stdout = TRUE, stderr = stderr,
          env = paste0("R_LIBS=", paste(.libPaths(), collapse = ":")))
}

# The child ran to its end and printed no line starting with marker.
expect_child_clean <- function(out, marker) {
  expect_match(tail(out, 1), "^SURVIVED")
  bad <- grep(marker, out, value = TRUE)
  expect(length(bad) == 0, paste(bad, collapse = "\n"))
}

test_that("malformed requests give R errors naming the argument and R keeps running", {
  out <- run_child(c(
    "dat <- rdd_data(n = 120)",
    "W1 <- matrix(runif(120), 120, 1)",
    "cases <- list(",
    # case, then a pattern the error message must match
    "  list(list(y = NULL), '^y: Not compatible.*NULL'), list(list(y = 'a'), '^y: Not compatible.*character'),",
    "  list(list(y = numeric(0)), 'y and z'), list(list(z = numeric(0)), 'y and z'),",
    "  list(list(y = c(dat$y, 1)), 'y and z'),",
    "  list(list(y = c(dat$y[1:6], NA, dat$y[-(1:7)])), '^y must be finite: element 7 is NA'),",
    "  list(list(y = c(NaN, dat$y[-1])), '^y must be finite: element 1 is NaN'),",
    "  list(list(y = factor(dat$y)), '^y must be a numeric vector, got a factor'),",
    "  list(list(z = factor(dat$z)), '^z must be a numeric vector, got a factor'),",
    "  list(list(y = dat$y + 1i), '^y must be a numeric vector, got a complex vector'),",
    "  list(list(y = cbind(dat$y, dat$y)[1:60, ]), '^y must be a numeric vector, got a matrix with 2 columns'),",
    "  list(list(z = c(NA, dat$z[-1])), '^z must be finite: element 1 is NA'),",
    "  list(list(z = c(NaN, dat$z[-1])), '^z must be finite: element 1 is NaN'),",
    "  list(list(z = c(Inf, dat$z[-1])), '^z must be finite: element 1 is Inf'),",
    "  list(list(tau = numeric(0)), '^tau must hold at least one cut-off'),",
    "  list(list(tau = c(0.5, -0.5)), 'cut-off'), list(list(tau = NA_real_), '^tau must be finite'),",
    "  list(list(tau = c(0, 0)), 'cut-off'), list(list(p = numeric(0)), 'p needs'),",
    "  list(list(p = c(NA, 0.2)), '^p must be finite: element 1 is NA'), list(list(p = c(1.5, 0.2)), 'p must lie'),",
    "  list(list(mz = integer(0)), 'mz needs'), list(list(mz = c(-3L, 4L)), 'mz must not be negative in segment 0, got -3'),",
    "  list(list(mz = c(1e6L, 4L)), 'mz asks for 1000000 knots in segment 0'),",
    "  list(list(mzdel = c(-1L, 3L)), 'mzdel must not be negative in segment 0'), list(list(mzdel = 'x'), '^mzdel: Not compatible'),",
    "  list(list(mzdel = c(.Machine$integer.max, 3L)), 'mzdel asks for 2147483647 knots'),",
    "  list(list(mzdel = c(1e6L, 3L)), 'mzdel asks for'),",
    "  list(list(nminfar = c(-5L, 10L)), 'nminfar'), list(list(nminnear = c(.Machine$integer.max, 5L)), 'nminnear asks for 2147483647 observations per knot step in segment 0'),",
    "  list(list(nminfar = c(NA, 10L)), '^nminfar must not be missing'),",
    "  list(list(beta0 = numeric(0)), 'beta0: the prior values hold 0 entries'), list(list(beta0 = c(0, 0, 0)), 'beta0'),",
    "  list(list(beta0 = c(0, Inf, 0, 0)), '^beta0 must be finite: element 2 is Inf'),",
    "  list(list(lamsd = 'a'), '^lamsd: Not compatible.*character'), list(list(lamsd = numeric(0)), 'lamsd'),",
    "  list(list(lamsd = c(10, NA)), '^lamsd must be finite: element 2 is NA'),",
    "  list(list(lamsd = c(1e300, 10)), 'gamma shape a0 \\\\(from lam0 and lamsd\\\\) must lie between 1e-150 and 1e\\\\+12, got 0'),",
    "  list(list(lamc = numeric(0)), 'lamc'), list(list(lamc = c(1, NaN)), '^lamc must be finite: element 2 is NaN'),",
    "  list(list(lamc = c(1e-300, 1)), 'lam0/lamc \\\\(from lam0 and lamc\\\\)'),",
    "  list(list(lam0 = numeric(0)), 'lam0'), list(list(lam0 = c(-1, -1)), 'lam0'),",
    "  list(list(lam0 = c(NaN, 1)), '^lam0 must be finite: element 1 is NaN'),",
    "  list(list(lam0 = c(1e-300, 1)), 'from lam0 and lamsd'),",
    "  list(list(s2mean = NA_real_), '^s2mean must be finite, got NA'), list(list(s2mean = -1), 's2mean'),",
    "  list(list(s2sd = 0), 's2sd'), list(list(s2mean = Inf), '^s2mean must be finite, got Inf'),",
    "  list(list(s2mean = 1e300), 'from s2mean and s2sd'),",
    "  list(list(distribution = 'dpm', hetero = TRUE, alphasd = 1e-10), 'gamma shape of alpha \\\\(from alphamean and alphasd\\\\)'),",
    "  list(list(s2mean = c(1, 2)), '^s2mean: Expecting a single value: \\\\[extent=2\\\\]'), list(list(distribution = character(0)), '^distribution: Expecting a single string'),",
    "  list(list(distribution = NA_character_, nuval = NA), '^nuval must be finite, got NA'),",
    "  list(list(distribution = 't', nuval = -2), 'degrees of freedom'), list(list(distribution = 't', nuval = 0), 'degrees of freedom'),",
    "  list(list(distribution = 't', nuval = NaN), '^nuval must be finite, got NaN'),",
    "  list(list(distribution = 'dpm', hetero = TRUE, alphamean = -1), 'alphamean'),",
    "  list(list(distribution = 'dpm', hetero = TRUE, alphasd = 0), 'alphasd'),",
    "  list(list(distribution = 'dpm', hetero = TRUE, alphasd = NA), '^alphasd must be finite, got NA'),",
    "  list(list(distribution = 'dpm', hetero = TRUE, nuval = Inf), '^nuval must be finite, got Inf'),",
    "  list(list(n0 = -1L), 'n0'), list(list(n0 = NA_integer_), 'burn-in length n0'),",
    "  list(list(m = 0L), 'm must exceed'), list(list(m = -5L), 'm must exceed'),",
    "  list(list(m = NA_integer_), 'kept draws m'), list(list(m = integer(0)), '^m: Expecting a single value'),",
    "  list(list(m = 1e9L), 'the store of beta draws needs .* bytes .*physical memory'),",
    "  list(list(hetero = logical(0)), 'hetero'), list(list(hetero = 'a'), '^hetero: Not compatible.*logical'),",
    "  list(list(W0 = 1:120), '^W0: Not a matrix'), list(list(W0 = matrix(1, 5, 1)), 'W0|rows'),",
    "  list(list(W0 = matrix(NaN, 120, 1)), '^W0 must be finite: row 1, column 1 is NaN'),",
    "  list(list(W = matrix(runif(50), 50, 1), nknots = 5L, quantflag = 1L), 'W|rows'),",
    "  list(list(W = W1, nknots = NULL), 'NULL|nknots'),",
    "  list(list(W = W1, nknots = -5L, quantflag = 1L), 'nknots must not be negative in column 1 of W, got -5'),",
    "  list(list(W = W1, nknots = 1e6L, quantflag = 1L), 'nknots asks for 1000000 knots in column 1 of W, which holds only 120 observations'),",
    "  list(list(W = W1, nknots = 1000L, quantflag = 1L), 'nknots asks for 1000 knots'),",
    "  list(list(W = replace(W1, 9, NA), nknots = 6L, quantflag = 1L), '^W must be finite: row 9, column 1 is NA')",
    ")",
    "for (i in seq_along(cases)) {",
    "  args <- do.call(rdd_args, c(list(dat), cases[[i]][[1]]))",
    "  res <- tryCatch({ rdd_call(args); 'returned' }, error = conditionMessage)",
    "  if (!grepl(cases[[i]][[2]], res)) cat('MISMATCH', i, deparse(cases[[i]][[1]]), ':', res, '\\n')",
    "}",
    "cat('SURVIVED', length(cases), '\\n')"))
  expect_child_clean(out, "^MISMATCH")
})

test_that("valid extreme requests return finite summaries in a child process", {
  out <- run_child(c(
    "dat <- rdd_data(n = 120)",
    "cases <- list(",
    "  list(distribution = 't', nuval = 2), list(distribution = 't', nuval = 1, hetero = TRUE),",
    "  list(distribution = 't', nuval = 0.5), list(distribution = 'dpm', nuval = 1.5, hetero = TRUE),",
    "  list(distribution = 't', nuval = 2.5), list(lamsd = c(1e3, 1e3)), list(s2sd = 1e-3)",
    ")",
    "for (case in cases) {",
    "  set.seed(1)",
    "  fit <- tryCatch(rdd_call(do.call(rdd_args, c(list(dat), case))), error = conditionMessage)",
    "  if (is.character(fit)) { cat('FAILED', deparse(case), ':', fit, '\\n'); next }",
    "  s2 <- fit$thetasummaryls$s2m",
    "  infinite <- !is.na(fit$logmargls$nuval) && fit$logmargls$nuval <= 2",
    "  ok <- all(is.finite(fit$atesummary)) && all(is.finite(fit$thetasummaryls$beta)) &&",
    "    all(is.finite(fit$thetasummaryls$lam)) && is.finite(fit$logmargls$logmarg) &&",
    "    is.finite(fit$logmargls$nse) && all(is.finite(fit$datgls$ghat)) &&",
    "    if (infinite) all(s2[, 'postmean'] == Inf) && all(is.na(s2[, -1])) else all(is.finite(s2))",
    "  if (!isTRUE(ok)) cat('NOT FINITE', deparse(case), '\\n')",
    "}",
    "# Unusual requests that must neither crash nor hang.",
    "for (case in list(list(nminfar = c(0L, 0L)), list(mz = c(50L, 4L))))",
    "  tryCatch(invisible(rdd_call(do.call(rdd_args, c(list(dat), case)))), error = function(e) NULL)",
    "cat('SURVIVED', length(cases), '\\n')"))
  expect_child_clean(out, "^(FAILED|NOT FINITE)")
})
