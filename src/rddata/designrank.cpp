// Rank tests of the designs: a column whose part outside the span of the
// columns before it is below a 1e-7th of its length is one the data cannot
// tell apart from them.  The triangular factor R of the QR decomposition
// gives that part for every column at once: |R(c, c)| against the norm of
// R's column c (the column's own norm), whatever the columns' scales.
//
// Fewer rows never lengthen that part: it is the least-squares residual of
// the column on the columns before it, a sum over the rows.  The column's
// length, though, shrinks with the rows too, so a subset of the rows alone
// proves nothing; against the column's length over all rows it does: a part
// above the threshold of that length in some rows is above it in all of
// them.  The tests stop as soon as the rows seen prove full rank that way
// and only a design they do not prove goes through every row, to the same
// verdict and words as without the early stop.
#include "rddata/rddata.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const double spanrelative = 1e-7;
// A block takes part in a column's combination when its share is above this
// fraction of the column's length (the others' shares are rounding noise).
const double sharerelative = 1e-6;
const arma::uword factorchunk = 4096;
// The observations of a segment's distinct-value sample (every step-th one).
const arma::uword samplerows = 4096;
// A proof of full rank from some of the rows needs twice the threshold, so
// that rounding in the factor of those rows or of all of them cannot turn
// the verdict.
const double proofmargin = 2;
// The most blocks a refusal names; the rest it counts.
const std::size_t namedblocks = 5;

// The triangular factor R (min(m, n) x n) of the QR decomposition of A
// (m x n, overwritten), as qr_econ gives it without forming Q; false when
// LAPACK fails.
bool triangularfactor(arma::Mat<double>& A, arma::Mat<double>& R) {
    const arma::uword m = A.n_rows, n = A.n_cols, k = std::min(m, n);
    if (k == 0) {
        R.set_size(k, n);
        return true;
    }
    arma::blas_int bm = arma::blas_int(m), bn = arma::blas_int(n), info = 0, query = -1;
    arma::Col<double> tau(k);
    double size = 0;
    arma::lapack::geqrf(&bm, &bn, A.memptr(), &bm, tau.memptr(), &size, &query, &info);
    if (info != 0) return false;
    // the workspace qr_econ takes, so that LAPACK blocks the same way and R
    // carries qr_econ's digits
    arma::blas_int lwork =
        std::max(arma::blas_int(size), std::max<arma::blas_int>(1, std::max(bm, bn)));
    arma::Col<double> work(static_cast<arma::uword>(lwork));
    arma::lapack::geqrf(&bm, &bn, A.memptr(), &bm, tau.memptr(), work.memptr(), &lwork, &info);
    if (info != 0) return false;
    R = A.rows(0, k - 1);
    for (arma::uword c = 0; c + 1 < k; ++c) R(arma::span(c + 1, k - 1), arma::span(c, c)).zeros();
    return true;
}

// Whether factor R proves that every column from column `from` on has a part
// outside the span of the columns before it above the threshold of its
// length over all rows, lengths(c).
bool provesfullrank(const arma::Mat<double>& R, arma::uword from,
                    const arma::Col<double>& lengths) {
    for (arma::uword c = from; c < R.n_cols; ++c)
        if (c >= R.n_rows || !(std::abs(R(c, c)) > proofmargin * spanrelative * lengths(c)))
            return false;
    return true;
}

// The norms of X's columns: the root of the sum of squares, or norm's
// scaled sum where the squares may overflow or underflow.
arma::Col<double> columnlengths(const arma::Mat<double>& X) {
    arma::Col<double> out(X.n_cols);
    for (arma::uword c = 0; c < X.n_cols; ++c) {
        const double squares = arma::dot(X.col(c), X.col(c));
        out(c) = squares > 1e-280 && squares < 1e280 ? std::sqrt(squares) : arma::norm(X.col(c));
    }
    return out;
}

std::string knotsetting(const rdsegmentsettings& s, arma::uword j) {
    const std::string seg = std::to_string(j);
    return "give segment " + seg + " fewer knots: lower mz (" + std::to_string(s.mz(j)) +
           ") or mzdel (" + std::to_string(s.mzdel(j)) + "), raise nminfar (" +
           std::to_string(s.nminfar(j)) + ") or nminnear (" + std::to_string(s.nminnear(j)) +
           "), or change p (" + toolkit::describe(s.p(j)) + ") for segment " + seg;
}

std::string fromto(double a, double b) {
    return "from " + toolkit::describe(a) + " to " + toolkit::describe(b);
}

