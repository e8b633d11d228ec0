top_names <- c("estimationmethod", "datls", "datintls", "atesummary", "atem", "datgls",
               "thetasummaryls", "thetamls", "priormsdls", "logmargls")
logmarg_names <- c("distribution", "nuval", "logmarg", "loglik", "priors2", "priorbeta",
                   "priorlam0", "priorlam1", "pdfs2", "pdfb", "pdflam", "nse")
labels <- c(" VARNEL-HALVORSK (2014) APPROACH ", " g0(z) and g1(z) by CUBIC SPLINES ",
            " HETEROSKEDASTIC ERROR VARIANCES = ", " DISTRIBUTION = ",
            " DISCONTINUITY POINT tau = ", " QUANTILE PROBABILITIES = (",
            " QUANTILES (z0p,z1p) = (", " NUMBER OF KNOTS FAR FROM tau mz = (",
            " NUMBER OF KNOTS CLOSE to tau mztau = (", " LAMBDA POSTERIOR MEAN = (",
            " SAMPLE SIZE = ")

dat <- rdd_data()

# Sampler choice: hetero x distribution; which terms each path leaves unset.
choice <- data.frame(
  hetero = c(TRUE, TRUE, TRUE, FALSE, FALSE, FALSE),
  distribution = c("gaussian", "t", "dpm", "gaussian", "t", "Gaussian"),
  s2rows = c(2, 2, 2, 1, 1, 1),
  gaussian = c(TRUE, FALSE, FALSE, TRUE, FALSE, FALSE),
  stringsAsFactors = FALSE)

for (i in seq_len(nrow(choice))) {
  row <- choice[i, ]
  test_that(sprintf("sampler path hetero=%s distribution=%s", row$hetero, row$distribution), {
    args <- rdd_args(dat, hetero = row$hetero, distribution = row$distribution)
    set.seed(7)
    fit <- rdd_call(args)
    expect_s3_class(fit, "korvel")
    expect_identical(class(fit), "korvel")
    expect_identical(names(fit), top_names)
    expect_identical(fit$estimationmethod, labels)
    expect_identical(names(fit$logmargls), logmarg_names)
    expect_identical(names(fit$thetasummaryls), c("beta", "s2m", "lam"))
    expect_identical(names(fit$thetamls), c("beta", "s2", "lam"))
    expect_identical(names(fit$datgls), c("ghat", "gsd", "gtau", "gtausd"))
    expect_equal(nrow(fit$thetasummaryls$s2m), row$s2rows)
    expect_equal(ncol(fit$thetamls$s2), row$s2rows)
    expect_equal(nrow(fit$thetamls$beta), args$m)
    expect_true(is.finite(fit$logmargls$logmarg))
    expect_true(is.finite(fit$logmargls$nse))
    lm <- fit$logmargls
    expect_true(is.na(lm$priorlam0) && is.na(lm$priorlam1))
    if (row$gaussian) {
      expect_true(is.na(lm$nuval))
      expect_true(is.finite(lm$priors2) && is.finite(lm$pdfs2))
    } else {
      expect_equal(lm$nuval, 5)
      expect_true(is.na(lm$priors2) && is.na(lm$pdfs2))
    }
    expect_identical(lm$distribution, row$distribution)
  })
}

test_that("the same seed gives the identical result list", {
  args <- rdd_args(dat, distribution = "t", hetero = TRUE)
  set.seed(3); a <- rdd_call(args)
  set.seed(3); b <- rdd_call(args)
  expect_identical(a, b)
  set.seed(4); c <- rdd_call(args)
  expect_false(identical(a$thetamls$beta, c$thetamls$beta))
})

test_that("covariate branches give the data-set lists of their shape", {
  set.seed(11)
  W0 <- cbind(rnorm(length(dat$z)))
  W <- cbind(runif(length(dat$z)))
  base <- c("y", "X", "tau", "x", "z", "Bz", "Bzf", "AinvC", "z0p", "z1p", "del", "mz",
            "mzdel", "indls", "kf", "nnf", "Kls")
  cases <- list(
    list(W0 = NULL, W = NULL, L = 2,
         names = c("y", "X", "Bls", "tau", "x", "z", "Bz", "Bzf", "AinvC", "z0p", "z1p", "del",
                   "mz", "mzdel", "indls", "kf", "nnf", "Kls")),
    list(W0 = W0, W = NULL, L = 3,
         names = c("y", "X", "tau", "W0", "x", "z", "Bw", "Bz", "Bzf", "AinvC", "z0p", "z1p",
                   "del", "mz", "mzdel", "indls", "kf", "nnf", "Kls")),
    list(W0 = NULL, W = W, L = 3,
         names = c("y", "X", "tau", "W", "x", "z", "Bw", "Bz", "Bzf", "AinvC", "z0p", "z1p",
                   "del", "mz", "mzdel", "indls", "kf", "nnf", "Kls")),
    list(W0 = W0, W = W, L = 4,
         names = c("y", "X", "tau", "W0", "W", "x", "z", "Bw", "Bz", "Bzf", "AinvC", "z0p",
                   "z1p", "del", "mz", "mzdel", "indls", "kf", "nnf", "Kls")))
  for (case in cases) {
    # the prior values read: 2 per segment, 1 per column of W0, 2 per spline
    # column of W (5 knots)
    nbeta0 <- 4 + NCOL(case$W0) * (!is.null(case$W0)) + 2 * NCOL(case$W) * (!is.null(case$W))
    args <- rdd_args(dat, W0 = case$W0, W = case$W, nknots = 5L, quantflag = 1L,
                     beta0 = rep(0, nbeta0), lamsd = rep(10, case$L), lamc = rep(1, case$L))
    set.seed(5)
    fit <- rdd_call(args)
    d <- fit$datls
    expect_identical(names(d), case$names)
    expect_equal(length(d$kf), case$L)
    expect_equal(nrow(fit$thetasummaryls$lam), case$L)
    expect_equal(ncol(d$X), sum(d$kf))
    expect_equal(nrow(fit$priormsdls$beta), sum(d$kf))
    expect_equal(colnames(fit$priormsdls$beta), c("priormean", "priorsd"))
    expect_equal(nrow(d$X), length(dat$y))
    expect_identical(sort(as.vector(d$y)), sort(dat$y))
  }
})

