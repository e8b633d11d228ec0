# Settings study: how the band next to the cut-off (p) and the knot counts (mz,
# mzdel) should follow the sample size, what a stability check across bands
# detects, and how the error models behave under heavy tails.  Every estimation
# is the README's call (burn-in 1,000, 5,000 kept draws, y standardised and the
# effect multiplied back by sd(y)).
#
# Beside the 95% posterior interval every table shows a local-polynomial robust
# bias-corrected interval (the method of rdrobust, written in this script; see
# robust_interval below): local linear point estimate with a triangular kernel
# at the Imbens-Kalyanaraman MSE-optimal plug-in bandwidth h, bias-corrected
# with a local quadratic at the pilot bandwidth b = h, so that the interval is
# the local quadratic estimate at h plus or minus 1.96 of its HC1
# (heteroskedasticity-robust) standard error.
#
#   R_LIBS=<library with korvel> Rscript bench/settings.R [quick|full] [parts...]
#
# quick (the default, for make bench): a few replications of each part, well
# under two minutes.  full: the study, about 1 h 45 min on 5 to 7 cores.  Parts:
# coverage (three designs, n = 500 to 50,000), beyond (two more designs,
# n = 200,000, and bands that narrow faster on the low-noise design), check
# (the stability check), senate (a Senate-like data set), tails (t(3) errors,
# the mixture's log marginal likelihood across seeds and its reported
# variance, errors whose sd grows away from the cut-off), units (covariates in
# other units, n = 500 to 20,000; about 4 min of the full run on 3 cores), cutoffs
# (two cut-offs: the joint call, each cut-off's own run, far grids that follow n,
# n = 1,000 to 30,000; about 45 min on 3 cores), mirror (the same data on z and
# -z; about 10 min on one core); all of them when none is named.  Settings through
# the environment: KORVEL_BENCH_CORES (worker processes, 2), KORVEL_STUDY_OUT
# (a folder: each cell's replications are saved there and read back when the
# script runs again).
suppressPackageStartupMessages({ library(korvel); library(parallel) })

args <- commandArgs(trailingOnly = TRUE)
full <- length(args) && args[1] == "full"
parts <- setdiff(args, c("quick", "full"))
if (!length(parts)) parts <- c("coverage", "beyond", "check", "senate", "tails", "units", "cutoffs", "mirror")
cores <- as.integer(Sys.getenv("KORVEL_BENCH_CORES", "2"))
outdir <- Sys.getenv("KORVEL_STUDY_OUT", "")
Sys.setenv(OMP_NUM_THREADS = "1")
options(korvel.threads = 1L, width = 150)

# ---- the estimation -------------------------------------------------------

# The README's call; s is the share of each side's observations in the band.
# Covariates as in the README's call with two cut-offs: W0 one block, each
# column of W a block of its own (nknots per column, quantile knots), prior
# means 0, lamsd 10 and lamc 1 in every block; lam0 NULL takes the default.
rdd <- function(y, z, mz = 6L, mzdel = 3L, distribution = "gaussian", hetero = FALSE,
                s = 0.2 * (length(y) / 500)^(-1/5), W0 = NULL, W = NULL, nknots = NULL,
                lam0 = NULL) {
  blocks <- 2 + (if (is.null(W0)) 0 else 1) + length(nknots)
  coefficients <- 4 + (if (is.null(W0)) 0 else ncol(W0)) + sum(ifelse(nknots <= 4, 1, 2))
  .Call("_korvel_korvelvdxlam0", y, z, 0, W0, W, c(1 - s, s), rep(mz, 2),
        rep(mzdel, 2), nknots, 0L, rep(1L, length(nknots)), c(20L, 20L), c(10L, 10L),
        rep(0, coefficients), lam0, rep(10, blocks), rep(1, blocks), 0.5, 0.5, distribution,
        5, 1, 1, 1000L, 5000L, hetero)
}

quiet <- function(expr) { sink(nullfile()); on.exit(sink()); expr }

# Effect summary in the units of y: mean, sd, 2.5% and 97.5% quantiles, the
# reported error variance(s) in the units of y^2 and the log marginal
# likelihood with its nse; y is standardised for the call unless standardise is
# FALSE.  A refused request gives NA (with the message kept as an attribute).
estimate <- function(y, z, ..., standardise = TRUE) {
  centre <- if (standardise) mean(y) else 0
  scale <- if (standardise) sd(y) else 1
  fit <- tryCatch(quiet(rdd((y - centre) / scale, z, ...)), error = function(e) e)
  if (inherits(fit, "error"))
    return(structure(c(mean = NA, sd = NA, lower = NA, upper = NA, s2 = NA, s2b = NA,
                       logmarg = NA, nse = NA), refused = conditionMessage(fit)))
  s2 <- scale^2 * fit$thetasummaryls$s2m[, 1]
  c(setNames(scale * fit$atesummary[1, c("postmean", "postsd", "lower", "upper")],
             c("mean", "sd", "lower", "upper")),
    s2 = s2[1], s2b = s2[length(s2)], logmarg = fit$logmargls$logmarg,
    nse = fit$logmargls$nse)
}

