# Requests run in a child R process, so that a crash cannot take the test run
# down: every malformed request must end with an R error whose message names
# the argument, every valid extreme request must return finite summaries, and
# the child must survive to the end.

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
    "three <- list(lamsd = rep(10, 3), lamc = rep(1, 3))  # the blocks of one column of W0 or W",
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
    "  list(list(tau = c(0.5, -0.5), nseg = 3), 'cut-off'), list(list(tau = NA_real_), '^tau must be finite'),",
    "  list(list(tau = c(0, 0), nseg = 3), 'cut-off'), list(list(p = numeric(0)), 'p needs'),",
    "  list(list(p = c(NA, 0.2)), '^p must be finite: element 1 is NA'), list(list(p = c(1.5, 0.2)), 'p must lie'),",
    "  list(list(mz = integer(0)), 'mz needs'), list(list(mz = c(-3L, 4L)), '^mz must not be negative in segment 0, got -3$'),",
    "  list(list(mz = c(1e6L, 4L)), 'mz asks for 1000000 knots in segment 0'),",
    "  list(list(mzdel = c(-1L, 3L)), 'mzdel must not be negative in segment 0'), list(list(mzdel = 'x'), '^mzdel: Not compatible'),",
    "  list(list(mzdel = c(.Machine$integer.max, 3L)), 'mzdel asks for 2147483647 knots'),",
    "  list(list(mzdel = c(1e6L, 3L)), 'mzdel asks for'),",
    "  list(list(nminfar = c(-5L, 10L)), 'nminfar'), list(list(nminnear = c(.Machine$integer.max, 5L)), 'nminnear asks for 2147483647 observations per knot step in segment 0'),",
    "  list(list(nminfar = c(NA, 10L)), '^nminfar must not be missing'),",
    "  list(list(beta0 = numeric(0)), '^beta0 needs 4 entries: 2 per segment, got 0$'), list(list(beta0 = c(0, 0, 0)), 'beta0'),",
    "  list(list(beta0 = c(0, Inf, 0, 0)), '^beta0 must be finite: element 2 is Inf'),",
    "  list(list(lamsd = 'a'), '^lamsd: Not compatible.*character'), list(list(lamsd = numeric(0)), 'lamsd'),",
    "  list(list(lamsd = c(10, NA)), '^lamsd must be finite: element 2 is NA'),",
    "  list(list(lamsd = c(1e300, 10)), '^the gamma shape a0 \\\\(from lam0 and lamsd\\\\) must lie between 1e-150 and 1e\\\\+12, got 0$'),",
    "  list(list(lamc = numeric(0)), 'lamc'), list(list(lamc = c(1, NaN)), '^lamc must be finite: element 2 is NaN'),",
    "  list(list(lamc = c(1e-300, 1)), 'lam0/lamc \\\\(from lam0 and lamc\\\\)'),",
    "  list(list(lam0 = numeric(0)), 'lam0'), list(list(lam0 = c(-1, -1)), '^every prior mean lam0 must be positive and finite$'),",
    "  list(list(lam0 = c(NaN, 1)), '^lam0 must be finite: element 1 is NaN'),",
    "  list(list(lam0 = c(1e-300, 1)), 'from lam0 and lamsd'),",
    "  list(list(s2mean = NA_real_), '^s2mean must be finite, got NA'), list(list(s2mean = -1), 's2mean'),",
    "  list(list(s2sd = 0), 's2sd'), list(list(s2mean = Inf), '^s2mean must be finite, got Inf'),",
    "  list(list(s2mean = 1e300), 'from s2mean and s2sd'),",
    "  list(list(distribution = 'dpm', hetero = TRUE, alphasd = 1e-10), 'gamma shape of alpha \\\\(from alphamean and alphasd\\\\)'),",
    "  list(list(s2mean = c(1, 2)), '^s2mean: Expecting a single value: \\\\[extent=2\\\\]'), list(list(distribution = character(0)), '^distribution: Expecting a single string'),",
    "  list(list(distribution = 'dpm', nuval = NA), '^nuval must be finite, got NA'),",
    "  list(list(distribution = 't', nuval = -2), 'degrees of freedom'), list(list(distribution = 't', nuval = 0), 'degrees of freedom'),",
    "  list(list(distribution = 't', nuval = NaN), '^nuval must be finite, got NaN'),",
    "  list(list(distribution = 'dpm', hetero = TRUE, alphamean = -1), 'alphamean'),",
    "  list(list(distribution = 'dpm', hetero = TRUE, alphasd = 0), 'alphasd'),",
    "  list(list(distribution = 'dpm', hetero = TRUE, alphasd = NA), '^alphasd must be finite, got NA'),",
    "  list(list(distribution = 'dpm', hetero = TRUE, nuval = Inf), '^nuval must be finite, got Inf'),",
    "  list(list(n0 = -1L), 'n0'), list(list(n0 = NA_integer_), 'burn-in length n0'),",
    "  list(list(m = 0L), 'm must exceed'), list(list(m = -5L), 'm must exceed'),",
    "  list(list(m = NA_integer_), 'kept draws m'), list(list(m = integer(0)), '^m: Expecting a single value'),",
    "  list(list(m = 1e9L), 'the store of beta draws needs .* bytes .*memory available'),",
    "  list(list(hetero = logical(0)), '^hetero: Expecting a single value: \\\\[extent=0\\\\]'), list(list(hetero = 'a'), '^hetero: Not compatible.*logical'),",
    "  list(list(W0 = 1:120), '^W0: Not a matrix'), list(c(list(W0 = matrix(1, 5, 1), beta0 = rep(0, 5)), three), '^W0 has 5 rows but z has 120 values$'),",
    "  list(list(W0 = matrix(NaN, 120, 1)), '^W0 must be finite: row 1, column 1 is NaN'),",
    "  list(c(list(W = matrix(runif(50), 50, 1), nknots = 5L, quantflag = 1L, beta0 = rep(0, 6)), three), 'W has 50 rows but z has 120'),",
    "  list(list(W = W1, nknots = NULL), 'NULL|nknots'),",
    "  list(c(list(W = W1, nknots = -5L, quantflag = 1L, beta0 = rep(0, 5)), three), 'nknots must not be negative in column 1 of W, got -5'),",
    "  list(c(list(W = W1, nknots = 1e6L, quantflag = 1L, beta0 = rep(0, 6)), three), 'nknots asks for 1000000 knots in column 1 of W, which holds only 120 observations'),",
    "  list(c(list(W = W1, nknots = 1000L, quantflag = 1L, beta0 = rep(0, 6)), three), 'nknots asks for 1000 knots'),",
    "  list(list(W = replace(W1, 9, NA), nknots = 6L, quantflag = 1L), '^W must be finite: row 9, column 1 is NA'),",
    # Types R's coercion would change without a word: factor codes, the real
    # part of a complex value, bytes.
    "  list(list(lamsd = factor(c('4', '4'))), '^lamsd must be a numeric vector, got a factor'),",
    "  list(list(s2mean = 0.1 + 5i), '^s2mean must be a number, got a complex vector'),",
    "  list(list(s2sd = as.raw(1)), '^s2sd must be a number, got a raw vector'),",
    "  list(list(tau = 0i), '^tau must be a numeric vector, got a complex vector'),",
    "  list(list(p = as.raw(c(1, 0))), '^p must be a numeric vector, got a raw vector'),",
    "  list(list(mz = factor(c(4, 4))), '^mz must be a vector of whole numbers, got a factor'),",
    "  list(list(mzdel = c(3, 3) + 0i), '^mzdel must be a vector of whole numbers, got a complex vector'),",
    "  list(list(nminfar = factor(c(10, 10))), '^nminfar must be a vector of whole numbers, got a factor'),",
    "  list(list(nminnear = as.raw(c(5, 5))), '^nminnear must be a vector of whole numbers, got a raw vector'),",
    "  list(list(quant = 0i), '^quant must be a whole number, got a complex vector'),",
    "  list(list(beta0 = factor(rep(0, 4))), '^beta0 must be a numeric vector, got a factor'),",
    "  list(list(lam0 = c(1, 1) + 0i), '^lam0 must be a numeric vector, got a complex vector'),",
    "  list(list(lamc = as.raw(c(1, 1))), '^lamc must be a numeric vector, got a raw vector'),",
    "  list(list(distribution = 't', nuval = 5i), '^nuval must be a number, got a complex vector'),",
    "  list(list(distribution = 'dpm', hetero = TRUE, alphamean = 1i), '^alphamean must be a number, got a complex vector'),",
    "  list(list(alphasd = as.raw(1)), '^alphasd must be a number, got a raw vector'),",
    "  list(list(n0 = factor(50)), '^n0 must be a whole number, got a factor'),",
    "  list(list(m = 100i), '^m must be a whole number, got a complex vector'),",
    "  list(list(hetero = as.raw(1)), '^hetero must be a logical vector, got a raw vector'),",
    "  list(list(hetero = 1i), '^hetero must be a logical vector, got a complex vector'),",
    "  list(list(distribution = factor('t')), '^distribution must be a character string, got a factor'),",
    "  list(list(W0 = matrix(1i, 120, 1)), '^W0 must be a numeric matrix, got a complex matrix'),",
    "  list(list(W = matrix(as.raw(1), 120, 1), nknots = 6L, quantflag = 1L), '^W must be a numeric matrix, got a raw matrix'),",
    "  list(list(W = W1, nknots = factor(6), quantflag = 1L), '^nknots must be a vector of whole numbers, got a factor'),",
    # Whole numbers: R would truncate a fraction and make NA of a number
    # beyond the int range.
    "  list(list(mz = c(6.5, 4)), '^mz must hold whole numbers in the int range: element 1 is 6.5'),",
    "  list(list(mzdel = c(3, 2.5)), '^mzdel must hold whole numbers in the int range: element 2 is 2.5'),",
    "  list(list(nminfar = c(10, 1e10)), '^nminfar must hold whole numbers in the int range: element 2 is 10000000000'),",
    "  list(list(nminnear = c(-Inf, 5)), '^nminnear must hold whole numbers in the int range: element 1 is -Inf'),",
    "  list(list(quant = 0.5), '^quant must be a whole number in the int range, got 0.5'),",
    "  list(list(n0 = 2^31), '^n0 must be a whole number in the int range, got 2147483648'),",
    "  list(list(n0 = 50.5), '^n0 must be a whole number in the int range, got 50.5'),",
    "  list(list(m = 2^31), '^m must be a whole number in the int range, got 2147483648'),",
    "  list(list(m = -2^31 - 1), '^m must be a whole number in the int range, got -2147483649'),",
    "  list(list(W = W1, nknots = 6.5, quantflag = 1L), '^nknots must be a whole number in the int range, got 6.5'),",
    "  list(list(W = W1, nknots = 6L, quantflag = 0.5), '^quantflag must be a whole number in the int range, got 0.5'),",
    # A value next to a whole number is printed with the digits that tell
    # it apart.
    "  list(list(n0 = 5 - 1e-15), '^n0 must be a whole number in the int range, got 4.999999999999999$'),",
    "  list(list(m = 100 + 1e-12), '^m must be a whole number in the int range, got 100.000000000001$'),",
    "  list(list(quant = -1e-300), '^quant must be a whole number in the int range, got -1e-300$'),",
    "  list(list(mz = c(4, 4 + 1e-14)), '^mz must hold whole numbers in the int range: element 2 is 4.00000000000001$'),",
    "  list(list(distribution = 't', nuval = -Inf), '^nuval must be finite, got -Inf$'),",
    # Messages that name the argument and the value.
    "  list(list(n0 = -1L), '^the burn-in length n0 must not be negative, got -1'),",
    "  list(list(n0 = NA), '^the burn-in length n0 must be a whole number, got NA'),",
    "  list(list(m = 20L), '^the number of kept draws m must exceed 20 .*, got 20'),",
    "  list(list(m = NA), '^the number of kept draws m must be a whole number, got NA'),",
    # Lengths, checked before any data set is built: one entry per segment,
    # per column of W and per prior block; beta0's prior values, 2 per
    # segment, 1 per column of W0, 1 or 2 per column of W.  The same words
    # under every error model.
    "  list(list(p = c(0.8, 0.2, 0.2)), '^p needs 2 entries, one per segment, got 3$'),",
    "  list(list(mz = c(4L, 4L, 4L)), '^mz needs 2 entries, one per segment, got 3$'),",
    "  list(list(mzdel = rep(3L, 5)), '^mzdel needs 2 entries, one per segment, got 5$'),",
    "  list(list(nminfar = rep(10L, 3)), '^nminfar needs 2 entries, one per segment, got 3$'),",
    "  list(list(nminnear = 5L), '^nminnear needs 2 entries, one per segment, got 1$'),",
    "  list(list(tau = c(-0.3, 0.3)), '^p needs 3 entries, one per segment, got 2$'),",
    "  list(list(tau = c(-0.3, 0.3), nseg = 3, beta0 = rep(0, 4)), '^beta0 needs 6 entries: 2 per segment, got 4$'),",
    "  list(list(beta0 = c(0, 0)), '^beta0 needs 4 entries: 2 per segment, got 2$'),",
    "  list(list(beta0 = rep(0, 5)), '^beta0 needs 4 entries: 2 per segment, got 5$'),",
    "  list(list(lamsd = 10), '^lamsd needs 2 entries, one per prior block \\\\(2 segments\\\\), got 1$'),",
    "  list(list(lamsd = 10, distribution = 't'), '^lamsd needs 2 entries, one per prior block \\\\(2 segments\\\\), got 1$'),",
    "  list(list(lamsd = 10, distribution = 'dpm', hetero = TRUE), '^lamsd needs 2 entries, one per prior block \\\\(2 segments\\\\), got 1$'),",
    "  list(list(lam0 = c(1, 1, 1)), '^lam0 needs 2 entries, one per prior block \\\\(2 segments\\\\), got 3$'),",
    "  list(list(W0 = W1), '^beta0 needs 5 entries: 2 per segment and 1 per column of W0, got 4$'),",
    "  list(list(W0 = W1, beta0 = rep(0, 5)), '^lamsd needs 3 entries, one per prior block \\\\(2 segments and W0\\\\), got 2$'),",
    "  list(c(list(W0 = W1, beta0 = rep(0, 6)), three), '^beta0 needs 5 entries: 2 per segment and 1 per column of W0, got 6$'),",
    "  list(c(list(W = W1, nknots = 3L, quantflag = 1L, beta0 = rep(0, 6)), three), '^beta0 needs 5 entries: 2 per segment and 1 per linear column of W, got 6$'),",
    "  list(list(W0 = W1, W = cbind(W1, W1^2), nknots = c(3L, 6L), quantflag = c(1L, 1L)), '^beta0 needs 8 entries: 2 per segment, 1 per column of W0, 1 per linear column of W and 2 per spline column of W, got 4$'),",
    "  list(list(W = cbind(W1, W1^2), nknots = c(6L, 6L), quantflag = c(1L, 1L), beta0 = rep(0, 8), lamsd = rep(10, 4)), '^lamc needs 4 entries, one per prior block \\\\(2 segments and 2 columns of W\\\\), got 2$'),",
    "  list(list(W = W1, nknots = integer(0), quantflag = 1L), '^nknots needs 1 entry, one per column of W, got 0$'),",
    "  list(list(W = W1, nknots = c(6L, 6L), quantflag = 1L), '^nknots needs 1 entry, one per column of W, got 2$'),",
    "  list(list(W = W1, nknots = 6L, quantflag = c(1L, 1L)), '^quantflag needs 1 entry, one per column of W, got 2$'),",
    # Single values: one element, no NA where the value is read; quant's
    # value is not read, but it must be a single whole number.
    "  list(list(distribution = 't', nuval = c(5, 10)), '^nuval: Expecting a single value: \\\\[extent=2\\\\]'),",
    "  list(list(distribution = NA_character_), '^distribution must be a character string, got NA$'),",
    "  list(list(hetero = c(TRUE, FALSE)), '^hetero: Expecting a single value: \\\\[extent=2\\\\]'),",
    "  list(list(distribution = 'dpm', hetero = TRUE, alphamean = c(1, 1)), '^alphamean: Expecting a single value: \\\\[extent=2\\\\]'),",
    "  list(list(quant = c(0L, 0L)), '^quant: Expecting a single value: \\\\[extent=2\\\\]'),",
    "  list(list(quant = Inf), '^quant must be a whole number in the int range, got Inf$'),",
    # The knot walk's reason, inside the data set's refusal.
    "  list(list(p = c(0, 0.2)), '^the knots of segment 0 cannot be placed with p = 0 .* \\\\(the far part has no knot of its own ')",
    ")",
    # Refusals of the samplers of the other four paths (the common-variance
    # Gaussian one's are above).
    "paths <- list(list(distribution = 't'), list(hetero = TRUE),",
    "              list(hetero = TRUE, distribution = 't'), list(hetero = TRUE, distribution = 'dpm'))",
    "for (path in paths) cases <- c(cases, list(",
    "  list(c(list(lam0 = c(-1, -1)), path), '^every prior mean lam0 must be positive and finite$'),",
    "  list(c(list(lamsd = c(1e300, 10)), path), '^the gamma shape a0 \\\\(from lam0 and lamsd\\\\) must lie between 1e-150 and 1e\\\\+12, got 0$')))",
    # No refusal names a routine the user did not call (the names of the
    # internal routines end in an underscore; the data set's steps).
    "internal <- '[[:alnum:]]_\\\\b|^(data set|segment sorting): '",
    "for (i in seq_along(cases)) {",
    "  args <- do.call(rdd_args, c(list(dat), cases[[i]][[1]]))",
    "  res <- tryCatch({ rdd_call(args); 'returned' }, error = conditionMessage)",
    "  if (!grepl(cases[[i]][[2]], res) || grepl(internal, res))",
    "    cat('MISMATCH', i, deparse(cases[[i]][[1]]), ':', res, '\\n')",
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
    "  list(distribution = 't', nuval = 2.5), list(lamsd = c(1e3, 1e3)), list(s2sd = 1e-3),",
    # quant is read as 0 whatever single whole number (or NA) it holds
    "  list(quant = NA), list(quant = -1L),",
    # whole numbers given as doubles, and exactly the entries that are read
    "  list(mz = c(4, 4), mzdel = c(3, 3), nminfar = c(10, 10), nminnear = c(5, 5), n0 = 50, m = 100),",
    "  list(W = matrix(runif(120), 120, 1), nknots = 3, quantflag = 1, beta0 = rep(0, 5),",
    "       lamsd = rep(10, 3), lamc = rep(1, 3))",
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

