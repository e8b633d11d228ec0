# Example: a sharp regression-discontinuity design with a known effect,
# estimated under Gaussian, Student-t and Dirichlet-process mixture errors.
#   Rscript rdd-example.R [output folder]
suppressPackageStartupMessages(library(korvel))

out_dir <- commandArgs(trailingOnly = TRUE)[1]
if (is.na(out_dir)) out_dir <- "."
dir.create(out_dir, showWarnings = FALSE, recursive = TRUE)

set.seed(20261221)
n <- 1000
tau <- 0
true_effect <- 1
z <- runif(n, -1, 1)
g <- function(z) ifelse(z < tau, 0.5 + 0.8 * sin(2 * z), 0.5 + true_effect + 0.6 * z - 0.8 * z^2)
y <- g(z) + rnorm(n, sd = 0.3)

# One call of the estimation routine.  Settings per segment (left, right):
# the band next to the cut-off holds 20% of each side's observations, with 3
# knots inside it and 6 knots further away.
estimate <- function(distribution, hetero, n0 = 1000L, m = 3000L) {
  .Call("_korvel_korvelvdxlam0",
        y, z, tau,
        NULL, NULL,                     # no covariates W0, W
        c(0.8, 0.2),                    # p: quantile probabilities of the bands
        c(6L, 6L),                      # mz: knots far from the cut-off
        c(3L, 3L),                      # mzdel: knots close to the cut-off
        NULL,                           # nknots (only with W)
        0L,                             # quant
        integer(0),                     # quantflag (only with W)
        c(20L, 20L),                    # nminfar
        c(10L, 10L),                    # nminnear
        c(0, 0, 0, 0),                  # beta0: two prior values per segment
        NULL,                           # lam0: default smoothness values
        c(10, 10),                      # lamsd
        c(1, 1),                        # lamc
        0.1, 1,                         # s2mean, s2sd
        distribution, 5,                # error distribution, degrees of freedom
        1, 1,                           # alphamean, alphasd
        n0, m, hetero)
}

set.seed(1)
fits <- list(gaussian = estimate("gaussian", FALSE),
             t = estimate("t", FALSE),
             mixture = estimate("dpm", TRUE))

cat("\nTrue effect at the cut-off:", true_effect, "\n\n")
cat("Posterior summary of the effect (Gaussian errors):\n")
print(fits$gaussian$atesummary)
cat("\nLog marginal likelihoods (numerical standard errors):\n")
for (name in names(fits)) {
  lm <- fits[[name]]$logmargls
  cat(sprintf("  %-9s %12.3f  (%.3f)\n", name, lm$logmarg, lm$nse))
}

fit <- fits$gaussian
d <- fit$datls
zs <- as.vector(d$z)
ghat <- as.vector(fit$datgls$ghat)
gsd <- as.vector(fit$datgls$gsd)
png(file.path(out_dir, "rdd-example.png"), width = 900, height = 600)
plot(zs, as.vector(d$y), pch = 16, cex = 0.5, col = "grey60", xlab = "z", ylab = "y",
     main = "Posterior mean regression function with 95% band")
for (side in list(zs < tau, zs >= tau)) {
  o <- order(zs[side])
  zz <- zs[side][o]
  polygon(c(zz, rev(zz)), c(ghat[side][o] - 1.96 * gsd[side][o], rev(ghat[side][o] + 1.96 * gsd[side][o])),
          col = adjustcolor("steelblue", 0.3), border = NA)
  lines(zz, ghat[side][o], col = "steelblue", lwd = 2)
  lines(zz, g(zz), col = "black", lty = 2)
}
abline(v = tau, lty = 3)
legend("topleft", c("posterior mean", "95% band", "true function"),
       col = c("steelblue", adjustcolor("steelblue", 0.3), "black"), lwd = c(2, 8, 1), lty = c(1, 1, 2))
invisible(dev.off())
cat("\nPlot written to", file.path(out_dir, "rdd-example.png"), "\n")
