\name{korvel-package}
\alias{korvel-package}
\alias{korvel}
\docType{package}
\title{korvel: Bayesian Analysis of the Sharp Regression-Discontinuity Design}
\description{
korvel estimates the sharp regression-discontinuity design by Bayesian
methods. The regression function on each side of every cut-off is a natural
cubic spline written in its ordinates at the knots (a fine knot grid close to
the cut-off, a coarse one further away); a smoothness prior with one precision
per block sits on the ordinates; the posterior is simulated by Markov chain
Monte Carlo under Gaussian, Student-t or Dirichlet-process scale-mixture errors,
with a common or side-specific error variance. A run returns the draws and
summaries of the coefficients, variances and smoothness precisions, the
regression function at the data and its limits at every cut-off, the treatment
effect at every cut-off (right limit minus left limit), and the log marginal
likelihood with its numerical standard error.

The package exports no R functions. R reaches three native routines through
\code{.Call}:
\tabular{ll}{
  \code{.Call("_korvel_korvelvdxlam0", ...)} \tab the estimation, 26 arguments:
    \code{\link{korvelvdxlam0}} \cr
  \code{.Call("_korvel_summaryout", x)} \tab summary table of a simulation study:
    \code{\link{summaryout}} \cr
  \code{.Call("_korvel_rndgnew", rows, cols, shape)} \tab a matrix of gamma draws:
    \code{\link{rndgnew}} \cr
}
}
\details{
All randomness comes from R's generator, so \code{set.seed} reproduces a run.
The draws come back as coda \code{mcmc} objects; \code{library(korvel)}
attaches coda. Progress lines go to R's console, so \code{capture.output} and
\code{sink} capture them.

The README (\file{README.md} of the source package) has a worked session on
simulated election data (the call, the effect, a check across knot settings
and a figure), a call with every argument named, reading the effect and the
draws with coda, priors and the scale of \code{y}, the units of \code{z},
how to choose knot settings and error models (keep \code{mzdel} at 3 or more;
compare error models, not knot counts, by the log marginal likelihood), data
the model fits badly, and typical run times. \code{?korvelvdxlam0} carries
the same guidance. \code{inst/examples/rdd-example.R}
(installed under \code{system.file("examples", package = "korvel")}) runs the
three error models on simulated data and draws the fitted regression function
with the effect at the cut-off.
}
\seealso{
\code{\link{korvelvdxlam0}}, \code{\link{summaryout}}, \code{\link{rndgnew}}.
}
\examples{
## A small design with a known effect of 1 at the cut-off 0.
set.seed(1)
z <- runif(300, -1, 1)
y <- ifelse(z < 0, 0.2 * z, 1 + 0.5 * z) + rnorm(300, sd = 0.3)
fit <- .Call("_korvel_korvelvdxlam0", y, z, 0, NULL, NULL, c(0.8, 0.2),
             c(5L, 5L), c(3L, 3L), NULL, 0L, integer(0), c(20L, 20L),
             c(10L, 10L), c(0, 0, 0, 0), NULL, c(10, 10), c(1, 1), 0.1, 1,
             "gaussian", 5, 1, 1, 100L, 500L, FALSE)
fit$atesummary
summary(fit$atem)
}
\keyword{package}
