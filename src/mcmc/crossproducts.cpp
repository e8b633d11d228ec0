// Cross-products of the regression data and the coefficient draws built on
// them: the fixed data's cross-products are formed once per run, the weighted
// data's in one pass per sweep.
#include "mcmc/mcmc.h"
#include "distributions/distributions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace sampling {

namespace {
const std::size_t bandsmax = 64;      // groups of rows worth their bookkeeping
const arma::uword bandsminrows = 256;  // average rows a group, below which too many
const arma::uword blockrows = 32;      // rows gathered at a time by the weighted pass

// Two doubles in one SIMD register (a GCC and Clang vector type): the
// products of the weighted pass are formed two at a time.
typedef double double2 __attribute__((vector_size(16)));

double2 load(const double* p) {
    double2 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

double2 splat(double a) { return double2{a, a}; }

void put(const double2& v, double* p) { std::memcpy(p, &v, sizeof v); }

void addto(const double2& v, double* p) {
    p[0] += v[0];
    p[1] += v[1];
}

// S(0:3, 0:3) += sum_r u_r(0:3) x_r(0:3)' over nb rows stored kp apart; S has
// leading dimension ld.  Eight registers hold the 4 x 4 sums.
void addtile(const double* u, const double* x, arma::uword nb, arma::uword kp, double* S,
             arma::uword ld) {
    double2 s00{}, s01{}, s10{}, s11{}, s20{}, s21{}, s30{}, s31{};
    for (arma::uword r = 0; r < nb; ++r, u += kp, x += kp) {
        const double2 u0 = load(u), u1 = load(u + 2);
        const double2 x0 = splat(x[0]), x1 = splat(x[1]), x2 = splat(x[2]), x3 = splat(x[3]);
        s00 += u0 * x0;
        s01 += u1 * x0;
        s10 += u0 * x1;
        s11 += u1 * x1;
        s20 += u0 * x2;
        s21 += u1 * x2;
        s30 += u0 * x3;
        s31 += u1 * x3;
    }
    addto(s00, S);
    addto(s01, S + 2);
    addto(s10, S + ld);
    addto(s11, S + ld + 2);
    addto(s20, S + 2 * ld);
    addto(s21, S + 2 * ld + 2);
    addto(s30, S + 3 * ld);
    addto(s31, S + 3 * ld + 2);
}

// s(0:3) += sum_r u_r(0:3) y_r over nb rows, u stored kp apart.
void addtiley(const double* u, const double* y, arma::uword nb, arma::uword kp, double* s) {
    double2 s0{}, s1{};
    for (arma::uword r = 0; r < nb; ++r, u += kp) {
        const double2 yr = splat(y[r]);
        s0 += load(u) * yr;
        s1 += load(u + 2) * yr;
    }
    addto(s0, s);
    addto(s1, s + 2);
}

// Adds sum_i l_i v_i v_i', v_i = [x_i(cols)', y_i]', over the rows `rows` to
// the upper triangle of the (k + 1) x (k + 1) matrix C = [X'LX, X'Ly; ., y'Ly],
// k = X.n_cols.  weight(i, x) returns l_i given x = x_i(cols), visiting the
// rows in order.  The rows are gathered blockrows at a time, their group
// columns padded with zeros to kp, a multiple of four; the group's sums G
// (kp x kp, upper 4 x 4 tiles), g = X'Ly and y'Ly are added into C at the
// group's columns at the end.
template <class Weight>
void addweighted(const arma::Mat<double>& X, const arma::Col<double>& y, const arma::uvec& rows,
                 const arma::uvec& cols, Weight weight, arma::Mat<double>& C) {
    const arma::uword n = rows.n_elem, c = cols.n_elem, k = X.n_cols, kp = (c + 3) / 4 * 4;
    if (n == 0) return;
    std::vector<const double*> column(c);
    for (arma::uword j = 0; j < c; ++j) column[j] = X.colptr(cols(j));
    const arma::uword* index = rows.memptr();
    const double* yp = y.memptr();
    std::vector<double> xb(blockrows * kp, 0.0), ub(blockrows * kp, 0.0), yb(blockrows),
        lb(blockrows), G(kp * kp, 0.0), g(kp, 0.0);
    double yy = 0.0;
    for (arma::uword first = 0; first < n; first += blockrows) {
        const arma::uword nb = std::min(blockrows, n - first);
        const arma::uword* i = index + first;
        for (arma::uword r = 0; r < nb; ++r) {
            double* x = xb.data() + r * kp;
            for (arma::uword j = 0; j < c; ++j) x[j] = column[j][i[r]];
            yb[r] = yp[i[r]];
        }
        for (arma::uword r = 0; r < nb; ++r)
            lb[r] = weight(i[r], static_cast<const double*>(xb.data() + r * kp));
        for (arma::uword r = 0; r < nb; ++r) {
            const double* x = xb.data() + r * kp;
            double* u = ub.data() + r * kp;
            const double2 l = splat(lb[r]);
            for (arma::uword j = 0; j < kp; j += 2) put(l * load(x + j), u + j);
            yy += lb[r] * yb[r] * yb[r];
        }
        for (arma::uword a = 0; a < kp; a += 4) {
            for (arma::uword b = a; b < kp; b += 4)
                addtile(ub.data() + a, xb.data() + b, nb, kp, G.data() + a + b * kp, kp);
            addtiley(ub.data() + a, yb.data(), nb, kp, g.data() + a);
        }
    }
    for (arma::uword b = 0; b < c; ++b) {
        for (arma::uword a = 0; a <= b; ++a) C(cols(a), cols(b)) += G[a + b * kp];
        C(cols(b), k) += g[b];
    }
    C(k, k) += yy;
}

// The same with l_i = w_i^2.
void addweightedcross(const arma::Mat<double>& X, const arma::Col<double>& y,
                      const arma::Col<double>& w, const arma::uvec& rows, const arma::uvec& cols,
                      arma::Mat<double>& C) {
    const double* wp = w.memptr();
    addweighted(X, y, rows, cols, [wp](arma::uword i, const double*) { return wp[i] * wp[i]; },
                C);
}

cross crossfromupper(const arma::Mat<double>& C) {
    const arma::uword k = C.n_rows - 1;
    cross out;
    out.XtX = arma::symmatu(C.submat(0, 0, arma::size(k, k)));
    out.Xty = C.submat(0, k, arma::size(k, 1));
    out.yty = C(k, k);
    return out;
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
    addweightedcross(X, y, w, toolkit::allpositions(X.n_rows), toolkit::allpositions(k), C);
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
        b.rows.push_back(toolkit::allpositions(n));
        b.cols.push_back(toolkit::allpositions(k));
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
        if (!lower)
            F = arma::chol(B1inv);
        else if (!toolkit::cholreversed(F, B1inv))
            throw std::runtime_error("chol(): decomposition failed");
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
    // The triangular solves skip the condition estimate of a plain solve():
    // F is a Cholesky factor, its diagonal positive.
    arma::Col<double> solve(const arma::Col<double>& r) const {  // F^-1 r
        return toolkit::trisolve(F, r, lower);
    }
    arma::Col<double> solvetransposed(const arma::Col<double>& r) const {  // F^-T r
        return toolkit::trisolve(F.t(), r, !lower);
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

namespace {

// Student-t weights of a part and its weighted cross-products in one pass
// over the rows.  v_i ~ chi-square(nu + 1) is drawn for every row first, in
// row order (lamreggen_'s stream), into part.w; the pass then sets
// lambda_i = v_i / (e_i^2 / tau2 + nu), w_i = sqrt(lambda_i) and adds
// lambda_i [x_i; y_i][x_i; y_i]'.  residuals(cols) gives the residual of a
// row of a group with columns cols: e(i, x_i(cols)).
template <class Residuals>
void weighrows(datapart& part, double tau2, double nu, Residuals residuals) {
    const arma::uword n = part.y.n_elem, k = part.X.n_cols;
    part.w.set_size(n);
    {
        rng::Scope scope;
        rng::chisq(part.w.memptr(), n, nu + 1.0);
    }
    double* w = part.w.memptr();
    rowbands whole;  // one group of every row and column, for a part without groups
    if (part.bands.rows.empty()) {
        whole.rows.push_back(toolkit::allpositions(n));
        whole.cols.push_back(toolkit::allpositions(k));
    }
    const rowbands& bands = part.bands.rows.empty() ? whole : part.bands;
    arma::Mat<double> C(k + 1, k + 1, arma::fill::zeros);
    for (std::size_t g = 0; g < bands.rows.size(); ++g) {
        const auto residual = residuals(bands.cols[g]);
        addweighted(part.X, part.y, bands.rows[g], bands.cols[g],
                    [&](arma::uword i, const double* x) {
                        const double e = residual(i, x);
                        const double lambda = w[i] / (e * e / tau2 + nu);
                        w[i] = std::sqrt(lambda);
                        return lambda;
                    },
                    C);
    }
    part.c = crossfromupper(C);
}

}  // namespace

void weighpart(datapart& part, const arma::Col<double>& e, double tau2, double nu) {
    if (e.n_elem != part.y.n_elem)
        throw std::invalid_argument("weighpart: e has " + std::to_string(e.n_elem) +
                                    " rows, the part " + std::to_string(part.y.n_elem));
    const double* ep = e.memptr();
    weighrows(part, tau2, nu, [ep](const arma::uvec&) {
        return [ep](arma::uword i, const double*) { return ep[i]; };
    });
}

void weighpartat(datapart& part, const arma::Col<double>& beta, double tau2, double nu) {
    if (beta.n_elem != part.X.n_cols)
        throw std::invalid_argument("weighpartat: beta has " + std::to_string(beta.n_elem) +
                                    " rows, the part's X " + std::to_string(part.X.n_cols) +
                                    " columns");
    const double* y = part.y.memptr();
    weighrows(part, tau2, nu, [&beta, y](const arma::uvec& cols) {
        // e_i = y_i - x_i' beta over the group's columns, summed in column
        // order as X beta sums them (the other columns of the row are zero).
        const arma::Col<double> b = beta.elem(cols);
        return [b, y](arma::uword i, const double* x) {
            double fit = 0.0;
            for (arma::uword j = 0; j < b.n_elem; ++j) fit += x[j] * b[j];
            return y[i] - fit;
        };
    });
}

}  // namespace sampling
