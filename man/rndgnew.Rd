\name{rndgnew}
\alias{rndgnew}
\alias{_korvel_rndgnew}
\title{Matrix of Gamma Draws}
\description{
A matrix of draws from the gamma distribution with shape \code{shape} and
scale 1, taken from R's random-number generator.

\preformatted{.Call("_korvel_rndgnew", rows, cols, shape)}
}
\arguments{
\item{rows, cols}{single numbers: the dimensions of the result, truncated to
  integers; 0 gives an empty matrix, negative values are refused.}
\item{shape}{a single number: the shape, finite and not negative.}
}
\details{
For \code{shape > 1} the draws are R's own, so after \code{set.seed(s)} the
result equals \code{matrix(rgamma(rows * cols, shape), rows, cols)}. For
shapes up to 1 a ratio-of-uniforms sampler on R's uniform stream is used;
below 0.01 it returns the \strong{logarithms} of the draws (such draws are
too close to 0 to be represented otherwise). The matrix is filled column by
column.
}
\value{A \code{rows} x \code{cols} numeric matrix.}
\seealso{\code{\link[stats]{rgamma}}, \code{\link{korvel-package}}.}
\examples{
set.seed(42)
.Call("_korvel_rndgnew", 2, 3, 2.5)
set.seed(42)
matrix(rgamma(6, 2.5), 2, 3)               # the same values
}
\keyword{distribution}
