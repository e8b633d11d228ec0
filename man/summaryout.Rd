\name{summaryout}
\alias{summaryout}
\alias{_korvel_summaryout}
\title{Summary Table of a Simulation Study}
\description{
Summarises the replications of a simulation study of the effect estimate, one
row per replication and six columns, by the mean, standard deviation, median
and the 2.5\% and 97.5\% quantiles of every column.

\preformatted{.Call("_korvel_summaryout", x)}
}
\arguments{
\item{x}{a numeric (or integer) matrix with exactly six columns and one row
  per replication, read as: the true effect, the Bayesian estimate, whether
  the Bayesian interval covered the truth (0/1), the log marginal likelihood,
  a comparison estimate and whether its interval covered the truth. A matrix
  of another width is refused.}
}
\value{
A 5 x 6 numeric matrix with the row names \code{"mean"}, \code{"sd"},
\code{"median"}, \code{"q.025"}, \code{"q.975"} and the column names
\code{"atetrue"}, \code{"atebayes"}, \code{"coverbayes"}, \code{"marg"},
\code{"ateIK"}, \code{"coverIK"}. The standard deviation has divisor
\eqn{n - 1}; the quantiles are R's \code{quantile} (default type, missing
values removed); a missing value makes its column's mean and standard deviation
\code{NaN}. \code{x} is not changed.
}
\seealso{\code{\link{korvelvdxlam0}}, \code{\link{korvel-package}}.}
\examples{
set.seed(2)
reps <- cbind(1, rnorm(50, 1, 0.1), rbinom(50, 1, 0.95), rnorm(50, -200, 3),
              rnorm(50, 1, 0.15), rbinom(50, 1, 0.9))
.Call("_korvel_summaryout", reps)
}
\keyword{utilities}