test_that("intake: quant is always 0, lam0 defaults, prior sds and the regathering", {
  args <- rdd_args(dat)
  set.seed(9); a <- rdd_call(args)
  args$quant <- 1L
  set.seed(9); b <- rdd_call(args)
  expect_identical(a, b)
  expect_identical(a$datintls$quant, 0L)
  expect_identical(names(a$datintls), c("n", "nf", "n0", "p", "m", "quant", "hetero"))
  expect_true(all(a$priormsdls$lam[, 1] >= 0.5))
  expect_equal(colnames(a$thetasummaryls$beta),
               c("postmean", "postsd", "postmedian", "lower", "upper", "ineff"))

  # Prior sds scale with sqrt(s2mean) under "gaussian" only.
  args2 <- rdd_args(dat, s2mean = 0.4)
  set.seed(9); g4 <- rdd_call(args2)
  expect_equal(g4$priormsdls$beta[, 2], a$priormsdls$beta[, 2] * 2)
  set.seed(9); t1 <- rdd_call(rdd_args(dat, distribution = "t"))
  set.seed(9); t4 <- rdd_call(rdd_args(dat, distribution = "t", s2mean = 0.4))
  expect_equal(t1$priormsdls$beta[, 2], t4$priormsdls$beta[, 2])

  # The outcome is regathered segment by segment.
  d <- a$datls
  idx <- unlist(lapply(d$indls, as.vector))
  expect_equal(as.vector(d$y), dat$y[idx])
  expect_equal(as.vector(d$z), dat$z[idx])
  expect_true(all(as.vector(d$z)[seq_len(d$nnf[1])] < dat$tau))
})

test_that("the effect of simulated data lies within its 95% interval", {
  big <- rdd_data(n = 600, seed = 100)
  set.seed(21)
  fit <- rdd_call(rdd_args(big, n0 = 200L, m = 1000L))
  s <- fit$atesummary
  expect_equal(nrow(s), 1)
  expect_true(s[1, "lower"] < big$effect && big$effect < s[1, "upper"])
  expect_equal(unname(s[1, "postmean"]), mean(as.vector(fit$atem)))
  # the regression function is recovered at most design points
  zs <- as.vector(fit$datls$z)
  g <- as.vector(fit$datgls$ghat); sdv <- as.vector(fit$datgls$gsd)
  inside <- abs(g - big$g(zs)) < 2.5 * sdv + 0.05
  expect_gt(mean(inside), 0.8)
})

test_that("argument conversion errors come in the routine's order", {
  args <- rdd_args(dat)
  bad <- function(...) rdd_call(rdd_args(dat, ...))
  expect_error(bad(m = c(100L, 200L)), "Expecting a single value: [extent=2].", fixed = TRUE)
  expect_error(bad(distribution = c("a", "b")),
               "Expecting a single string value: [type=character; extent=2].", fixed = TRUE)
  expect_error(bad(y = letters[1:3]),
               "Not compatible with requested type: [type=character; target=double].", fixed = TRUE)
  expect_error(bad(y = letters[1:3], z = NULL),
               "Not compatible with requested type: [type=NULL; target=double].", fixed = TRUE)
  expect_error(bad(hetero = "yes"),
               "Not compatible with requested type: [type=character; target=logical].", fixed = TRUE)
  expect_error(bad(lamsd = NULL), "Not compatible with requested type", fixed = TRUE)
  expect_error(bad(distribution = "t", nuval = NULL),
               "Not compatible with requested type: [type=NULL; target=double].", fixed = TRUE)
  expect_error(bad(W0 = 1:200), "Not a matrix.", fixed = TRUE)
  expect_error(bad(m = 20L), "kept draws")
  expect_error(bad(n0 = -1L), "burn-in")
  expect_error(bad(hetero = logical(0)), "hetero")
  expect_error(bad(distribution = "t", nuval = numeric(0)), "nuval")
})

test_that("hetero NA, hetero 1 and a gaussian run without nuval", {
  set.seed(2); a <- rdd_call(rdd_args(dat, hetero = NA))
  set.seed(2); b <- rdd_call(rdd_args(dat, hetero = TRUE))
  set.seed(2); c <- rdd_call(rdd_args(dat, hetero = 1))
  a$datintls$hetero <- b$datintls$hetero <- c$datintls$hetero <- NULL
  expect_identical(a, b)
  expect_identical(b, c)
  expect_equal(ncol(a$thetamls$s2), 2)
  set.seed(2)
  expect_s3_class(rdd_call(rdd_args(dat, nuval = NULL)), "korvel")
})

test_that("two cut-offs give two effects", {
  two <- rdd_data(n = 300, tau = c(-0.3, 0.4), seed = 8)
  set.seed(6)
  fit <- rdd_call(rdd_args(two))
  expect_equal(nrow(fit$atesummary), 2)
  expect_equal(ncol(fit$atem), 2)
  expect_equal(fit$datintls$nf, 4L)
})
