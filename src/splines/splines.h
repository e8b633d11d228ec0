// Spline bases and knots: natural cubic-spline bases in ordinate form with
// their derivative bases and second-difference prior roots, knot rules
// (density-adaptive walks, sample quantiles, equally spaced grids), the
// block-scaled prior precision and small evaluation utilities.
#ifndef KORVEL_SPLINES_H
#define KORVEL_SPLINES_H

#include "toolkit/toolkit.h"

// ---------------------------------------------------------------------------
// Cubic-spline basis in ordinate form
// ---------------------------------------------------------------------------

// Bases at the points x for the strictly increasing knots t (at least two).
// sumzero = 1 reduces the bases and roots by one ordinate (the first when
// firstref = 1, else the last); ones = 1 then leads Z with a column of ones.
zelsplinemakedat makesplinedat_(arma::Col<double> x, arma::Col<double> t, int sumzero, int ones,
                                int firstref);

// Refuses a knot vector that is not strictly increasing (or holds NaN), or
// has fewer than minknots elements; who names the caller in the message.
void checkknots(const arma::Col<double>& t, arma::uword minknots, const char* who);

// ---------------------------------------------------------------------------
// Density-adaptive knot walks
// ---------------------------------------------------------------------------

// Knots from a towards b, equally spaced as linspace(a, b, m), each interval
// holding more than nmin observations of x.
arma::Col<double> seqa1mixed0_(arma::Col<double> x, double a, double b, int m, int nmin);

// Knots of one side of the cut-off tau (side 0: below, else above): a near
// band of width dist on mztau grid points (0 switches it off), then mz far
// grid points out to the extreme observation.
arma::Col<double> seqa1mixed_(arma::Col<double> x, double tau, double dist, int mz, int mztau,
                              int side, int nminfar, int nminnear);

// The same with the extreme observation on the near side as the anchor.
arma::Col<double> seqa1mixed_(arma::Col<double> x, double dist, int mz, int mztau, int side,
                              int nminfar, int nminnear);

// Spacing of the grid linspace(start, end, m): its second point minus its first.
double gridstep(double start, double end, int m);

// ---------------------------------------------------------------------------
// Quantile and equally spaced knot rules
// ---------------------------------------------------------------------------

// tau and the m - 1 sample quantiles at linspace(0, 1, m - 1).
arma::Col<double> seqa1q_(arma::Col<double> z, double tau, int m, int side);

// Quantile knots of one side: mztau near and mz far knots split at the
// p-quantile of the sample joined with tau.
arma::Col<double> makeK_(arma::Col<double> z, double tau, double p, int mz, int mztau, int side);

// Two equally spaced grids over [a, b] with a near band of width dist.
arma::Col<double> seqa1_(double a, double b, double tau, double dist, int m, int mtau, int side,
                         int withtau);

// ---------------------------------------------------------------------------
// Block-scaled prior precision
// ---------------------------------------------------------------------------

// A with its nb consecutive diagonal blocks (of the given sizes) scaled by lam.
arma::Mat<double> makeB0inv_(arma::Mat<double> A, arma::Col<double> lam, arma::Col<int> sizes,
                             int p, int nb);

// ---------------------------------------------------------------------------
// Ordinate-root priors and basis data
// ---------------------------------------------------------------------------

// Gaussian prior of one coefficient block: mean, covariance, precision and
// a triangular factor R of the precision with a positive diagonal (R'R =
// A0inv): the upper Cholesky factor, except for a forward ordinate-root
// block, whose factor is lower-triangular like its root.
struct ordinateprior {
    arma::Col<double> mean;
    arma::Mat<double> A0;
    arma::Mat<double> A0inv;
    arma::Mat<double> R;
};