# ---- rules for the band and the knots -------------------------------------

# A rule gives, for the whole sample size n, the share s of each side in the
# band and the knot counts.
rule <- function(share, mz = 6L, mzdel = 3L) function(n) list(s = share(n), mz = mz, mzdel = mzdel)
rules <- list(
  "s = 0.2 (n/500)^(-1/5), (6,3)" = rule(function(n) 0.2 * (n / 500)^(-1/5)),
  "s = n^(-1/4), (6,3)" = rule(function(n) n^(-1/4)),
  "s = 0.2 (n/500)^(-1/4), (6,3)" = rule(function(n) 0.2 * (n / 500)^(-1/4)),
  "s = 0.2 (n/500)^(-1/3), (6,3)" = rule(function(n) 0.2 * (n / 500)^(-1/3)),
  "s = 0.2 (n/500)^(-1/5), (6,4)" = rule(function(n) 0.2 * (n / 500)^(-1/5), mzdel = 4L))
the_rule <- names(rules)[1]

# The stability check around a base band (a function of n giving the share):
# the band halved and doubled, and one more point of the fine grid.
check_for <- function(share) function(n) {
  s <- share(n)
  list(base = list(s = s, mz = 6L, mzdel = 3L), "s/2" = list(s = s / 2, mz = 6L, mzdel = 3L),
       "2s" = list(s = 2 * s, mz = 6L, mzdel = 3L), "(6,4)" = list(s = s, mz = 6L, mzdel = 4L))
}
rule_share <- function(n) rules[[the_rule]](n)$s
rule_check <- check_for(rule_share)
check_names <- c("s/2", "2s", "(6,4)")

# One estimate on a data set; a setting is a list of arguments of rdd() (s, mz,
# mzdel, and distribution, hetero where they differ from the defaults).
run_setting <- function(d, setting) do.call(estimate, c(list(d$y, d$x), setting))

# ---- designs ----------------------------------------------------------------

poly5 <- function(b) function(x) drop(outer(x, 0:5, "^") %*% b)
beta24 <- function(n) 2 * rbeta(n, 2, 4) - 1
design <- function(left, right, effect, draw_x = beta24, sd = 0.1295,
                   noise = function(n, x) rnorm(n, sd = sd))
  list(left = left, right = right, effect = effect, draw_x = draw_x, noise = noise)

lee <- design(poly5(c(0.48, 1.27, 7.18, 20.21, 21.54, 7.33)),
              poly5(c(0.52, 0.84, -3.00, 7.99, -9.01, 3.56)), 0.04)
ludwig_miller <- design(poly5(c(3.71, 2.30, 3.28, 1.45, 0.23, 0.03)),
                        poly5(c(0.26, 18.49, -54.81, 74.30, -45.02, 9.83)), -3.45)
# Strong curvature next to the cut-off: each side bends within 0.15 of it
# (second derivative 22 at the cut-off, falling by e every 0.15).
curved <- design(function(x) 0.2 + 0.5 * exp(x / 0.15), function(x) 1.4 - 0.5 * exp(-x / 0.15),
                 0.2)
designs <- list(Lee = lee, "Ludwig-Miller" = ludwig_miller, curved = curved)
# Beyond the three: another running variable and another error sd.
beyond <- list(
  "Lee, x uniform, sd 0.05" = modifyList(lee, list(draw_x = function(n) runif(n, -1, 1),
                                                   noise = function(n, x) rnorm(n, sd = 0.05))),
  "curved, x 2 Beta(3,3) - 1, sd 0.3" =
    modifyList(curved, list(draw_x = function(n) 2 * rbeta(n, 3, 3) - 1,
                            noise = function(n, x) rnorm(n, sd = 0.3))))
# Errors whose sd grows away from the cut-off.
lee_spread <- modifyList(lee, list(noise = function(n, x) rnorm(n, sd = 0.1295 * (1 + abs(x)))))

# Senate-like: vote share (percent) on the winning margin (points); the
# function dips within a few points right of 0, so a wide band sees the
# higher level further out and overstates the effect of 7 points.
senate <- design(function(x) 40 + 0.3 * x, function(x) 47 + 0.3 * x + 6 * (1 - exp(-x / 5)),
                 7, draw_x = function(n) 100 * (2 * rbeta(n, 2.5, 2.5) - 1), sd = 10)

simulate <- function(d, n) {
  x <- d$draw_x(n)
  list(x = x, y = ifelse(x < 0, d$left(x), d$right(x)) + d$noise(n, x))
}

# ---- the local-polynomial robust bias-corrected interval ------------------

