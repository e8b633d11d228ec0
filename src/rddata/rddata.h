// Regression-discontinuity data sets: sorting of the observations into the
// segments between cut-offs, and the builders of the complete data set
// (segment bases at the observations and at the cut-offs, covariate blocks,
// block prior means, precisions, covariances and Cholesky factors).
#ifndef KORVEL_RDDATA_H
#define KORVEL_RDDATA_H

#include "splines/splines.h"

#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Segment sorting.  n strictly increasing cut-offs give n + 1 segments:
// segment 0 below tau(0), segment j in [tau(j-1), tau(j)), the last from
// tau(n-1) up to the largest observation.
// ---------------------------------------------------------------------------

// Refuses cut-offs that leave segment j without an observation, naming the
// cut-offs that bound it, their values and the range [zmin, zmax] of z;
// who opens the message.
[[noreturn]] void rdrefuseemptysegment(const arma::Col<double>& tau, arma::uword j, double zmin,
                                       double zmax, const char* who);

zelrddat sortrd_(const arma::Mat<double>& W, const arma::Col<double>& z,
                 const arma::Col<double>& tau);
zelrddat sortrdall_(const arma::Mat<double>& W0, const arma::Mat<double>& W,
                    const arma::Col<double>& z, const arma::Col<double>& tau);
zelrddat sortrdall0_(const arma::Mat<double>& W0, const arma::Col<double>& z,
                     const arma::Col<double>& tau);
zelrddat sortrdall_(const arma::Mat<double>& W, const arma::Col<double>& z,
                    const arma::Col<double>& tau);
zelrddat sortrdall_(const arma::Col<double>& z, const arma::Col<double>& tau);

// ---------------------------------------------------------------------------
// Data-set builders.  Blocks: the segments, then W0 (if given), then one per
// column of W (if given); beta0 is consumed in that order.
// ---------------------------------------------------------------------------

zelrddat makerddatOU_(const arma::Col<double>& z, const arma::Col<double>& tau,
                      const arma::Col<double>& p, const arma::Col<int>& mz,
                      const arma::Col<int>& mzdel, const arma::Col<int>& nminfar,
                      const arma::Col<int>& nminnear, const arma::Col<double>& beta0, int quant);
zelrddat makerddatOU_(const arma::Mat<double>& W0, const arma::Col<double>& z,
                      const arma::Col<double>& tau, const arma::Col<double>& p,
                      const arma::Col<int>& mz, const arma::Col<int>& mzdel,
                      const arma::Col<int>& nminfar, const arma::Col<int>& nminnear,
                      const arma::Col<double>& beta0, int quant);
zelrddat makerddatOU_(const arma::Mat<double>& W0, const arma::Mat<double>& W,
                      const arma::Col<double>& z, const arma::Col<double>& tau,
                      const arma::Col<double>& p, const arma::Col<int>& nknots,
                      const arma::Col<int>& mz, const arma::Col<int>& mzdel,
                      const arma::Col<int>& nminfar, const arma::Col<int>& nminnear,
                      const arma::Col<double>& beta0, int quant, const arma::Col<int>& quantflag);
zelrddat makerddatOU_(const arma::Mat<double>& W, const arma::Col<double>& z,
                      const arma::Col<double>& tau, const arma::Col<double>& p,
                      const arma::Col<int>& nknots, const arma::Col<int>& mz,
                      const arma::Col<int>& mzdel, const arma::Col<int>& nminfar,
                      const arma::Col<int>& nminnear, const arma::Col<double>& beta0, int quant,
                      const arma::Col<int>& quantflag);

// The makerddatOU_ data set for the covariates present (W0 and W null when
// absent; nknots and quantflag read only with W).  Without derivatives it
// carries no first-derivative bases Bz1 and Bzf1, which are as large as the
// design and which the estimation never reads.
zelrddat rdoudataset(const arma::Mat<double>* W0, const arma::Mat<double>* W,
                     const arma::Col<double>& z, const arma::Col<double>& tau,
                     const arma::Col<double>& p, const arma::Col<int>& nknots,
                     const arma::Col<int>& mz, const arma::Col<int>& mzdel,
                     const arma::Col<int>& nminfar, const arma::Col<int>& nminnear,
                     const arma::Col<double>& beta0, int quant, const arma::Col<int>& quantflag,
                     bool derivatives);

// ---------------------------------------------------------------------------
// Building blocks shared by the builders.
// ---------------------------------------------------------------------------

