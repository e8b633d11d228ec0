# Lets a benchmark compile a small wrapper with sourceCpp that includes
# korvel's headers (src/ beside bench/) and links the installed korvel
# library, for the native routines that have no R entry.
#   source(file.path(dirname(<the script>), "lib", "native.R"))
link_korvel <- function(bench) {
  src <- normalizePath(file.path(bench, "..", "src"))
  lib <- system.file("libs", "korvel.so", package = "korvel")
  if (!nzchar(lib)) stop("korvel is not installed in the library path (set R_LIBS)")
  Sys.setenv(PKG_CPPFLAGS = paste0("-I", src, " -DARMA_PRINT_EXCEPTIONS"),
             PKG_LIBS = paste0(lib, " -Wl,-rpath,", dirname(lib)))
}