# Weighted least squares intercept of a polynomial of the given degree and its
# HC1 variance; w the kernel weights (rows with w = 0 are dropped).
intercept_fit <- function(x, y, w, degree) {
  keep <- w > 0
  X <- outer(x[keep], 0:degree, "^"); w <- w[keep]; y <- y[keep]
  XtWX_inv <- solve(crossprod(X, w * X))
  b <- XtWX_inv %*% crossprod(X, w * y)
  e <- drop(y - X %*% b)
  meat <- crossprod(X, (w * e)^2 * X) * length(y) / (length(y) - degree - 1)
  c(est = b[1], var = (XtWX_inv %*% meat %*% XtWX_inv)[1, 1])
}

# Imbens and Kalyanaraman's (2012) MSE-optimal bandwidth of the local linear
# estimator with a triangular kernel at the cut-off 0.
ik_bandwidth <- function(x, y) {
  n <- length(x); right <- x >= 0
  h1 <- 1.84 * sd(x) * n^(-1/5)
  near <- abs(x) <= h1
  f0 <- sum(near) / (2 * n * h1)
  s2 <- c(var(y[near & !right]), var(y[near & right]))
  middle <- x >= median(x[!right]) & x <= median(x[right])
  m3 <- 6 * coef(lm(y ~ right + x + I(x^2) + I(x^3), subset = middle))[5]
  side_curvature <- function(side, s2) {
    h2 <- 3.56 * (s2 / (f0 * max(m3^2, 1e-8)))^(1/7) * sum(side)^(-1/7)
    use <- side & abs(x) <= h2
    c(m2 = 2 * coef(lm(y ~ x + I(x^2), subset = use))[3],
      r = 2160 * s2 / (sum(use) * h2^4))
  }
  l <- side_curvature(!right, s2[1]); r <- side_curvature(right, s2[2])
  3.4375 * (sum(s2) / (f0 * ((r[1] - l[1])^2 + l[2] + r[2])))^(1/5) * n^(-1/5)
}

robust_interval <- function(x, y) {
  h <- ik_bandwidth(x, y)
  w <- pmax(0, 1 - abs(x) / h)
  side <- function(degree) {
    l <- intercept_fit(x[x < 0], y[x < 0], w[x < 0], degree)
    r <- intercept_fit(x[x >= 0], y[x >= 0], w[x >= 0], degree)
    c(est = unname(r[1] - l[1]), se = unname(sqrt(r[2] + l[2])))
  }
  linear <- side(1); quadratic <- side(2)
  c(mean = linear[["est"]], lower = quadratic[["est"]] - 1.96 * quadratic[["se"]],
    upper = quadratic[["est"]] + 1.96 * quadratic[["se"]], h = unname(h))
}

# ---- replications -----------------------------------------------------------

# One replication: the data set, the robust interval and one estimate per
# setting (settings: a function of n giving a named list of settings).
replication <- function(d, n, settings, seed) {
  set.seed(seed)
  data <- simulate(d, n)
  fits <- lapply(settings(n), run_setting, d = data)
  c(list(robust = robust_interval(data$x, data$y)), fits)
}

# A cell's replications, read from KORVEL_STUDY_OUT when saved there before.
cell <- function(label, d, n, reps, settings, seed, replicate = replication) {
  file <- if (nzchar(outdir)) file.path(outdir, paste0(gsub("[^A-Za-z0-9]+", "-", label), ".rds"))
  if (length(file) && file.exists(file)) return(readRDS(file))
  out <- mclapply(seq_len(reps), function(r) replicate(d, n, settings, seed + r),
                  mc.cores = cores, mc.preschedule = FALSE)
  if (length(file)) saveRDS(out, file)
  out
}

# One setting's estimates over the replications as a matrix (one row each).
estimates <- function(out, name) do.call(rbind, lapply(out, `[[`, name))

# Bias, RMSE, coverage (with its Monte Carlo s.e.) and mean length of an
# interval against the true effect.
performance <- function(e, effect) {
  e <- e[!is.na(e[, "mean"]), , drop = FALSE]
  covered <- e[, "lower"] <= effect & effect <= e[, "upper"]
  c(reps = nrow(e), bias = mean(e[, "mean"]) - effect,
    rmse = sqrt(mean((e[, "mean"] - effect)^2)), coverage = mean(covered),
    mcse = sqrt(mean(covered) * (1 - mean(covered)) / nrow(e)),
    length = mean(e[, "upper"] - e[, "lower"]))
}

# rows: a list of rows, each a named list of values.
print_table <- function(rows) {
  rows <- do.call(rbind, lapply(rows, as.data.frame, check.names = FALSE))
  fractional <- vapply(rows, function(v) is.numeric(v) && any(v != round(v), na.rm = TRUE), TRUE)
  rows[fractional] <- lapply(rows[fractional], signif, digits = 3)
  print(rows, row.names = FALSE)
  cat("\n")
}

# ---- parts ------------------------------------------------------------------

sizes <- if (full) c(500L, 2000L, 5000L, 20000L, 50000L) else c(500L, 2000L)
replications <- if (full) 1000L else 10L

