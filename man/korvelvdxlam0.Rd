\name{korvelvdxlam0}
\alias{korvelvdxlam0}
\alias{_korvel_korvelvdxlam0}
\title{Bayesian Estimation of a Sharp Regression-Discontinuity Design}
\description{
The estimation routine of korvel, reached through \code{.Call} with 26
positional arguments. It sorts the observations into the segments between the
cut-offs, places the knots of a natural cubic spline in ordinate form on each
segment, builds a smoothness prior with one precision per block, runs one
Markov chain Monte Carlo sampler (Gaussian, Student-t or Dirichlet-process
scale-mixture errors, with one common error variance or separate variances on
the two sides of the first cut-off), and returns the draws and summaries of the
coefficients, variances and smoothness precisions, the regression function at
the data and at both sides of every cut-off, the treatment effect at every
cut-off, and the log marginal likelihood with its numerical standard error.

\preformatted{.Call("_korvel_korvelvdxlam0",
      y, z, tau, W0, W, p, mz, mzdel, nknots, quant, quantflag,
      nminfar, nminnear, beta0, lam0, lamsd, lamc, s2mean, s2sd,
      distribution, nuval, alphamean, alphasd, n0, m, hetero)}

The arguments are positional: \code{.Call} does not match names, so all 26
must be given in this order. Names may still be written for readability,
e.g. \code{.Call("_korvel_korvelvdxlam0", y = y, z = z, ...)}, as long as the
order is kept.
}
\arguments{
\item{y}{numeric vector: the outcome, one value per observation, in any
  order. Same length as \code{z}. Values beyond \eqn{\pm 10^{76}}{+-1e76}
  (less under t errors of \code{nuval} near 2) are refused: the summaries
  square the variance draws.}
\item{z}{numeric vector: the running variable, one value per observation
  (no missing values). Its span (largest minus smallest value) must lie
  between 1e-13 and 1e16. Across that range the runs went through to finite
  summaries and log marginal likelihood under all five samplers (Gaussian and
  Student-t errors with a common variance; Gaussian, Student-t and mixture
  errors with side variances), measured with one cut-off and no covariates at
  spans 1e-13, 2e-13, 1e-12, 1e-11, 2e-9, 1e-6, 1e9, 1e12, 1e15 and 1e16 on 40
  data sets of n = 300, at 1e-13, 1e-11, 1e-9, 1, 1e12 and 1e16 on 10 data
  sets each of n = 60 and 2,000 and at 1e-13, 1e-11, 1e12 and 1e16 on 3 of
  n = 20,000, and with two cut-offs at 1e-13 to 1e-11 and 1e12 to 1e16 on 20
  of n = 300. With \code{W0} or \code{W} the range is narrower at its large
  end: there the prior mean of a segment's ordinates carries the anchor
  pair's increment through the knot intervals, each increment \eqn{1 - h}{1 -
  h} times the previous one (\eqn{h}{h} the interval's length in units of
  \code{z}), which grows geometrically once intervals are longer than 2 (so
  does the rounding of a zero increment, for equal anchor values). A request
  whose mean, in the rows of the prior's root (the prior fit it places),
  errs by more than 1e-4 relative to the anchor pair's fit is refused naming
  \code{z}, its span and its longest knot interval (a spline column of
  \code{W}, whose prior mean runs through its root too, is refused so,
  named): rescale \code{z} so that each side spans about 1 to 100. Measured with one \code{W0} column, or a linear or a spline column
  of \code{W}, and anchor values 0.4 and 0.6, under the Gaussian and
  Student-t samplers with a common and with side variances, on 20 data sets
  each of n = 300 (one and two cut-offs) and n = 2,000 and 3 of n = 20,000:
  every request ran to finite summaries and log marginal likelihood or was
  refused. With one cut-off the runs went through up to spans of 5e3
  (\code{mz} 5), 2e3 (\code{mz} 6) and 300 (\code{mz} 8) and were refused
  from 1e4, 5e3 and 1e3; the bound moves a little with the data set, n and
  the cut-offs (at \code{mz} 8, 1e3 ran with two cut-offs and with n =
  20,000, and 2e3 ran on 3 of 20 data sets with two cut-offs). With anchor
  values 0.5 and 0.5 (12 data sets of n = 300) they ran at 1e3 (\code{mz}
  5) and were refused from 1e4, and at \code{mz} 8 were refused from 1e3 on
  11 of 12; under the mixture (8 data sets, \code{mz} 5) they ran up to 5e3;
  at spans of 1e8, 1e12 and 1e16 (\code{mz} 8, 4 data sets, either anchor
  pair) they were refused. A spline column of \code{W} (6
  knots, anchor values 0.2 and -0.1) ran up to a span of 1e4 and was
  refused, named, at 1e6 (6 data sets). With anchor values 0 the mean is 0
  and the range is that without covariates (measured at 1e5 to 1e16,
  \code{mz} 5 and 8, on 6 data sets).}