// Ordinate-root prior of a segment block with design V and root D: the
// anchor pair's precision is its 2 x 2 block of V'V.  An anchor pair the
// data do not tell apart (that block numerically singular) is refused with a
// message naming the block ("segment 0") and saying what to change (advice).
ordinateprior rdrootprior(const arma::Mat<double>& V, const arma::Mat<double>& D, bool forward,
                          double a, double b, bool meanthroughroot, const std::string& block,
                          const std::string& advice);

// Stores block k's prior in the per-block members of d and joins it to the
// stacked and block-diagonal ones; cursor is the beta0 position after it.
void rdjoinblock(zelrddat& d, arma::uword k, const ordinateprior& blk, int cursor);

// Refuses a negative count, and a count of knots (or of observations a knot
// step spans) above the n observations they are laid on ("data set: mz asks
// for 500 knots in segment 0, which holds only 60 observations").
void rdcheckcount(int count, arma::uword n, const char* name, const char* what,
                  const std::string& where);

// The triangular factor R of the QR decomposition of a tall matrix whose
// rows are added chunk by chunk (each chunk stacked under the factor so far
// and factored again, Q never formed), so that the matrix itself is never
// held whole; who names the matrix when its values are not finite.
struct rdrowfactor {
    arma::Mat<double> R;
    std::string who;
    rdrowfactor(arma::uword cols, std::string who);
    void add(const arma::Mat<double>& rows);
    // Column c's part outside the span of the columns before it is a 1e-7th
    // of its length or less, |R(c, c)| <= 1e-7 |R(0..c, c)|: the data do
    // not tell column c apart from them.
    bool inspan(arma::uword c) const;
};

// A column of the covariate design Bw: its name in messages ("column 2 of
// W0", "the spline of column 1 of W") and its unit (a column of W0 or a
// linear column of W is a unit of its own; the columns of a spline block
// share one).
struct rdcovariatecolumn {
    std::string name;
    arma::uword unit;
    bool spline;
};

// Refuses a covariate column of d.Bw (the covariate blocks after the S
// segments, described by columns) that lies in the span of the segments'
// splines at the observations and the covariate columns before it, naming
// the blocks it duplicates (the first few of them, and how many more).
// Segments' bases in d.Bls(0 .. S-1).  The test reads the rows a chunk at a
// time and stops once the rows read prove full rank.
void rdcheckcovariatespan(const zelrddat& d, arma::uword S,
                          const std::vector<rdcovariatecolumn>& columns);

// Knot and prior settings of the segments.  With quant non-zero the knots
// are quantile knots: makeK_'s near and far parts, or (levelquantiles) the
// sample quantiles at mz - 1 equal levels with the cut-off added (seqa1q_).
struct rdsegmentsettings {
    arma::Col<double> p;
    arma::Col<int> mz, mzdel, nminfar, nminnear;
    arma::Col<double> beta0;
    int quant;
    bool levelquantiles = false;
    arma::uword minknots = 3;  // fewest knots a segment may get
    bool derivatives = true;   // the first-derivative bases Bz1 and Bzf1
};

// Refuses segment j when its observations zj take no more distinct values
// than its spline has knots, or when its basis at those values has a column
// the data do not tell apart; the message names the settings that give the
// segment fewer knots.  V is the basis at zj.
void rdcheckdistinctvalues(const arma::Col<double>& zj, const arma::Col<double>& knots,
                           const arma::Mat<double>& V, arma::uword j,
                           const rdsegmentsettings& s);

// Bases and prior blocks of every segment of the sorted data set d (its
// per-block fields sized for nblocks blocks).
void rdbuildsegments(zelrddat& d, const arma::Col<double>& tau, const rdsegmentsettings& s,
                     arma::uword nblocks, bool meanthroughroot);

// ---------------------------------------------------------------------------
// Grid bases, jump maps at the cut-offs and the conjugate Student-t posterior
// of the regression functions and the effect.  Knot field entry j holds the
// ascending knots of segment j (entries 0 .. K are read, K cut-offs); the
// coefficients are the ordinates of segment 0, then segment 1, and so on.
// ---------------------------------------------------------------------------

// Observation rows V and cut-off rows F of a segment basis Z evaluated at
// segment j's evaluation points (cut-offs first and last by position; n
// cut-offs).
void rdsplitrows(const arma::Mat<double>& Z, arma::uword j, arma::uword n, arma::Mat<double>& V,
                 arma::Mat<double>& F);

// Refuses a knot field with fewer than n + 1 entries (n cut-offs); who names
// the caller.
void rdcheckknotfield(const arma::field<arma::Col<double> >& knots, arma::uword n, const char* who);