test_that("summaryout gives R's mean and sd of a column with an infinite value in any position", {
  set.seed(8)
  base <- matrix(rnorm(4 * 6), 4, 6)
  clean <- .Call("_korvel_summaryout", base)
  for (value in c(Inf, -Inf)) {
    for (row in 1:4) {
      for (col in 1:6) {
        x <- base
        x[row, col] <- value
        s <- .Call("_korvel_summaryout", x)
        info <- paste(value, "in row", row, "column", col)
        expect_identical(unname(s["mean", col]), value, info = info)
        expect_true(is.nan(s["sd", col]), info = info)
        expect_equal(unname(s[3:5, col]), unname(quantile(x[, col], c(0.5, 0.025, 0.975))),
                     info = info)
        # the other columns are untouched
        expect_identical(s[, -col], clean[, -col], info = info)
      }
    }
  }
  expect_equal(unname(clean["mean", ]), unname(colMeans(base)), tolerance = 1e-12)
  # +Inf and -Inf in one column: NaN, as R's mean gives.
  x <- base
  x[c(1, 3), 4] <- c(Inf, -Inf)
  expect_true(is.nan(.Call("_korvel_summaryout", x)["mean", "marg"]))
  expect_true(is.nan(mean(x[, 4])))
})

test_that("a request beyond the memory left under an address-space limit is refused before any work", {
  # The child runs under a limit of 4 GB of address space.  The draw stores
  # alone need 9 to 18 GB in the first two requests; in the next two they fit
  # but R's summaries of the draws do not (before, these ran for a
  # minute and more and ended in a bad_alloc or in R's "cannot allocate");
  # the design of 2e7 observations does not fit, which nothing checked.  A
  # request that fits still runs.
  skip_if(grepl("asan", Sys.getenv("LD_PRELOAD")),
          "AddressSanitizer's shadow memory does not fit a 4 GB address space")
  out <- run_child(c(
    "dat <- rdd_data(n = 120)",
    "big <- rdd_data(n = 2e7)",
    "cases <- list(list(dat, distribution = 't', m = 1e8L), list(dat, m = 5e7L, hetero = TRUE),",
    "              list(dat, m = 8e6L), list(dat, m = 5e6L, hetero = TRUE, distribution = 't'),",
    "              list(big), list(dat, m = 20000L))",
    "for (case in cases) {",
    "  out <- capture.output(res <- tryCatch({ rdd_call(do.call(rdd_args, case)); 'returned' },",
    "                                         error = conditionMessage))",
    "  cat('RESULT', if (res == 'returned' || length(out) == 0) 'UPFRONT' else 'LATE', res, '\\n')",
    "}",
    "res <- tryCatch(.Call('_korvel_rndgnew', 50000, 40000, 2.5), error = conditionMessage)",
    "cat('RESULT', res, '\\n')",
    "cat('SURVIVED\\n')"), stderr = TRUE, ulimit = 4000000)
  expect_match(tail(out, 1), "^SURVIVED")
  results <- grep("^RESULT", out, value = TRUE)
  expect_length(results, 7)
  expect_match(results[1:5], "^RESULT UPFRONT korvelvdxlam0: the store of ")
  expect_match(results[1:5], "bytes \\(.* doubles\\); the stores of the run need .* bytes, more than the .* bytes of memory available; next largest: the store of ")
  expect_match(results[1:2], "the store of beta draws needs .* bytes .*memory available")
  # which stage is the first not to fit depends on the address space the
  # child has used already (libraries, thread stacks)
  expect_match(results[3:4], "the store of (beta draws|R's summaries of the draws) needs")
  expect_match(results[5], "the store of the spline design Bz needs 1.92e\\+09 bytes \\(2e\\+07 x 12 doubles\\)")
  expect_match(results[6], "^RESULT UPFRONT returned")
  expect_match(results[7], "rndgnew: the store of draws needs 1.6e\\+10 bytes .*memory available")
  expect_false(any(grepl("bad_alloc|cannot allocate", out)))
})