rule_settings <- function(names) function(n) lapply(rules[names], function(r) r(n))

# Coverage of the rules and of the robust interval on a list of designs.
coverage_part <- function(designs, sizes, reps, names, title, tag = "") {
  cat(title, "\n")
  rows <- list()
  for (dn in names(designs)) for (n in sizes) {
    d <- designs[[dn]]
    out <- cell(sprintf("coverage%s %s %d", tag, dn, n), d, n, reps, rule_settings(names),
                seed = 1e6 * match(dn, names(designs)) + n)
    for (name in c(names, "robust"))
      rows[[length(rows) + 1]] <- c(list(design = dn, n = n, method = name),
                                    as.list(performance(estimates(out, name), d$effect)))
  }
  print_table(rows)
}

if ("coverage" %in% parts)
  coverage_part(designs, sizes, replications, names(rules)[if (full) 1:2 else 1],
                "Coverage of the 95% intervals (rules for the band and the knots, robust interval)")

if ("coverage" %in% parts && full)
  coverage_part(designs, sizes, 300L, names(rules)[3], "A band that narrows faster", " alt")

if ("beyond" %in% parts) {
  coverage_part(beyond, if (full) sizes else 500L, if (full) 400L else 10L, names(rules)[1:2],
                "Another running variable and error sd")
  if (full) {
    coverage_part(designs, 200000L, 300L, names(rules)[1:2], "n = 200,000", " large")
    coverage_part(beyond[1], c(5000L, 20000L, 50000L), 400L, names(rules)[c(1, 3:5)],
                  "Low noise: bands that narrow faster, one more fine knot", " faster")
  }
}

# The check's statistics: each setting's effect minus the base one's, in units
# of the base posterior sd; the check fails when any moves by more than the
# limit.  "span" is the interval from the lower of the base and s/2 lower ends
# to the higher of their upper ends.
check_limit <- 1.5
check_rows <- function(out, d, dn, n) {
  base <- estimates(out, "base")
  narrow <- estimates(out, "s/2")
  covers <- function(lower, upper) lower <= d$effect & d$effect <= upper
  covered <- covers(base[, "lower"], base[, "upper"])
  shifts <- sapply(check_names, function(s) (estimates(out, s)[, "mean"] - base[, "mean"]) / base[, "sd"])
  fails <- apply(abs(shifts) > check_limit, 1, any)
  span <- covers(pmin(base[, "lower"], narrow[, "lower"]), pmax(base[, "upper"], narrow[, "upper"]))
  list(design = dn, n = n, coverage = mean(covered), fails = mean(fails),
       "cover if passed" = mean(covered[!fails]), "cover if failed" = mean(covered[fails]),
       "s/2 cover if failed" = mean(covers(narrow[, "lower"], narrow[, "upper"])[fails]),
       "span cover if failed" = mean(span[fails]), "misses caught" = mean(fails[!covered]),
       "|shift| s/2" = median(abs(shifts[, "s/2"])), "|shift| 2s" = median(abs(shifts[, "2s"])),
       "|shift| (6,4)" = median(abs(shifts[, "(6,4)"])))
}

check_part <- function(share, sizes, reps, title, tag) {
  cat(title, "\n")
  rows <- list()
  for (dn in names(designs)) for (n in sizes) {
    out <- cell(sprintf("check %s %s %d", tag, dn, n), designs[[dn]], n, reps, check_for(share),
                seed = 2e6 + 1e5 * match(dn, names(designs)) + n)
    rows[[length(rows) + 1]] <- check_rows(out, designs[[dn]], dn, n)
  }
  print_table(rows)
}

if ("check" %in% parts) {
  check_part(rule_share, sizes, if (full) 300L else 5L,
             paste("The stability check around the rule (s/2, 2s, (6,4)); it fails when an effect",
                   "moves by more than", check_limit, "posterior sd"), "rule")
  if (full)
    check_part(function(n) 0.2, c(20000L, 50000L), 200L,
               "The same check around a fixed band of 20% a side", "fixed")
}

if ("senate" %in% parts) {
  n <- 1297L
  cat("Senate-like data (n = 1,297): effect, sd and interval by band\n")
  shares <- c(0.5, 0.4, 0.3, 0.2, 0.1)
  band_settings <- function(n)
    c(rule_check(n), setNames(lapply(shares, function(s) list(s = s, mz = 6L, mzdel = 3L)),
                              sprintf("s = %.1f", shares)))
  one <- replication(senate, n, band_settings, seed = 1297)
  print_table(lapply(names(one), function(name)
    c(list(setting = name), as.list(one[[name]][c("mean", "lower", "upper")]),
      shift = (one[[name]][["mean"]] - one$base[["mean"]]) / one$base[["sd"]])))
  out <- cell("senate", senate, n, if (full) 300L else 5L, rule_check, seed = 3e6)
  print_table(list(check_rows(out, senate, "Senate-like", n)))
  rows <- lapply(c("base", "s/2", "robust"), function(name)
    c(list(method = name), as.list(performance(estimates(out, name), senate$effect))))
  print_table(rows)
}

