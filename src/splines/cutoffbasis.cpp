// Basis data across a single cut-off: one cubic spline in ordinate form
// whose knots are the walk left of the cut-off joined with the walk right of
// it, with covariate blocks or with a 2 x 2 cell design and g-priors.
#include "splines/splines.h"

#include <stdexcept>
#include <string>

namespace {

// Builds designs and priors for data split at tau, with acrossknots supplying one knot vector for
// both sides. In the makebasisdatOUrddna_ overloads, cutoffspline makes the spline block from z0
// followed by z1, and additiveblocksafter appends the linear and covariate blocks, whose rows must
// be in that same order. makebasisdatgpriorrddcna_ instead stacks four cells, restacks the spline
// rows to match, and returns two designs, XA and XB, that share the spline columns. Sizes are
// checked before the matrices are joined or cut by row.
const char* const acrosswho = "makebasisdatOUrddna_";
const char* const cellswho = "makebasisdatgpriorrddcna_";

// Must run before the knots are built, since the walks start from the smallest left value and end
// at the largest right value, which an empty side lacks. The sizes themselves are tested in
// gridstep, which refuses fewer than two points: m(0) must be at least 2 and m(1) at least 1.
void checksides(const arma::Col<double>& zL, const arma::Col<double>& zR, const arma::Col<int>& m,
                const char* who) {
    if (zL.n_elem == 0 || zR.n_elem == 0)
        throw std::invalid_argument(
            std::string(who) + ": both sides of the cut-off need observations (got " +
            std::to_string(zL.n_elem) + " left and " + std::to_string(zR.n_elem) + " right)");
    if (m.n_elem < 2)
        throw std::invalid_argument(std::string(who) +
                                    ": m needs two grid sizes (left, right), got " +
                                    std::to_string(m.n_elem));
}

// Left walk from min(zL) to tau on m(0) grid points, then the right walk from
// tau to max(zR) on m(1) + 1 points without its first knot (tau), so that
// tau is one interior knot.
arma::Col<double> acrossknots(const arma::Col<double>& zL, const arma::Col<double>& zR, double tau,
                              const arma::Col<int>& m) {
    // With min(zL) = -3, tau = 0, max(zR) = 4 and m = (4, 4), dense data give -3, -2, -1, 0 on the
    // left and 0, 1, 2, 3, 4 on the right. Dropping the second 0 leaves 8 knots, m(0) + m(1).
    // Sparse stretches give fewer.
    const arma::Col<double> left = seqa1mixed0_(zL, zL.min(), tau, m(0), 1);
    const arma::Col<double> right = seqa1mixed0_(zR, tau, zR.max(), m(1) + 1, 1);
    // A right walk of one knot has nothing after its first to append, and rows(1, 0) would not be
    // a valid range.
    if (right.n_elem < 2) return left;
    return arma::join_cols(left, right.rows(1, right.n_elem - 1));
}

void checkrows(const arma::Mat<double>& M, arma::uword n, const char* name) {
    if (M.n_rows != n)
        throw std::invalid_argument(std::string(acrosswho) + ": " + name + " has " +
                                    std::to_string(M.n_rows) + " rows, but z0 and z1 hold " +
                                    std::to_string(n) + " observations");
}

// additiveblocks reads nknots once per column of W, so a short vector would be indexed past its
// end. Extra entries are ignored.
void checkknotcounts(const arma::Mat<double>& W, const arma::Col<int>& nknots) {
    if (nknots.n_elem < W.n_cols)
        throw std::invalid_argument(
            std::string(acrosswho) + ": nknots needs one entry per column of W (" +
            std::to_string(W.n_cols) + "), got " + std::to_string(nknots.n_elem));
}

// Block 0: the spline across tau at z0, then z1, with the unit-information
// ordinate-root prior (divisor n) on its two leftmost ordinates.
leadingblock cutoffspline(const arma::Col<double>& z0, const arma::Col<double>& z1, double tau,
                          const arma::Col<int>& m, const arma::Col<double>& b0) {
    checksides(z0, z1, m, acrosswho);
    leadingblock lead;
    lead.knots = acrossknots(z0, z1, tau, m);
    // The third argument is 0 here, so the sum-to-zero form used for the covariate splines is not
    // applied to this block.
    const zelsplinemakedat s = makesplinedat_(arma::join_cols(z0, z1), lead.knots, 0, 0, 0);
    const arma::Col<double> ab = priorvalues(b0, 0, 2, acrosswho);
    lead.X = s.Z;
    lead.prior = unitinfoprior(s.Z, s.Dfwd, true, double(s.Z.n_rows), ab(0), ab(1));
    // Tells additiveblocks to start reading b0 at entry 2 for the blocks that follow.
    lead.values = 2;
    return lead;
}

// The cells in stacking order: (side, group).
const arma::uword cellorder[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

// A cell design has four columns (the coefficient block) and one row per
// observation of its cell.
void checkdesign(const arma::Mat<double>& M, const char* set, arma::uword i, arma::uword j,
                 arma::uword nij) {
    const std::string cell =
        std::string(set) + "(" + std::to_string(i) + "," + std::to_string(j) + ")";
    if (M.n_cols != 4)
        throw std::invalid_argument(std::string(cellswho) + ": the design " + cell + " has " +
                                    std::to_string(M.n_cols) + " columns; exactly 4 are needed");
    if (M.n_rows != nij)
        throw std::invalid_argument(std::string(cellswho) + ": the design " + cell + " has " +
                                    std::to_string(M.n_rows) + " rows, but its cell holds " +
                                    std::to_string(nij) + " observations");
}

// Acells is checked on the diagonal alone, because the off-diagonal cells of both designs are
// taken from Bcells.
void checkcells(const arma::field<arma::Mat<double> >& Acells,
                const arma::field<arma::Mat<double> >& Bcells,
                const arma::field<arma::Col<double> >& zcells) {
    if (Acells.n_rows < 2 || Acells.n_cols < 2 || Bcells.n_rows < 2 || Bcells.n_cols < 2 ||
        zcells.n_rows < 2 || zcells.n_cols < 2)
        throw std::invalid_argument(std::string(cellswho) +
                                    ": Acells, Bcells and zcells need 2 x 2 cells");
    for (const auto& c : cellorder) {
        const arma::uword i = c[0], j = c[1], nij = zcells(i, j).n_elem;
        // An empty cell would make the inclusive row ranges used later, first + count - 1, end
        // before they start.
        if (nij == 0)
            throw std::invalid_argument(std::string(cellswho) + ": zcells(" + std::to_string(i) +
                                        "," + std::to_string(j) + ") holds no observation");
        checkdesign(Bcells(i, j), "Bcells", i, j, nij);
        if (i == j) checkdesign(Acells(i, j), "Acells", i, j, nij);
    }
}

}  // namespace

// b0 holds 2 values for the spline, then one per column of W0, then 1 or 2 per column of W
// depending on whether it is linear or a spline.
zelreg makebasisdatOUrddna_(arma::Col<double> z0, arma::Col<double> z1, double tau,
                            arma::Mat<double> W0, arma::Mat<double> W, arma::Col<int> m,
                            arma::Col<int> nknots, arma::Col<int> quantflag, arma::Col<double> b0) {
    const leadingblock lead = cutoffspline(z0, z1, tau, m, b0);
    checkrows(W0, lead.X.n_rows, "W0");
    checkrows(W, lead.X.n_rows, "W");
    checkknotcounts(W, nknots);
    return additiveblocksafter(lead, &W0, W, nknots, quantflag, b0, true, acrosswho);
}

// Without W0 the values for the columns of W start at entry 2 of b0.
zelreg makebasisdatOUrddna_(arma::Col<double> z0, arma::Col<double> z1, double tau,
                            arma::Mat<double> W, arma::Col<int> m, arma::Col<int> nknots,
                            arma::Col<int> quantflag, arma::Col<double> b0) {
    const leadingblock lead = cutoffspline(z0, z1, tau, m, b0);
    checkrows(W, lead.X.n_rows, "W");
    checkknotcounts(W, nknots);
    return additiveblocksafter(lead, nullptr, W, nknots, quantflag, b0, true, acrosswho);
}

// Here W is one linear block rather than a set of covariates, so b0 needs 2 + W.n_cols values and
// no column of W becomes a spline.
zelreg makebasisdatOUrddna_(arma::Col<double> z0, arma::Col<double> z1, double tau,
                            arma::Mat<double> W, arma::Col<int> m, arma::Col<double> b0) {
    const leadingblock lead = cutoffspline(z0, z1, tau, m, b0);
    checkrows(W, lead.X.n_rows, "W");
    // No covariates, but the row count must be right: additiveblocks uses it as the divisor n of
    // W's prior precision.
    const arma::Mat<double> none(lead.X.n_rows, 0);
    return additiveblocksafter(lead, &W, none, arma::Col<int>(), arma::Col<int>(), b0, false,
                               acrosswho);
}

zelreg makebasisdatOUrddna_(arma::Col<double> z0, arma::Col<double> z1, double tau,
                            arma::Col<int> m, arma::Col<double> b0) {
    const leadingblock lead = cutoffspline(z0, z1, tau, m, b0);
    const arma::Mat<double> none(lead.X.n_rows, 0);
    return additiveblocksafter(lead, nullptr, none, arma::Col<int>(), arma::Col<int>(), b0, false,
                               acrosswho);
}

zelreg makebasisdatgpriorrddcna_(arma::field<arma::Mat<double> > Acells,
                                 arma::field<arma::Mat<double> > Bcells,
                                 arma::field<arma::Col<double> > zcells, double tau,
                                 arma::Col<int> m, arma::Col<double> b0) {
    checkcells(Acells, Bcells, zcells);
    // Entries 0 to 3 are the prior mean of the four cell coefficients; 4 and 5 set the spline's
    // mean.
    const arma::Col<double> beta = priorvalues(b0, 0, 6, cellswho);
    arma::Mat<double> XA, XB;
    arma::uword start[4];  // first row of each cell, in stacking order
    arma::uword n = 0;
    for (int c = 0; c < 4; ++c) {
        const arma::uword i = cellorder[c][0], j = cellorder[c][1];
        // XA and XB differ in the rows of cells (0,0) and (1,1), where XA takes Acells; the rows
        // of the other two cells are equal.
        XA = arma::join_cols(XA, i == j ? Acells(i, j) : Bcells(i, j));
        XB = arma::join_cols(XB, Bcells(i, j));
        start[c] = n;
        n += zcells(i, j).n_elem;
    }
    // The spline needs all left observations before the right ones, which is not the stacking
    // order of XA and XB.
    const arma::Col<double> zL = arma::join_cols(zcells(0, 0), zcells(0, 1));
    const arma::Col<double> zR = arma::join_cols(zcells(1, 0), zcells(1, 1));
    checksides(zL, zR, m, cellswho);
    const arma::Col<double> knots = acrossknots(zL, zR, tau, m);
    const zelsplinemakedat s = makesplinedat_(arma::join_cols(zL, zR), knots, 1, 0, 1);
    const arma::uword k = s.Z.n_cols;
    // The mean vector below writes entries 0 and 1, so the basis must have at least two columns.
    if (k < 2)
        throw std::invalid_argument(std::string(cellswho) +
                                    ": the spline needs at least three knots, got " +
                                    std::to_string(knots.n_elem));
    // the basis rows come as cells (0,0), (0,1), (1,0), (1,1); restack them
    const arma::uword n00 = zcells(0, 0).n_elem, n01 = zcells(0, 1).n_elem,
                      n10 = zcells(1, 0).n_elem;
    // First basis row of each cell, listed in stacking order. With n00 = 3, n01 = 4, n10 = 2 and
    // n11 = 1 this is 0, 7, 3, 9, so W takes basis rows 0-2, 7-8, 3-6 and 9, while start holds 0,
    // 3, 5, 9.
    const arma::uword from[4] = {0, n00 + n01, n00, n00 + n01 + n10};
    arma::Mat<double> W;
    for (int c = 0; c < 4; ++c) {
        const arma::uword nc = zcells(cellorder[c][0], cellorder[c][1]).n_elem;
        W = arma::join_cols(W, s.Z.rows(from[c], from[c] + nc - 1));
    }
    // spline mean: D g = (b0(4), b0(5), 0, ..., 0) with the forward root D
    arma::Col<double> e(k, arma::fill::zeros);
    e(0) = beta(4);
    e(1) = beta(5);
    // The two prior values are means on the scale of D g, so they are carried back to the
    // ordinates g by inverting the lower triangular root. This generally gives nonzero means
    // beyond the first two ordinates.
    const arma::Col<double> splinemean = arma::inv(arma::trimatl(s.Dfwd)) * e;

    zelreg r;
    r.Xls.set_size(2);
    r.beta0ls.set_size(2);
    r.A0ls.set_size(2);
    r.A0invls.set_size(2);
    r.cholA0invls.set_size(2);
    r.kf.zeros(2);
    // The coefficient prior is built from XA, not XB, with the total count n over all four cells
    // as divisor.
    joinpriorblock(r, 0, XA, linearprior(XA, beta.rows(0, 3), double(n)));
    // The spline also gets the linear-block prior with divisor n; the root s.Dfwd enters through
    // the mean alone.
    joinpriorblock(r, 1, W, linearprior(W, splinemean, double(n)));
    // joinpriorblock has filled X with XA and W side by side. The joined prior means and
    // precisions stay, and fit both designs because XA and XB have the same 4 + k columns.
    r.X.reset();  // the designs are XA and XB
    r.Kls.set_size(1);
    r.Kls(0) = knots;
    r.XA = arma::join_rows(XA, W);
    r.XB = arma::join_rows(XB, W);
    r.XAls.set_size(2, 2);
    r.XBls.set_size(2, 2);
    for (int c = 0; c < 4; ++c) {
        const arma::uword i = cellorder[c][0], j = cellorder[c][1];
        // Rows are cut by the stacking offsets, so each cell gets back its own observations with
        // the spline columns attached. The last row is inclusive.
        const arma::uword last = start[c] + zcells(i, j).n_elem - 1;
        r.XAls(i, j) = r.XA.rows(start[c], last);
        r.XBls(i, j) = r.XB.rows(start[c], last);
    }
    // The move comes last because W is still needed for the prior and for both joined designs.
    r.W = std::move(W);
    return r;
}
