// Fixed knot rules for one side of a cut-off: knots at sample quantiles
// (computed by R's quantile) with the cut-off as the near-end knot, and two
// equally spaced grids.
#include "splines/splines.h"
#include "rexchange/rexchange.h"

#include <stdexcept>
#include <string>

namespace {

// Knot vectors are built here as a near part and a far part, joined in ascending order with the
// near part first when side is nonzero. Where two grids meet, one of them gives up the shared
// point, since a repeated knot would later be refused by checkknots. Counts are checked first, and
// trimming a grid of fewer than two points throws as well.
void checkcount(int m, int least, const char* who, const char* name) {
    if (m < least)
        throw std::invalid_argument(std::string(who) + ": " + name + " must be at least " +
                                    std::to_string(least) + ", got " + std::to_string(m));
}

// With m = 1 linspace returns b alone, not a.
arma::Col<double> grid(double a, double b, int m) { return arma::linspace(a, b, arma::uword(m)); }

// v without its first / last element; v must have a second element.
arma::Col<double> dropfirst(const arma::Col<double>& v, const char* who) {
    if (v.n_elem < 2) throw std::invalid_argument(std::string(who) + ": a grid is too short");
    return v.rows(1, v.n_elem - 1);
}

arma::Col<double> droplast(const arma::Col<double>& v, const char* who) {
    if (v.n_elem < 2) throw std::invalid_argument(std::string(who) + ": a grid is too short");
    return v.rows(0, v.n_elem - 2);
}

}  // namespace

arma::Col<double> seqa1q_(arma::Col<double> z, double tau, int m, int side) {
    checkcount(m, 1, "seqa1q_", "the knot count");
    // Probabilities 0 and 1 are included, so m = 5 gives the minimum, the 1/3 and 2/3 quantiles
    // and the maximum, plus tau. Ties in z, or tau equal to an extreme, produce repeated knots.
    const arma::Col<double> q = quantile_(z, grid(0, 1, m - 1));
    return side != 0 ? rbind_(tau, q) : rbind_(q, tau);
}

arma::Col<double> makeK_(arma::Col<double> z, double tau, double p, int mz, int mztau, int side) {
    checkcount(mz, 0, "makeK_", "the far knot count");
    checkcount(mztau, 0, "makeK_", "the near knot count");
    if (side != 0) {
        const arma::Col<double> zt = rbind_(tau, z);
        const arma::Col<double> nearpart = quantile_(zt, grid(0, p, mztau + 1));
        // The near part already ends at p. With p = 0.5, mz = 3 and mztau = 2 the probabilities
        // are 0, 0.25, 0.5 and then 0.75, 1: mz + mztau knots in total. This side needs mz of at
        // least 2.
        const arma::Col<double> farpart = quantile_(zt, dropfirst(grid(p, 1, mz), "makeK_"));
        return arma::join_cols(nearpart, farpart);
    }
    const arma::Col<double> zt = rbind_(z, tau);
    const arma::Col<double> farpart = quantile_(zt, grid(0, p, mz));
    // Here the near part gives up p instead, so mztau must be at least 1.
    const arma::Col<double> nearpart = quantile_(zt, dropfirst(grid(p, 1, mztau + 1), "makeK_"));
    return arma::join_cols(farpart, nearpart);
}

arma::Col<double> seqa1_(double a, double b, double tau, double dist, int m, int mtau, int side,
                         int withtau) {
    checkcount(m, 0, "seqa1_", "the far knot count");
    checkcount(mtau, 0, "seqa1_", "the near knot count");
    const char* who = "seqa1_";
    const bool up = side != 0, tauknot = withtau == 1;
    // Without a band mtau is ignored, and tau replaces the end point on its side, keeping m knots.
    if (dist == 0) {
        const arma::Col<double> g = grid(a, b, m);
        if (!tauknot) return g;
        return up ? rbind_(tau, dropfirst(g, who)) : rbind_(droplast(g, who), tau);
    }
    if (up) {
        arma::Col<double> nearpart = grid(a, a + dist, mtau);
        if (tauknot) nearpart = rbind_(tau, dropfirst(nearpart, who));
        // One extra point is requested because the first, a + dist, is dropped. For a = 0, b = 10,
        // dist = 2, mtau = 3, m = 4 the knots are 0, 1, 2, then 4, 6, 8, 10.
        return arma::join_cols(nearpart, dropfirst(grid(a + dist, b, m + 1), who));
    }
    arma::Col<double> nearpart = grid(b - dist, b, mtau);
    if (tauknot) nearpart = rbind_(droplast(nearpart, who), tau);
    // Mirror image: the same numbers give 0, 2, 4, 6, then 8, 9, 10.
    return arma::join_cols(droplast(grid(a, b - dist, m + 1), who), nearpart);
}
