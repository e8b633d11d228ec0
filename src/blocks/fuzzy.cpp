// Latent-type log-likelihoods of a fuzzy design.  Cells (i, j): assignment i,
// treatment received j.  Cell (0,0) mixes compliers and never-takers, (1,0)
// holds never-takers, (0,1) always-takers, (1,1) compliers and always-takers.
// q = (complier, never-taker, always-taker) probabilities.
#include "blocks/blocks.h"
#include "distributions/distributions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Computes scalar log-likelihoods for outcomes split over a 2 x 2 field of cells, plus one helper
// that solves for coefficient vectors. A likelihood function first ties each type in each cell to
// a design matrix, a coefficient vector and a variance. The mixture versions hand that table to
// mixture, which sums logs of weighted densities, while liktype_ sums weighted log densities
// itself. Both routes get densities from logdens, normal or Student-t. The table holds pointers
// into the caller's arguments and owns nothing, so it must not outlive the call.
struct typereg {
    const arma::Mat<double>* X;
    const arma::Col<double>* b;
    // Goes unchanged to either density as its third argument; nu matters only for the Student-t
    // one.
    double v;
};

// Parameters of every type in every cell where it can occur.
struct cells {
    // The letter is the type and the digits are the cell (i, j). The brace initialisers below fill
    // these by position, so reordering them would silently pair types with the wrong regressions.
    typereg c00, c11, n00, n10, a01, a11;
};

// Per-observation log densities of cell outcomes under one type's regression.
arma::Col<double> logdens(const arma::Col<double>& y, const typereg& t, bool student,
                          double nu) {
    // The length of b must equal the number of columns of X, and X needs one row per element of y.
    arma::Col<double> mean = (*t.X) * (*t.b);
    return student ? pdft1vv_(y, mean, t.v, nu) : pdfnor1_(y, mean, t.v);
}

// log(p exp(a) + r exp(b)) with the larger exponent taken out.
double logmix(double p, double a, double r, double b) {
    const double M = std::max(a, b);
    // With both exponents at minus infinity, a - M would be NaN, so the zero density is returned
    // as minus infinity directly.
    if (M == -std::numeric_limits<double>::infinity()) return M;
    // For p = 0.5, a = -1000, r = 0.25, b = -1001, M is -1000 and the result is -1000 + log(0.5 +
    // 0.25 * 0.368), about -1000.52; exponentiating a and b directly would underflow to log(0).
    return M + std::log(p * std::exp(a - M) + r * std::exp(b - M));
}

// The type is unknown within such a cell, so each observation sums over both candidates before the
// log is taken. The weights p and r are not rescaled to sum to one, which keeps the probability of
// the types in the result. An empty cell adds 0.
double mixturecell(const arma::Col<double>& y, double p, const typereg& s, double r,
                   const typereg& t, bool student, double nu) {
    arma::Col<double> ls = logdens(y, s, student, nu), lt = logdens(y, t, student, nu);
    double sum = 0.0;
    for (arma::uword i = 0; i < ls.n_elem; ++i) sum += logmix(p, ls(i), r, lt(i));
    return sum;
}

// One type only, so no mixing is needed and the log splits into log(p) plus the log density.
double singlecell(const arma::Col<double>& y, double p, const typereg& t, bool student,
                  double nu) {
    arma::Col<double> l = logdens(y, t, student, nu);
    // The scalar log(p) is added to each element, so n observations contribute n log(p); p = 0
    // gives minus infinity once the cell has an observation.
    return arma::accu(std::log(p) + l);
}

// Mixture log-likelihood over the four cells.
double mixture(const arma::field<arma::Col<double> >& Y, const cells& c,
               const arma::Col<double>& q, bool student, double nu) {
    return mixturecell(Y(0, 0), q(0), c.c00, q(1), c.n00, student, nu) +
           singlecell(Y(1, 0), q(1), c.n10, student, nu) +
           singlecell(Y(0, 1), q(2), c.a01, student, nu) +
           mixturecell(Y(1, 1), q(0), c.c11, q(2), c.a11, student, nu);
}

// The layout of the members whose compliers share beta(0,0); the treated
// compliers' variance is V(0,0) or, in the heteroscedastic members, V(1,1).
cells rddcells(const arma::field<arma::Mat<double> >& Xc, const arma::field<arma::Mat<double> >& Xn,
               const arma::field<arma::Mat<double> >& Xa,
               const arma::field<arma::Col<double> >& beta, const arma::field<double>& V,
               bool hetero) {
    // Only the c11 variance depends on hetero, so V(1, 1) is not read otherwise. Never-takers and
    // always-takers keep one coefficient vector and one variance across their two cells.
    return cells{{&Xc(0, 0), &beta(0, 0), V(0, 0)},
                 {&Xc(1, 1), &beta(0, 0), hetero ? V(1, 1) : V(0, 0)},
                 {&Xn(0, 0), &beta(1, 0), V(1, 0)},
                 {&Xn(1, 0), &beta(1, 0), V(1, 0)},
                 {&Xa(0, 1), &beta(0, 1), V(0, 1)},
                 {&Xa(1, 1), &beta(0, 1), V(0, 1)}};
}

}  // namespace