if ("tails" %in% parts) {
  models <- function(n) {
    s <- rule_share(n)
    list(gaussian = list(s = s, mz = 6L, mzdel = 3L, distribution = "gaussian", hetero = FALSE),
         t = list(s = s, mz = 6L, mzdel = 3L, distribution = "t", hetero = FALSE),
         mixture = list(s = s, mz = 6L, mzdel = 3L, distribution = "dpm", hetero = TRUE))
  }
  # t(3) errors scaled to the designs' error sd 0.1295.
  lee_t3 <- modifyList(lee, list(noise = function(n, x) 0.1295 * rt(n, 3) / sqrt(3)))
  cat("t(3) errors (sd 0.1295), Lee design\n")
  rows <- list()
  for (n in if (full) c(500L, 2000L) else 500L) {
    out <- cell(sprintf("tails %d", n), lee_t3, n, if (full) 200L else 4L, models, seed = 4e6 + n)
    for (name in c(names(models(n)), "robust"))
      rows[[length(rows) + 1]] <- c(list(n = n, model = name),
                                    as.list(performance(estimates(out, name), lee$effect)))
  }
  print_table(rows)

  # Log marginal likelihood over seeds on one data set, against the mean nse.
  seeds <- if (full) 10L else 2L
  spread_row <- function(d, dn, n, model) {
    set.seed(5e6 + n)
    data <- simulate(d, n)
    m <- models(n)[[model]]
    e <- do.call(rbind, mclapply(seq_len(seeds), function(k) { set.seed(k); run_setting(data, m) },
                                 mc.cores = cores))
    list(data = dn, n = n, model = model, "sd of logmarg" = sd(e[, "logmarg"]),
         "mean nse" = mean(e[, "nse"]), ratio = sd(e[, "logmarg"]) / mean(e[, "nse"]))
  }
  cat(sprintf("Log marginal likelihood across %d seeds on one data set\n", seeds))
  rows <- list()
  for (n in if (full) c(500L, 2000L) else 500L)
    for (dd in list(list(lee, "Lee, normal errors"), list(lee_t3, "Lee, t(3) errors")))
      for (model in c("t", "mixture"))
        rows[[length(rows) + 1]] <- spread_row(dd[[1]], dd[[2]], n, model)
  print_table(rows)

  # The reported error variance against the true one (units of y^2), on the
  # standardised y of the README's call and on the raw y.
  variance_row <- function(sds, label, n, seed, standardise) {
    d <- modifyList(lee, list(noise = function(n, x) ifelse(x < 0, sds[1], sds[2]) * rnorm(n)))
    set.seed(seed)
    data <- simulate(d, n)
    m <- models(n)
    run <- function(setting) run_setting(data, c(setting, standardise = standardise))
    fits <- list(gaussian = run(modifyList(m$gaussian, list(hetero = TRUE))), mixture = run(m$mixture))
    c(list(errors = label, y = if (standardise) "standardised" else "raw", n = n, seed = seed,
           "true left" = sds[1]^2, "true right" = sds[2]^2),
      unlist(lapply(fits, function(f) f[c("s2", "s2b")])))
  }
  cat("Reported error variances, Gaussian errors (gaussian: hetero = TRUE; mixture: s2 of each side)\n")
  cases <- list(list(c(0.3, 0.3), "sd 0.3 both sides"), list(c(0.2, 0.5), "sd 0.2 / 0.5"))
  jobs <- expand.grid(seed = seq_len(if (full) 3L else 1L), case = seq_along(cases),
                      standardise = c(TRUE, FALSE))
  rows <- mclapply(seq_len(nrow(jobs)), function(j) {
    k <- cases[[jobs$case[j]]]
    variance_row(k[[1]], k[[2]], if (full) 1000L else 500L, jobs$seed[j], jobs$standardise[j])
  }, mc.cores = cores)
  print_table(rows)

  coverage_part(list("Lee, sd 0.1295 (1 + |x|)" = lee_spread), if (full) c(500L, 2000L) else 500L,
                if (full) 200L else 10L, the_rule, "Errors whose sd grows away from the cut-off")
}

# ---- units of covariates ------------------------------------------------------