\item{tau}{numeric vector of the \eqn{K \ge 1}{K >= 1} cut-offs in strictly
  increasing order. They split the data into \eqn{S = K + 1} segments:
  segment 0 holds \code{z < tau[1]}, segment \eqn{j} holds
  \code{tau[j] <= z < tau[j + 1]}, the last segment \code{z >= tau[K]}. An
  observation exactly at a cut-off belongs to the segment above it, so it
  counts as treated. Every segment must hold observations.}
\item{W0}{\code{NULL}, or a numeric matrix with one row per observation (in
  the order of \code{y}) whose columns enter linearly. All its columns form
  one prior block with prior precision \code{t(W0) \%*\% W0} (times the
  block's smoothness precision); each column's sum of squares must lie
  between 1e-300 and 1e300 (so for the linear columns of \code{W}). With
  \code{lam0} left \code{NULL} the block's default \code{lam0} is at least
  1/(the largest sum of squares of its columns), equal to it for one column,
  and the shape \eqn{2 (lam0/lamsd)^2}{2 (lam0/lamsd)^2} of its gamma prior
  must not exceed 1e12: a \code{W0}, or a linear column of \code{W}, whose
  largest column sum of squares lies below \eqn{\sqrt{2} \cdot
  10^{-6}/lamsd}{sqrt(2) 1e-6/lamsd} (1.41e-7 at \code{lamsd} 10, 1.41e-6 at
  1; 300 standard normal values times 2.2e-5 or 7e-5) is refused naming the
  column and its scale: rescale it or give \code{lam0}. Nearly collinear
  columns, which the rank test lets through, can make the default as large;
  a default whose shape exceeds 1e12 is refused naming the block. Measured: sums of
  squares 5\% above that bound ran and 5\% below were refused on 3 data sets
  each of n = 60, 300 and 2,000 at \code{lamsd} 10 and 1; with \code{lam0}
  given, one \code{W0} column of 300 normal values times 1e-149 to 1e100 ran
  on 40 data sets under the Gaussian common-variance sampler and on 4 under
  each of the other four.
  The units of the columns matter through the default \code{lam0}: for
  columns in small units it is large and holds the coefficients near 0.
  In a simulation (README, \emph{Units of the covariates}: one column in
  units 1e-4 to 1e4 times a unit sd, n = 500 to 20,000, 40 data sets a
  case, standardised \code{y}) a column with a sum of squares of 0.002 or
  less had its coefficient shrunk to 0.002 of the truth or less; with 0.02
  or more (large units too) the coefficient averaged 1.00 times the truth
  and its interval covered 0.95 to 1. Divide each column by its standard
  deviation, or give \code{lam0} 0.5 for the block: either held in every
  unit measured.}
\item{W}{\code{NULL}, or a numeric matrix with one row per observation; each
  column gets a prior block of its own: linear or a sum-to-zero spline,
  as \code{nknots} says. A linear column's units matter as those of
  \code{W0} do; a spline column fitted its term equally well in units
  from 1e-4 to 1e4 times a column spanning 1 (the same simulation).}
\item{p}{numeric, one value in [0, 1] per segment (length \eqn{S}): the
  quantile probability, of the segment's own observations, that sets the
  band of fine knots next to the cut-off. Segment 0 (left of \code{tau[1]})
  has the band from its \code{p[1]}-quantile up to the cut-off, so the band
  holds the top \eqn{1 - p[1]}{1 - p[1]} of the left side; segment \eqn{j
  \ge 1}{j >= 1}, right of cut-off \code{tau[j]}, has the band from that
  cut-off up to its \code{p[j + 1]}-quantile, the bottom \code{p[j + 1]} of
  its observations. \code{c(0.8, 0.2)} puts 20\%
  of each side into the band. A quantile equal to the segment's extreme
  observation gives a band of width 0 and no near grid.}
\item{mz}{integer, one value \eqn{\ge 2}{>= 2} per segment: the number of
  points of the equally spaced grid from the end of the band out to the
  segment's extreme observation. Grid points become knots where enough
  observations lie between them (see \code{nminfar}), so a segment gets at
  most \code{mz - 1} far knots. Typical: 4 to 8.}
\item{mzdel}{integer, one value per segment: the number of points of the
  fine grid inside the band next to the cut-off, which gets at most
  \code{mzdel - 1} knots besides the cut-off; 0 switches the band off, 1 is
  refused. Use 3 or 4: with 2 the band is a single knot interval and the fit
  at the cut-off keeps a bias that does not shrink with the sample size (see
  \emph{Choosing settings} in Details).}
\item{nknots}{\code{NULL}, or integer with one value per column of \code{W}
  (read only when \code{W} is given): 4 or fewer enters the column linearly
  (one coefficient), 5 or more gives it a sum-to-zero cubic spline with that
  many knots (one coefficient fewer than knots).}
\item{quant}{a single whole number in R's integer range (negative values
  and \code{NA} included), read as 0 whatever its value: the knots always
  come from the near and far grids above. A text, a fraction, an infinite
  value or a length other than 1 is refused. Pass \code{0L}.}
\item{quantflag}{integer with one value per column of \code{W} (pass
  \code{integer(0)} without \code{W}): 1 places that column's knots at
  equally spaced sample quantiles, any other value walks an equally spaced
  grid from its smallest to its largest value.}