// Here q multiplies the log densities, so no log(q) term enters. With q(0) = 0.5, q(1) = 0.25 and
// log densities -1 and -2, an observation in cell (0, 0) adds -0.5 - 0.5 = -1.
double liktype_(arma::field<arma::Col<double> > Y, arma::field<arma::Mat<double> > Xc,
                arma::field<arma::Mat<double> > Xo, arma::field<arma::Col<double> > beta,
                arma::field<double> V, arma::Col<double> q) {
    // Unlike in rddcells, treated compliers have their own beta(1, 1) as well as V(1, 1), and the
    // other two types share the designs in Xo.
    const cells c{{&Xc(0, 0), &beta(0, 0), V(0, 0)}, {&Xc(1, 1), &beta(1, 1), V(1, 1)},
                  {&Xo(0, 0), &beta(1, 0), V(1, 0)}, {&Xo(1, 0), &beta(1, 0), V(1, 0)},
                  {&Xo(0, 1), &beta(0, 1), V(0, 1)}, {&Xo(1, 1), &beta(0, 1), V(0, 1)}};
    // Type-probability-weighted sums of log densities.
    return arma::accu(q(0) * logdens(Y(0, 0), c.c00, false, 0.0) +
                      q(1) * logdens(Y(0, 0), c.n00, false, 0.0)) +
           arma::accu(q(1) * logdens(Y(1, 0), c.n10, false, 0.0)) +
           arma::accu(q(2) * logdens(Y(0, 1), c.a01, false, 0.0)) +
           arma::accu(q(0) * logdens(Y(1, 1), c.c11, false, 0.0) +
                      q(2) * logdens(Y(1, 1), c.a11, false, 0.0));
}

double liktyperdd_(arma::field<arma::Col<double> > Y, arma::field<arma::Mat<double> > Xc,
                   arma::field<arma::Mat<double> > Xn, arma::field<arma::Mat<double> > Xa,
                   arma::field<arma::Col<double> > beta, arma::field<double> V,
                   arma::Col<double> q) {
    // The final 0.0 fills the nu parameter, which logdens ignores when student is false.
    return mixture(Y, rddcells(Xc, Xn, Xa, beta, V, false), q, false, 0.0);
}

double liktyperddh_(arma::field<arma::Col<double> > Y, arma::field<arma::Mat<double> > Xc,
                    arma::field<arma::Mat<double> > Xn, arma::field<arma::Mat<double> > Xa,
                    arma::field<arma::Col<double> > beta, arma::field<double> V,
                    arma::Col<double> q) {
    return mixture(Y, rddcells(Xc, Xn, Xa, beta, V, true), q, false, 0.0);
}

// All types share a single coefficient vector, so the designs read from Xc and Xo must have the
// same number of columns. Types then differ only by variance and probability.
double liktyperddr_(arma::field<arma::Col<double> > Y, arma::field<arma::Mat<double> > Xc,
                    arma::field<arma::Mat<double> > Xo, arma::Col<double> beta,
                    arma::field<double> V, arma::Col<double> q) {
    // Compliers use V(0, 0) in both cells, as in the homoscedastic layout.
    const cells c{{&Xc(0, 0), &beta, V(0, 0)}, {&Xc(1, 1), &beta, V(0, 0)},
                  {&Xo(0, 0), &beta, V(1, 0)}, {&Xo(1, 0), &beta, V(1, 0)},
                  {&Xo(0, 1), &beta, V(0, 1)}, {&Xo(1, 1), &beta, V(0, 1)}};
    return mixture(Y, c, q, false, 0.0);
}

// Same layout as liktyperdd_ with Student-t densities, nu being common to all types and cells.
double likttyperdd_(arma::field<arma::Col<double> > Y, arma::field<arma::Mat<double> > Xc,
                    arma::field<arma::Mat<double> > Xn, arma::field<arma::Mat<double> > Xa,
                    arma::field<arma::Col<double> > beta, arma::field<double> V,
                    arma::Col<double> q, double nu) {
    return mixture(Y, rddcells(Xc, Xn, Xa, beta, V, false), q, true, nu);
}

// Student-t densities combined with the separate treated-complier variance V(1, 1).
double likttyperddh_(arma::field<arma::Col<double> > Y, arma::field<arma::Mat<double> > Xc,
                     arma::field<arma::Mat<double> > Xn, arma::field<arma::Mat<double> > Xa,
                     arma::field<arma::Col<double> > beta, arma::field<double> V,
                     arma::Col<double> q, double nu) {
    return mixture(Y, rddcells(Xc, Xn, Xa, beta, V, true), q, true, nu);
}

// Element (i, j) of the result is the inverse of B(i, j) times b0(i, j). Each of the four matrices
// must be symmetric positive definite, as inv_sympd requires, with as many columns as b0(i, j) has
// elements.
arma::field<arma::Col<double> > fieldBinvfieldb0(arma::field<arma::Mat<double> > B,
                                                 arma::field<arma::Col<double> > b0) {
    arma::field<arma::Col<double> > out(2, 2);
    for (arma::uword j = 0; j < 2; ++j)
        for (arma::uword i = 0; i < 2; ++i) out(i, j) = arma::inv_sympd(B(i, j)) * b0(i, j);
    return out;
}