// The factors of the segments (columns: segment j's ordinates, then the
// covariates) one under the other, each placed in the columns of the whole
// design [Bz, Bw] (d.Bls(j) the segments' bases).
arma::Mat<double> placedfactors(const zelrddat& d, arma::uword S,
                                const std::vector<rdrowfactor>& segments) {
    arma::uword rows = 0, K0 = 0;
    for (arma::uword j = 0; j < S; ++j) {
        rows += segments[j].R.n_rows;
        K0 += d.Bls(j).n_cols;
    }
    const arma::uword p = d.Bw.n_cols, K = K0 + p;
    arma::Mat<double> out(rows, K, arma::fill::zeros);
    for (arma::uword j = 0, r0 = 0, c0 = 0; j < S; ++j) {
        const arma::Mat<double>& R = segments[j].R;
        const arma::uword k = d.Bls(j).n_cols;
        if (R.n_rows > 0) {
            const arma::span at(r0, r0 + R.n_rows - 1);
            out(at, arma::span(c0, c0 + k - 1)) = R.cols(0, k - 1);
            out(at, arma::span(K0, K - 1)) = R.cols(k, k + p - 1);
        }
        r0 += R.n_rows;
        c0 += k;
    }
    return out;
}

// Whether every step-th observation of zj proves what the distinct-value
// test asks: more distinct values than knots, and a spline basis at them
// of full rank against its columns' lengths at all observations (V, the
// basis at zj: a column's length at the distinct values is no longer).  A
// segment of few observations goes to the test itself.
bool sampleprovesdistinct(const arma::Col<double>& zj, const arma::Col<double>& knots,
                          const arma::Mat<double>& V) {
    const arma::uword n = zj.n_elem;
    if (n <= 2 * samplerows) return false;
    const arma::uvec sample = arma::regspace<arma::uvec>(0, n / samplerows, n - 1);
    const arma::Col<double> u = arma::unique(arma::Col<double>(zj.elem(sample)));
    if (u.n_elem <= knots.n_elem) return false;
    arma::Mat<double> Z = makesplinedat_(u, knots, 0, 0, 0).Z, R;
    return triangularfactor(Z, R) && provesfullrank(R, 0, columnlengths(V));
}

// The refusal of column c of the design (factor R, columns 0 .. K0-1 the
// segments'), naming the units whose columns make up its combination of the
// columns before it: the least-squares coefficients b solve the leading
// triangle of R against its column c, and unit u's share of the column is
// R times b restricted to u's columns.
std::string spanmessage(const arma::Mat<double>& R, arma::uword c,
                        const std::vector<arma::uword>& unit, arma::uword S, arma::uword K0,
                        const std::vector<rdcovariatecolumn>& columns) {
    const arma::uword n = std::min<arma::uword>(c, R.n_rows);
    arma::Col<double> b(n);
    if (n > 0)
        b = arma::solve(arma::trimatu(R(arma::span(0, n - 1), arma::span(0, n - 1))),
                        arma::Col<double>(R(arma::span(0, n - 1), arma::span(c, c))));
    const arma::uword own = unit[c];
    std::vector<arma::Col<double> > share(own, arma::Col<double>(R.n_rows, arma::fill::zeros));
    for (arma::uword i = 0; i < n; ++i)
        if (unit[i] != own) share[unit[i]] += R.col(i) * b(i);
    const double length = arma::norm(R.col(c).head(std::min<arma::uword>(c + 1, R.n_rows)));
    std::vector<std::string> segments, others;
    for (arma::uword u = 0; u < own; ++u) {
        if (!(arma::norm(share[u]) > sharerelative * length)) continue;
        if (u < S) {
            segments.push_back(std::to_string(u));
            continue;
        }
        for (const rdcovariatecolumn& col : columns)
            if (col.unit == u - S) {
                others.push_back(col.name);
                break;
            }
    }
    std::vector<std::string> parts;
    if (!segments.empty())
        parts.push_back((segments.size() == 1 ? "the spline of segment " : "the splines of segments ") +
                        toolkit::listed(segments, namedblocks, "segments"));
    parts.insert(parts.end(), others.begin(), others.end());
    std::string hint;
    if (others.empty() && !segments.empty())
        hint = " (a function of z the segments' splines already hold: the treatment indicator, a "
               "constant, or a line in z on one side of a cut-off, for instance)";
    else if (segments.empty() && others.size() == 1)
        hint = " (a copy or multiple of it, for instance)";
    const rdcovariatecolumn& col = columns[c - K0];
    const std::string head = col.spline ? col.name + " holds a combination of its columns that is "
                                                     "a linear combination of "
                                        : col.name + " is a linear combination of ";
    const std::string combination = parts.empty()
                                        ? std::string("its own columns")
                                        : toolkit::listed(parts, namedblocks, "columns");
    return "data set: " + head + combination + hint +
           ", so the data cannot tell their coefficients apart; drop it";
}

}  // namespace

rdrowfactor::rdrowfactor(arma::uword cols, std::string who) : R(0, cols), who(std::move(who)) {}

