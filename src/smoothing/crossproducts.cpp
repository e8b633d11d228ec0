// Cross-products of the regression data and the coefficient draws built on
// them: the fixed data's cross-products are formed once per run, the weighted
// data's in one pass per sweep.
#include "smoothing/internal.h"
#include "blocks/blocks.h"
#include "distributions/distributions.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <vector>

namespace smoothing {

namespace {
const std::size_t bandsmax = 64;      // groups of rows worth their bookkeeping
const arma::uword bandsminrows = 256;  // average rows a group, below which too many

// Adds the outer products of the weighted rows v_i = [w_i x_i(cols)', w_i y_i]
// of the rows `rows` to the upper triangle of the (k + 1) x (k + 1) matrix
// C = [X'WX, X'Wy; ., y'Wy], k = X.n_cols.  The group's own
// (c + 1) x (c + 1) sum G is formed four rows at a time
// (G_ab += v1a v1b + v2a v2b + v3a v3b + v4a v4b), then added into C at the
// group's columns.
void addweightedcross(const arma::Mat<double>& X, const arma::Col<double>& y,
                      const arma::Col<double>& w, const arma::uvec& rows, const arma::uvec& cols,
                      arma::Mat<double>& C) {
    const arma::uword n = rows.n_elem, c = cols.n_elem, k = X.n_cols, kc = c + 1;
    if (n == 0) return;
    std::vector<const double*> column(c);
    for (arma::uword j = 0; j < c; ++j) column[j] = X.colptr(cols(j));
    const arma::uword* index = rows.memptr();
    const double *wp = w.memptr(), *yp = y.memptr();
    std::vector<double> v(4 * kc), sum(kc * kc, 0.0);
    // v(q, .) of row r into v[q kc .. q kc + c].
    auto weighted = [&](arma::uword r, arma::uword q) {
        const arma::uword i = index[r];
        double* vq = v.data() + q * kc;
        for (arma::uword j = 0; j < c; ++j) vq[j] = column[j][i] * wp[i];
        vq[c] = yp[i] * wp[i];
    };
    const double *v0 = v.data(), *v1 = v0 + kc, *v2 = v1 + kc, *v3 = v2 + kc;
    arma::uword r = 0;
    for (; r + 4 <= n; r += 4) {
        for (arma::uword q = 0; q < 4; ++q) weighted(r + q, q);
        for (arma::uword b = 0; b < kc; ++b) {
            double* G = sum.data() + b * kc;
            for (arma::uword a = 0; a <= b; ++a)
                G[a] += (v0[a] * v0[b] + v1[a] * v1[b]) + (v2[a] * v2[b] + v3[a] * v3[b]);
        }
    }
    for (; r < n; ++r) {
        weighted(r, 0);
        for (arma::uword b = 0; b < kc; ++b) {
            double* G = sum.data() + b * kc;
            for (arma::uword a = 0; a <= b; ++a) G[a] += v0[a] * v0[b];
        }
    }
    const double* G = sum.data();
    for (arma::uword b = 0; b < c; ++b) {
        for (arma::uword a = 0; a <= b; ++a) C(cols(a), cols(b)) += G[a + b * kc];
        C(cols(b), k) += G[b + c * kc];
    }
    C(k, k) += G[c + c * kc];
}

cross crossfromupper(const arma::Mat<double>& C) {
    const arma::uword k = C.n_rows - 1;
    cross out;
    out.XtX = arma::symmatu(C.submat(0, 0, arma::size(k, k)));
    out.Xty = C.submat(0, k, arma::size(k, 1));
    out.yty = C(k, k);
    return out;
}

// 0, 1, ..., n - 1.
arma::uvec allindices(arma::uword n) {
    arma::uvec v(n);
    for (arma::uword i = 0; i < n; ++i) v(i) = i;
    return v;
}

void checkweighted(const arma::Mat<double>& X, const arma::Col<double>& y,
                   const arma::Col<double>& w) {
    if (y.n_elem != X.n_rows || w.n_elem != X.n_rows)
        throw std::invalid_argument("crossprod: X, y and w differ in their number of rows");
}
}  // namespace

cross crossprod(const arma::Mat<double>& X, const arma::Col<double>& y) {
    cross c;
    c.XtX = arma::symmatu(X.t() * X);
    c.Xty = X.t() * y;
    c.yty = arma::dot(y, y);
    return c;
}

cross crossprod(const arma::Mat<double>& X, const arma::Col<double>& y,
                const arma::Col<double>& w) {
    checkweighted(X, y, w);
    const arma::uword k = X.n_cols;
    arma::Mat<double> C(k + 1, k + 1, arma::fill::zeros);
    addweightedcross(X, y, w, allindices(X.n_rows),
                     allindices(k), C);
    return crossfromupper(C);
}

rowbands findbands(const arma::Mat<double>& X) {
    const arma::uword n = X.n_rows, k = X.n_cols;
    std::map<std::vector<arma::uword>, std::size_t> index;
    std::vector<std::vector<arma::uword> > rows;
    std::vector<arma::uword> pattern, previous;
    std::size_t group = 0;
    for (arma::uword i = 0; i < n; ++i) {
        pattern.clear();
        for (arma::uword j = 0; j < k; ++j)
            if (X(i, j) != 0.0) pattern.push_back(j);
        if (i == 0 || pattern != previous) {
            const auto found = index.emplace(pattern, rows.size()).first;
            group = found->second;
            if (group == rows.size()) rows.emplace_back();
            previous = pattern;
        }
        rows[group].push_back(i);
    }
    rowbands b;
    if (rows.size() > bandsmax && rows.size() * bandsminrows > n) {
        // Too many small groups: one group of every row and column.
        b.rows.push_back(allindices(n));
        b.cols.push_back(allindices(k));
        return b;
    }
    b.rows.resize(rows.size());
    b.cols.resize(rows.size());
    for (const auto& entry : index) {
        b.cols[entry.second] = arma::conv_to<arma::uvec>::from(entry.first);
        b.rows[entry.second] = arma::conv_to<arma::uvec>::from(rows[entry.second]);
    }
    return b;
}

cross crossprod(const rowbands& bands, const arma::Mat<double>& X,
                const arma::Col<double>& y, const arma::Col<double>& w) {
    if (bands.rows.empty()) return crossprod(X, y, w);
    checkweighted(X, y, w);
    const arma::uword k = X.n_cols;
    arma::Mat<double> C(k + 1, k + 1, arma::fill::zeros);
    for (std::size_t g = 0; g < bands.rows.size(); ++g)
        addweightedcross(X, y, w, bands.rows[g], bands.cols[g], C);
    return crossfromupper(C);
}

cross crossscaled(const cross& c0, double s20, const cross& c1,
                  double s21) {
    cross c;
    c.XtX = c0.XtX / s20 + c1.XtX / s21;
    c.Xty = c0.Xty / s20 + c1.Xty / s21;
    c.yty = c0.yty / s20 + c1.yty / s21;
    return c;
}

// Normal full conditional of the coefficients given the data part of the
// posterior precision P = X'X/s2 and of the mean v = X'y/s2.
void betamoments(const arma::Mat<double>& P, const arma::Col<double>& v,
                 const arma::Col<double>& B0invb0, const arma::Mat<double>& B0inv,
                 arma::Mat<double>& B1inv, arma::Mat<double>& B1, arma::Col<double>& b1) {
    B1inv = P + B0inv;
    B1 = arma::inv_sympd(B1inv);
    b1 = B1 * (v + B0invb0);
}

namespace {

// The normal full conditional N(b1, B1) from one Cholesky factorisation of
// its precision B1inv = P + B0inv: a triangular F with F'F = B1inv gives
// b1 = F^-1 F^-T (v + B0invb0), draws b1 + F^-1 z and
// log N(x; b1, B1) = sum log F_jj - (k/2) log(2 pi) - |F (x - b1)|^2 / 2.
// F is the upper Cholesky root of B1inv, or (lower) the reversed factor
// J chol(J B1inv J) J, whose F^-T is the upper Cholesky root of B1.
class betaconditional {
public:
    betaconditional(const arma::Mat<double>& P, const arma::Col<double>& v,
                    const arma::Col<double>& B0invb0, const arma::Mat<double>& B0inv, bool lower)
        : lower(lower) {
        const arma::Mat<double> B1inv = P + B0inv;
        if (lower)
            F = arma::flipud(arma::fliplr(arma::chol(arma::flipud(arma::fliplr(B1inv)))));
        else
            F = arma::chol(B1inv);
        b1 = solve(solvetransposed(v + B0invb0));
    }

