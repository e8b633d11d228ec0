// Closed-form posterior summaries of linear maps of the coefficients when
// theta is multivariate Student-t (location m, scale matrix Omega, nu
// degrees of freedom): G theta is Student-t with location G m, scale matrix
// H = G Omega G' and the same nu; its covariance is nu / (nu - 2) H.
#include "rddata/rddata.h"
#include "distributions/distributions.h"
#include "rexchange/rexchange.h"
#include "splines/splines.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

const arma::uword gridpoints = 200;

void checknu(double nu, const char* who) {
    if (std::isfinite(nu) && nu > 0) return;
    throw std::invalid_argument(std::string(who) + ": nu must be a positive finite number, got " +
                                toolkit::describe(nu));
}

// The Student-t law of G theta.
struct tfunctional {
    arma::Col<double> mean;
    arma::Mat<double> H;  // scale matrix
    arma::Mat<double> V;  // covariance; +Inf throughout when nu <= 2 (it does not exist)
    arma::Col<double> sd;
};

tfunctional tlaw(const arma::Mat<double>& G, const arma::Col<double>& m,
                 const arma::Mat<double>& Omega, double nu) {
    tfunctional t;
    t.mean = G * m;
    t.H = G * Omega * G.t();
    if (nu > 2) {
        t.V = t.H * nu / (nu - 2);
    } else {
        t.V.set_size(t.H.n_rows, t.H.n_cols);
        t.V.fill(std::numeric_limits<double>::infinity());
    }
    t.sd = arma::sqrt(diag_(t.V));
    return t;
}

// Mean and standard deviations of the first function with its pointwise
// 95 % band (mean, 2.5 % and 97.5 % quantiles).
void firstfunction(zelrddat& out, const arma::Mat<double>& B0, const arma::Col<double>& m,
                   const arma::Mat<double>& Omega, double nu) {
    tfunctional g0 = tlaw(B0, m, Omega, nu);
    const arma::Mat<double> T = summarymvt_(g0.mean, g0.H, g0.V, nu);
    out.g0band = arma::join_rows(g0.mean, T.col(3), T.col(4));
    out.g0hat = std::move(g0.mean);
    out.g0sd = std::move(g0.sd);
}

void secondfunction(zelrddat& out, const arma::Mat<double>& G, const arma::Col<double>& m,
                    const arma::Mat<double>& Omega, double nu) {
    tfunctional g1 = tlaw(G, m, Omega, nu);
    out.g1hat = std::move(g1.mean);
    out.g1sd = std::move(g1.sd);
}

// Summary table and tabulated density of the effects a theta.  The grid of
// effect i runs from its 2.5 % quantile minus its standard deviation to its
// 97.5 % quantile plus it; where the standard deviation does not exist
// (nu <= 2) the scale sqrt(H(i, i)) widens the grid instead.
void effects(zelrddat& out, const arma::Mat<double>& a, const arma::Col<double>& m,
             const arma::Mat<double>& Omega, double nu) {
    const tfunctional e = tlaw(a, m, Omega, nu);
    out.atesum = summarymvt_(e.mean, e.H, e.V, nu);
    const arma::uword n = out.atesum.n_rows;
    out.atedens.zeros(gridpoints, 2 * n);
    for (arma::uword i = 0; i < n; ++i) {
        const double s2 = e.H(i, i);
        const double widen = nu > 2 ? out.atesum(i, 1) : std::sqrt(s2);
        const arma::Col<double> grid =
            arma::linspace(out.atesum(i, 3) - widen, out.atesum(i, 4) + widen, gridpoints);
        out.atedens.col(2 * i) = grid;
        out.atedens.col(2 * i + 1) = arma::exp(pdft1v_(grid, e.mean(i), s2, nu));
    }
}

}  // namespace

zelrddat makeg0g1dat_(arma::Mat<double> B0, arma::Mat<double> B1, arma::Col<double> m,
                      arma::Mat<double> Omega, double nu) {
    checknu(nu, "makeg0g1dat_");
    zelrddat out;
    firstfunction(out, B0, m, Omega, nu);
    secondfunction(out, B1, m, Omega, nu);
    return out;
}

zelrddat makeg0g1dat2_(arma::Mat<double> B0, arma::Col<double> m, arma::Mat<double> Omega,
                       double nu, arma::field<arma::Col<double> > knots, arma::Col<double> tau,
                       arma::Mat<double> Sl) {
    checknu(nu, "makeg0g1dat2_");
    zelrddat out;
    firstfunction(out, B0, m, Omega, nu);
    secondfunction(out, makeAtau_(knots, tau, Sl), m, Omega, nu);
    return out;
}

zelrddat rddate_(arma::Mat<double> Bzf, arma::Col<double> m, arma::Mat<double> Omega, double nu) {
    checknu(nu, "rddate_");
    zelrddat out;
    out.a = makeafromBzf_(Bzf);
    effects(out, out.a, m, Omega, nu);
    return out;
}

zelrddat rddate2_(arma::Col<double> m, arma::Mat<double> Omega, double nu,
                  arma::field<arma::Col<double> > knots, arma::Col<double> tau,
                  arma::Mat<double> Sl) {
    checknu(nu, "rddate2_");
    zelrddat out;
    out.aBkappab = std::move(makeaBkappab_(knots, tau, Sl).aBkappab);
    effects(out, out.aBkappab, m, Omega, nu);
    return out;
}
