// Regression-discontinuity data sets: sorting of the observations into the
// segments between cut-offs, and the builders of the complete data set
// (segment bases at the observations and at the cut-offs, covariate blocks,
// block prior means, precisions, covariances and Cholesky factors).
#ifndef KORVEL_RDDATA_H
#define KORVEL_RDDATA_H

#include "splines/splines.h"

// ---------------------------------------------------------------------------
// Segment sorting.  n strictly increasing cut-offs give n + 1 segments:
// segment 0 below tau(0), segment j in [tau(j-1), tau(j)), the last from
// tau(n-1) up to the largest observation.
// ---------------------------------------------------------------------------

zelrddat sortrd_(arma::Mat<double> W, arma::Col<double> z, arma::Col<double> tau);
zelrddat sortrdall_(arma::Mat<double> W0, arma::Mat<double> W, arma::Col<double> z,
                    arma::Col<double> tau);
zelrddat sortrdall0_(arma::Mat<double> W0, arma::Col<double> z, arma::Col<double> tau);
zelrddat sortrdall_(arma::Mat<double> W, arma::Col<double> z, arma::Col<double> tau);
zelrddat sortrdall_(arma::Col<double> z, arma::Col<double> tau);

// ---------------------------------------------------------------------------
// Data-set builders.  Blocks: the segments, then W0 (if given), then one per
// column of W (if given); beta0 is consumed in that order.
// ---------------------------------------------------------------------------

zelrddat makerddatOU_(arma::Col<double> z, arma::Col<double> tau, arma::Col<double> p,
                      arma::Col<int> mz, arma::Col<int> mzdel, arma::Col<int> nminfar,
                      arma::Col<int> nminnear, arma::Col<double> beta0, int quant);
zelrddat makerddatOU_(arma::Mat<double> W0, arma::Col<double> z, arma::Col<double> tau,
                      arma::Col<double> p, arma::Col<int> mz, arma::Col<int> mzdel,
                      arma::Col<int> nminfar, arma::Col<int> nminnear, arma::Col<double> beta0,
                      int quant);
zelrddat makerddatOU_(arma::Mat<double> W0, arma::Mat<double> W, arma::Col<double> z,
                      arma::Col<double> tau, arma::Col<double> p, arma::Col<int> nknots,
                      arma::Col<int> mz, arma::Col<int> mzdel, arma::Col<int> nminfar,
                      arma::Col<int> nminnear, arma::Col<double> beta0, int quant,
                      arma::Col<int> quantflag);
zelrddat makerddatOU_(arma::Mat<double> W, arma::Col<double> z, arma::Col<double> tau,
                      arma::Col<double> p, arma::Col<int> nknots, arma::Col<int> mz,
                      arma::Col<int> mzdel, arma::Col<int> nminfar, arma::Col<int> nminnear,
                      arma::Col<double> beta0, int quant, arma::Col<int> quantflag);

// ---------------------------------------------------------------------------
// Building blocks shared by the builders.
// ---------------------------------------------------------------------------

// Ordinate-root prior of a segment block with design V and root D: the
// anchor pair's precision is its 2 x 2 block of V'V.
ordinateprior rdrootprior(const arma::Mat<double>& V, const arma::Mat<double>& D, bool forward,
                          double a, double b, bool meanthroughroot);

// Stores block k's prior in the per-block members of d and joins it to the
// stacked and block-diagonal ones; cursor is the beta0 position after it.
void rdjoinblock(zelrddat& d, arma::uword k, const ordinateprior& blk, int cursor);

// Knot and prior settings of the segments.
struct rdsegmentsettings {
    arma::Col<double> p;
    arma::Col<int> mz, mzdel, nminfar, nminnear;
    arma::Col<double> beta0;
    int quant;
};

// Bases and prior blocks of every segment of the sorted data set d (its
// per-block fields sized for nblocks blocks).
void rdbuildsegments(zelrddat& d, const arma::Col<double>& tau, const rdsegmentsettings& s,
                     arma::uword nblocks, bool meanthroughroot);

#endif
