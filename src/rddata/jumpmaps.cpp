// Linear maps from the ordinates of all segments to the left and right limits
// of the regression function at every cut-off and to the jumps there.  The
// knots need not reach the cut-off: a limit is the value at the segment's
// knot next to the cut-off plus the slope there times the distance to it.
#include "rddata/rddata.h"
#include "splines/splines.h"

#include <stdexcept>
#include <string>

void rdcheckknotfield(const arma::field<arma::Col<double> >& knots, arma::uword n, const char* who) {
    if (knots.n_elem < n + 1)
        throw std::invalid_argument(std::string(who) + ": the knot field needs one knot vector per "
                                    "segment (" + std::to_string(n + 1) + "), got " +
                                    std::to_string(knots.n_elem));
}

namespace {

// Pieces shared by both maps, for n cut-offs and e coefficients: the
// selector E (row 2i picks the last ordinate of segment i, row 2i + 1 the
// first of segment i + 1), the same rows scaled by the distances from those
// knots to the cut-off (T), and the knot-value matrix V.
struct cutoffpieces {
    arma::Mat<double> E, T, V;
};

cutoffpieces cutoffmaps(const arma::field<arma::Col<double> >& knots, const arma::Col<double>& tau,
                        const arma::Mat<double>& Sl, const char* who) {
    const arma::uword n = tau.n_elem;
    rdcheckknotfield(knots, n, who);
    cutoffpieces c;
    // each segment's value basis at its own knots (the identity up to rounding)
    for (arma::uword j = 0; j <= n; ++j) {
        const arma::Mat<double> Z = makesplinedat_(knots(j), knots(j), 0, 0, 0).Z;
        c.V = j == 0 ? Z : blockdiag_(c.V, Z);
    }
    const arma::uword e = c.V.n_cols;
    if (Sl.n_rows != e || Sl.n_cols != e)
        throw std::invalid_argument(std::string(who) + ": the slope matrix must be " +
                                    std::to_string(e) + " x " + std::to_string(e) +
                                    " (one row and column per knot), got " +
                                    std::to_string(Sl.n_rows) + " x " + std::to_string(Sl.n_cols));
    c.E.zeros(2 * n, e);
    c.T.zeros(2 * n, e);
    arma::uword offset = 0;
    for (arma::uword i = 0; i < n; ++i) {
        const arma::Col<double>& below = knots(i);
        const arma::Col<double>& above = knots(i + 1);
        offset += below.n_elem;
        c.E(2 * i, offset - 1) = 1;
        c.E(2 * i + 1, offset) = 1;
        c.T(2 * i, offset - 1) = tau(i) - below(below.n_elem - 1);
        c.T(2 * i + 1, offset) = tau(i) - above(0);
    }
    return c;
}

}  // namespace

arma::Mat<double> makeAtau_(arma::field<arma::Col<double> > knots, arma::Col<double> tau,
                            arma::Mat<double> Sl) {
    const cutoffpieces c = cutoffmaps(knots, tau, Sl, "makeAtau_");
    return c.E * c.V + c.T * Sl;
}

zelrddat makeaBkappab_(arma::field<arma::Col<double> > knots, arma::Col<double> tau,
                       arma::Mat<double> Sl) {
    cutoffpieces c = cutoffmaps(knots, tau, Sl, "makeaBkappab_");
    zelrddat out;
    // jump rows: right-limit row minus left-limit row
    out.a = makeafromBzf_(c.E);
    out.kappa = makeafromBzf_(c.T);
    out.aBkappab = out.a * c.V + out.kappa * Sl;
    out.B = std::move(c.V);
    return out;
}