test_that("R's functions are found in their namespaces whatever the global environment holds", {
  # Before, every estimation failed with "Cannot convert object to an
  # environment" when the user had an as.environment of their own or had
  # detached stats.  The results stay bit-identical.
  out <- run_child(c(
    "dat <- rdd_data(n = 120)",
    "fit <- function(...) { set.seed(4); capture.output(f <- rdd_call(rdd_args(dat, ...))); f }",
    "cases <- list(list(), list(distribution = 't'), list(hetero = TRUE, distribution = 'dpm'))",
    "plain <- lapply(cases, function(case) do.call(fit, case))",
    "set.seed(2); g <- .Call('_korvel_rndgnew', 3, 6, 2.5); s <- .Call('_korvel_summaryout', g)",
    "as.environment <- function(...) stop('the user\\'s as.environment')",
    "getNamespace <- function(...) stop('the user\\'s getNamespace')",
    "quantile <- effectiveSize <- mcmc <- function(...) stop('the user\\'s')",
    "detach('package:stats')",
    "for (i in seq_along(cases)) {",
    "  res <- tryCatch(do.call(fit, cases[[i]]), error = conditionMessage)",
    "  cat('SAME', i, identical(res, plain[[i]]), if (is.character(res)) res, '\\n')",
    "}",
    "set.seed(2); cat('SAME rndgnew', identical(.Call('_korvel_rndgnew', 3, 6, 2.5), g), '\\n')",
    "cat('SAME summaryout', identical(.Call('_korvel_summaryout', g), s), '\\n')",
    "cat('SURVIVED\\n')"), stderr = TRUE)
  expect_match(tail(out, 1), "^SURVIVED")
  same <- grep("^SAME", out, value = TRUE)
  expect_length(same, 5)
  expect_match(same, "^SAME \\S+ TRUE $")
})
