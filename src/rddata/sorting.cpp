// Sorting of the observations into the segments between cut-offs.  Each
// segment keeps its running-variable values and input rows in input order,
// and its evaluation points: the lower cut-off first (segments after the
// first), its values, then the upper cut-off (segments before the last).
#include "rddata/rddata.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

// Splits the values of z at the cut-offs in tau into tau.n_elem + 1 segments and regroups the rows
// of up to two matrices to match. The exported sorters at the end choose which matrices go in and
// whether segment 0 may be empty, and sortsegments does the work. It runs the checks first,
// because segmentrows needs finite, strictly increasing cut-offs to put each row in exactly one
// segment. It then walks the segments in order and fills the per-segment fields and the stacked
// results from the same row index, so they stay aligned.
void checkinputs(const arma::Col<double>& z, const arma::Col<double>& tau) {
    if (z.n_elem == 0) throw std::invalid_argument("segment sorting: z holds no observations");
    if (!z.is_finite()) throw std::invalid_argument("segment sorting: z must hold finite values only");
    if (tau.n_elem == 0) throw std::invalid_argument("segment sorting: at least one cut-off is needed");
    for (arma::uword j = 0; j < tau.n_elem; ++j) {
        if (!std::isfinite(tau(j)))
            throw std::invalid_argument("segment sorting: cut-off " + std::to_string(j) +
                                        " is not a finite number");
        // Equal neighbours are refused too: tau = (1, 1) would give segment 1 the condition z >= 1
        // && z < 1, which no value meets.
        if (j > 0 && !(tau(j) > tau(j - 1)))
            throw std::invalid_argument("segment sorting: the cut-offs must be strictly increasing");
    }
}

// A null M stands for a matrix that was not supplied and passes. Otherwise the row counts must
// agree, since rows of M are later picked by positions found in z.
void checkrows(const arma::Mat<double>* M, const arma::Col<double>& z, const char* name) {
    if (M && M->n_rows != z.n_elem)
        throw std::invalid_argument(std::string("segment sorting: ") + name + " has " +
                                    std::to_string(M->n_rows) + " rows but z has " +
                                    std::to_string(z.n_elem) + " values");
}

// Input rows of segment j.
arma::Col<unsigned int> segmentrows(const arma::Col<double>& z, const arma::Col<double>& tau,
                                    arma::uword j) {
    const arma::uword n = tau.n_elem;
    // Segments are closed on the left, so a value equal to a cut-off falls in the segment above
    // it. With tau = (0, 2) and z = (-1, 0, 1, 2), the rows are {0}, {1, 2} and {3}.
    if (j == 0) return arma::find(z < tau(0));
    if (j == n) return arma::find(z >= tau(n - 1));
    return arma::find(z >= tau(j - 1) && z < tau(j));
}

// A value equal to the lower cut-off is kept beside it, so points can repeat: tau = (0, 2), j = 1
// and zj = (0, 1) give (0, 0, 1, 2).
arma::Col<double> evaluationpoints(const arma::Col<double>& zj, const arma::Col<double>& tau,
                                   arma::uword j) {
    const arma::uword n = tau.n_elem;
    if (j == 0) return rbind_(zj, tau(0));
    const arma::Col<double> lower = rbind_(tau(j - 1), zj);
    return j < n ? rbind_(lower, tau(j)) : lower;
}

