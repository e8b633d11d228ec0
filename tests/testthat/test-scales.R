# Scales at the edge of double precision: degrees of freedom towards infinity,
# whose limit is the Gaussian model, and data or settings the run cannot
# carry through, which are refused before any work.

test_that("large nuval gives the log marginal likelihood of the Gaussian limit", {
  # As nu grows, t errors of squared scale tau2 become normal errors of
  # variance tau2, and the prior of tau2 (mean s2mean) becomes the Gaussian
  # model's prior of the variance; the mixture's base measure Gamma(nu/2,
  # rate nu/2) becomes a point mass at 1, so it too becomes the Gaussian
  # model with side-specific variances.  Before, the t log-density lost
  # accuracy from nu = 1e12 on (131.6 at 1e13, 1054.65 at 1e15, NaN at the
  # largest double).
  dat <- rdd_data(n = 200)
  run <- function(...) {
    set.seed(21)
    out <- capture.output(fit <- rdd_call(rdd_args(dat, n0 = 100L, m = 1000L, ...)))
    fit$logmargls
  }
  limit <- list(`FALSE` = run(hetero = FALSE), `TRUE` = run(hetero = TRUE))
  paths <- list(
    list(distribution = "t", hetero = FALSE,
         nu = c(1e12, 1e13, 1e14, 1e15, 1e16, 1e100, 1e300, .Machine$double.xmax)),
    list(distribution = "t", hetero = TRUE,
         nu = c(1e12, 1e13, 1e14, 1e15, 1e16, 1e100, 1e300, .Machine$double.xmax)),
    list(distribution = "dpm", hetero = TRUE, nu = c(1e12, 1e14, 1e16)))
  for (path in paths) {
    g <- limit[[as.character(path$hetero)]]
    values <- sapply(path$nu, function(nu) {
      lm <- run(distribution = path$distribution, hetero = path$hetero, nuval = nu)
      info <- sprintf("%s hetero=%s nuval=%g", path$distribution, path$hetero, nu)
      expect_true(is.finite(lm$logmarg) && is.finite(lm$nse), info = info)
      # two estimates, each with its numerical standard error
      expect_lt(abs(lm$logmarg - g$logmarg), 5 * sqrt(lm$nse^2 + g$nse^2) + 0.05)
      lm$logmarg
    })
    # on the same stream the estimates no longer move with nu
    expect_equal(values, rep(values[1], length(values)), tolerance = 1e-6,
                 info = path$distribution)
  }
})