// Block-diagonal value bases of the segments at the points x, in Bz of an
// otherwise empty data set.  layout 1 evaluates at the segments' evaluation
// points and drops the cut-off rows; any other value evaluates at the points
// of each segment only.
zelrddat makeBzgriddat_(arma::Col<double> x, arma::field<arma::Col<double> > knots,
                        arma::Col<double> tau, int layout);

// Left and right limits at every cut-off (rows 2i, 2i + 1) as a map of the
// ordinates: the value at the segment's knot next to the cut-off plus the
// first-order extrapolation with the slope there (Sl: slopes at the knots).
arma::Mat<double> makeAtau_(arma::field<arma::Col<double> > knots, arma::Col<double> tau,
                            arma::Mat<double> Sl);

// The jump map aBkappab = a B + kappa Sl (right minus left limit at every
// cut-off) with its factors a, B and kappa.
zelrddat makeaBkappab_(arma::field<arma::Col<double> > knots, arma::Col<double> tau,
                       arma::Mat<double> Sl);

// Posterior summaries of linear maps G theta when theta is Student-t with
// location m, scale matrix Omega and nu > 0 degrees of freedom: location G m,
// scale G Omega G', standard deviation from nu / (nu - 2) times the scale
// (+Inf when nu <= 2).  The first function B0 gets a pointwise 95 % band.
zelrddat makeg0g1dat_(arma::Mat<double> B0, arma::Mat<double> B1, arma::Col<double> m,
                      arma::Mat<double> Omega, double nu);
zelrddat makeg0g1dat2_(arma::Mat<double> B0, arma::Col<double> m, arma::Mat<double> Omega,
                       double nu, arma::field<arma::Col<double> > knots, arma::Col<double> tau,
                       arma::Mat<double> Sl);
// The effect at every cut-off: summary table atesum (K x 6) and its density
// on 200 points, atedens (column 2i the grid, 2i + 1 the density), for the
// effect map from the cut-off rows Bzf (rddate_) or from the knots (rddate2_).
zelrddat rddate_(arma::Mat<double> Bzf, arma::Col<double> m, arma::Mat<double> Omega, double nu);
zelrddat rddate2_(arma::Col<double> m, arma::Mat<double> Omega, double nu,
                  arma::field<arma::Col<double> > knots, arma::Col<double> tau,
                  arma::Mat<double> Sl);

// One segment's spline: the members that depend on its knots alone (not
// Z, Z1, Z2, Psi, Phi), the bases at the observations (V, V1, and V2 when
// asked for, the rows of Z, Z1, Z2) and at the cut-offs (F, F1).
struct rdsegment {
    zelsplinemakedat sp;
    arma::Mat<double> V, F, V1, F1, V2;
};

// The segments' blocks of the block-diagonal members, gathered segment by
// segment and joined once all segments are built (one allocation each).
struct rdsegmentrows {
    std::vector<arma::Mat<double> > Bzf, Bz1, Bzf1, AinvC;
};

// Block-diagonal matrix of blocks 0 .. count-1 (a field or a vector of
// matrices), formed in one allocation; with release every block is freed as
// soon as it is copied.
template <class Blocks>
arma::Mat<double> rdblockdiagonal(Blocks& blocks, arma::uword count, bool release) {
    arma::uword rows = 0, cols = 0;
    for (arma::uword j = 0; j < count; ++j) {
        rows += blocks[j].n_rows;
        cols += blocks[j].n_cols;
    }
    arma::Mat<double> out(rows, cols, arma::fill::zeros);
    rows = cols = 0;
    for (arma::uword j = 0; j < count; ++j) {
        arma::Mat<double>& b = blocks[j];
        if (b.n_elem > 0) out.submat(rows, cols, arma::size(b)) = b;
        rows += b.n_rows;
        cols += b.n_cols;
        if (release) b.reset();
    }
    return out;
}

// Refuses settings too short or out of range for the segments of tau and
// sizes del and Kls of d.
void rdchecksegments(zelrddat& d, const arma::Col<double>& tau, const rdsegmentsettings& s);

// Band width, knots and bases of segment j of the sorted data set d: sets
// del(j) and Kls(j) and adds the segment's cut-off rows (F, and F1 with
// derivatives), first derivatives at the observations (V1, moved there; with
// derivatives only) and AinvC to rows.
rdsegment rdsegmentbases(zelrddat& d, const arma::Col<double>& tau, arma::uword j,
                         const rdsegmentsettings& s, rdsegmentrows& rows, bool secondrows);

