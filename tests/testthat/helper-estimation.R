# A small simulated design and the 26 arguments of the estimation routine,
# in their order, with settings that run quickly.
rdd_data <- function(n = 200, tau = 0, effect = 1, seed = 42, sd = 0.3) {
  set.seed(seed)
  z <- runif(n, -1, 1)
  g <- function(z) ifelse(z < tau[1], 0.5 + 0.8 * sin(2 * z), 0.5 + effect + 0.6 * z - 0.8 * z^2)
  list(y = g(z) + rnorm(n, sd = sd), z = z, tau = tau, g = g, effect = effect)
}

rdd_args <- function(dat, ..., nseg = length(dat$tau) + 1) {
  args <- list(y = dat$y, z = dat$z, tau = dat$tau, W0 = NULL, W = NULL,
               p = rep(0.8, nseg), mz = rep(4L, nseg), mzdel = rep(3L, nseg),
               nknots = NULL, quant = 0L, quantflag = integer(0),
               nminfar = rep(10L, nseg), nminnear = rep(5L, nseg),
               beta0 = rep(0, 2 * nseg), lam0 = NULL, lamsd = rep(10, nseg),
               lamc = rep(1, nseg), s2mean = 0.1, s2sd = 1,
               distribution = "gaussian", nuval = 5, alphamean = 1, alphasd = 1,
               n0 = 50L, m = 100L, hetero = FALSE)
  args$p[-1] <- 0.2
  over <- list(...)
  for (name in names(over)) args[name] <- list(over[[name]])
  args
}

rdd_call <- function(args) {
  stopifnot(length(args) == 26)
  do.call(.Call, c(list("_korvel_korvelvdxlam0"), unname(args)))
}