# A covariate w ~ N(0, 1) enters y as 0.5 w and is passed in the units c:
# W0 = w c (true coefficient 0.5 / c), with the default lam0, with lam0 = 0.5
# for the W0 block (the segments' blocks keep their defaults), and rescaled to
# a unit sd; the same column as a linear column of W (default lam0).  Beside
# it, on y with a term 0.5 sin(2 pi v) of v ~ U(0, 1) in place of w, v c as a
# spline column of W (8 quantile knots): the root mean squared error of the
# fitted term (both centred) at the observations.  y is standardised, the
# coefficients and the effect are in the units of y.
unit_scales <- c(1e4, 100, 1, 0.1, 0.01, 1e-3, 1e-4)
spline_scales <- c(1e4, 100, 1, 0.01, 1e-4)
units_replication <- function(n, seed) {
  set.seed(seed)
  data <- simulate(lee, n)
  w <- rnorm(n); v <- runif(n)
  term <- function(v) 0.5 * sin(2 * pi * v)
  fit_covariate <- function(y, ...) {
    fit <- quiet(rdd((y - mean(y)) / sd(y), data$x, ...))
    list(fit = fit, scale = sd(y), effect = sd(y) * fit$atesummary[1, c("postmean", "lower", "upper")],
         seg = sum(fit$datls$kf[1:2]))
  }
  coefficient <- function(r, truth)
    c(r$effect, coef = r$scale * r$fit$thetasummaryls$beta[r$seg + 1, c("postmean", "lower", "upper")],
      truth = truth)
  y <- data$y + 0.5 * w
  linear <- lapply(unit_scales, function(c) {
    default <- fit_covariate(y, W0 = matrix(w * c))
    lam0 <- c(default$fit$priormsdls$lam[1:2, "priormean"], 0.5)
    list(default = coefficient(default, 0.5 / c),
         lam0 = coefficient(fit_covariate(y, W0 = matrix(w * c), lam0 = lam0), 0.5 / c),
         W = coefficient(fit_covariate(y, W = matrix(w * c), nknots = 1L), 0.5 / c))
  })
  rescaled <- coefficient(fit_covariate(y, W0 = matrix(w / sd(w))), 0.5 * sd(w))
  y <- data$y + term(v)
  spline <- lapply(spline_scales, function(c) {
    r <- fit_covariate(y, W = matrix(v * c), nknots = 8L)
    cols <- r$seg + seq_len(r$fit$datls$kf[3])
    fitted <- r$scale * drop(r$fit$datls$Bw %*% r$fit$thetasummaryls$beta[cols, "postmean"])
    truth <- term(r$fit$datls$W[, 1] / c)
    c(r$effect, rmse = sqrt(mean((fitted - mean(fitted) - truth + mean(truth))^2)))
  })
  list(linear = linear, rescaled = rescaled, spline = spline)
}

# The effect's mean, coverage and mean interval length; with a coefficient,
# first its mean over the truth and its coverage.
effect_row <- function(e, effect)
  list("effect" = mean(e[, "postmean"]),
       "effect covered" = mean(e[, "lower"] <= effect & effect <= e[, "upper"]),
       "effect length" = mean(e[, "upper"] - e[, "lower"]))
units_row <- function(e, effect)
  c(list("coef / truth" = mean(e[, "coef.postmean"] / e[, "truth"]),
         "coef covered" = mean(e[, "coef.lower"] <= e[, "truth"] & e[, "truth"] <= e[, "coef.upper"])),
    effect_row(e, effect))

if ("units" %in% parts) {
  reps <- if (full) 40L else 2L
  cat("Covariates in other units (Lee design, y + 0.5 w, W0 or W = w c; y + 0.5 sin(2 pi v),",
      "a spline column v c)\n")
  rows <- list(); spline_rows <- list()
  for (n in if (full) c(500L, 2000L, 20000L) else 500L) {
    out <- mclapply(seq_len(reps), function(r) units_replication(n, 6e6 + n + r),
                    mc.cores = cores, mc.preschedule = FALSE)
    for (k in seq_along(unit_scales)) for (how in c("default", "lam0", "W"))
      rows[[length(rows) + 1]] <- c(list(n = n, c = unit_scales[k], how = how),
        units_row(do.call(rbind, lapply(out, function(o) o$linear[[k]][[how]])), lee$effect))
    rows[[length(rows) + 1]] <- c(list(n = n, c = NA, how = "rescaled"),
      units_row(do.call(rbind, lapply(out, `[[`, "rescaled")), lee$effect))
    for (k in seq_along(spline_scales)) {
      e <- do.call(rbind, lapply(out, function(o) o$spline[[k]]))
      spline_rows[[length(spline_rows) + 1]] <-
        c(list(n = n, c = spline_scales[k], "term rmse" = mean(e[, "rmse"])),
          effect_row(e, lee$effect))
    }
  }
  print_table(rows)
  print_table(spline_rows)
}

# ---- several cut-offs -------------------------------------------------------

# Two cut-offs, 40 and 70, of z uniform on [0, 100] (a test score), Gaussian
# errors of sd 0.5; one function per segment, the effects the jumps between
# the neighbouring segments' limits (0.8 and 0.4 in every design).
cutoff_design <- function(segments, tau = c(40, 70), sd = 0.5)
  list(segments = segments, tau = tau, sd = sd,
       effect = vapply(seq_along(tau), function(k) segments[[k + 1]](tau[k]) - segments[[k]](tau[k]), 0))
