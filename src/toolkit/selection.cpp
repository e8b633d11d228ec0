// Index search and selection: positions of zeros and of values inside an
// interval, selection by a companion vector, extraction and insertion,
// interval numbers against cut points, group row ranges and permutations.
#include "toolkit/toolkit.h"

namespace toolkit {

arma::Col<unsigned int> allpositions(arma::uword n) {
    arma::Col<unsigned int> out(n);
    for (arma::uword i = 0; i < n; ++i) out(i) = i;
    return out;
}

}  // namespace toolkit

arma::Col<unsigned int> findz_(arma::Col<double> x) { return arma::find(x == 0.0); }

arma::Col<unsigned int> findnz_(arma::Col<double> x) { return arma::find(x != 0.0); }

// Positions i with z(i) inside the interval from lo to hi, each end open or
// closed; z must have n rows (Armadillo's size error of the lower comparison
// otherwise).
arma::Col<unsigned int> intervalpositions(const arma::Col<double>& z, arma::uword n, double lo,
                                          double hi, bool lowclosed, bool highclosed) {
    const arma::Col<double> lov(n, arma::fill::value(lo));
    const arma::Col<double> hiv(n, arma::fill::value(hi));
    const arma::Col<arma::uword> lowpass = lowclosed ? arma::Col<arma::uword>(z >= lov)
                                                     : arma::Col<arma::uword>(z > lov);
    const arma::Col<arma::uword> highpass = highclosed ? arma::Col<arma::uword>(z <= hiv)
                                                       : arma::Col<arma::uword>(z < hiv);
    return arma::find(lowpass % highpass);
}

arma::Col<unsigned int> findindge_(arma::Col<double> x, double lo, double hi) {
    return intervalpositions(x, x.n_rows, lo, hi, true, false);
}

arma::Col<unsigned int> findind_(arma::Col<double> x, double lo, double hi) {
    return intervalpositions(x, x.n_rows, lo, hi, false, false);
}

arma::Col<double> selifgele_(arma::Col<double> x, arma::Col<double> z, double lo, double hi,
                             arma::Col<unsigned int>& idx) {
    idx = intervalpositions(z, x.n_rows, lo, hi, true, true);
    return x.elem(idx);
}

arma::Col<double> selifgtlt_(arma::Col<double> x, arma::Col<double> z, double lo, double hi,
                             arma::Col<unsigned int>& idx) {
    idx = intervalpositions(z, x.n_rows, lo, hi, false, false);
    return x.elem(idx);
}

arma::Col<double> selif_(arma::Col<double> x, arma::Col<double> z, double lo, double hi,
                         arma::Col<unsigned int>& idx) {
    return selifgtlt_(std::move(x), std::move(z), lo, hi, idx);
}

arma::Col<double> selifge_(arma::Col<double> x, arma::Col<double> z, double lo, double hi,
                           arma::Col<unsigned int>& idx) {
    idx = intervalpositions(z, x.n_rows, lo, hi, true, false);
    return x.elem(idx);
}

arma::Mat<double> selif_(arma::Mat<double> X, arma::Col<double> z, double lo, double hi,
                         arma::Col<unsigned int>& idx) {
    idx = intervalpositions(z, X.n_rows, lo, hi, false, false);
    return X.rows(idx);
}

arma::Mat<double> selifge_(arma::Mat<double> X, arma::Col<double> z, double lo, double hi,
                           arma::Col<unsigned int>& idx) {
    idx = intervalpositions(z, X.n_rows, lo, hi, true, false);
    return X.rows(idx);
}

arma::Col<double> vecxtrct_(arma::Col<double> x, arma::Col<unsigned int> idx) {
    arma::Col<double> out(idx.n_elem);
    for (arma::uword i = 0; i < idx.n_elem; ++i) out(i) = x(idx(i));
    return out;
}

void vecinsrt_(arma::Col<double>& x, arma::Col<double> v, arma::Col<unsigned int> idx) {
    for (arma::uword i = 0; i < idx.n_elem; ++i) x(idx(i)) = v(i);
}

// The first i >= 1 with x < cuts(i), or 0 when there is none.
int firstcutabove(double x, const arma::Col<double>& cuts) {
    for (arma::uword i = 1; i < cuts.n_elem; ++i)
        if (x < cuts(i)) return static_cast<int>(i);
    return 0;
}

// 1-based interval number given the largest cut point M.
int catindgivenmax(double x, const arma::Col<double>& cuts, double M) {
    const int n = static_cast<int>(cuts.n_elem);
    if (x == M) return n - 1;
    if (n < 2) return 0;
    return firstcutabove(x, cuts);
}

int catind_(double x, arma::Col<double> cuts) {
    return catindgivenmax(x, cuts, arma::max(cuts));
}

int catinds_(double x, arma::Col<double> cuts) {
    const double M = arma::max(cuts);
    const int n = static_cast<int>(cuts.n_elem);
    if (x == M) return n - 2;
    if (n < 2) return 0;
    const int i = firstcutabove(x, cuts);
    return i > 0 ? i - 1 : 0;
}

arma::Col<double> catind_(arma::Col<double> x, arma::Col<double> cuts) {
    const double M = arma::max(cuts);
    arma::Col<double> out(x.n_elem, arma::fill::zeros);
    for (arma::uword i = 0; i < x.n_elem; ++i) out(i) = catindgivenmax(x(i), cuts, M);
    return out;
}

arma::Mat<int> grouplowupprowind(arma::field<arma::Col<unsigned int> > G) {
    arma::Mat<int> out(G.n_rows, 2, arma::fill::zeros);
    int offset = 0;
    for (arma::uword j = 0; j < G.n_rows; ++j) {
        const int size = static_cast<int>(G(j, 0).n_elem);
        out(j, 0) = offset;
        out(j, 1) = offset + size - 1;
        offset += size;
    }
    return out;
}

arma::Mat<double> permutation_(arma::Col<int> p) {
    arma::Mat<double> out(p.n_elem, p.n_elem, arma::fill::zeros);
    // An entry below 1 wraps to a huge column number and fails the bound check.
    for (arma::uword i = 0; i < p.n_elem; ++i)
        out(i, static_cast<arma::uword>(p(i)) - 1u) = 1.0;
    return out;
}
