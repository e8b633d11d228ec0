# The machine's load for a benchmark's report: its 1, 5 and 15 minute load
# averages and its cores.  Timings taken while other work runs are slower and
# scatter more, so a benchmark prints this beside its figures.
machine_load <- function()
  sprintf("load average %s on %d cores",
          paste(scan("/proc/loadavg", what = "", n = 3, quiet = TRUE), collapse = " "),
          parallel::detectCores())
