// Basis data of one side of a single cut-off: knots, the value basis at the
// observations and the unit-information ordinate-root prior.
#include "splines/splines.h"
#include "rexchange/rexchange.h"

#include <stdexcept>

namespace {

// Picks one side's knots from z, evaluates the unreduced spline basis at ztau and attaches the
// prior; the two wrappers differ only in the side they pass. For Bz to match the observations,
// ztau must be z plus one extra point, last on the left and first on the right. The left side
// takes the forward root and the right side the backward one, so the anchor pair sits at the two
// knots farthest from tau.
zelmakebasisdatOU_ onesidebasis(const arma::Col<double>& z, const arma::Col<double>& ztau,
                                double tau, double p, int mz, int mztau, int nminfar, int nminnear,
                                int quant, const arma::Col<double>& b0, bool left) {
    if (z.n_elem == 0) throw std::invalid_argument("one-side basis: z holds no observations");
    if (ztau.n_elem < 2) throw std::invalid_argument("one-side basis: ztau needs at least two points");
    if (b0.n_elem < 2) throw std::invalid_argument("one-side basis: b0 needs two prior values");
    const int side = left ? 0 : 1;
    const double e = left ? z.max() : z.min();
    const double q = quantiles_(z, p);
    // Width of the near band: tau = 0 and q = -0.5 on the left give 0.5. If the p-quantile equals
    // the extreme observation on tau's side, the width is 0 and the walk gets 0 near points.
    const double del = q == e ? 0.0 : (left ? tau - q : q - tau);
    const arma::Col<double> knots =
        quant != 0 ? seqa1q_(z, tau, mz, side)
                   : seqa1mixed_(z, tau, del, mz, del != 0 ? mztau : 0, side, nminfar, nminnear);
    const zelsplinemakedat s = makesplinedat_(ztau, knots, 0, 0, 0);
    const arma::uword r = s.Z.n_rows;
    zelmakebasisdatOU_ out;
    out.Bz = left ? s.Z.rows(0, r - 2) : s.Z.rows(1, r - 1);
    // The root's anchor rows are identity rows, so b0(0) and b0(1) are the prior means of the two
    // outermost ordinates themselves; this throws with fewer than three knots.
    const ordinateprior blk =
        unitinfoprior(out.Bz, left ? s.Dfwd : s.Dbwd, left, double(z.n_elem), b0(0), b0(1));
    out.A0 = blk.A0;
    out.A0inv = blk.A0inv;
    // Lower triangular on the left, upper on the right.
    out.cholA0inv = blk.R;
    out.beta0 = blk.mean;
    out.knots = knots;
    out.del = del;
    out.k = int(out.Bz.n_cols);
    return out;
}

}  // namespace

zelmakebasisdatOU_ makebasisdatleftOU_(arma::Col<double> z, arma::Col<double> ztau, double tau,
                                       double p, int mz, int mztau, int nminfar, int nminnear,
                                       int quant, arma::Col<double> b0) {
    return onesidebasis(z, ztau, tau, p, mz, mztau, nminfar, nminnear, quant, b0, true);
}

zelmakebasisdatOU_ makebasisdatrightOU_(arma::Col<double> z, arma::Col<double> ztau, double tau,
                                        double p, int mz, int mztau, int nminfar, int nminnear,
                                        int quant, arma::Col<double> b0) {
    return onesidebasis(z, ztau, tau, p, mz, mztau, nminfar, nminnear, quant, b0, false);
}