// The common sort; W0 and W are regrouped when given.  needfirst refuses an
// empty segment 0.
zelrddat sortsegments(const arma::Col<double>& z, const arma::Col<double>& tau,
                      const arma::Mat<double>* W0, const arma::Mat<double>* W, bool needfirst) {
    checkinputs(z, tau);
    checkrows(W0, z, "W0");
    checkrows(W, z, "W");
    const arma::uword S = tau.n_elem + 1;
    zelrddat d;
    d.zls.set_size(S);
    d.ztauls.set_size(S);
    d.indls.set_size(S);
    d.nnf.set_size(S);
    // Without the matrix, its field keeps no elements and must not be indexed by segment.
    if (W0) d.W0ls.set_size(S);
    if (W) d.Wls.set_size(S);
    arma::Col<unsigned int> order;
    for (arma::uword j = 0; j < S; ++j) {
        const arma::Col<unsigned int> rows = segmentrows(z, tau, j);
        // With needfirst false an empty segment 0 goes through: its count is 0 and its only
        // evaluation point is tau(0). Later segments must hold at least one row in either case.
        if (rows.n_elem == 0 && (j > 0 || needfirst))
            rdrefuseemptysegment(tau, j, z.min(), z.max(), "segment sorting");
        d.indls(j) = rows;
        d.zls(j) = z.elem(rows);
        d.nnf(j) = int(rows.n_elem);
        d.ztauls(j) = evaluationpoints(d.zls(j), tau, j);
        if (W0) d.W0ls(j) = W0->rows(rows);
        if (W) d.Wls(j) = W->rows(rows);
        // x labels rows in sorted order, not in the order of z. With tau = (0, 2) and z = (3, -1,
        // 1), order becomes (1, 2, 0) and x becomes (0, 1, 2).
        d.x = arma::join_cols(d.x, arma::Col<double>(rows.n_elem).fill(double(j)));
        order = arma::join_cols(order, rows);
    }
    // Using the same order as x makes row i of the stacked matrices belong to segment x(i).
    if (W0) d.W0 = W0->rows(order);
    if (W) d.W = W->rows(order);
    return d;
}

// Cut-offs are numbered from 1 in the message, so i = 0 is shown as tau[1].
std::string cutoff(const arma::Col<double>& tau, arma::uword i) {
    return "tau[" + std::to_string(i + 1) + "] = " + toolkit::describe(tau(i), 15);
}

}  // namespace

// Throws on every path, so a caller needs no handling after the call. It does not test for
// emptiness itself: j must already be known to be empty, and zmin and zmax serve only the message.
// The wording follows the half-open segments, which is why a cut-off equal to the smallest z still
// leaves segment 0 empty.
void rdrefuseemptysegment(const arma::Col<double>& tau, arma::uword j, double zmin, double zmax,
                          const char* who) {
    const arma::uword n = tau.n_elem;
    const std::string segment = "segment " + std::to_string(j);
    std::string where;
    if (j == 0)
        where = "the cut-off " + cutoff(tau, 0) + " lies at or below every value of z, so " +
                segment + " (z < " + toolkit::describe(tau(0), 15) + ")";
    else if (j == n)
        where = "the cut-off " + cutoff(tau, n - 1) + " lies above every value of z, so " +
                segment + " (z >= " + toolkit::describe(tau(n - 1), 15) + ")";
    else
        where = "no value of z lies between the cut-offs " + cutoff(tau, j - 1) + " and " +
                cutoff(tau, j) + ", so " + segment;
    throw std::invalid_argument(std::string(who) + ": " + where +
                                " holds no observation; z ranges from " + toolkit::describe(zmin) +
                                " to " + toolkit::describe(zmax) +
                                ", and every segment between the cut-offs needs observations");
}

zelrddat sortrd_(const arma::Mat<double>& W, const arma::Col<double>& z,
                 const arma::Col<double>& tau) {
    // Only the per-segment results are kept here; the stacked x and W are cleared before
    // returning.
    zelrddat d = sortsegments(z, tau, nullptr, &W, true);
    d.x.reset();
    d.W.reset();
    return d;
}

zelrddat sortrdall_(const arma::Mat<double>& W0, const arma::Mat<double>& W,
                    const arma::Col<double>& z, const arma::Col<double>& tau) {
    return sortsegments(z, tau, &W0, &W, true);
}

zelrddat sortrdall0_(const arma::Mat<double>& W0, const arma::Col<double>& z,
                     const arma::Col<double>& tau) {
    return sortsegments(z, tau, &W0, nullptr, true);
}

// Unlike sortrd_, this keeps the stacked x and W. The matrix goes in as W, so the W0 members stay
// unfilled.
zelrddat sortrdall_(const arma::Mat<double>& W, const arma::Col<double>& z,
                    const arma::Col<double>& tau) {
    return sortsegments(z, tau, nullptr, &W, true);
}

// The one sorter that accepts an empty segment 0, as happens when the first cut-off is at or below
// every z.
zelrddat sortrdall_(const arma::Col<double>& z, const arma::Col<double>& tau) {
    return sortsegments(z, tau, nullptr, nullptr, false);
}
