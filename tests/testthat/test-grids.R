# Running variables in any units and fine knot grids: the smoothness priors
# are factored without squaring their roots, so requests over units from a
# share to basis points and grids of up to 30 far knots run; degenerate
# requests are refused before any draw with a message naming the setting.

# Three designs: a censored normal running variable on [-100, 100] (the
# example's), a share on [-1, 1] and a skewed one with sparse tails.
grid_designs <- list(
  normal = function() {
    set.seed(1)
    z <- pmax(pmin(rnorm(1300, 0, 35), 100), -100)
    list(z = z, y = 45 + 0.35 * z + 7 * (z >= 0) + rnorm(1300, 0, 10))
  },
  share = function() {
    set.seed(2)
    z <- 2 * rbeta(1297, 2, 2) - 1
    list(z = z, y = 0.5 + 0.4 * z + 0.05 * (z >= 0) + rnorm(1297, 0, 0.1))
  },
  skewed = function() {
    set.seed(3)
    z <- pmax(c(-rexp(300, 1 / 20), rexp(300, 1 / 5)), -150)
    list(z = z, y = sin(z / 20) + 0.5 * (z >= 0) + rnorm(600, 0, 0.3))
  })

# The example's settings (standardised y) with z in other units and the
# knot counts given; short runs.
grid_args <- function(d, units = 1, mz = 6L, mzdel = 3L, nminfar = 20L, n0 = 10L, m = 25L) {
  ys <- (d$y - mean(d$y)) / sd(d$y)
  dat <- list(y = ys, z = d$z * units, tau = 0)
  rdd_args(dat, mz = c(mz, mz), mzdel = c(mzdel, mzdel), nminfar = c(nminfar, nminfar),
           nminnear = c(10L, 10L), lamsd = c(10, 10), lamc = c(1, 1), s2mean = 0.5, s2sd = 0.5,
           n0 = n0, m = m)
}

grid_fit <- function(args) {
  set.seed(7)
  fit <- NULL
  invisible(capture.output(fit <- rdd_call(args)))
  fit
}

expect_finite_fit <- function(fit, label) {
  expect(all(is.finite(fit$atem)) && is.finite(fit$logmargls$logmarg) &&
           all(is.finite(fit$thetasummaryls$beta[, "postmean"])),
         paste("not finite:", label))
}

test_that("the example's data runs in other units and on a finer far grid", {
  d <- grid_designs$normal()
  for (case in list(list(units = 1, mz = 6L, mzdel = 3L), list(units = 100, mz = 6L, mzdel = 3L),
                    list(units = 1, mz = 20L, mzdel = 0L))) {
    fit <- grid_fit(do.call(grid_args, c(list(d), case)))
    expect_finite_fit(fit, deparse(case))
  }
})

test_that("requests over units and grids run on three designs", {
  grids <- list(c(4L, 0L), c(6L, 3L), c(10L, 10L), c(14L, 0L), c(20L, 5L), c(30L, 2L),
                c(30L, 10L))
  for (name in names(grid_designs)) {
    d <- grid_designs[[name]]()
    for (units in 10^(-2:2)) for (g in grids) {
      label <- sprintf("%s, z times %g, mz %d, mzdel %d", name, units, g[1], g[2])
      fit <- tryCatch(grid_fit(grid_args(d, units, g[1], g[2])), error = conditionMessage)
      if (is.character(fit)) {
        expect(FALSE, paste0(label, ": ", fit))
        next
      }
      expect_finite_fit(fit, label)
    }
  }
})

test_that("the prior depends on the units of z: the running variable is not rescaled", {
  d <- grid_designs$share()
  a <- grid_fit(grid_args(d, units = 1))
  b <- grid_fit(grid_args(d, units = 100))
  expect_equal(as.vector(b$datls$z), as.vector(a$datls$z) * 100)
  expect_false(isTRUE(all.equal(a$priormsdls$beta[, "priorsd"], b$priormsdls$beta[, "priorsd"])))
})

