// Segment bases of the data sets: knots, the spline basis at the evaluation
// points split into observation rows and cut-off rows, and the segment's
// ordinate-root prior block.
#include "rddata/rddata.h"
#include "rexchange/rexchange.h"
#include "splines/splines.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

template <class V>
void checklength(const V& v, arma::uword need, const char* name) {
    if (v.n_elem < need)
        throw std::invalid_argument(std::string("data set: ") + name + " needs one entry per segment (" +
                                    std::to_string(need) + "), got " + std::to_string(v.n_elem));
}

// Width of the band next to segment j's anchor cut-off: the distance from the
// cut-off to the p(j)-quantile, 0 when that quantile is the segment's extreme
// observation on the far side.
double bandwidth(const arma::Col<double>& zj, const arma::Col<double>& tau, arma::uword j,
                 double p) {
    const double q = quantiles_(zj, p);
    if (j == 0) return q == zj.max() ? 0.0 : tau(0) - q;
    return q == zj.min() ? 0.0 : q - tau(j - 1);
}

std::string setting(const char* name, int value, arma::uword j) {
    return std::string(name) + " = " + std::to_string(value) + " in segment " + std::to_string(j);
}

// The density-adaptive knots of segment j; a near band of width 0 gets no
// near grid, the far grid alone.  A walk that cannot place the knots is
// refused with the segment's settings.
arma::Col<double> walkknots(const arma::Col<double>& zj, double cut, arma::uword j, double dist,
                            const rdsegmentsettings& s) {
    if (s.mz(j) < 2)
        throw std::invalid_argument("data set: " + setting("mz", s.mz(j), j) +
                                    ": the far knot grid needs at least 2 points");
    const int mnear = dist == 0 ? 0 : s.mzdel(j);
    if (mnear == 1)
        throw std::invalid_argument("data set: " + setting("mzdel", 1, j) +
                                    ": the near knot grid needs 0 points (no near band) or at "
                                    "least 2");
    try {
        return seqa1mixed_(zj, cut, dist, s.mz(j), mnear, j == 0 ? 0 : 1, s.nminfar(j),
                           s.nminnear(j));
    } catch (const std::invalid_argument& e) {
        // the walk's reason without the walk's name, which no caller of the
        // data set gave
        const std::string why = toolkit::withoutname(e.what(), "seqa1mixed_");
        const std::string way = j == 0 ? "raise p" : "lower p";
        throw std::invalid_argument(
            "data set: the knots of segment " + std::to_string(j) + " cannot be placed with p = " +
            toolkit::describe(s.p(j)) + " (a near band of width " + toolkit::describe(dist) + "), mzdel = " +
            std::to_string(mnear) + ", nminnear = " + std::to_string(s.nminnear(j)) +
            ", mz = " + std::to_string(s.mz(j)) + ", nminfar = " + std::to_string(s.nminfar(j)) +
            " (" + why + "); " + way + " for segment " + std::to_string(j) +
            " to narrow the band, lower nminnear or mzdel, or set mzdel to 0");
    }
}

// Refuses two neighbouring knots closer than the data can tell apart: a
// spacing below a 1e-8th of the knots' span.
void checkspacing(const arma::Col<double>& knots, arma::uword j, const rdsegmentsettings& s) {
    const double span = knots(knots.n_elem - 1) - knots(0);
    for (arma::uword i = 1; i < knots.n_elem; ++i)
        if (!(knots(i) - knots(i - 1) > 1e-8 * span))
            throw std::invalid_argument(
                "data set: segment " + std::to_string(j) + " gets the knots " +
                toolkit::describe(knots(i - 1)) + " and " + toolkit::describe(knots(i)) +
                ", closer than the data can tell apart; lower mz (" + std::to_string(s.mz(j)) +
                ") or mzdel (" + std::to_string(s.mzdel(j)) + ") for segment " +
                std::to_string(j) + ", or raise nminfar or nminnear");
}

