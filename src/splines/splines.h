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
// the upper Cholesky factor R of the precision (R'R = A0inv).
struct ordinateprior {
    arma::Col<double> mean;
    arma::Mat<double> A0;
    arma::Mat<double> A0inv;
    arma::Mat<double> R;
};

// Prior on ordinates g whose transform u = D g has precision blockdiag(Pa, I)
// (forward: the anchor pair is u(0), u(1)) or blockdiag(I, Pa) (backward: the
// last two); Na is the inverse of the 2 x 2 anchor precision Pa.  The anchor
// pair of u has means (a, b), the rest 0; with meanthroughroot the mean of g
// solves D g = that vector, else it is the vector itself.
ordinateprior ordinaterootprior(const arma::Mat<double>& D, bool forward,
                                const arma::Mat<double>& Pa, const arma::Mat<double>& Na, double a,
                                double b, bool meanthroughroot);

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
