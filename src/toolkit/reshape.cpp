// Reshaping, vectorising and expanding: vectorisation, packed lower
// triangles, cutting vectors into matrices, lags, replication, diagonals,
// stacking of fields and gathering or spreading by groups.
#include "toolkit/toolkit.h"

#include <cmath>
#include <stdexcept>

arma::Col<double> vecc_(arma::Mat<double> x) { return arma::vectorise(x); }

arma::Col<double> vecc_(arma::Col<double> x) { return x; }

arma::Col<double> vecr_(arma::Mat<double> x) { return arma::vectorise(x, 1).t(); }

arma::Col<double> vech_(arma::Mat<double> x) {
    const arma::uword nr = x.n_rows;
    arma::Col<double> out(nr * (nr + 1) / 2);
    out(0) = x(0, 0);
    for (arma::uword i = 1; i < nr; ++i)
        out.subvec(i * (i + 1) / 2, i * (i + 1) / 2 + i) = x(i, arma::span(0, i)).t();
    return out;
}

// Order d of the matrix a packed vector of n elements unpacks to: the largest
// d with d(d + 1)/2 <= n.
arma::uword packedorder(arma::uword n) {
    // Triangular numbers in 64 bits, so that they cannot wrap.
    const auto triangle = [](unsigned long long d) { return d * (d + 1) / 2; };
    unsigned long long d = static_cast<unsigned long long>(0.5 * (std::sqrt(8.0 * n + 1.0) - 1.0));
    while (d > 0 && triangle(d) > n) --d;
    while (triangle(d + 1) <= n) ++d;
    return static_cast<arma::uword>(d);
}

arma::Mat<double> xpndlow_(arma::Col<double> x) {
    const arma::uword d = packedorder(x.n_elem);
    arma::Mat<double> L(d, d, arma::fill::zeros);
    L(0, 0) = x(0);
    for (arma::uword i = 1; i < d; ++i)
        L(i, arma::span(0, i)) = x.subvec(i * (i + 1) / 2, i * (i + 1) / 2 + i).t();
    return L;
}

arma::Mat<double> xpnd_(arma::Col<double> x) { return arma::symmatl(xpndlow_(std::move(x))); }

arma::Mat<double> xpndlowexp(arma::Col<double> x) {
    arma::Mat<double> L = xpndlow_(std::move(x));
    L.diag() = arma::exp(L.diag());
    return L;
}

// A count that divides the length must be positive.
arma::uword checkdivisor(int count, const char* routine) {
    if (count <= 0)
        throw std::invalid_argument(std::string(routine) + ": the count must be positive (got " +
                                    std::to_string(count) + ")");
    return static_cast<arma::uword>(count);
}

arma::Mat<double> vectomatbycol_(arma::Col<double> x, int r) {
    const arma::uword rows = checkdivisor(r, "vectomatbycol_()");
    const arma::uword k = x.n_elem / rows;
    arma::Mat<double> out(rows, k, arma::fill::zeros);
    for (arma::uword j = 0; j < k; ++j) out.col(j) = x.subvec(j * rows, j * rows + rows - 1);
    return out;
}

arma::Mat<double> vectomatbyrow_(arma::Col<double> x, int w) {
    const arma::uword cols = checkdivisor(w, "vectomatbyrow_()");
    const arma::uword k = x.n_elem / cols;
    arma::Mat<double> out(k, cols, arma::fill::zeros);
    for (arma::uword i = 0; i < k; ++i) out.row(i) = x.subvec(i * cols, i * cols + cols - 1).t();
    return out;
}

// First p rows zero, then rows 0 .. n - p - 1 of the input; the row ranges
// are tested as unsigned values, so p < 0, p >= n and n = 0 fail.
arma::Col<double> lag_(arma::Col<double> x, int p) {
    const arma::uword n = x.n_rows;
    const arma::uword lag = static_cast<arma::uword>(p);
    arma::Col<double> out(n, arma::fill::zeros);
    out.rows(lag, n - 1) = x.rows(0, n - lag - 1);
    return out;
}

arma::Mat<double> lagmat_(arma::Mat<double> x, int p) {
    const arma::uword n = x.n_rows;
    const arma::uword lag = static_cast<arma::uword>(p);
    arma::Mat<double> out(n, x.n_cols, arma::fill::zeros);
    out.rows(lag, n - 1) = x.rows(0, n - lag - 1);
    return out;
}

arma::Mat<double> repcol_(arma::Col<double> x, int m) {
    return x * arma::Mat<double>(1, korvel::detail::checksize(m, "repcol_()"), arma::fill::ones);
}

arma::Mat<double> reprow_(arma::Row<double> x, int m) {
    return arma::Mat<double>(korvel::detail::checksize(m, "reprow_()"), 1, arma::fill::ones) * x;
}

arma::Col<double> diag_(arma::Mat<double> x) { return arma::diagvec(x); }

arma::Mat<double> diagrv_(arma::Mat<double> x, arma::Col<double> v) {
    x.diag() = v;
    return x;
}

arma::Mat<std::complex<double> > diagrv_(arma::Mat<std::complex<double> > x,
                                         arma::Col<std::complex<double> > v) {
    x.diag() = v;
    return x;
}

// First column of A, then first column of B, as one column of a new field.
template <class T>
arma::field<T> mergefirstcolumns(const arma::field<T>& A, const arma::field<T>& B) {
    const arma::uword a = A.n_rows;
    const arma::uword b = B.n_rows;
    arma::field<T> out(a + b, 1);
    out.rows(0, a - 1) = A.subfield(0, 0, a - 1, 0);
    out.rows(a, a + b - 1) = B.subfield(0, 0, b - 1, 0);
    return out;
}

arma::field<arma::Mat<double> > mergecolvecfield_(arma::field<arma::Mat<double> > A,
                                                  arma::field<arma::Mat<double> > B) {
    return mergefirstcolumns(A, B);
}

arma::field<arma::Col<double> > mergecolvecfield_(arma::field<arma::Col<double> > A,
                                                  arma::field<arma::Col<double> > B) {
    return mergefirstcolumns(A, B);
}

arma::Col<double> sortandrbindgivenuvecfield_(arma::Col<double> x,
                                              arma::field<arma::Col<unsigned int> > f) {
    arma::uword total = 0;
    for (arma::uword i = 0; i < f.n_rows; ++i) total += f(i, 0).n_elem;
    arma::Col<double> out(total);
    arma::uword next = 0;
    for (arma::uword i = 0; i < f.n_rows; ++i) {
        const arma::Col<unsigned int>& group = f(i, 0);
        if (group.is_empty()) continue;
        out.subvec(next, next + group.n_elem - 1) = x.elem(group);
        next += group.n_elem;
    }
    return out;
}

arma::Col<double> xpnd_(arma::Col<double> v, arma::Mat<int> g) {
    const arma::Col<int> lo = g.col(0);
    const arma::Col<int> hi = g.col(1);
    const arma::uword m = v.n_elem;
    // The length comes from the last bound of the m-th group.
    const long long length = static_cast<long long>(hi(m - 1)) + 1;
    if (length < 0)
        throw std::invalid_argument("xpnd_(): the last group ends before position 0");
    arma::Col<double> out(static_cast<arma::uword>(length), arma::fill::zeros);
    for (arma::uword i = 0; i < m; ++i)
        out.rows(static_cast<arma::uword>(lo(i)), static_cast<arma::uword>(hi(i))).fill(v(i));
    return out;
}
