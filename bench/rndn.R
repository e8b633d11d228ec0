# Time per value of 10^7 scalar rndn_() calls made inside one outer RNG scope,
# against R's vectorised rnorm(1e7).  The caller is compiled with Rcpp and
# linked to the installed korvel shared library.
#   R_LIBS=<library with korvel> Rscript bench/rndn.R
suppressPackageStartupMessages(library(Rcpp))

so <- system.file("libs", "korvel.so", package = "korvel")
if (!nzchar(so)) stop("korvel is not installed on R_LIBS")

old <- Sys.getenv("PKG_LIBS")
Sys.setenv(PKG_LIBS = sprintf("'%s' -Wl,-rpath,'%s'", so, dirname(so)))
# rng::enterscope/exitscope open and close korvel's RNG scope: only the
# outermost fetches and stores R's generator state.
cppFunction('
double rndn_many(int n) {
    rng::enterscope();
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += rndn_();
    rng::exitscope();
    return s;
}', includes = c("double rndn_();",
                 "namespace rng { void enterscope(); void exitscope(); }"))
Sys.setenv(PKG_LIBS = old)

n <- 1e7
reps <- 3
set.seed(1)
invisible(rndn_many(1e5))   # warm-up
invisible(rnorm(1e5))

time_of <- function(f) min(replicate(reps, system.time(f())[["elapsed"]]))
t_scalar <- time_of(function() rndn_many(n))
t_vector <- time_of(function() rnorm(n))

# Same stream: the sum of the scalar draws equals the sum of rnorm(n).
set.seed(7); s1 <- rndn_many(1e5)
set.seed(7); s2 <- sum(rnorm(1e5))

cat(sprintf("scalar rndn_(): %.2f ns per value (%d calls in one RNG scope)\n",
            1e9 * t_scalar / n, as.integer(n)))
cat(sprintf("R rnorm(1e7):   %.2f ns per value\n", 1e9 * t_vector / n))
cat(sprintf("ratio scalar / vectorised: %.2f (limit 2)\n", t_scalar / t_vector))
cat(sprintf("same stream as rnorm: %s\n", isTRUE(all.equal(s1, s2, tolerance = 1e-12))))