// Knots of segment j, anchored at its lower cut-off (segment 0: at tau(0),
// from below).  An interior segment's knots are closed at its upper cut-off,
// so that its basis also covers its left limit there.
arma::Col<double> segmentknots(const arma::Col<double>& zj, const arma::Col<double>& tau,
                               arma::uword j, double dist, const rdsegmentsettings& s) {
    const arma::uword n = tau.n_elem;
    const int side = j == 0 ? 0 : 1;
    const double cut = j == 0 ? tau(0) : tau(j - 1);
    arma::Col<double> knots;
    if (s.quant != 0 && s.levelquantiles) {
        knots = seqa1q_(zj, cut, s.mz(j), side);
    } else if (s.quant != 0) {
        knots = makeK_(zj, cut, s.p(j), s.mz(j), s.mzdel(j), side);
    } else {
        knots = walkknots(zj, cut, j, dist, s);
    }
    if (j > 0 && j < n && knots.n_elem > 0 && knots(knots.n_elem - 1) < tau(j))
        knots(knots.n_elem - 1) = tau(j);
    if (knots.n_elem < s.minknots)
        throw std::invalid_argument("data set: segment " + std::to_string(j) + " gets " +
                                    std::to_string(knots.n_elem) + " knots; at least " +
                                    std::to_string(s.minknots) + " are needed");
    checkspacing(knots, j, s);
    return knots;
}

// The segment's spline at its observations zj, written into V (and V1, V2):
// a row of a basis depends on its own point alone, so the spline is taken at
// chunks of the points and no more than a chunk of the intermediate point
// matrices exists at once.
void observationrows(const arma::Col<double>& zj, const arma::Col<double>& knots, bool first,
                     bool second, rdsegment& g) {
    const arma::uword n = zj.n_elem, chunk = 4096;
    for (arma::uword r0 = 0; r0 < n; r0 += chunk) {
        const arma::uword r1 = std::min(n, r0 + chunk) - 1;
        const zelsplinemakedat sp = makesplinedat_(zj.rows(r0, r1), knots, 0, 0, 0);
        if (r0 == 0) {
            g.V.set_size(n, sp.Z.n_cols);
            if (first) g.V1.set_size(n, sp.Z1.n_cols);
            if (second) g.V2.set_size(n, sp.Z2.n_cols);
        }
        g.V.rows(r0, r1) = sp.Z;
        if (first) g.V1.rows(r0, r1) = sp.Z1;
        if (second) g.V2.rows(r0, r1) = sp.Z2;
    }
}

// Segment j's cut-offs in the order of its cut-off rows: the lower one (not
// for segment 0), then the upper one (not for the last segment).
arma::Col<double> cutoffpoints(const arma::Col<double>& tau, arma::uword j) {
    if (j == 0) return tau.rows(0, 0);
    if (j == tau.n_elem) return tau.rows(j - 1, j - 1);
    return tau.rows(j - 1, j);
}

}  // namespace

void rdsplitrows(const arma::Mat<double>& Z, arma::uword j, arma::uword n, arma::Mat<double>& V,
                 arma::Mat<double>& F) {
    const arma::uword E = Z.n_rows;
    if (j == 0) {
        V = Z.rows(0, E - 2);
        F = Z.row(E - 1);
    } else if (j < n) {
        V = Z.rows(1, E - 2);
        F = arma::join_cols(Z.row(0), Z.row(E - 1));
    } else {
        V = Z.rows(1, E - 1);
        F = Z.row(0);
    }
}

void rdcheckcount(int count, arma::uword n, const char* name, const char* what,
                  const std::string& where) {
    const std::string setting = "data set: " + std::string(name);
    if (count < 0)
        throw std::invalid_argument(setting + " must not be negative in " + where + ", got " +
                                    std::to_string(count));
    if (static_cast<arma::uword>(count) > n)
        throw std::invalid_argument(setting + " asks for " + std::to_string(count) + " " + what +
                                    " in " + where + ", which holds only " + std::to_string(n) +
                                    " observations");
}

void rdchecksegments(zelrddat& d, const arma::Col<double>& tau, const rdsegmentsettings& s) {
    const arma::uword S = tau.n_elem + 1;
    checklength(s.p, S, "p");
    checklength(s.mz, S, "mz");
    // seqa1q_ takes no near-band count
    if (s.quant == 0 || !s.levelquantiles) checklength(s.mzdel, S, "mzdel");
    checklength(s.nminfar, S, "nminfar");
    checklength(s.nminnear, S, "nminnear");
    priorvalues(s.beta0, 0, 2 * S, "data set: beta0");
    for (arma::uword j = 0; j < S; ++j) {
        if (!(s.p(j) >= 0 && s.p(j) <= 1))
            throw std::invalid_argument("data set: p must lie in [0, 1] for every segment");
        if (s.nminfar(j) < 0 || s.nminnear(j) < 0)
            throw std::invalid_argument(
                "data set: nminfar and nminnear must not be negative for any segment");
    }
    d.del.set_size(S);
    d.Kls.set_size(S);
}