// Joins the gathered blocks into Bzf, Bz1, Bzf1 and AinvC of d (freeing them).
void rdjoinsegmentrows(zelrddat& d, rdsegmentrows& rows);

// ---------------------------------------------------------------------------
// Data-set builders with Gram-matrix priors: segment j's ordinates get
// precision c_j G_j and covariance inv(G_j) / c_j, G_j the Gram matrix of the
// segment's second-derivative rows (D2) or value rows (g) at its
// observations, c_j = gscale(j); the prior values beta0(2j), beta0(2j + 1)
// sit on the first two ordinates of segment 0 and the last two of the
// others.  A covariate block (W0, or W0 and the columns of W) comes last with
// precision scale times Bw'Bw and prior mean 0.  The final int is not read.
// A Gram matrix or cross-product that is singular or numerically singular is
// refused; the second-derivative rows vanish on ordinates along a straight
// line, so a D2 Gram matrix always is.
// ---------------------------------------------------------------------------

zelrddat makerddatD2_(arma::Col<double> z, arma::Col<double> tau, arma::Col<double> p,
                      arma::Col<int> mz, arma::Col<int> mzdel, arma::Col<int> nminfar,
                      arma::Col<int> nminnear, arma::Col<double> beta0, arma::Col<double> gscale,
                      int quant, int flag);
zelrddat makerddatg_(arma::Col<double> z, arma::Col<double> tau, arma::Col<double> p,
                     arma::Col<int> mz, arma::Col<int> mzdel, arma::Col<int> nminfar,
                     arma::Col<int> nminnear, arma::Col<double> beta0, arma::Col<double> gscale,
                     int quant, int flag);
zelrddat makerddat0D2_(arma::Mat<double> W0, arma::Col<double> z, arma::Col<double> tau,
                       arma::Col<double> p, arma::Col<int> mz, arma::Col<int> mzdel,
                       arma::Col<int> nminfar, arma::Col<int> nminnear, double gscalew0,
                       arma::Col<double> beta0, arma::Col<double> gscale, int quant, int flag);
zelrddat makerddat0g_(arma::Mat<double> W0, arma::Col<double> z, arma::Col<double> tau,
                      arma::Col<double> p, arma::Col<int> mz, arma::Col<int> mzdel,
                      arma::Col<int> nminfar, arma::Col<int> nminnear, double gscalew0,
                      arma::Col<double> beta0, arma::Col<double> gscale, int quant, int flag);

// With covariates: Bw = [W0, B_1, ..., B_m], B_i column i of W itself (4 or
// fewer knots) or its sum-to-zero spline on the equally spaced walk with no
// minimum count; gcov scales the covariate block.
zelrddat makerddatD2_(arma::Mat<double> W0, arma::Mat<double> W, arma::Col<double> z,
                      arma::Col<double> tau, arma::Col<double> p, arma::Col<int> nknots,
                      arma::Col<int> mz, arma::Col<int> mzdel, arma::Col<int> nminfar,
                      arma::Col<int> nminnear, double gcov, arma::Col<double> beta0,
                      arma::Col<double> gseg, int quant, int flag);
zelrddat makerddatD2_(arma::Mat<double> W, arma::Col<double> z, arma::Col<double> tau,
                      arma::Col<double> p, arma::Col<int> nknots, arma::Col<int> mz,
                      arma::Col<int> mzdel, arma::Col<int> nminfar, arma::Col<int> nminnear,
                      double gcov, arma::Col<double> beta0, arma::Col<double> gseg, int quant,
                      int flag);
zelrddat makerddatg_(arma::Mat<double> W0, arma::Mat<double> W, arma::Col<double> z,
                     arma::Col<double> tau, arma::Col<double> p, arma::Col<int> nknots,
                     arma::Col<int> mz, arma::Col<int> mzdel, arma::Col<int> nminfar,
                     arma::Col<int> nminnear, double gcov, arma::Col<double> beta0,
                     arma::Col<double> gseg, int quant, int flag);
zelrddat makerddatg_(arma::Mat<double> W, arma::Col<double> z, arma::Col<double> tau,
                     arma::Col<double> p, arma::Col<int> nknots, arma::Col<int> mz,
                     arma::Col<int> mzdel, arma::Col<int> nminfar, arma::Col<int> nminnear,
                     double gcov, arma::Col<double> beta0, arma::Col<double> gseg, int quant,
                     int flag);

#endif
