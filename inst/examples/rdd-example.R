# Example: a sharp regression-discontinuity design with a known effect,
# estimated under Gaussian, Student-t and Dirichlet-process mixture errors.
# Writes the figure rdd-example.png and rdd-example.pdf into the output folder.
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

# Draws of the left and right limits at the cut-off: the cut-off rows of the
# basis times the spline ordinates of every kept draw (the first ncol(Bzf)
# coefficients).  Their difference is the effect draw.
Bzf <- d$Bzf
ordinates <- as.matrix(fit$thetamls$beta)[, seq_len(ncol(Bzf)), drop = FALSE]
limits <- ordinates %*% t(Bzf)                 # draws x (left, right)
stopifnot(isTRUE(all.equal(limits[, 2] - limits[, 1], as.vector(fit$atem))))
interval <- function(draws) c(mean = mean(draws), quantile(draws, c(0.025, 0.975)))
left <- interval(limits[, 1])
right <- interval(limits[, 2])
effect <- fit$atesummary[1, c("postmean", "lower", "upper")]
fmt <- function(v) sprintf("%.2f [%.2f, %.2f]", v[1], v[2], v[3])

draw_figure <- function() {
  layout(matrix(1:2, 1), widths = c(3, 1.2))
  par(mar = c(6.5, 4.5, 3.5, 1))
  plot(zs, as.vector(d$y), pch = 16, cex = 0.5, col = "grey65",
       xlab = "running variable z (cut-off at 0)", ylab = "outcome y",
       main = "Posterior mean regression function, Gaussian errors")
  for (side in list(zs < tau, zs >= tau)) {
    o <- order(zs[side])
    zz <- zs[side][o]
    lo <- ghat[side][o] - 1.96 * gsd[side][o]
    hi <- ghat[side][o] + 1.96 * gsd[side][o]
    polygon(c(zz, rev(zz)), c(lo, rev(hi)), col = adjustcolor("steelblue", 0.3), border = NA)
    lines(zz, ghat[side][o], col = "steelblue", lwd = 2)
    lines(zz, g(zz), col = "black", lty = 2)
  }
  abline(v = tau, lty = 3)
  # the limits at the cut-off with their 95% intervals, slightly apart
  at <- tau + c(-0.02, 0.02)
  arrows(at, c(left[2], right[2]), at, c(left[3], right[3]), angle = 90, code = 3,
         length = 0.04, col = c("darkorange3", "darkgreen"), lwd = 2)
  points(at, c(left[1], right[1]), pch = 19, col = c("darkorange3", "darkgreen"))
  legend("topleft", bty = "n", cex = 0.85,
         c("posterior mean", "pointwise 95% band", "true function",
           paste("left limit", fmt(left)), paste("right limit", fmt(right))),
         col = c("steelblue", adjustcolor("steelblue", 0.3), "black", "darkorange3", "darkgreen"),
         lwd = c(2, 8, 1, 2, 2), lty = c(1, 1, 2, 1, 1), pch = c(NA, NA, NA, 19, 19))
  mtext(sprintf("Effect at the cut-off: %s (posterior mean, 95%% interval); true effect %g",
                fmt(effect), true_effect), side = 1, line = 4.2, cex = 0.9, font = 2)
  mtext(paste("The band is pointwise: posterior mean +/- 1.96 posterior sd at each z,",
              "not a simultaneous band for the whole curve."), side = 1, line = 5.3, cex = 0.75)

  par(mar = c(6.5, 4, 3.5, 1))
  dens <- density(as.vector(fit$atem))
  plot(dens, main = "Effect at the cut-off", xlab = "right limit minus left limit",
       ylab = "posterior density", col = "grey20", ylim = c(0, 1.6 * max(dens$y)))
  inside <- dens$x >= effect[2] & dens$x <= effect[3]
  polygon(c(dens$x[inside], rev(dens$x[inside])), c(dens$y[inside], 0 * dens$y[inside]),
          col = adjustcolor("firebrick", 0.3), border = NA)
  abline(v = effect[1], col = "firebrick", lwd = 2)
  abline(v = true_effect, lty = 2)
  legend("top", bg = "white", box.col = "white", cex = 0.8,
         c("posterior mean", "95% interval", "true effect"),
         col = c("firebrick", adjustcolor("firebrick", 0.3), "black"), lwd = c(2, 8, 1),
         lty = c(1, 1, 2))
}

png_file <- file.path(out_dir, "rdd-example.png")
pdf_file <- file.path(out_dir, "rdd-example.pdf")
png(png_file, width = 1200, height = 650, res = 100)
draw_figure()
invisible(dev.off())
pdf(pdf_file, width = 12, height = 6.5)
draw_figure()
invisible(dev.off())
cat("\nEffect at the cut-off:", fmt(effect), " left limit:", fmt(left), " right limit:",
    fmt(right), "\n")
cat("Figure written to", png_file, "and", pdf_file, "\n")