\item{nminfar}{integer, one value \eqn{\ge 0}{>= 0} per segment: a far grid
  point becomes a knot only when the stretch since the previous knot holds
  more than \code{nminfar} observations; sparser stretches move the knot
  outwards. Typical: 10 to 30.}
\item{nminnear}{integer, one value \eqn{\ge 0}{>= 0} per segment: the same
  minimum for the fine grid in the band. Typical: 5 to 10.}
\item{beta0}{numeric: prior values. Two per segment, entries \eqn{2j+1,
  2j+2} (R's 1-based positions) for segment \eqn{j = 0, \dots, K}; then
  \code{ncol(W0)} values for the \code{W0} coefficients (with \code{W0});
  then, per column of \code{W}, one value (linear column) or two (spline
  column): two cut-offs with one column of \code{W0} and one spline column
  of \code{W} need \eqn{3 \cdot 2 + 1 + 2 = 9}{3 x 2 + 1 + 2 = 9} values. The two values of a segment are the prior means of its anchor
  pair: the two ordinates at the segment's end away from the cut-off (the
  two leftmost knots of segment 0, the two rightmost knots of a segment
  right of a cut-off). Their prior precision is the 2 x 2 block of the
  segment's \eqn{V'V} (\eqn{V} the segment's spline basis at its
  observations) times the smoothness precision. Without covariates every
  other ordinate has prior mean 0; with \code{W0} or \code{W} the prior mean
  of the segment continues the anchor pair's increment towards the cut-off,
  each increment \eqn{1 - h}{1 - h} times the one before (\eqn{h}{h} the
  knot interval in units of \code{z}): close to the straight line through the
  anchor pair where the intervals are short against one unit of \code{z}. Set them to
  the level of \code{y} at the far ends of each side (or centre \code{y} and
  use zeros). The prior fit they place is bounded as \code{y} is: a
  segment's and a spline column's values must lie within \eqn{\pm
  10^{76}}{+-1e76} (less under t errors of \code{nuval} near 2), and so must
  a linear column's value times the column's largest |value|; beyond, the
  request is refused. At \eqn{\pm 10^{76}}{+-1e76} the runs went through to
  finite posterior means, standard deviations, quantiles and log marginal
  likelihood under all five samplers, measured on 10 data sets of n = 60, 5
  of n = 300 without and 10 with a \code{W0} column and 3 to 4 of n = 2,000
  (at 1e77, 2 of 10 mixture runs stopped after the chain); the inefficiency
  factors of the smoothness precisions, whose draws are then tiny, read
  \code{Inf}.}
\item{lam0}{\code{NULL}, or numeric with one value per prior block (length
  \eqn{L}, below): the prior mean, and starting value, of each block's
  standardised smoothness precision. \code{NULL} takes, per block, the
  larger of 0.5 and the smallest diagonal element of the block's base prior
  covariance (reported in \code{priormsdls$lam}).}
\item{lamsd}{numeric, one value per block (length \eqn{L}): the prior
  standard deviation of each block's smoothness precision. Large values
  (10) leave the smoothness to the data.}
\item{lamc}{numeric, one value per block (length \eqn{L}): a divisor; the
  smoothness precision that scales block \eqn{j}'s prior precision is
  \eqn{\lambda_j = \lambda^*_j / c_j}{lam_j = lamst_j / lamc_j}, with the
  gamma prior on \eqn{\lambda^*_j}{lamst_j}. Use 1.}
\item{s2mean}{a single positive number: the prior mean of the error
  variance (Student-t and mixture errors: of the squared scale
  \eqn{\tau^2}{tau2}), in the units of \code{y} squared.}
\item{s2sd}{a single positive number: its prior standard deviation. The
  prior is inverse gamma with shape \eqn{a = s2mean^2/s2sd^2 + 2} and scale
  \eqn{(a - 1) s2mean}, the same for both variances with \code{hetero}.}
\item{distribution}{a single character string (not \code{NA}), compared exactly and
  case-sensitively. \code{"gaussian"} gives Gaussian errors and \code{"t"}
  Student-t errors with \code{nuval} degrees of freedom. Any other text (for
  example \code{"dpm"}) gives the Dirichlet-process scale mixture when
  \code{hetero} is \code{TRUE}; when \code{hetero} is \code{FALSE} it gives
  Student-t errors, as \code{"t"} does, because the mixture is run only with
  a variance per side (see \emph{Sampler choice} in Details).}
\item{nuval}{a single number, greater than 2 for the error variance to exist: the degrees of freedom of the
  Student-t errors, and the parameter of the mixture's base measure
  Gamma(\eqn{\nu/2}{nu/2}, rate \eqn{\nu/2}{nu/2}); fixed for the run. Read,
  as a single finite number, only when \code{distribution} is not
  \code{"gaussian"}; with \code{"gaussian"} it is not looked at (\code{NULL}
  or any value will do). At least 0.01 for the Student-t sampler (below, the
  observations next to the fit take all the weight) and at most 1e16 for the
  mixture; as it grows, both approach the \code{"gaussian"} model. Typical: 5.}
