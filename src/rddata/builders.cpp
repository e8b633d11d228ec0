// The four builders of the complete data set: without covariates, with the
// linearly entering W0, with the covariates W (one block per column, linear
// or a sum-to-zero spline), and with both.
#include "rddata/rddata.h"
#include "rexchange/rexchange.h"
#include "splines/splines.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

// The sorter's members every builder hands on.
zelrddat fromsorted(zelrddat& s) {
    zelrddat d;
    d.zls = std::move(s.zls);
    d.ztauls = std::move(s.ztauls);
    d.indls = std::move(s.indls);
    d.nnf = std::move(s.nnf);
    d.x = std::move(s.x);
    d.W0 = std::move(s.W0);
    d.W = std::move(s.W);
    return d;
}

rdsegmentsettings settings(const arma::Col<double>& p, const arma::Col<int>& mz,
                           const arma::Col<int>& mzdel, const arma::Col<int>& nminfar,
                           const arma::Col<int>& nminnear, const arma::Col<double>& beta0,
                           int quant) {
    return rdsegmentsettings{p, mz, mzdel, nminfar, nminnear, beta0, quant};
}

std::string columnof(arma::uword i, const char* name) {
    return "column " + std::to_string(i + 1) + " of " + name;
}

// Refuses a zero column of a linearly entering block X (W0, or a column of
// W); column first + i of name is X's column i.
void checkzerocolumns(const arma::Mat<double>& X, const char* name, arma::uword first) {
    for (arma::uword i = 0; i < X.n_cols; ++i)
        if (!arma::any(X.col(i) != 0))
            throw std::invalid_argument("data set: " + columnof(first + i, name) +
                                        " is zero; drop it");
}

// The W0 block's design at index k, one unit per column.
void addW0basis(zelrddat& d, arma::uword k, std::vector<rdcovariatecolumn>& columns) {
    if (d.W0.n_cols == 0) throw std::invalid_argument("data set: W0 has no columns");
    checkzerocolumns(d.W0, "W0", 0);
    for (arma::uword i = 0; i < d.W0.n_cols; ++i)
        columns.push_back({columnof(i, "W0"), arma::uword(columns.size()), false});
    d.Bls(k) = d.W0;
}

// The W0 block's prior: precision W0'W0, mean from beta0 at the cursor.
void addW0prior(zelrddat& d, arma::uword k, const arma::Col<double>& beta0, int& cursor) {
    const arma::Col<double> m = priorvalues(beta0, cursor, d.W0.n_cols, "data set: beta0");
    cursor += int(d.W0.n_cols);
    rdjoinblock(d, k, linearprior(d.W0, m, 1.0), cursor);
}

// Bw: the covariate blocks k0 .. L-1 side by side, in one allocation.
void joincovariates(zelrddat& d, arma::uword k0) {
    if (k0 >= d.Bls.n_elem) return;
    arma::uword cols = 0;
    for (arma::uword k = k0; k < d.Bls.n_elem; ++k) cols += d.Bls(k).n_cols;
    d.Bw.set_size(d.Bls(k0).n_rows, cols);
    cols = 0;
    for (arma::uword k = k0; k < d.Bls.n_elem; ++k) {
        const arma::Mat<double>& B = d.Bls(k);
        if (B.n_cols > 0) d.Bw.cols(cols, cols + B.n_cols - 1) = B;
        cols += B.n_cols;
    }
}

// Knot vectors for all L blocks: the segments' knots, then a single 0 for
// every block that is not a spline until its knots are set.
void widenknots(zelrddat& d, arma::uword L) {
    arma::field<arma::Col<double> > K(L);
    for (arma::uword j = 0; j < L; ++j) K(j) = j < d.Kls.n_elem ? d.Kls(j) : arma::Col<double>(1, arma::fill::zeros);
    d.Kls = std::move(K);
}

// A spline block of a column of W: its prior root and what to change when
// the data do not tell its anchor pair apart.
struct covariatespline {
    arma::Mat<double> D;
    std::string fewer;
};

