// Density-adaptive knot walks.  A walk moves over an equally spaced grid; a
// grid point becomes a knot when the closed stretch it ends holds more than
// nmin observations, a sparse stretch moves the knot past nmin further
// observations, and an empty stretch gives no knot.
#include "splines/splines.h"

#include <cmath>
#include <stdexcept>
#include <string>

double gridstep(double start, double end, int m) {
    if (m < 2)
        throw std::invalid_argument("knot walk: a grid needs at least two points, got " +
                                    std::to_string(m));
    // the first two points of linspace(start, end, m)
    const double second = m == 2 ? end : start + (end - start) / double(m - 1);
    return second - start;
}

namespace {

// Walk state over the sorted observations xs.
struct knotwalk {
    const arma::Col<double>& xs;
    int nmin;
    bool up;     // walking towards larger values
    bool clamp;  // sparse jumps stop at the extreme observations
    arma::Col<double>& knots;
};

bool before(double a, double b, bool up) { return up ? a < b : a > b; }

// Observations in the closed stretch between a and b, as positions in xs.
arma::Col<unsigned int> stretch(const arma::Col<double>& xs, double a, double b) {
    arma::Col<unsigned int> idx;
    if (std::isnan(a) || std::isnan(b)) return idx;
    selifgele_(xs, xs, std::min(a, b), std::max(a, b), idx);
    return idx;
}

// Target of a sparse jump from the stretch S.
double sparsejump(const knotwalk& w, const arma::Col<unsigned int>& S) {
    const long long n = w.xs.n_elem;
    long long i;
    if (w.up) {
        i = (long long)S(0) + w.nmin + 1;
    } else {
        const double v = w.xs(S(S.n_elem - 1));
        arma::uword f = 0;
        while (w.xs(S(f)) != v) ++f;
        i = (long long)S(f) - w.nmin - 1;
    }
    if (w.clamp) {
        i = std::min(std::max(i, 0LL), n - 1);
    } else if (i < 0 || i >= n) {
        throw std::invalid_argument("knot walk: a sparse step of the near band passes the last "
                                    "observation; lower the minimum count or the band's grid size");
    }
    return w.xs(i);
}

// One step from cur towards nxt.  Returns the new position; a knot that would
// not lie strictly beyond cur is not appended (the walk then makes no
// progress and its caller ends it).  With keepempty an empty stretch leaves
// the position where it is.
double walkstep(const knotwalk& w, double cur, double nxt, bool keepempty = false) {
    const arma::Col<unsigned int> S = stretch(w.xs, cur, nxt);
    double knot;
    if (S.n_elem == 0) return keepempty ? cur : nxt;
    if ((long long)S.n_elem > w.nmin)
        knot = nxt;
    else
        knot = sparsejump(w, S);
    if (!before(cur, knot, w.up)) return cur;
    w.knots = rbind_(w.knots, knot);
    return knot;
}

// Steps from s0 while the next grid point lies strictly before e; returns
// the last position.  A step without progress ends the walk.  A grid point
// within a millionth of a grid step of e counts as e: the points are formed
// by repeated addition, and their rounding must not put a knot next to e.
double walk(const knotwalk& w, double s0, double e, int m) {
    const double delta = w.up ? gridstep(s0, e, m) : gridstep(e, s0, m);
    const double sgn = w.up ? 1.0 : -1.0;
    const double last = e - sgn * 1e-6 * delta;
    double cur = s0, nxt = cur + sgn * delta;
    // every step advances by a grid step or past an observation
    const long long cap = 4LL * ((long long)m + (long long)w.xs.n_elem) + 16;
    for (long long it = 0; before(nxt, last, w.up); ++it) {
        if (it > cap) throw std::runtime_error("knot walk: the walk does not end");
        const double moved = walkstep(w, cur, nxt);
        if (!before(cur, moved, w.up)) break;
        cur = moved;
        nxt = cur + sgn * delta;
    }
    return cur;
}

// Closes a clamped walk at e: e becomes a knot when the last stretch is
// dense, else it replaces the last knot.
void closewalk(const knotwalk& w, double cur, double e) {
    if (!before(cur, e, w.up)) return;
    const arma::Col<unsigned int> S = stretch(w.xs, cur, e);
    if ((long long)S.n_elem > w.nmin)
        w.knots = rbind_(w.knots, e);
    else
        w.knots(w.knots.n_elem - 1) = e;
}

arma::Col<double> sortedcopy(const arma::Col<double>& x) {
    if (x.has_nan()) throw std::invalid_argument("knot walk: the observations hold NaN");
    return arma::sort(x);
}

// Knots of one side anchored at A: near band [A, A +- dist] on mztau points,
// then the far part out to the extreme observation.
arma::Col<double> sideknots(const arma::Col<double>& xs, double A, double dist, int mz, int mztau,
                            bool up, int nminfar, int nminnear) {
    arma::Col<double> w(1);
    w(0) = A;
    double cur = A;
    if (mztau != 0) {
        const double bandend = up ? A + dist : A - dist;
        knotwalk near{xs, nminnear, up, false, w};
        cur = walk(near, A, bandend, mztau);
        // one further step towards the grid point at or beyond the band end
        const double delta = up ? gridstep(A, bandend, mztau) : gridstep(bandend, A, mztau);
        cur = walkstep(near, cur, up ? cur + delta : cur - delta, true);
    }
    const double e = up ? xs.max() : xs.min();
    arma::Col<double> B(1);
    B(0) = cur;
    knotwalk far{xs, nminfar, up, true, B};
    closewalk(far, walk(far, cur, e, mz), e);
    if (B.n_elem < 2)
        throw std::invalid_argument("seqa1mixed_: the far part has no knot of its own (the near band "
                                    "reaches the extreme observation or the far data are too sparse)");
    arma::Col<double> out = arma::join_cols(w, B.rows(1, B.n_elem - 1));
    return up ? out : arma::Col<double>(arma::reverse(out));
}

void checkside(const arma::Col<double>& x, int mz, int mztau) {
    if (x.n_elem == 0) throw std::invalid_argument("seqa1mixed_: no observations");
    if (mz < 0 || mztau < 0) throw std::invalid_argument("seqa1mixed_: negative knot count");
}

}  // namespace

arma::Col<double> seqa1mixed0_(arma::Col<double> x, double a, double b, int m, int nmin) {
    const arma::Col<double> xs = sortedcopy(x);
    arma::Col<double> knots(1);
    knots(0) = a;
    knotwalk w{xs, nmin, true, true, knots};
    closewalk(w, walk(w, a, b, m), b);
    return knots;
}

arma::Col<double> seqa1mixed_(arma::Col<double> x, double tau, double dist, int mz, int mztau,
                              int side, int nminfar, int nminnear) {
    checkside(x, mz, mztau);
    const arma::Col<double> xs = sortedcopy(x);
    return sideknots(xs, tau, dist, mz, mztau, side != 0, nminfar, nminnear);
}

arma::Col<double> seqa1mixed_(arma::Col<double> x, double dist, int mz, int mztau, int side,
                              int nminfar, int nminnear) {
    checkside(x, mz, mztau);
    const arma::Col<double> xs = sortedcopy(x);
    const double A = side != 0 ? xs.min() : xs.max();
    return sideknots(xs, A, dist, mz, mztau, side != 0, nminfar, nminnear);
}
