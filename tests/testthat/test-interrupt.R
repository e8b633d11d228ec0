# Ctrl-C during a long run: a child R process running a long estimation gets
# SIGINT; the run must end with R's interrupt, and the child must stay alive,
# answer further requests and keep R's random-number stream in order.
test_that("an interrupted long run ends with R's interrupt and R keeps working", {
  skip_on_os("windows")
  dir <- tempfile("interrupt")
  dir.create(dir)
  pidfile <- file.path(dir, "pid")
  script <- child_script(file = file.path(dir, "child.R"), c(
    "dat <- rdd_data(n = 120)",
    "long <- rdd_args(dat, n0 = 0L, m = 2000000L)",
    sprintf("writeLines(as.character(Sys.getpid()), %s)", deparse(pidfile)),
    "res <- tryCatch({ rdd_call(long); 'finished' }, interrupt = function(e) 'interrupted')",
    "cat('RUN', res, '\\n')",
    "# The RNG scope was left: rndgnew continues the stream R sets.",
    "set.seed(3); g <- .Call('_korvel_rndgnew', 1, 4, 3.5); after <- runif(1)",
    "set.seed(3); same <- identical(g, matrix(rgamma(4, 3.5), 1, 4)) && identical(after, runif(1))",
    "set.seed(5); a <- rdd_call(rdd_args(dat)); set.seed(5); b <- rdd_call(rdd_args(dat))",
    "cat('ALIVE', same, identical(a, b), is.finite(a$logmargls$logmarg), '\\n')"))
  out <- file.path(dir, "out")
  run_script(script, stdout = out, stderr = FALSE, wait = FALSE)
  for (i in 1:200) if (file.exists(pidfile) && length(readLines(pidfile)) == 1) break else Sys.sleep(0.1)
  pid <- as.integer(readLines(pidfile))
  on.exit(tools::pskill(pid), add = TRUE)  # never leave a runaway child behind
  Sys.sleep(2)  # well inside the sweeps of the long run
  expect_true(tools::pskill(pid, tools::SIGINT))
  for (i in 1:600) if (file.exists(out) && any(grepl("^ALIVE", readLines(out)))) break else Sys.sleep(0.1)
  lines <- readLines(out)
  run <- grep("^RUN", lines, value = TRUE)
  expect_match(run, "^RUN interrupted")
  expect_identical(grep("^ALIVE", lines, value = TRUE), "ALIVE TRUE TRUE TRUE ")
})