// Prior on ordinates g whose transform u = D g has precision blockdiag(Pa, I)
// (forward: the anchor pair is u(0), u(1)) or blockdiag(I, Pa) (backward: the
// last two), Pa positive definite.  The factor R is C D, C a triangular
// factor of P of D's kind, and the covariance R^-1 R^-T: D'PD, whose
// condition number is the square of D's, is never factored.  The
// anchor pair of u has means (a, b), the rest 0; with meanthroughroot the
// mean of g solves D g = that vector, else it is the vector itself.
ordinateprior ordinaterootprior(const arma::Mat<double>& D, bool forward,
                                const arma::Mat<double>& Pa, double a, double b,
                                bool meanthroughroot);

// count prior values of b0 from pos; who names the caller when b0 is too short.
arma::Col<double> priorvalues(const arma::Col<double>& b0, arma::uword pos, arma::uword count,
                              const char* who);

// Prior of a linearly entering block with design X: precision X'X / s.
ordinateprior linearprior(const arma::Mat<double>& X, const arma::Col<double>& mean, double s);

// Unit-information ordinate-root prior: the anchor pair's covariance is its
// 2 x 2 block of (V'V / s)^-1.
ordinateprior unitinfoprior(const arma::Mat<double>& V, const arma::Mat<double>& D, bool forward,
                            double s, double a, double b);

// Additive designs: W, then per column of X its raw values (4 or fewer
// knots) or its sum-to-zero spline basis on quantile knots (quantflag 1) or
// on equally spaced knots / the density-adaptive walk.
arma::Mat<double> makebasisdatorig_(arma::Mat<double> W, arma::Mat<double> X, arma::Col<int> nknots,
                                    arma::Col<int> quantflag);
arma::Mat<double> makebasisdat_(arma::Mat<double> W, arma::Mat<double> X, arma::Col<int> nknots,
                                arma::Col<int> quantflag);

// One side of a single cut-off: knots, basis at the observations and the
// unit-information ordinate-root prior (left: below tau, forward root).
zelmakebasisdatOU_ makebasisdatleftOU_(arma::Col<double> z, arma::Col<double> ztau, double tau,
                                       double p, int mz, int mztau, int nminfar, int nminnear,
                                       int quant, arma::Col<double> b0);
zelmakebasisdatOU_ makebasisdatrightOU_(arma::Col<double> z, arma::Col<double> ztau, double tau,
                                        double p, int mz, int mztau, int nminfar, int nminnear,
                                        int quant, arma::Col<double> b0);

// Additive designs with prior blocks: a linear block W, then one block per
// column of X (linear, or a sum-to-zero spline with the unit-information
// ordinate-root prior); b0 is consumed in block order.
zelreg makebasisdatOU_(arma::Mat<double> W, arma::Mat<double> X, arma::Col<int> nknots,
                       arma::Col<int> quantflag, arma::Col<double> b0);
zelreg makebasisdatgivenknotsOU_(arma::Mat<double> W, arma::Mat<double> X, arma::Col<int> nknots,
                                 arma::Col<int> quantflag, arma::field<arma::Col<double> > Kls,
                                 arma::Col<double> b0);
zelreg makebasisdatOU_(arma::Mat<double> X, arma::Col<int> nknots, arma::Col<int> quantflag,
                       arma::Col<double> b0);
zelmakebasisdatOU_ makebasisdatOU_(arma::Col<double> x, int nknots, int quantflag, int sumzero,
                                   arma::Col<double> b0);
zelreg makebasisdatOU_(arma::Mat<double> X, arma::Col<double> b0);

// W, then per column of X its raw values (4 or fewer knots) or its
// sum-to-zero spline basis on seqa1mixed0_(x, min x, max x, nknots, nmin).
arma::Mat<double> walkdesign(const arma::Mat<double>& W, const arma::Mat<double>& X,
                             const arma::Col<int>& nknots, int nmin);

// Stores block k (design and prior) in the per-block members of r and joins
// it to X, beta0r_, A0_ and A0inv_.
void joinpriorblock(zelreg& r, arma::uword k, const arma::Mat<double>& design,
                    const ordinateprior& blk);