test_that("nminfar of 0 runs on 200 observations", {
  dat <- rdd_data(200)
  for (mz in 3:7) {
    fit <- grid_fit(rdd_args(dat, nminfar = c(0L, 0L), mz = c(mz, mz), n0 = 10L, m = 25L))
    expect_finite_fit(fit, paste("mz", mz))
  }
})

test_that("degenerate requests are refused with the setting and its value", {
  dat <- rdd_data(200)
  set.seed(3)
  w <- rnorm(200)
  # the prior values and blocks the covariates read: one value and block for
  # W0, per column of W a block and one value (4 knots or fewer) or two
  covariates <- function(W0 = NULL, W = NULL, nknots = NULL, ...) {
    ncols <- function(M) if (is.null(M)) 0 else ncol(M)
    blocks <- 2 + (ncols(W0) > 0) + ncols(W)
    values <- 4 + ncols(W0) + sum(ifelse(nknots > 4, 2, 1))
    rdd_args(dat, W0 = W0, W = W, nknots = nknots, ..., beta0 = rep(0, values),
             lamsd = rep(10, blocks), lamc = rep(1, blocks))
  }
  cases <- list(
    list(rdd_args(dat, mz = c(1L, 4L)), "mz = 1 in segment 0"),
    list(rdd_args(dat, mzdel = c(4L, 1L)), "mzdel = 1 in segment 1"),
    list(rdd_args(dat, p = c(0, 0.2)), "knots of segment 0 cannot be placed with p = 0"),
    list(rdd_args(dat, p = c(0.8, 1)), "knots of segment 1 cannot be placed with p = 1"),
    list(covariates(W0 = cbind(w, w)), "column 2 of W0 is a linear combination"),
    list(covariates(W0 = cbind(w, 0)), "column 2 of W0 is zero"),
    list(covariates(W = cbind(w, 3), nknots = c(6L, 6L), quantflag = c(0L, 0L)),
         "column 2 of W is constant (every value 3)"),
    list(covariates(W = cbind(w, 0), nknots = c(6L, 4L), quantflag = c(0L, 0L)),
         "column 2 of W is zero"),
    list(covariates(W = cbind(w, rep(1:2, 100)), nknots = c(6L, 6L), quantflag = c(0L, 1L)),
         "knots of column 2 of W (6) are fewer than 4 or not strictly increasing"),
    # covariates the segments' splines or the covariates before them hold
    list(covariates(W0 = cbind(as.numeric(dat$z >= 0))),
         "column 1 of W0 is a linear combination of the spline of segment 1 (a function of z"),
    list(covariates(W0 = cbind(w, 1)),
         "column 2 of W0 is a linear combination of the splines of segments 0 and 1"),
    list(covariates(W0 = cbind(w, pmax(dat$z, 0))),
         "column 2 of W0 is a linear combination of the spline of segment 1"),
    list(covariates(W = cbind(w, w), nknots = c(3L, 3L), quantflag = c(0L, 0L)),
         "column 2 of W is a linear combination of column 1 of W (a copy or multiple of it"),
    list(covariates(W0 = cbind(w), W = cbind(2 * w), nknots = 4L, quantflag = 0L),
         "column 1 of W is a linear combination of column 1 of W0 (a copy or multiple of it"),
    list(covariates(W = cbind(w, dat$z), nknots = c(3L, 6L), quantflag = c(0L, 1L)),
         paste("the spline of column 2 of W (nknots = 6) holds a combination of its columns that",
               "is a linear combination of the splines of segments 0 and 1")),
    # cut-offs that leave a segment without observations
    list(rdd_args(dat, tau = -2), "the cut-off tau[1] = -2 lies at or below every value of z"),
    list(covariates(W0 = cbind(w), tau = 1.5), "the cut-off tau[1] = 1.5 lies above every value of z"),
    list(rdd_args(dat, tau = c(0.2, 0.2000001), nseg = 3),
         "no value of z lies between the cut-offs tau[1] = 0.2 and tau[2] = 0.2000001"),
    list(rdd_args(dat, tau = c(-0.5, 1), nseg = 3), "so segment 2 (z >= 1) holds no observation; z ranges from"))
  for (case in cases) {
    msg <- tryCatch({ grid_fit(case[[1]]); "returned" }, error = conditionMessage)
    expect(grepl(case[[2]], msg, fixed = TRUE), paste0("expected '", case[[2]], "', got: ", msg))
    expect_false(grepl("chol()|inv()|matrix is singular", msg))
  }
})