// The design of column i of W at block index u: with 4 or fewer knots the
// column itself, else its sum-to-zero spline (knots in d.Kls(u), the root
// and advice in spline).
void addWbasis(zelrddat& d, arma::uword i, arma::uword u, int nknots, int quantflag,
               std::vector<rdcovariatecolumn>& columns, covariatespline& spline) {
    const arma::Col<double> x(d.W.colptr(i), d.W.n_rows, false, true);
    const std::string column = columnof(i, "W");
    rdcheckcount(nknots, x.n_elem, "nknots", "knots", column);
    if (nknots <= 4) {
        checkzerocolumns(x, "W", i);
        d.Bls(u) = x;
        columns.push_back({column, arma::uword(columns.size()), false});
        return;
    }
    const std::string linear = "enter it linearly (nknots of 4 or less)";
    if (!(x.max() > x.min()))
        throw std::invalid_argument("data set: " + column + " is constant (every value " +
                                    toolkit::describe(x(0)) + "), so it carries no spline "
                                    "(nknots = " + std::to_string(nknots) + "); " + linear +
                                    " or drop it");
    const arma::Col<double> knots = quantflag == 1
                                        ? quantile_(x, arma::linspace(0, 1, arma::uword(nknots)))
                                        : seqa1mixed0_(x, x.min(), x.max(), nknots, 1);
    spline.fewer = "lower nknots (" + std::to_string(nknots) + ") for " + column + " or " + linear;
    // the sum-to-zero basis drops one of the knots' ordinates
    if (knots.n_elem < 4 || arma::any(arma::diff(knots) <= 0))
        throw std::invalid_argument("data set: the knots of " + column + " (" +
                                    std::to_string(knots.n_elem) +
                                    ") are fewer than 4 or not strictly increasing (its values "
                                    "hold ties or few distinct values); " + spline.fewer);
    d.Kls(u) = knots;
    zelsplinemakedat sp = makesplinedat_(x, knots, 1, 0, 1);
    spline.D = std::move(sp.Dfwd);
    const rdcovariatecolumn unit{"the spline of " + column + " (nknots = " +
                                     std::to_string(nknots) + ")",
                                 arma::uword(columns.size()), true};
    for (arma::uword c = 0; c < sp.Z.n_cols; ++c) columns.push_back(unit);
    d.Bls(u) = std::move(sp.Z);
}

// The designs of the columns of W from block index k0.
void addWbases(zelrddat& d, arma::uword k0, const arma::Col<int>& nknots,
               const arma::Col<int>& quantflag, std::vector<rdcovariatecolumn>& columns,
               std::vector<covariatespline>& splines) {
    const arma::uword m = d.W.n_cols;
    if (nknots.n_elem < m || quantflag.n_elem < m)
        throw std::invalid_argument("data set: nknots and quantflag need one entry per column of W (" +
                                    std::to_string(m) + ")");
    splines.resize(m);
    for (arma::uword i = 0; i < m; ++i)
        addWbasis(d, i, k0 + i, nknots(i), quantflag(i), columns, splines[i]);
}

// The priors of the W blocks from index k0: a linear column's precision
// x'x, a spline's ordinate-root prior.
void addWpriors(zelrddat& d, arma::uword k0, const std::vector<covariatespline>& splines,
                const arma::Col<double>& beta0, int& cursor) {
    for (arma::uword i = 0; i < splines.size(); ++i) {
        const arma::uword u = k0 + i;
        const arma::Mat<double>& B = d.Bls(u);
        ordinateprior blk;
        if (splines[i].D.n_elem == 0) {
            blk = linearprior(B, priorvalues(beta0, cursor, 1, "data set: beta0"), 1.0);
            cursor += 1;
        } else {
            const arma::Col<double> ab = priorvalues(beta0, cursor, 2, "data set: beta0");
            blk = rdrootprior(B, splines[i].D, true, ab(0), ab(1), true,
                              "the spline of " + columnof(i, "W"), splines[i].fewer);
            cursor += 2;
        }
        rdjoinblock(d, u, blk, cursor);
    }
}

}  // namespace

