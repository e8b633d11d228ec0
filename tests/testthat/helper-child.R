# Child R processes: a request that could crash or hang runs in its own
# Rscript, which loads korvel and the estimation helper first and sees this
# session's library path.

# Writes the script (korvel and helper-estimation.R loaded, then lines) and
# returns its path.
child_script <- function(lines, file = tempfile(fileext = ".R")) {
  writeLines(c(
    "suppressPackageStartupMessages(library(korvel))",
    sprintf("source(%s)", deparse(normalizePath(test_path("helper-estimation.R")))),
    lines), file)
  file
}

# Runs the script in Rscript; env adds variables, ulimit (in KB) caps the
# child's address space; the rest goes to system2 (stdout, stderr, wait).
run_script <- function(script, ..., env = character(0), ulimit = NULL) {
  rscript <- file.path(R.home("bin"), "Rscript")
  env <- c(env, paste0("R_LIBS=", paste(.libPaths(), collapse = ":")))
  if (is.null(ulimit)) return(system2(rscript, script, ..., env = env))
  system2("sh", c("-c", shQuote(sprintf("ulimit -v %d; %s %s", ulimit, shQuote(rscript),
                                        shQuote(script)))), ..., env = env)
}

# Runs lines in a child and returns its standard output as lines.
run_child <- function(lines, stderr = FALSE, ...)
  run_script(child_script(lines), stdout = TRUE, stderr = stderr, ...)