\item{alphamean}{a single positive number: the prior mean of the
  Dirichlet-process concentration parameter of each side; read only by the
  mixture sampler. Typical: 1.}
\item{alphasd}{a single positive number: its prior standard deviation
  (gamma prior). Typical: 1.}
\item{n0}{a single integer \eqn{\ge 0}{>= 0}: burn-in sweeps.}
\item{m}{a single integer greater than 20: kept draws (every sweep after
  the burn-in is kept; no thinning). Reduced runs for the marginal
  likelihood add \code{m} sweeps (Gaussian) or \code{2 * m} sweeps
  (Student-t, mixture).}
\item{hetero}{a single logical: \code{TRUE} (or \code{NA})
  gives the observations left of the first cut-off (segment 0) one error
  variance and all others a second one; \code{FALSE} one common variance.}
}
\details{
\strong{Prior blocks.} The blocks come in this order: one per segment (the
spline ordinates at the segment's knots), then one \code{W0} block when
\code{W0} is given (however many columns it has), then one block per column of
\code{W}. So \eqn{L = S + [W0 \mbox{ given}] + \mbox{ncol}(W)}{L = S + (1 if
W0 given) + ncol(W)}; one cut-off without covariates has \eqn{L = 2}.
\code{lam0}, \code{lamsd} and \code{lamc} need \eqn{L} values; \code{p},
\code{mz}, \code{mzdel}, \code{nminfar} and \code{nminnear} need \eqn{S}.
Block \eqn{j} has prior mean from \code{beta0} and prior precision
\eqn{\lambda_j A_j}{lam_j A_j}, where \eqn{A_j} gives the two anchor ordinates
the data-scaled precision above and every scaled second difference of the
ordinates precision 1. The coefficient prior does not depend on the error
variance. A difference is in the units of \code{y}, so \eqn{1/\sqrt{\lambda_j}}{1/sqrt(lam_j)} is its prior standard
deviation: when \code{y} is rescaled by \eqn{c}, divide \code{lam0} and
\code{lamsd} by \eqn{c^2}, multiply \code{s2mean} and \code{s2sd} by
\eqn{c^2} and \code{beta0} by \eqn{c}.

\strong{Units of z.} The prior is not unit-free in \code{z} either. Going
from the far end of a segment towards its cut-off, let \eqn{d_k}{d_k} be the
increment of the ordinates over the \eqn{k}-th knot interval and
\eqn{h_k}{h_k} that interval's length in units of \code{z}; the scaled
second difference is
\eqn{(d_k - (1 - h_k) d_{k-1}) / \sqrt{h_k}}{(d_k - (1 - h_k) d_(k-1)) / sqrt(h_k)}.
Under the prior each increment is \eqn{1 - h_k} times the previous one plus a
normal term of variance \eqn{h_k / \lambda_j}{h_k / lam_j}. With intervals
short against one unit of \code{z} this is a second-difference prior that
centres the function on straight lines; with intervals of about one unit the
increments are independent under the prior, and with longer intervals every
increment is penalised the more, pulling the function towards a flat line. So
the effect and the log marginal likelihood depend on the units of \code{z}
(on one data set the log marginal likelihood moved from -1321.6 to -1335.3,
and the effect by several percent, when \code{z} went from percent to a
share). A sensible default is \code{z} in units where each side spans about
1 to 100 (a margin in percentage points or as a share, a score out of 100,
age in years); fix the units before the analysis and keep them in every run
you compare.

\strong{Knots.} Per segment a fine grid of \code{mzdel} points covers the band
next to the cut-off and a coarse grid of \code{mz} points the rest; both are
thinned where data are sparse (\code{nminnear}, \code{nminfar}). The
cut-off itself is always a knot, and so is the segment's extreme observation:
a segment has at most \code{mz + mzdel - 1} knots.
The knots used are reported in \code{datls$Kls}, their numbers in
\code{datls$kf}. A segment needs at least three knots.

\strong{Several cut-offs.} A segment right of a cut-off has its band next to
that cut-off only, so a middle segment's left limit at its upper cut-off
rests on the far grid and on the start of the segment's prior: its anchor
pair (its two highest knots) ends at that cut-off, with prior mean
\code{beta0} and a precision of \eqn{\lambda}{lam} times about the number
of observations near it. A bend within a few units left of the upper
cut-off gives a bias that does not shrink with the sample size, the anchor
pair's pull towards \code{beta0} one that does, and the stability check
(which moves only the bands) sees neither. Take the effect at every cut-off
from that cut-off's own one-cut-off run on the observations between its
neighbouring cut-offs, with the band's share from their number. In a
simulation (two cut-offs, 40 and 70, of \code{z} uniform on [0, 100], three
designs, n = 1,000 to 30,000, 200 data sets a cell) these runs covered
0.910 to 0.975 at both cut-offs; the joint call covered the effect at the upper
cut-off in 0.800 to 0.970 (0.800 at n = 30,000 where the function bends left
of it), and a far grid that follows n, \code{mz = round(6 * (n / 500)^(1/5))},
in 0.890 to 0.970 (twice as many far knots: 0.265 to 0.965). For the same
reason a middle segment's \eqn{\lambda}{lam} depends on which way \code{z}
points (on \code{-z} its anchor pair moves to its other cut-off): on a
linear design at n = 3,000 its posterior mean was 0.28 on \code{z} and 12.5
on \code{-z}. It mostly reports how far \code{y} at the anchor pair lies
from \code{beta0}; do not read it as the segment's smoothness. The
one-cut-off runs gave the same effects on \code{z} and \code{-z}. The
README's \emph{Two cut-offs and covariates} has the study and an example.

\strong{Sampler choice} (\code{hetero} and the exact text of
\code{distribution}):
\tabular{lll}{
  \code{hetero} \tab \code{distribution} \tab errors \cr
  \code{TRUE}/\code{NA} \tab \code{"gaussian"} \tab Gaussian, one variance per side \cr
  \code{TRUE}/\code{NA} \tab \code{"t"} \tab Student-t (\code{nuval}), one scale per side \cr
  \code{TRUE}/\code{NA} \tab any other text \tab Dirichlet-process scale mixture, one per side \cr
  \code{FALSE} \tab \code{"gaussian"} \tab Gaussian, one variance \cr
  \code{FALSE} \tab \code{"t"} \tab Student-t (\code{nuval}), one scale \cr
  \code{FALSE} \tab any other text \tab Student-t (\code{nuval}), one scale \cr
}
Only \code{"gaussian"} and \code{"t"} are names: \code{"Gaussian"} or
\code{"normal"} run the mixture (with \code{hetero}) or the Student-t sampler
(without). The sides of \code{hetero} are those of the first cut-off.

\strong{Marginal likelihood.} \code{logmargls$logmarg} is the log marginal
likelihood at the posterior means, from the posterior ordinates of the
coefficients, the variance(s) and the smoothness precisions (Rao-Blackwell
averages over the kept draws and reduced runs), with its numerical standard
error \code{logmargls$nse}. Differences smaller than a few \code{nse} are not
resolved; the mixture's likelihood is itself an estimate from 2,500 orderings
a side that \code{nse} does not count: across 10 seeds the mixture's log
marginal likelihood spread 0.9 to 1.8 times its mean \code{nse} (four
simulated data sets, n = 500 and 2,000; 2.5 times in an earlier measurement),
so run it with two or three seeds before reading a difference. The
value depends on the priors (a vaguer prior lowers it): compare only runs on
the same \code{y}, the same units of \code{z} and the same priors.

\strong{Choosing settings.} Let the band follow the sample size: put the share
\eqn{s = 0.2 (n/500)^{-1/5}}{s = 0.2 (n/500)^(-1/5)} of each side's observations
into the band, \eqn{n} the whole sample (\code{p = c(1 - s, s)}: 20\% a side at
n = 500, 15\% at 2,000, 8\% at 50,000), with \code{mz = 6} and \code{mzdel = 3}.
In a simulation of 1,000 replications a cell (the Lee and Ludwig-Miller designs
and one curved next to the cut-off, n = 500 to 50,000, Gaussian errors,
standardised \code{y}, burn-in 1,000 and 5,000 draws) its 95\% intervals covered
0.932 to 0.963 (and 0.930 to 0.967 at n = 200,000), where a fixed band of 20\% a
side covered 0.585 to 0.860 at n = 50,000. It can fall short with little noise
around a function that bends next to the cut-off (0.908 at n = 20,000 on one such
design, where \eqn{s = 0.2 (n/500)^{-1/4}}{s = 0.2 (n/500)^(-1/4)} covered 0.932
or more). The README's \emph{Choosing settings and error models} has the table,
beside a local-polynomial robust bias-corrected interval. Keep \code{mzdel} at
3 or more, and do not choose \code{p}, \code{mz} or \code{mzdel} by the log
marginal likelihood (it favours coarse settings whose intervals undercover); use
it to compare error models and priors at the same band and knots. Check the band:
re-estimate with the share at \eqn{s/2} and \eqn{2s} and with \code{mzdel = 4},
and divide each effect's move from the rule's by the rule's posterior sd; the
check fails when a move exceeds 1.5. Around the rule it failed in 1 to 14\% of
the simulated data sets and caught few of the rule's misses; around a fixed band
of 20\% at n = 20,000 and 50,000 it failed in 33 to 100\%. When it fails, report
the estimate at \eqn{s/2} beside the rule's and the span of their two intervals.
A side needs enough distinct values of \code{z} near the cut-off for the band's
knots; data without them are refused.

\strong{Data the model fits badly.} Point masses in \code{y} (a count with
many zeros, heavy ties): do not use the mixture. On a count with 65\% zeros
it put a cluster of near-zero variance on the tied values and reported the
effect as 0 with an interval of width 0.04, where Gaussian errors gave an
interval of width 2.2; adding a little noise to the ties is not a cure.
Errors whose spread grows away from the cut-off: the intervals are
conservative (with a standard deviation proportional to \eqn{1 + |x|}{1 + |x|},
n = 500 and 2,000, they covered 0.99 and 1.00 and were 1.9 and 2.3 times as
long as a local-polynomial robust bias-corrected interval), because the one
variance, or one per side, is set by the noisier far observations;
side-specific variances and the mixture hardly help. Heavy tails (t errors on
3 degrees of freedom, n = 500 and 2,000): the Student-t and mixture models cut
the root mean squared error of the effect by 22 to 36\% against Gaussian errors,
with intervals 19 to 25\% shorter, but they over-cover (0.965 to 0.975, the
Gaussian model 0.935 and 0.950).

\strong{Output.} Progress lines go to R's console (they can be captured with
\code{capture.output} or diverted with \code{sink}): a block every 10,000
(Gaussian), 15,000 (Student-t) or 1,000 (mixture) sweeps, then the posterior
means of the variances and smoothness precisions.

\strong{Randomness.} All draws come from R's generator: \code{set.seed}
reproduces a run exactly, whatever the number of threads.

\strong{Threads.} The sweeps run on R's thread. The mixture's likelihood
(2,500 orderings a side) evaluates its orderings on several threads: R's
thread draws every ordering's uniforms from R's stream, in order, while the
others evaluate the orderings drawn, so the result and the stream after the
call do not depend on the thread count. The count is the option
\code{korvel.threads} (for example \code{options(korvel.threads = 4)}),
else the environment variable \code{KORVEL_THREADS}, else
\code{OMP_NUM_THREADS}, else the machine's cores, at most 8; a setting that
is not a whole number from 1 to 1024 is refused before the run. Small
likelihoods (fewer than 20,000 observations over all orderings) run on one
thread. With 8 threads the likelihood took about a seventh of its one-thread
time (at n = 100,000, 8.7 s instead of 58 s; \code{bench/likelihood.R}) on a
machine where other work ran; under load the gain falls and 8 threads can be
slower than 4. The threads hold work space of their own: with 8 of them the
mixture's peak memory is about 3 to 5 times the design's size, against
2.2 to 2.7 times on one thread (\code{bench/memory.R}).

Requests that cannot run are refused with an R error naming the argument,
among them \code{y} and \code{z} of different lengths, \code{y} or
\code{z} given as a matrix of several columns, any argument given as a
factor, a complex or a raw vector, a fraction (or a number outside R's
integer range) where a whole number is expected (\code{mz}, \code{mzdel},
\code{nknots}, \code{quant}, \code{quantflag}, \code{nminfar},
\code{nminnear}, \code{n0}, \code{m}), an \code{NA}, \code{NaN} or
infinite value in a numeric argument (the message gives its position),
\code{m} of 20 or fewer, a negative \code{n0}, an empty segment, a \code{p}
outside [0, 1], too few knots for a segment, more knots (or a larger
\code{nminfar}, \code{nminnear}) than the observations they are laid on,
knots that the observations cannot tell apart, among them a segment whose
observations take no more distinct values of \code{z} than its spline has
knots (a running variable on a coarse grid; the message names the segment,
the setting and its value, and says what to change), a cut-off outside the
range of \code{z} or two cut-offs without an observation between them (the
message names \code{tau}, its value and the range of \code{z}), a column of
\code{W0} or a linear column of \code{W} that is zero, and a column of
\code{W0}, a linear column of \code{W} or a direction of a spline column of
\code{W} that is a linear combination of the segments' splines (the
treatment indicator, a constant, a line in \code{z} on one side of a
cut-off) and the covariate columns before it (the message names the column
and what it duplicates), a constant spline column of \code{W},
a single-value argument (\code{quant}, \code{s2mean}, \code{s2sd},
\code{distribution}, \code{nuval} where read, \code{alphamean},
\code{alphasd}, \code{n0}, \code{m}, \code{hetero}) of a length other
than 1, an \code{NA} \code{distribution}, prior settings whose derived
shapes, rates or precisions leave the range of doubles, draw stores larger than the memory available to R (free memory,
and any address-space, data or cgroup limit of the process), and
per-segment, per-column or per-block vectors of a length other than the
one read (\code{beta0} holds two entries per segment, one per column of
\code{W0} and, per column of \code{W}, one for a linear column and two for
a spline column), before any data set is built: the message gives the
count needed and how it is made up, as in \dQuote{lamsd needs 3 entries,
one per prior block (2 segments and W0), got 2}. With \code{nuval}
\eqn{\le 2}{<= 2} the error variance does not exist: its draws are
\code{Inf}, its summary row reports the mean \code{Inf} and \code{NA}
elsewhere. A run can be interrupted (Ctrl-C) between sweeps and between
batches of the likelihood's orderings.