test_that("covariates the splines do not hold run", {
  dat <- rdd_data(200)
  set.seed(4)
  w <- rnorm(200)
  u <- runif(200)
  # prior values: 2 per segment, 1 per W0 column, 1 or 2 per W column
  cases <- list(
    list(W0 = cbind(w, rnorm(200)), beta0 = rep(0, 6), blocks = 3),
    list(W0 = cbind(dat$z^2), beta0 = rep(0, 5), blocks = 3),
    list(W = cbind(u, w), nknots = c(6L, 2L), quantflag = c(0L, 0L), beta0 = rep(0, 7), blocks = 4),
    list(W0 = cbind(w), W = cbind(u), nknots = 8L, quantflag = 1L, beta0 = rep(0, 7), blocks = 4))
  for (case in cases) {
    blocks <- case$blocks
    case$blocks <- NULL
    args <- do.call(rdd_args, c(list(dat), case, list(lamsd = rep(10, blocks),
                                                      lamc = rep(1, blocks), n0 = 10L, m = 25L)))
    expect_finite_fit(grid_fit(args), paste(names(case), collapse = " "))
  }
})

# The Lee design (z = 2 Beta(2, 4) - 1, cut-off 0, effect 0.04) with z
# rounded to a grid.
lee_design <- function(n, grid) {
  set.seed(5)
  z <- 2 * rbeta(n, 2, 4) - 1
  m <- ifelse(z < 0, 0.48 + 1.27 * z + 7.18 * z^2 + 20.21 * z^3 + 21.54 * z^4 + 7.33 * z^5,
              0.52 + 0.84 * z - 3.00 * z^2 + 7.99 * z^3 - 9.01 * z^4 + 3.56 * z^5)
  list(z = round(z / grid) * grid, y = m + rnorm(n, 0, 0.1295))
}

test_that("a running variable on a coarse grid is refused at every n, a fine grid runs", {
  # as many distinct values as knots or fewer: the spline interpolates the
  # means of y at them, and the limits at the cut-off follow from the knots
  for (n in c(500, 5000)) for (grid in c(0.5, 0.2)) {
    msg <- tryCatch({ grid_fit(grid_args(lee_design(n, grid))); "returned" },
                    error = conditionMessage)
    expect_match(msg, paste("the observations of segment [01] take [0-9] distinct values of z",
                            ".*no more than the [0-9] knots .*: give segment [01] fewer knots:",
                            "lower mz \\(6\\) or mzdel \\(3\\)"), info = paste(n, grid))
  }
  d <- grid_designs$normal()
  for (grid in c(0.1, 1, 10)) {
    expect_finite_fit(grid_fit(grid_args(list(z = round(d$z / grid) * grid, y = d$y))),
                      paste("z rounded to", grid))
  }
})

test_that("a run in other units writes nothing to the error stream", {
  err <- tempfile()
  out <- run_child(c(
    "set.seed(1); z <- runif(400, -100, 100); y <- 0.3 * z + 5 * (z >= 0) + rnorm(400, 0, 8)",
    "args <- rdd_args(list(y = (y - mean(y)) / sd(y), z = z * 100, tau = 0), mz = c(20L, 20L),",
    "  n0 = 10L, m = 25L)",
    "invisible(capture.output(fit <- rdd_call(args)))",
    "cat('RETURNED\\n')"), stderr = err)
  expect_identical(out, "RETURNED")
  expect_identical(readLines(err), character(0))
})