zelrddat rdoudataset(const arma::Mat<double>* W0, const arma::Mat<double>* W,
                     const arma::Col<double>& z, const arma::Col<double>& tau,
                     const arma::Col<double>& p, const arma::Col<int>& nknots,
                     const arma::Col<int>& mz, const arma::Col<int>& mzdel,
                     const arma::Col<int>& nminfar, const arma::Col<int>& nminnear,
                     const arma::Col<double>& beta0, int quant, const arma::Col<int>& quantflag,
                     bool derivatives) {
    zelrddat s = W0 && W ? sortrdall_(*W0, *W, z, tau)
                 : W     ? sortrdall_(*W, z, tau)
                 : W0    ? sortrdall0_(*W0, z, tau)
                         : sortrdall_(z, tau);
    zelrddat d = fromsorted(s);
    const arma::uword S = tau.n_elem + 1, k0 = W0 ? S + 1 : S, L = W ? k0 + d.W.n_cols : k0;
    rdsegmentsettings set = settings(p, mz, mzdel, nminfar, nminnear, beta0, quant);
    set.derivatives = derivatives;
    rdbuildsegments(d, tau, set, L, W0 || W);
    if (W) widenknots(d, L);
    std::vector<rdcovariatecolumn> columns;
    std::vector<covariatespline> splines;
    if (W0) addW0basis(d, S, columns);
    if (W) addWbases(d, k0, nknots, quantflag, columns, splines);
    joincovariates(d, S);
    rdcheckcovariatespan(d, S, columns);
    int cursor = int(2 * S);
    if (W0) addW0prior(d, S, beta0, cursor);
    if (W) addWpriors(d, k0, splines, beta0, cursor);
    return d;
}

zelrddat makerddatOU_(const arma::Col<double>& z, const arma::Col<double>& tau,
                      const arma::Col<double>& p, const arma::Col<int>& mz,
                      const arma::Col<int>& mzdel, const arma::Col<int>& nminfar,
                      const arma::Col<int>& nminnear, const arma::Col<double>& beta0, int quant) {
    return rdoudataset(nullptr, nullptr, z, tau, p, {}, mz, mzdel, nminfar, nminnear, beta0, quant,
                       {}, true);
}

zelrddat makerddatOU_(const arma::Mat<double>& W0, const arma::Col<double>& z,
                      const arma::Col<double>& tau, const arma::Col<double>& p,
                      const arma::Col<int>& mz, const arma::Col<int>& mzdel,
                      const arma::Col<int>& nminfar, const arma::Col<int>& nminnear,
                      const arma::Col<double>& beta0, int quant) {
    return rdoudataset(&W0, nullptr, z, tau, p, {}, mz, mzdel, nminfar, nminnear, beta0, quant, {},
                       true);
}

zelrddat makerddatOU_(const arma::Mat<double>& W0, const arma::Mat<double>& W,
                      const arma::Col<double>& z, const arma::Col<double>& tau,
                      const arma::Col<double>& p, const arma::Col<int>& nknots,
                      const arma::Col<int>& mz, const arma::Col<int>& mzdel,
                      const arma::Col<int>& nminfar, const arma::Col<int>& nminnear,
                      const arma::Col<double>& beta0, int quant, const arma::Col<int>& quantflag) {
    return rdoudataset(&W0, &W, z, tau, p, nknots, mz, mzdel, nminfar, nminnear, beta0, quant,
                       quantflag, true);
}

zelrddat makerddatOU_(const arma::Mat<double>& W, const arma::Col<double>& z,
                      const arma::Col<double>& tau, const arma::Col<double>& p,
                      const arma::Col<int>& nknots, const arma::Col<int>& mz,
                      const arma::Col<int>& mzdel, const arma::Col<int>& nminfar,
                      const arma::Col<int>& nminnear, const arma::Col<double>& beta0, int quant,
                      const arma::Col<int>& quantflag) {
    return rdoudataset(nullptr, &W, z, tau, p, nknots, mz, mzdel, nminfar, nminnear, beta0, quant,
                       quantflag, true);
}