The result has class \code{"korvel"} but no print method: printing it writes
every element (the data set and the draws). Look at it with
\code{str(fit, max.level = 1)} and print single elements.
}
\value{
A list of class \code{"korvel"} with ten elements, in this order. Vectors
of the native side arrive as one-column matrices.
\item{estimationmethod}{character: eleven report labels (text only, no
  values joined to them).}
\item{datls}{list: the data set \strong{in segment order} (the observations
  of segment 0 first, then segment 1, \dots; within a segment in input order).
  Its elements, in this order (18 without covariates; \code{Bls} only
  without them, \code{W0}, \code{W} and \code{Bw} only with them: 19 with
  \code{W0} or \code{W}, 20 with both):
  \describe{
    \item{\code{y}}{the outcome in segment order;}
    \item{\code{X}}{the design matrix: \code{Bz}, with \code{Bw} to its right when there are covariates;}
    \item{\code{Bls}}{list of the segments' spline bases (only without covariates);}
    \item{\code{tau}}{the cut-offs as given;}
    \item{\code{W0}, \code{W}}{the covariates as given, rows in segment order (each only when given);}
    \item{\code{x}}{segment number (0, 1, \dots) of every observation;}
    \item{\code{z}}{the running variable in segment order;}
    \item{\code{Bw}}{the covariate columns of \code{X} (only with covariates);}
    \item{\code{Bz}}{spline value basis at the observations, block-diagonal by segment;}
    \item{\code{Bzf}}{the basis at the cut-offs: rows \eqn{2i-1} and \eqn{2i} hold the segments left and right of cut-off \eqn{i} (\eqn{i = 1, \dots, K}) evaluated at that cut-off;}
    \item{\code{AinvC}}{block-diagonal map from a segment's ordinates to its slopes at the knots;}
    \item{\code{z0p}, \code{z1p}}{the ends of the band at the first cut-off, \code{tau[1] - del[1]} and \code{tau[1] + del[2]};}
    \item{\code{del}}{the band width of each segment;}
    \item{\code{mz}, \code{mzdel}}{as given;}
    \item{\code{indls}}{list: per segment the 1-based positions of its observations in the input \code{y}, \code{z}: \code{y[unlist(fit$datls$indls)]} equals \code{fit$datls$y}, and \code{g[order(unlist(fit$datls$indls))]} puts a vector \code{g} in segment order back into input order;}
    \item{\code{kf}}{coefficients per block;}
    \item{\code{nnf}}{observations per segment;}
    \item{\code{Kls}}{list of the knot vectors of the segments (with \code{W}, one entry per block, a single 0 for the \code{W0} block and linear columns).}
  }}
\item{datintls}{list: \code{n} (observations), \code{nf} (rows of
  \code{Bzf}, \eqn{2K}), \code{n0}, \code{p}, \code{m}, \code{quant} (always
  0), \code{hetero} (as given).}
\item{atesummary}{numeric matrix, one row per cut-off: posterior summary
  of the treatment effect (the right limit minus the left limit of the
  regression function at the cut-off), with the columns \code{postmean},
  \code{postsd}, \code{postmedian}, \code{lower} (2.5\% quantile),
  \code{upper} (97.5\% quantile) and \code{ineff} (inefficiency factor:
  draws divided by coda's effective sample size).}
\item{atem}{the effect draws as a coda \code{mcmc} object: one row per kept
  draw, one column per cut-off.}
\item{datgls}{list of the posterior mean and standard deviation of the
  regression function: \code{ghat}, \code{gsd} at every observation, in
  segment order (the rows of \code{datls$y}); \code{gtau}, \code{gtausd} at
  the cut-offs, rows \eqn{2i-1} and \eqn{2i} the left and right limits at
  cut-off \eqn{i} (so \code{gtau[2] - gtau[1]} is the posterior mean
  effect at the first cut-off). These are pointwise.}
\item{thetasummaryls}{list of posterior summary tables with the columns of
  \code{atesummary}: \code{beta} (one row per coefficient, in the column
  order of \code{datls$X}: the ordinates of segment 0 at its knots, then of
  segment 1, \dots, then the covariate coefficients, block by block with
  \code{datls$kf} each; a spline column of \code{W} has the ordinates of its
  function at its knots but the first, the first being minus their sum),
  \code{s2m} (one row,
  or two, left and right of the first cut-off, with \code{hetero}; see
  below), \code{lam} (one row per block: \eqn{\lambda_j}{lam_j}).

  What \code{s2m} and the draws \code{thetamls$s2} hold depends on the error
  model. Gaussian errors: the error variance. Student-t errors: the error
  variance of the t errors, \eqn{\nu\tau^2/(\nu-2)}{nu tau2/(nu - 2)} with
  \eqn{\tau^2}{tau2} their squared scale (so \eqn{\tau^2}{tau2} is
  \code{s2 * (nuval - 2) / nuval}). The mixture: the same
  \eqn{\nu\tau^2/(\nu-2)}{nu tau2/(nu - 2)} of its scale \eqn{\tau^2}{tau2},
  with \eqn{\nu}{nu} the parameter of the base measure of its weights. That
  is the variance the errors would have if every weight were drawn from the
  base measure, not the error variance of the mixture, whose clusters set
  the weights: on Gaussian data of variance 0.09 (n = 1,000, three seeds) it
  was 0.10 to 0.12 on a standardised \code{y} (in units of \code{y} squared)
  and 0.26 to 0.30 on a raw \code{y}; with side variances 0.04 and 0.25, 0.061
  to 0.069 and 0.19 to 0.22 (standardised), 0.21 and 0.48 to 0.52 (raw). The
  mixture's error variance is not reported (the weights are not in the
  result); the mean squared residual of each side,
  \code{tapply((fit$datls$y - fit$datgls$ghat)^2, fit$datls$x, mean)}, came
  within 0.90 to 1.2 times the true variance in six runs (n = 500 and 2,000).}
\item{thetamls}{list of the draws as coda \code{mcmc} objects (one row per
  kept draw): \code{beta}, \code{s2} (what \code{s2m} summarises),
  \code{lam}.}
\item{priormsdls}{list of the prior settings: \code{beta} (per coefficient
  \code{priormean} and \code{priorsd}; the sd is
  \eqn{\sqrt{diag(A_0) \cdot s2mean / lam0}}{sqrt(diag(A0) s2mean / lam0)}
  for \code{"gaussian"}, \eqn{\sqrt{diag(A_0) / lam0}}{sqrt(diag(A0) / lam0)}
  otherwise), \code{s2} (\code{s2mean}, \code{s2sd}), \code{lam}
  (\code{lam0} as used, \code{lamsd}), \code{beta0r_} (stacked prior mean),
  \code{v0_}, \code{d0_} (the variance prior: inverse gamma with shape
  \code{v0_/2}, scale \code{d0_/2}), \code{a0_}, \code{b0_} (per block the
  gamma prior of \eqn{\lambda^*_j}{lamst_j}: shape \code{a0_/2}, rate
  \code{b0_/2}), \code{A0_}, \code{A0inv_} (block-diagonal base prior
  covariance and precision, before the smoothness precisions).}
\item{logmargls}{list: \code{distribution} (as given), \code{nuval} (the
  degrees of freedom used; \code{NA} for \code{"gaussian"}), \code{logmarg},
  \code{loglik}, \code{priors2}, \code{priorbeta}, \code{priorlam0},
  \code{priorlam1}, \code{pdfs2}, \code{pdfb}, \code{pdflam}, \code{nse}:
  the log marginal likelihood, the log-likelihood, log prior densities and
  log posterior ordinates at the posterior means, and the numerical standard
  error. \code{priorlam0} and \code{priorlam1} are always \code{NA};
  \code{priors2} and \code{pdfs2} are \code{NA} for Student-t and mixture
  errors (their scale terms enter \code{logmarg} but are not listed).}
}
\note{
The draw objects need the coda package attached; \code{library(korvel)}
attaches it.
}
\seealso{
\code{\link{korvel-package}}, \code{\link{summaryout}},
\code{\link[coda]{mcmc}}, \code{\link[coda]{HPDinterval}}.
}
\examples{
set.seed(20261221)
n <- 500
z <- runif(n, -1, 1)
g <- function(z) ifelse(z < 0, 0.5 + 0.8 * sin(2 * z), 1.5 + 0.6 * z - 0.8 * z^2)
y <- g(z) + rnorm(n, sd = 0.3)            # true effect at 0: 1

fit <- .Call("_korvel_korvelvdxlam0",
             y, z, 0,                     # y, z, tau
             NULL, NULL,                  # W0, W: no covariates
             c(0.8, 0.2),                 # p: 20\% of each side in the band
             c(6L, 6L), c(3L, 3L),        # mz, mzdel
             NULL, 0L, integer(0),        # nknots, quant, quantflag
             c(20L, 20L), c(10L, 10L),    # nminfar, nminnear
             c(0, 0, 0, 0),               # beta0
             NULL, c(10, 10), c(1, 1),    # lam0 (default), lamsd, lamc
             0.1, 1,                      # s2mean, s2sd
             "gaussian", 5,               # distribution, nuval
             1, 1,                        # alphamean, alphasd
             200L, 1000L, FALSE)          # n0, m, hetero

fit$atesummary                            # the effect at the cut-off
coda::HPDinterval(fit$atem)
fit$datgls$gtau                           # left and right limits
fit$datls$kf                              # knots per segment
fit$logmargls$logmarg

## The same call with other knot counts or another error model
rdd <- function(mz, mzdel, distribution)
  .Call("_korvel_korvelvdxlam0", y, z, 0, NULL, NULL, c(0.8, 0.2),
        rep(mz, 2), rep(mzdel, 2), NULL, 0L, integer(0), c(20L, 20L),
        c(10L, 10L), c(0, 0, 0, 0), NULL, c(10, 10), c(1, 1), 0.1, 1,
        distribution, 5, 1, 1, 200L, 1000L, FALSE)

## Check that the effect is stable across a second setting with mzdel >= 3
## (do not choose the knot counts by the log marginal likelihood)
fit8 <- rdd(8L, 3L, "gaussian")
rbind(mz6 = fit$atesummary[1, c("postmean", "lower", "upper")],
      mz8 = fit8$atesummary[1, c("postmean", "lower", "upper")])

## Error models at the same knots, compared by the log marginal likelihood
## (differences within a few nse are not resolved)
fitt <- rdd(6L, 3L, "t")
rbind(gaussian = unlist(fit$logmargls[c("logmarg", "nse")]),
      t = unlist(fitt$logmargls[c("logmarg", "nse")]))
}
\keyword{models}
\keyword{regression}