bend <- function(z, at, width, sign) 0.5 * exp(sign * (z - at) / width)
cutoff_designs <- list(
  # the middle segment rises by 0.5 within a few units left of 70 (its
  # second derivative 0.056 at 70, falling by e every 3 units)
  "bends left of 70" = cutoff_design(list(
    function(z) 0.01 * z, function(z) 0.8 + 0.01 * z - bend(z, 70, 3, 1),
    function(z) 0.7 + 0.01 * z)),
  # each segment right of a cut-off bends by 0.5 within a few units above it,
  # inside its band
  "bends right of 40 and 70" = cutoff_design(list(
    function(z) 0.01 * z, function(z) 1.3 + 0.01 * z - bend(z, 40, 3, -1),
    function(z) 1.2 + 0.01 * z + bend(z, 70, 3, -1))),
  linear = cutoff_design(list(function(z) 0.01 * z, function(z) 0.8 + 0.01 * z,
                              function(z) 1.2 + 0.01 * z)))

cutoff_simulate <- function(d, n) {
  z <- runif(n, 0, 100)
  j <- findInterval(z, d$tau) + 1
  g <- numeric(n)
  for (k in seq_along(d$segments)) g[j == k] <- d$segments[[k]](z[j == k])
  list(z = z, y = g + rnorm(n, sd = d$sd), tau = d$tau)
}

# The README's call for several cut-offs without covariates: the rule's share
# s in every segment's band, the same knot counts in every segment.
rdd_joint <- function(y, z, tau, mz = 6L, mzdel = 3L, s = 0.2 * (length(y) / 500)^(-1/5),
                      beta0 = rep(0, 2 * (length(tau) + 1))) {
  S <- length(tau) + 1
  .Call("_korvel_korvelvdxlam0", y, z, tau, NULL, NULL, c(1 - s, rep(s, S - 1)), rep(mz, S),
        rep(mzdel, S), NULL, 0L, integer(0), rep(20L, S), rep(10L, S), beta0, NULL,
        rep(10, S), rep(1, S), 0.5, 0.5, "gaussian", 5, 1, 1, 1000L, 5000L, FALSE)
}

# The joint fit on y standardised: per cut-off the effect's mean, sd and
# interval in the units of y (a row each), the segments' smoothness
# precisions and the limits at the cut-offs (the rows of datgls$gtau, units
# of y).
joint_fit <- function(y, z, tau, ...) {
  centre <- mean(y); scale <- sd(y)
  fit <- quiet(rdd_joint((y - centre) / scale, z, tau, ...))
  effects <- scale * fit$atesummary[, c("postmean", "postsd", "lower", "upper"), drop = FALSE]
  colnames(effects) <- c("mean", "sd", "lower", "upper")
  list(effects = effects, lam = fit$thetasummaryls$lam[seq_len(length(tau) + 1), "postmean"],
       limits = centre + scale * fit$datgls$gtau[, 1], knots = fit$datls$Kls)
}

# The knot count of the far grid that follows n: the far spacing shrinks at
# the rate of the band, mz = 6 (n/500)^(1/5) (6 at 500, 9 at 3,000, 14 at
# 30,000).
far_rule <- function(n, base = 6) as.integer(round(base * (n / 500)^(1/5)))

# Each cut-off's own one-cut-off estimate on the observations between its
# neighbouring cut-offs (z measured from the cut-off; the rule's band from the
# subsample's n); one row per cut-off.
per_cutoff <- function(d, one = function(z, y) estimate(y, z)) {
  bounds <- c(-Inf, d$tau, Inf)
  t(vapply(seq_along(d$tau), function(k) {
    keep <- d$z >= bounds[k] & d$z < bounds[k + 2]
    unlist(one(d$z[keep] - d$tau[k], d$y[keep])[c("mean", "sd", "lower", "upper")])
  }, numeric(4)))
}
robust_between <- function(z, y) c(robust_interval(z, y), sd = NA)

cutoff_methods <- function(n) list(
  "joint, mz 6" = function(d) joint_fit(d$y, d$z, d$tau)$effects,
  "joint, mz rule" = function(d) joint_fit(d$y, d$z, d$tau, mz = far_rule(n))$effects,
  "joint, mz 2 x rule" = function(d) joint_fit(d$y, d$z, d$tau, mz = far_rule(n, 12))$effects,
  "per cut-off" = function(d) per_cutoff(d),
  robust = function(d) per_cutoff(d, robust_between))

cutoff_replication <- function(d, n, methods, seed) {
  set.seed(seed)
  data <- cutoff_simulate(d, n)
  lapply(methods(n), function(m) m(data))
}

# One method's estimates at cut-off k over the replications, a row each.
estimates_at <- function(out, name, k) do.call(rbind, lapply(out, function(r) r[[name]][k, ]))

cutoff_sizes <- if (full) c(1000L, 3000L, 10000L, 30000L) else 1000L

