// Rank tests of the designs: a column whose part outside the span of the
// columns before it is below a 1e-7th of its length is one the data cannot
// tell apart from them.  The triangular factor R of the QR decomposition
// gives that part for every column at once: |R(c, c)| against the norm of
// R's column c (the column's own norm), whatever the columns' scales.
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

// Adds to f the rows of B, chunk by chunk, with the rows of C from row c0
// on beside them.
void addrows(rdrowfactor& f, const arma::Mat<double>& B, const arma::Mat<double>& C,
             arma::uword c0) {
    for (arma::uword r0 = 0; r0 < B.n_rows; r0 += factorchunk) {
        const arma::uword r1 = std::min(B.n_rows, r0 + factorchunk) - 1;
        f.add(arma::join_rows(B.rows(r0, r1), C.rows(c0 + r0, c0 + r1)));
    }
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

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return out;
}

// The matrices of parts (cols columns each) one under the other.
arma::Mat<double> stackrows(const std::vector<arma::Mat<double> >& parts, arma::uword cols) {
    arma::uword rows = 0;
    for (const arma::Mat<double>& part : parts) rows += part.n_rows;
    arma::Mat<double> out(rows, cols);
    rows = 0;
    for (const arma::Mat<double>& part : parts) {
        if (part.n_rows > 0) out.rows(rows, rows + part.n_rows - 1) = part;
        rows += part.n_rows;
    }
    return out;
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
                        listed(segments));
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
    return "data set: " + head + (parts.empty() ? std::string("its own columns") : listed(parts)) +
           hint + ", so the data cannot tell their coefficients apart; drop it";
}

}  // namespace

rdrowfactor::rdrowfactor(arma::uword cols, std::string who) : R(0, cols), who(std::move(who)) {}

void rdrowfactor::add(const arma::Mat<double>& rows) {
    arma::Mat<double> Q, Rn;
    if (!arma::qr_econ(Q, Rn, arma::join_cols(R, rows)))
        throw std::invalid_argument("data set: " + who + " must be finite");
    R = std::move(Rn);
}

bool rdrowfactor::inspan(arma::uword c) const {
    if (c >= R.n_rows) return true;  // fewer rows than columns
    return !(std::abs(R(c, c)) > spanrelative * arma::norm(R.col(c).head(c + 1)));
}

void rdcheckdistinctvalues(const arma::Col<double>& zj, const arma::Col<double>& knots,
                           arma::uword j, const rdsegmentsettings& s) {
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
    // Segment j's rows meet only its own ordinates and the covariates: its
    // rows are factored on those columns, and the factors, placed in the
    // columns of the whole design [Bz, Bw], are factored once more.
    arma::uword K0 = 0;
    for (arma::uword j = 0; j < S; ++j) K0 += d.Bls(j).n_cols;
    const arma::uword K = K0 + p;
    std::vector<arma::Mat<double> > parts;
    arma::uword rows = 0;
    for (arma::uword j = 0, r0 = 0, c0 = 0; j < S; ++j) {
        const arma::Mat<double>& V = d.Bls(j);
        rdrowfactor f(V.n_cols + p, "W0 and W");
        addrows(f, V, d.Bw, r0);
        arma::Mat<double> part(f.R.n_rows, K, arma::fill::zeros);
        part.cols(c0, c0 + V.n_cols - 1) = f.R.cols(0, V.n_cols - 1);
        part.cols(K0, K - 1) = f.R.cols(V.n_cols, V.n_cols + p - 1);
        rows += part.n_rows;
        parts.push_back(std::move(part));
        r0 += V.n_rows;
        c0 += V.n_cols;
    }
    rdrowfactor f(K, "W0 and W");
    f.add(stackrows(parts, K));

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