rdsegment rdsegmentbases(zelrddat& d, const arma::Col<double>& tau, arma::uword j,
                         const rdsegmentsettings& s, rdsegmentrows& rows, bool secondrows) {
    const arma::Col<double>& zj = d.zls(j);
    if (zj.n_elem == 0) {
        double zmin = arma::datum::inf, zmax = -arma::datum::inf;
        for (const arma::Col<double>& zk : d.zls)
            if (zk.n_elem > 0) {
                zmin = std::min(zmin, zk.min());
                zmax = std::max(zmax, zk.max());
            }
        rdrefuseemptysegment(tau, j, zmin, zmax, "data set");
    }
    const std::string segment = "segment " + std::to_string(j);
    rdcheckcount(s.mz(j), zj.n_elem, "mz", "knots", segment);
    if (s.quant == 0 || !s.levelquantiles)  // seqa1q_ takes no near-band count
        rdcheckcount(s.mzdel(j), zj.n_elem, "mzdel", "knots", segment);
    rdcheckcount(s.nminfar(j), zj.n_elem, "nminfar", "observations per knot step", segment);
    rdcheckcount(s.nminnear(j), zj.n_elem, "nminnear", "observations per knot step", segment);
    d.del(j) = bandwidth(zj, tau, j, s.p(j));
    d.Kls(j) = segmentknots(zj, tau, j, d.del(j), s);
    rdsegment g;
    observationrows(zj, d.Kls(j), s.derivatives, secondrows, g);
    g.sp = makesplinedat_(cutoffpoints(tau, j), d.Kls(j), 0, 0, 0);
    g.F = std::move(g.sp.Z);
    if (s.derivatives) g.F1 = std::move(g.sp.Z1);
    for (arma::Mat<double>* m : {&g.sp.Z1, &g.sp.Z2, &g.sp.Psi, &g.sp.Phi}) m->reset();
    rows.Bzf.push_back(g.F);
    if (s.derivatives) {
        rows.Bz1.push_back(std::move(g.V1));
        rows.Bzf1.push_back(g.F1);
    }
    rows.AinvC.push_back(g.sp.AinvC);
    return g;
}

void rdjoinsegmentrows(zelrddat& d, rdsegmentrows& rows) {
    d.Bzf = rdblockdiagonal(rows.Bzf, rows.Bzf.size(), true);
    d.Bz1 = rdblockdiagonal(rows.Bz1, rows.Bz1.size(), true);
    d.Bzf1 = rdblockdiagonal(rows.Bzf1, rows.Bzf1.size(), true);
    d.AinvC = rdblockdiagonal(rows.AinvC, rows.AinvC.size(), true);
}

void rdbuildsegments(zelrddat& d, const arma::Col<double>& tau, const rdsegmentsettings& s,
                     arma::uword nblocks, bool meanthroughroot) {
    rdchecksegments(d, tau, s);
    d.Bls.set_size(nblocks);
    d.beta0ls.set_size(nblocks);
    d.A0ls.set_size(nblocks);
    d.A0invls.set_size(nblocks);
    d.cholA0invls.set_size(nblocks);
    d.b0pos.set_size(nblocks);
    d.kf.zeros(nblocks);

    const arma::uword S = tau.n_elem + 1;
    rdsegmentrows rows;
    for (arma::uword j = 0; j < S; ++j) {
        rdsegment g = rdsegmentbases(d, tau, j, s, rows, false);
        rdcheckdistinctvalues(d.zls(j), d.Kls(j), g.V, j, s);
        // segment 0 lies below its cut-off (forward root), the others above
        const bool forward = j == 0;
        const arma::Col<double>& K = d.Kls(j);
        const arma::uword a0 = forward ? 0 : K.n_elem - 2;  // the anchor pair's knots
        const std::string ends = toolkit::describe(K(a0)) + " and " + toolkit::describe(K(a0 + 1));
        const ordinateprior blk = rdrootprior(
            g.V, forward ? g.sp.Dfwd : g.sp.Dbwd, forward, s.beta0(2 * j), s.beta0(2 * j + 1),
            meanthroughroot, "segment " + std::to_string(j) + " (at " + ends + ")",
            "raise nminfar (" + setting("nminfar", s.nminfar(j), j) +
                ") so that the far knot intervals hold more observations, or lower mz (" +
                std::to_string(s.mz(j)) + ")");
        rdjoinblock(d, j, blk, int(2 * j + 2));
        d.Bls(j) = std::move(g.V);
    }
    rdjoinsegmentrows(d, rows);
    d.Bz = rdblockdiagonal(d.Bls, S, false);
}
