// Backtracking line searches with quadratic, then cubic interpolation of the
// objective along the direction p.
#include "toolkit/toolkit.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

// Search over the coordinates positions(i) of the points; the others of x
// are passed to func as they are.
void linesearchover(arma::Col<double>& xold, double fold, arma::Col<double>& g,
                    arma::Col<double>& p, arma::Col<double>& x, double& f, double stpmax,
                    bool& check, double (*func)(arma::Col<double>),
                    const arma::Col<unsigned int>& positions) {
    // A trial is accepted once f has dropped by at least this fraction of the decrease the slope
    // predicts.
    const double ALF = 1e-4;
    const double TOLX = 2.220446049250313e-16;
    // alam at least halves after each backtrack; past this many the step has
    // long underflowed, which also ends a search whose objective gives NaN.
    const int maxbacktracks = 2000;
    // Counts the searched coordinates, which may be fewer than the elements of x.
    const arma::uword n = positions.n_elem;
    check = false;
    const char* roundoff = "Roundoff problem in linesearch";
    if (n < 1) throw std::runtime_error(roundoff);

    double sum = 0.0;
    for (arma::uword i = 0; i < n; ++i) sum += p(positions(i)) * p(positions(i));
    const double len = std::sqrt(sum);
    // A step longer than stpmax is shortened in the caller's p, keeping its direction: length 10
    // with stpmax 5 halves p. This precedes the slope, which must belong to the p actually used.
    if (len > stpmax)
        for (arma::uword i = 0; i < n; ++i) p(positions(i)) = (p(positions(i)) * stpmax) / len;
    double slope = 0.0;
    for (arma::uword i = 0; i < n; ++i) slope += g(positions(i)) * p(positions(i));
    // The direction must lead downhill. A zero p also stops here, so test below cannot end up zero
    // because of one.
    if (slope >= 0.0) throw std::runtime_error(roundoff);
    double test = 0.0;
    for (arma::uword i = 0; i < n; ++i) {
        // Changes count relative to the coordinate, but absolutely below magnitude 1: a step of 2
        // from 200 scores 0.01, from 0.5 it scores 2.
        const double scale = std::max(std::abs(xold(positions(i))), 1.0);
        test = std::max(test, std::abs(p(positions(i))) / scale);
    }
    // Below this alam even the largest relative change of a coordinate is under TOLX.
    const double alamin = TOLX / test;

    double alam = 1.0, alam2 = 0.0, f2 = 0.0;
    for (int iter = 0;; ++iter) {
        for (arma::uword i = 0; i < n; ++i)
            x(positions(i)) = xold(positions(i)) + alam * p(positions(i));
        f = func(x);
        // A NaN step (from a NaN objective) counts as too small.
        if (!(alam >= alamin) || iter >= maxbacktracks) {
            // Giving up puts the start point back into x, while f keeps the value of the last
            // trial. check = true tells the caller that no step was accepted.
            for (arma::uword i = 0; i < n; ++i) x(positions(i)) = xold(positions(i));
            check = true;
            return;
        }
        // With fold = 10, slope = -4 and alam = 1, f must be at most 9.9996. A NaN f fails the
        // comparison and the search goes on.
        if (f <= fold + (ALF * alam) * slope) return;
        double tmplam;
        // Holds only for the first trial, when a single new value is known. The parabola through
        // fold, slope and f has its minimum here: fold = 10, slope = -4, f = 12 give 4/12, a third
        // of the step.
        if (alam == 1.0) {
            tmplam = -slope / (2.0 * (f - fold - slope));
        } else {
            // The last two trials fix a and b in the cubic a*t^3 + b*t^2 + slope*t + fold; each
            // rhs is what remains of a trial's change in f after the linear part.
            const double rhs1 = (f - fold) - alam * slope;
            const double rhs2 = (f2 - fold) - alam2 * slope;
            const double a = (rhs1 / (alam * alam) - rhs2 / (alam2 * alam2)) / (alam - alam2);
            const double b =
                (-alam2 * rhs1 / (alam * alam) + alam * rhs2 / (alam2 * alam2)) / (alam - alam2);
            // Without a cubic term the model is a parabola, and the formula below would divide by
            // zero.
            if (a == 0.0) {
                tmplam = -slope / (2.0 * b);
            } else {
                const double disc = b * b - 3.0 * a * slope;
                // A negative discriminant means the cubic has no stationary point, so the step is
                // halved. The two root forms are algebraically equal; choosing by the sign of b
                // avoids subtracting nearly equal numbers.
                if (disc < 0.0)
                    tmplam = 0.5 * alam;
                else if (b <= 0.0)
                    tmplam = (std::sqrt(disc) - b) / (3.0 * a);
                else
                    tmplam = -slope / (b + std::sqrt(disc));
            }
            tmplam = std::min(tmplam, 0.5 * alam);
        }
        // The trial just made must be saved before alam changes, as the next cubic needs it.
        alam2 = alam;
        f2 = f;
        // With the cap above, a cubic step stays between a tenth and a half of the last: from 0.5,
        // a proposal of 0.45 becomes 0.25 and one of 0.01 becomes 0.05.
        alam = std::max(tmplam, 0.1 * alam);
    }
}

void linesearch(arma::Col<double>& xold, double fold, arma::Col<double>& g,
                arma::Col<double>& p, arma::Col<double>& x, double& f, double stpmax,
                bool& check, double (*func)(arma::Col<double>)) {
    linesearchover(xold, fold, g, p, x, f, stpmax, check, func, toolkit::allpositions(xold.n_elem));
}

void linesearchp(arma::Col<double>& xold, double fold, arma::Col<double>& g,
                 arma::Col<double>& p, arma::Col<double>& x, double& f, double stpmax,
                 bool& check, double (*func)(arma::Col<double>), arma::Col<unsigned int> idx) {
    // Only the coordinates in idx are written to x, so the caller must fill in the others
    // beforehand.
    linesearchover(xold, fold, g, p, x, f, stpmax, check, func, idx);
}