if ("cutoffs" %in% parts) {
  cat("Two cut-offs (40, 70): coverage at each cut-off by method; robust: on the observations",
      "between the neighbouring cut-offs\n")
  rows <- list()
  for (dn in names(cutoff_designs)) for (n in cutoff_sizes) {
    d <- cutoff_designs[[dn]]
    out <- cell(sprintf("cutoffs %s %d", dn, n), d, n, if (full) 200L else 3L, cutoff_methods,
                seed = 6e6 + 1e5 * match(dn, names(cutoff_designs)) + n,
                replicate = cutoff_replication)
    for (name in names(cutoff_methods(n))) for (k in seq_along(d$tau))
      rows[[length(rows) + 1]] <- c(list(design = dn, n = n, cutoff = d$tau[k], method = name),
                                    as.list(performance(estimates_at(out, name, k), d$effect[k])))
  }
  print_table(rows)
}

# The same data on z and on -z (the cut-offs mirrored), with beta0 at 0 and at
# the level of y at each segment's anchor pair.  A segment's anchor pair is its
# two knots at its far end (segment 0: its two lowest, any other segment: its
# two highest, so a middle segment's pair ends at its upper cut-off); level_beta0
# reads a straight line through the standardised y of each segment at them.
level_beta0 <- function(y, z, tau, knots) {
  ys <- (y - mean(y)) / sd(y)
  seg <- findInterval(z, tau)
  unlist(lapply(seq_along(knots), function(j) {
    k <- knots[[j]][, 1]
    line <- coef(lm(ys[seg == j - 1] ~ z[seg == j - 1]))
    line[[1]] + line[[2]] * (if (j == 1) k[1:2] else tail(k, 2))
  }))
}

# Effects on -z (cut-offs -70, -40) as effects at 40, 70 on z.
as_on_z <- function(e)
  cbind(mean = -e[2:1, "mean"], sd = e[2:1, "sd"], lower = -e[2:1, "upper"], upper = -e[2:1, "lower"])

# Per orientation and beta0: the middle segment's smoothness precision, its
# limits at 40 and 70 and the effects at 40 and 70 (mean, sd, lower, upper),
# all as on z; beside them each cut-off's own run on z and on -z.
mirror_fits <- function(data) {
  flipped <- list(z = -data$z, y = data$y, tau = -rev(data$tau))
  one <- function(d, levels, mirrored) {
    f <- joint_fit(d$y, d$z, d$tau)
    if (levels) f <- joint_fit(d$y, d$z, d$tau, beta0 = level_beta0(d$y, d$z, d$tau, f$knots))
    list(lam = f$lam[2], middle = f$limits[if (mirrored) 3:2 else 2:3],
         effects = if (mirrored) as_on_z(f$effects) else f$effects)
  }
  # each cut-off's own run: only the effects
  own <- function(d, mirrored) {
    list(lam = NA, middle = c(NA, NA), effects = if (mirrored) as_on_z(per_cutoff(d)) else per_cutoff(d))
  }
  list("z, beta0 0" = one(data, FALSE, FALSE), "-z, beta0 0" = one(flipped, FALSE, TRUE),
       "z, beta0 levels" = one(data, TRUE, FALSE), "-z, beta0 levels" = one(flipped, TRUE, TRUE),
       "z, per cut-off" = own(data, FALSE), "-z, per cut-off" = own(flipped, TRUE))
}

mirror_replication <- function(d, n, methods, seed) {
  set.seed(seed)
  mirror_fits(cutoff_simulate(d, n))
}

if ("mirror" %in% parts) {
  cat("The same data on z and on -z: the middle segment's smoothness precision (lam), the bias",
      "of its limits at 40 and 70, the effects' bias and coverage\n")
  rows <- list()
  for (dn in c("linear", "bends left of 70")) for (n in if (full) c(3000L, 30000L) else 1000L) {
    d <- cutoff_designs[[dn]]
    out <- cell(sprintf("mirror %s %d", dn, n), d, n, if (full) 50L else 3L, NULL,
                seed = 7e6 + 1e5 * match(dn, names(cutoff_designs)) + n,
                replicate = mirror_replication)
    truth <- d$segments[[2]](d$tau)
    for (name in names(out[[1]])) {
      lam <- vapply(out, function(r) r[[name]]$lam, 0)
      middle <- t(vapply(out, function(r) r[[name]]$middle, numeric(2)))
      effects <- lapply(1:2, function(k)
        performance(do.call(rbind, lapply(out, function(r) r[[name]]$effects[k, ])), d$effect[k]))
      rows[[length(rows) + 1]] <- list(
        design = dn, n = n, fit = name, "lam mean" = mean(lam), "lam median" = median(lam),
        "limit bias 40" = mean(middle[, 1]) - truth[1],
        "limit bias 70" = mean(middle[, 2]) - truth[2],
        "effect bias 40" = effects[[1]][["bias"]], "effect bias 70" = effects[[2]][["bias"]],
        "cover 40" = effects[[1]][["coverage"]], "cover 70" = effects[[2]][["coverage"]])
    }
  }
  print_table(rows)
}
