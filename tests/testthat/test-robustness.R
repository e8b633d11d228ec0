# Malformed estimation requests run in a child R process: every one must end
# with an R error, and the child must survive to the end.
test_that("malformed requests give R errors and R keeps running", {
  helper <- normalizePath(test_path("helper-estimation.R"))
  script <- tempfile(fileext = ".R")
  writeLines(c(
    "suppressPackageStartupMessages(library(korvel))",
    sprintf("source(%s)", deparse(helper)),
    "dat <- rdd_data(n = 120)",
    "cases <- list(",
    "  list(y = NULL), list(y = 'a'), list(y = numeric(0)), list(z = numeric(0)),",
    "  list(y = c(dat$y, 1)), list(z = c(NA, dat$z[-1])), list(z = c(NaN, dat$z[-1])),",
    "  list(z = c(Inf, dat$z[-1])), list(tau = numeric(0)), list(tau = c(0.5, -0.5)),",
    "  list(tau = NA_real_), list(tau = c(0, 0)), list(p = numeric(0)), list(p = c(NA, 0.2)),",
    "  list(p = c(1.5, 0.2)), list(mz = integer(0)), list(mz = c(-3L, 4L)),",
    "  list(mzdel = c(-1L, 3L)), list(mzdel = 'x'),",
    "  list(nminfar = c(-5L, 10L)), list(nminnear = c(.Machine$integer.max, 5L)),",
    "  list(beta0 = numeric(0)), list(beta0 = c(0, 0, 0)), list(lamsd = 'a'), list(lamsd = numeric(0)),",
    "  list(lamc = numeric(0)), list(lam0 = numeric(0)), list(lam0 = c(-1, -1)), list(lam0 = c(NaN, 1)),",
    "  list(s2mean = NA_real_), list(s2mean = -1), list(s2sd = 0), list(s2mean = Inf),",
    "  list(s2mean = c(1, 2)), list(distribution = character(0)), list(distribution = NA_character_, nuval = NA),",
    "  list(distribution = 't', nuval = -2), list(distribution = 't', nuval = 0), list(distribution = 't', nuval = NaN),",
    "  list(distribution = 'dpm', hetero = TRUE, alphamean = -1), list(distribution = 'dpm', hetero = TRUE, alphasd = 0),",
    "  list(distribution = 'dpm', hetero = TRUE, nuval = Inf),",
    "  list(n0 = -1L), list(n0 = NA_integer_), list(m = 0L), list(m = -5L), list(m = NA_integer_), list(m = integer(0)),",
    "  list(hetero = logical(0)), list(hetero = 'a'), list(W0 = 1:120), list(W0 = matrix(1, 5, 1)),",
    "  list(W = matrix(runif(50), 50, 1), nknots = 5L, quantflag = 1L), list(W = matrix(runif(120), 120, 1), nknots = NULL),",
    "  list(W0 = matrix(NaN, 120, 1)), list(W = matrix(runif(120), 120, 1), nknots = -5L, quantflag = 1L),",
    "  list(W = matrix(runif(120), 120, 1), nknots = 1e6L, quantflag = 1L)",
    ")",
    "# Requests that are unusual but valid: they must not crash or hang.",
    "valid <- list(list(mz = c(1e6L, 4L)), list(mzdel = c(1e6L, 3L)), list(nminfar = c(0L, 0L)))",
    "for (case in valid) {",
    "  args <- do.call(rdd_args, c(list(dat), case))",
    "  tryCatch(invisible(rdd_call(args)), error = function(e) NULL)",
    "}",
    "errors <- 0L",
    "for (case in cases) {",
    "  args <- do.call(rdd_args, c(list(dat), case))",
    "  res <- tryCatch({ rdd_call(args); 'returned' }, error = function(e) 'error')",
    "  if (res == 'error') errors <- errors + 1L else cat('NO ERROR:', deparse(case), '\\n')",
    "}",
    "cat('SURVIVED', errors, length(cases), '\\n')"), script)
  out <- system2(file.path(R.home("bin"), "Rscript"), script, stdout = TRUE, stderr = FALSE,
                 env = paste0("R_LIBS=", paste(.libPaths(), collapse = ":")))
  last <- tail(out, 1)
  expect_match(last, "^SURVIVED")
  counts <- as.integer(strsplit(last, " ")[[1]][2:3])
  no_error <- grep("^NO ERROR", out, value = TRUE)
  if (length(no_error)) message(paste(no_error, collapse = "\n"))
  expect_identical(no_error, character(0))
  expect_equal(counts[1], counts[2])
})