// A block placed before the additive blocks: its design, prior and knots, and
// the number of prior values it takes from the front of b0.
struct leadingblock {
    arma::Mat<double> X;
    ordinateprior prior;
    arma::Col<double> knots;
    arma::uword values;
};

// lead, then the additive blocks of makebasisdatOU_ (the linear block W when
// given, one block per column of X), every linear block with precision
// V'V / rows(X); Kls holds lead's knots, then (knotspercolumn) one entry per
// column of X.  who names the caller in messages.
zelreg additiveblocksafter(const leadingblock& lead, const arma::Mat<double>* W,
                           const arma::Mat<double>& X, const arma::Col<int>& nknots,
                           const arma::Col<int>& quantflag, const arma::Col<double>& b0,
                           bool knotspercolumn, const char* who);

// ---------------------------------------------------------------------------
// Basis data across a single cut-off: one spline of the running variable on
// the knots left of tau joined with those right of it (tau an interior knot),
// observations of the left side first.  m(0): grid points of the left walk
// from min(z0) to tau; m(1): grid points beyond tau.
// ---------------------------------------------------------------------------

// Blocks: the spline (prior values b0(0), b0(1)), then W0 (linear), then one
// block per column of W (linear for 4 or fewer knots, else a sum-to-zero
// spline on quantile knots (quantflag 1) or on the walk).
zelreg makebasisdatOUrddna_(arma::Col<double> z0, arma::Col<double> z1, double tau,
                            arma::Mat<double> W0, arma::Mat<double> W, arma::Col<int> m,
                            arma::Col<int> nknots, arma::Col<int> quantflag, arma::Col<double> b0);
zelreg makebasisdatOUrddna_(arma::Col<double> z0, arma::Col<double> z1, double tau,
                            arma::Mat<double> W, arma::Col<int> m, arma::Col<int> nknots,
                            arma::Col<int> quantflag, arma::Col<double> b0);
// W whole as one linear block.
zelreg makebasisdatOUrddna_(arma::Col<double> z0, arma::Col<double> z1, double tau,
                            arma::Mat<double> W, arma::Col<int> m, arma::Col<double> b0);
zelreg makebasisdatOUrddna_(arma::Col<double> z0, arma::Col<double> z1, double tau,
                            arma::Col<int> m, arma::Col<double> b0);

// 2 x 2 cells (side of tau, group), stacked in the order (0,0), (1,0), (0,1),
// (1,1): XA takes the diagonal cells from Acells and the others from Bcells,
// XB all from Bcells, both followed by the sum-to-zero spline W of the
// running variable across tau.  g-priors with precision V'V / n on the four
// cell-design coefficients (from XA, mean b0(0..3)) and on the spline
// ordinates (mean through the forward root from b0(4), b0(5)).
zelreg makebasisdatgpriorrddcna_(arma::field<arma::Mat<double> > Acells,
                                 arma::field<arma::Mat<double> > Bcells,
                                 arma::field<arma::Col<double> > zcells, double tau,
                                 arma::Col<int> m, arma::Col<double> b0);

// ---------------------------------------------------------------------------
// Spline evaluation utilities
// ---------------------------------------------------------------------------

// Jump map: row i = row 2i + 1 minus row 2i of the cut-off basis.
arma::Mat<double> makeafromBzf_(arma::Mat<double> Bzf);

// n / (number of segments) equally spaced points over each segment's range.
arma::Col<double> makezgridforplotting_(arma::field<arma::Col<double> > zls, int n);

// Linear continuation of a fitted sum-to-zero spline below its first knot
// (first = 1) or above its last knot.
double predictbeyondfirstorlastknot_(double x, arma::Col<double> z, arma::Mat<double> B,
                                     arma::Col<double> theta, arma::Col<double> knots,
                                     arma::Mat<double> AinvC, int k, int first);

#endif