test_that("scales the run cannot carry are refused before any work, with R's error alone", {
  errors <- tempfile()
  script <- child_script(c(
    "dat <- rdd_data(n = 200)",
    "scaled <- function(a, y = 1, z = 1, w = 1) {",
    "  a$y <- a$y * y; a$z <- a$z * z; a$tau <- a$tau * z",
    "  if (w != 1) { a$W0 <- cbind(rnorm(200) * w); a$beta0 <- rep(0, 5)",
    "    a$lam0 <- a$lamsd <- rep(10, 3); a$lamc <- rep(1, 3) }",
    "  a }",
    "ybound <- '^y must lie within \\\\+-'",
    "y76 <- paste0(ybound, '1e\\\\+76 .*: element [0-9]+ is ')",
    "span <- '^the span of z \\\\(largest minus smallest value\\\\) must lie between 1e-13 and 1e\\\\+16'",
    "low <- '^nuval \\\\(the degrees of freedom\\\\) must be at least 0.01 for Student-t errors .*, got '",
    "sums <- '^column 1 of W0 must keep its sum of squares \\\\(in W0.W0\\\\) between 1e-300 and 1e\\\\+300'",
    "high <- '^nuval \\\\(the degrees of freedom\\\\) must be at most 1e\\\\+16 for the mixture .*, got '",
    "prior <- '^beta0 must keep the prior fit within \\\\+-'",
    "small <- ', too small for the default lam0.s prior: .*: rescale it or give lam0$'",
    "w0 <- list(beta0 = rep(0, 5), lamsd = rep(10, 3), lamc = rep(1, 3))",
    "cases <- list(",
    # scale factors, settings, then a pattern the error message must match
    "  list(list(y = 1e100), list(), paste0(y76, '2.1805[0-9]*e\\\\+100')),",
    "  list(list(y = 1e150), list(distribution = 't'), paste0(ybound, '7.74597e\\\\+75 ')),",
    "  list(list(y = 1e154), list(distribution = 'dpm', hetero = TRUE), ybound),",
    # t errors of nu near 2: the variance draws are tau2 nu/(nu - 2)
    "  list(list(y = 1e70), list(distribution = 't', nuval = 2 + 4.4e-16), paste0(ybound, '1.49[0-9]*e\\\\+68 ')),",
    "  list(list(y = -1e200), list(hetero = TRUE), paste0(y76, '-2.1805[0-9]*e\\\\+200')),",
    "  list(list(z = 1e20), list(), paste0(span, '.*got 1.97731e\\\\+20')),",
    "  list(list(z = 1e-20), list(distribution = 't', hetero = TRUE), paste0(span, '.*got 1.97731e-20')),",
    "  list(list(w = 1e200), list(), paste0(sums, '.*got 10\\\\^402.* \\\\(its largest value is [0-9.]+e\\\\+200\\\\)')),",
    "  list(list(w = 1e-200), list(distribution = 't'), paste0(sums, '.*got 10\\\\^-397')),",
    "  list(list(), list(W = cbind(runif(200) * 1e200), nknots = 3L, quantflag = 1L, beta0 = rep(0, 5),",
    "                    lamsd = rep(10, 3), lamc = rep(1, 3)), '^column 1 of W must keep its sum of squares'),",
    # a spline column of W: its knot spacings enter the prior as those of z do
    "  list(list(), list(W = cbind(runif(200) * 1e20), nknots = 6L, quantflag = 0L, beta0 = rep(0, 6),",
    "                    lamsd = rep(10, 3), lamc = rep(1, 3)), '^the span of column 1 of W .*got 9.9[0-9]*e\\\\+19'),",
    "  list(list(), list(W = cbind(runif(200) * 1e-20), nknots = 6L, quantflag = 1L, beta0 = rep(0, 6),",
    "                    lamsd = rep(10, 3), lamc = rep(1, 3)), '^the span of column 1 of W .*got 9.9[0-9]*e-21'),",
    "  list(list(), list(distribution = 't', nuval = 1e-300), paste0(low, '1e-300')),",
    "  list(list(), list(distribution = 't', nuval = 1e-3, hetero = TRUE), paste0(low, '0.001')),",
    "  list(list(), list(distribution = 'dpm', nuval = 1e-300), paste0(low, '1e-300')),",
    "  list(list(), list(distribution = 'dpm', hetero = TRUE, nuval = 1e20), paste0(high, '1e\\\\+20')),",
    "  list(list(), list(distribution = 'dpm', hetero = TRUE, nuval = .Machine$double.xmax), high),",
    # beta0 places a prior fit in the units of y; a linear column's value counts times its scale
    "  list(list(), list(beta0 = c(1e100, 0, 0, 0)), paste0(prior, '1e\\\\+76, .*: element 1 is 1e\\\\+100$')),",
    "  list(list(), list(beta0 = c(0, 0, -1e76, 0), distribution = 't', nuval = 2.1, hetero = TRUE),",
    "       paste0(prior, '2.18[0-9]*e\\\\+75, .*: element 3 is -1e\\\\+76$')),",
    "  list(list(), c(w0[-1], list(W0 = cbind(runif(200) * 1e10), beta0 = c(0, 0, 0, 0, 1e70))),",
    "       paste0(prior, '.*: element 5 is 1e\\\\+70, times [0-9.e+]+ \\\\(the largest \\\\|value\\\\| of column 1 of W0\\\\)$')),",
    # a W0 or linear W column small enough to put the default lam0's gamma shape beyond 1e12
    "  list(list(), c(w0, list(W0 = cbind(rnorm(200) * 1e-148))),",
    "       paste0('^column 1 of W0 has a scale \\\\(largest \\\\|value\\\\|\\\\) of [0-9.]+e-148', small)),",
    "  list(list(), c(w0[-2], list(W = cbind(rnorm(200) * 1e-5), nknots = 3L, quantflag = 0L, lamsd = rep(1, 3))),",
    "       paste0('^column 1 of W has a scale .*e-05', small)),",
    # nearly collinear W0 columns pass the rank test but make the block's default lam0 huge
    "  list(list(), c(w0[-1], list(W0 = local({ v <- rnorm(200); cbind(v, v + 3e-7 * rnorm(200)) }), beta0 = rep(0, 6))),",
    "       '^the default lam0 of the prior block of W0, .*: its columns are in small units or nearly collinear; rescale them or give lam0$'),",
    # with W0 the prior mean through the anchor pair grows by |1 - h| per knot interval h
    "  list(list(z = 1000), c(w0[-1], list(W0 = cbind(rnorm(200)), beta0 = c(0.4, 0.6, 0.4, 0.6, 0), mz = c(8L, 8L))),",
    "       '^z spans 1977.31 with knot intervals up to 169.721 units of z: .* reaches 10.13.7, beyond the digits of double precision .*; rescale z so that each side spans about 1 to 100$')",
    ")",
    "for (i in seq_along(cases)) {",
    "  args <- do.call(scaled, c(list(do.call(rdd_args, c(list(dat), cases[[i]][[2]]))), cases[[i]][[1]]))",
    "  out <- capture.output(res <- tryCatch({ rdd_call(args); 'returned' }, error = conditionMessage))",
    "  if (!grepl(cases[[i]][[3]], res)) cat('MISMATCH', i, ':', res, '\\n')",
    "  if (length(out) > 0) cat('PRINTED', i, ':', out[1], '\\n')",
    "}",
    # Ordinary units and the values next to the bounds still run.
    "for (case in list(list(y = 1e6), list(y = 1e70), list(w = 1e140), list(w = 1e-140), list(z = 1e-12), list(z = 1e15))) {",
    "  args <- do.call(scaled, c(list(rdd_args(dat, n0 = 20L, m = 50L)), case))",
    "  out <- capture.output(fit <- tryCatch(rdd_call(args), error = conditionMessage))",
    "  if (is.character(fit) || !is.finite(fit$logmargls$logmarg)) cat('FAILED', deparse(case), '\\n')",
    "}",
    "cat('SURVIVED', length(cases), '\\n')"))
  out <- run_script(script, stdout = TRUE, stderr = errors)
  expect_match(tail(out, 1), "^SURVIVED 24")
  bad <- grep("^(MISMATCH|PRINTED|FAILED)", out, value = TRUE)
  expect(length(bad) == 0, paste(bad, collapse = "\n"))
  # Armadillo's "error:" and "warning:" lines would land here.
  expect_identical(readLines(errors), character(0))
})