    // b1 + F^-1 z with k standard normals z.
    arma::Col<double> draw() const {
        return b1 + solve(rndn_(static_cast<int>(b1.n_elem)));
    }

    double logdensity(const arma::Col<double>& x) const {
        const arma::Col<double> z = F * (x - b1);
        const double k = static_cast<double>(b1.n_elem);
        return (arma::accu(arma::log(F.diag())) - (k * 0.5) * std::log(2.0 * arma::datum::pi)) -
               arma::dot(z, z) * 0.5;
    }

private:
    arma::Col<double> solve(const arma::Col<double>& r) const {  // F^-1 r
        return lower ? arma::Col<double>(arma::solve(arma::trimatl(F), r))
                     : arma::Col<double>(arma::solve(arma::trimatu(F), r));
    }
    arma::Col<double> solvetransposed(const arma::Col<double>& r) const {  // F^-T r
        return lower ? arma::Col<double>(arma::solve(arma::trimatu(F.t()), r))
                     : arma::Col<double>(arma::solve(arma::trimatl(F.t()), r));
    }

    bool lower;
    arma::Mat<double> F;
    arma::Col<double> b1;
};

}  // namespace

arma::Col<double> betadraw(const cross& c, double s2,
                           const arma::Col<double>& B0invb0,
                           const arma::Mat<double>& B0inv,
                           const arma::Col<double>& betastar, int flag,
                           double& ordinate) {
    const betaconditional b(c.XtX * (1.0 / s2), c.Xty * (1.0 / s2), B0invb0, B0inv, false);
    arma::Col<double> draw = b.draw();
    ordinate = flag == 1 ? b.logdensity(betastar) : 0.0;
    return draw;
}

arma::Col<double> betadraw(const cross& c0, const cross& c1, double s20,
                           double s21, const arma::Col<double>& B0invb0,
                           const arma::Mat<double>& B0inv,
                           const arma::Col<double>& betastar, int flag,
                           double& ordinate) {
    const arma::Mat<double> P = c0.XtX / s20 + c1.XtX / s21;
    const betaconditional b(P, c0.Xty / s20 + c1.Xty / s21, B0invb0, B0inv, true);
    arma::Col<double> draw = b.draw();
    ordinate = flag == 1 ? b.logdensity(betastar) : 0.0;
    return draw;
}

arma::Col<double> tweights(const arma::Col<double>& y, const arma::Mat<double>& X,
                           const arma::Col<double>& beta, double tau2, double nu) {
    return tweights(arma::Col<double>(y - X * beta), tau2, nu);
}

arma::Col<double> tweights(const arma::Col<double>& e, double tau2, double nu) {
    // The weights depend on the data through the residuals only: handing
    // those over with an empty design gives the same draws without a copy of X.
    const int n = static_cast<int>(e.n_elem);
    return lamreggen_(e, n, arma::Mat<double>(n, 0), arma::Col<double>(), tau2, nu);
}

}  // namespace smoothing