void rdrowfactor::add(const arma::Mat<double>& rows) {
    arma::Mat<double> A = arma::join_cols(R, rows);
    if (!triangularfactor(A, R))
        throw std::invalid_argument("data set: " + who + " must be finite");
}

bool rdrowfactor::inspan(arma::uword c) const {
    if (c >= R.n_rows) return true;  // fewer rows than columns
    return !(std::abs(R(c, c)) > spanrelative * arma::norm(R.col(c).head(c + 1)));
}

void rdcheckdistinctvalues(const arma::Col<double>& zj, const arma::Col<double>& knots,
                           const arma::Mat<double>& V, arma::uword j,
                           const rdsegmentsettings& s) {
    if (sampleprovesdistinct(zj, knots, V)) return;
    const arma::Col<double> u = arma::unique(zj);
    const arma::uword k = knots.n_elem;
    const std::string segment = "segment " + std::to_string(j);
    const std::string values = fromto(u(0), u(u.n_elem - 1));
    const std::string ofknots = std::to_string(k) + " knots (" + fromto(knots(0), knots(k - 1)) + ")";
    // as many distinct values as ordinates: the spline interpolates the
    // means of y at them, the smoothness prior has no say, and the limits at
    // the cut-offs follow from where the knots fall
    if (u.n_elem <= k)
        throw std::invalid_argument(
            "data set: the observations of " + segment + " take " + std::to_string(u.n_elem) +
            " distinct values of z (" + values + "), no more than the " + ofknots +
            " of its spline; the data tell a spline's ordinates apart only with more distinct "
            "values than knots: " + knotsetting(s, j));
    rdrowfactor f(k, "z in " + segment);
    for (arma::uword r0 = 0; r0 < u.n_elem; r0 += factorchunk) {
        const arma::uword r1 = std::min(u.n_elem, r0 + factorchunk) - 1;
        f.add(makesplinedat_(u.rows(r0, r1), knots, 0, 0, 0).Z);
    }
    for (arma::uword c = 0; c < k; ++c)
        if (f.inspan(c))
            throw std::invalid_argument(
                "data set: the " + std::to_string(u.n_elem) + " distinct values of z in " +
                segment + " (" + values + ") do not tell apart the ordinates of its " + ofknots +
                ": at those values the ordinate at the knot " + toolkit::describe(knots(c)) +
                " is a combination of the ones before it; " + knotsetting(s, j));
}

void rdcheckcovariatespan(const zelrddat& d, arma::uword S,
                          const std::vector<rdcovariatecolumn>& columns) {
    const arma::uword p = d.Bw.n_cols;
    if (p == 0) return;
    arma::uword K0 = 0, most = 0;
    for (arma::uword j = 0; j < S; ++j) {
        K0 += d.Bls(j).n_cols;
        most = std::max(most, d.Bls(j).n_rows);
    }
    const arma::uword K = K0 + p;
    arma::Col<double> lengths(K, arma::fill::zeros);
    lengths.tail(p) = columnlengths(d.Bw);
    // Segment j's rows meet only its own ordinates and the covariates: its
    // rows are factored on those columns, a chunk a round, and the factors,
    // placed in the columns of the whole design [Bz, Bw], are factored once
    // more; the rounds stop when that factor proves full rank.
    std::vector<rdrowfactor> segments;
    for (arma::uword j = 0; j < S; ++j) segments.emplace_back(d.Bls(j).n_cols + p, "W0 and W");
    rdrowfactor f(K, "W0 and W");
    for (arma::uword r0 = 0; r0 < most; r0 += factorchunk) {
        for (arma::uword j = 0, first = 0; j < S; first += d.Bls(j).n_rows, ++j) {
            const arma::Mat<double>& V = d.Bls(j);
            if (r0 >= V.n_rows) continue;
            const arma::uword r1 = std::min(V.n_rows, r0 + factorchunk) - 1;
            segments[j].add(arma::join_rows(V.rows(r0, r1), d.Bw.rows(first + r0, first + r1)));
        }
        f = rdrowfactor(K, "W0 and W");
        f.add(placedfactors(d, S, segments));
        if (provesfullrank(f.R, K0, lengths)) return;
    }

    // the unit of every column: segments 0 .. S-1, then S plus the
    // covariate column's unit
    std::vector<arma::uword> unit(K);
    arma::uword c = 0;
    for (arma::uword j = 0; j < S; ++j)
        for (arma::uword i = 0; i < d.Bls(j).n_cols; ++i) unit[c++] = j;
    for (arma::uword i = 0; i < p; ++i) unit[c++] = S + columns[i].unit;
    for (c = K0; c < K; ++c)
        if (f.inspan(c)) throw std::invalid_argument(spanmessage(f.R, c, unit, S, K0, columns));
}