test_that("nuval near its bounds runs, on the Student-t sampler and the mixture", {
  dat <- rdd_data(n = 120)
  for (case in list(list(distribution = "t", nuval = 0.01),
                    list(distribution = "t", nuval = 0.01, hetero = TRUE),
                    list(distribution = "dpm", hetero = TRUE, nuval = 1e-300),
                    list(distribution = "dpm", hetero = TRUE, nuval = 1e16))) {
    set.seed(3)
    out <- capture.output(fit <- rdd_call(do.call(rdd_args, c(list(dat), case))))
    expect_true(is.finite(fit$logmargls$logmarg), info = deparse(case))
    expect_true(all(is.finite(fit$thetasummaryls$s2m[, "postmean"])) || case$nuval <= 2,
                info = deparse(case))
  }
})

test_that("spans of z across the accepted range run, with the variance of the limits", {
  # The joint start draw's variance scale d0 + y'y + b0'B0inv b0 - b1'B1inv b1
  # cancelled where the knot spacings, far from one unit of z, make the prior
  # precision huge: on these data sets the runs at spans 1e-13, 1e-12, 1e12 or
  # 1e16 stopped at the start.  Towards a small span the model tends to a limit
  # (as it does towards a large one), so the variance stays where it is.
  s2 <- function(seed, span, ...) {
    dat <- rdd_data(n = 300, seed = seed)
    args <- rdd_args(dat, p = c(0.9, 0.1), mz = c(5L, 5L), beta0 = c(0.4, 0.4, 0.5, 0.5),
                     lamsd = c(1, 1), s2mean = 0.02, s2sd = 0.02, n0 = 20L, m = 50L, ...)
    args$z <- args$z * span / diff(range(args$z))
    set.seed(seed)
    out <- capture.output(fit <- rdd_call(args))
    expect_true(is.finite(fit$logmargls$logmarg), info = paste(seed, span))
    fit$thetasummaryls$s2m[, "postmean"]
  }
  for (seed in c(1, 2, 4, 6)) {
    small <- s2(seed, 2e-9)
    large <- s2(seed, 1e9)
    for (span in c(1e-13, 1e-12)) expect_equal(s2(seed, span), small, tolerance = 0.02, info = paste(seed, span))
    for (span in c(1e12, 1e16)) expect_equal(s2(seed, span), large, tolerance = 0.02, info = paste(seed, span))
  }
  # side variances under t errors, each extreme against a span where the run held before
  for (pair in list(c(1e-13, 2e-9), c(1e16, 1e9)))
    expect_equal(s2(6, pair[1], distribution = "t", hetero = TRUE),
                 s2(6, pair[2], distribution = "t", hetero = TRUE), tolerance = 0.05,
                 info = paste(pair[1]))
  # With W0 the prior mean through the anchor pair (0.4, 0.6) reaches 1e11 at
  # spans of 2e3 to 5e3 (mz 5): of these runs four stopped at the start draw,
  # and one's log marginal likelihood (its prior ordinate through B0inv's
  # Cholesky factor) moved from -155.5 to -304.5 when y moved by one part in
  # 1e15.  Now they run, and it stays where it is.
  logmarg <- function(seed, span, scale = 1) {
    dat <- rdd_data(n = 300, seed = seed)
    dat$y <- dat$y * scale
    args <- rdd_args(dat, W0 = cbind(sin(1:300)), mz = c(5L, 5L), beta0 = c(0.4, 0.6, 0.4, 0.6, 0),
                     lamsd = rep(10, 3), lamc = rep(1, 3), n0 = 20L, m = 50L)
    args$z <- args$z * span / diff(range(args$z))
    set.seed(seed)
    out <- capture.output(fit <- rdd_call(args))
    fit$logmargls$logmarg
  }
  for (seed in 1:3) for (span in c(2e3, 5e3))
    expect_equal(logmarg(seed, span, 1 + 2^-50), logmarg(seed, span), tolerance = 1e-6,
                 info = paste(seed, span))
})
