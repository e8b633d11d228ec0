// Distinct values with counts and 1-based labels, and sorting.
#include "toolkit/toolkit.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace {

// Zeros take the sorting path: -0 and +0 are one key there, two bit patterns
// in a hash.
template <class T>
bool haszero(const arma::Col<T>& keys) {
    return std::any_of(keys.begin(), keys.end(), [](T v) { return v == T(0); });
}

}  // namespace

// Distinct keys u (ascending) with counts(j) occurrences of u(j) and
// labels(i) = j + 1 where u(j) == keys(i).  NaN is refused before counts or
// labels are touched, a lone NaN included.  The distinct keys are found by
// hashing (one pass), and only they are sorted: O(n + K log K) for K
// distinct keys among n.
template <class T, class C>
arma::Col<T> uniquelabels(const arma::Col<T>& keys, arma::Col<C>& counts,
                          arma::Col<int>& labels) {
    if (keys.has_nan()) throw std::invalid_argument("unique(): detected NaN");
    const arma::uword n = keys.n_elem;
    if (haszero(keys)) {
        const arma::Col<T> u = arma::unique(keys);
        labels.zeros(n);
        counts.zeros(u.n_elem);
        for (arma::uword i = 0; i < n; ++i) {
            const arma::uword j = std::lower_bound(u.begin(), u.end(), keys(i)) - u.begin();
            labels(i) = static_cast<int>(j) + 1;
            counts(j) += 1;
        }
        return u;
    }
    // slot: first-seen position of each distinct key; rank: its sorted position.
    std::unordered_map<T, arma::uword> slot;
    std::vector<T> distinct;
    std::vector<arma::uword> seen(n);
    for (arma::uword i = 0; i < n; ++i) {
        const auto found = slot.emplace(keys(i), distinct.size());
        if (found.second) distinct.push_back(keys(i));
        seen[i] = found.first->second;
    }
    std::vector<arma::uword> order(distinct.size()), rank(distinct.size());
    for (arma::uword j = 0; j < order.size(); ++j) order[j] = j;
    std::sort(order.begin(), order.end(),
              [&](arma::uword a, arma::uword b) { return distinct[a] < distinct[b]; });
    arma::Col<T> u(distinct.size());
    for (arma::uword j = 0; j < order.size(); ++j) {
        rank[order[j]] = j;
        u(j) = distinct[order[j]];
    }
    labels.zeros(n);
    counts.zeros(u.n_elem);
    for (arma::uword i = 0; i < n; ++i) {
        const arma::uword j = rank[seen[i]];
        labels(i) = static_cast<int>(j) + 1;
        counts(j) += 1;
    }
    return u;
}

arma::Col<double> matuniq_(arma::Col<double> x, arma::Col<int>& counts, arma::Col<int>& labels) {
    return uniquelabels(x, counts, labels);
}

arma::Col<double> matuniq_(arma::Col<double> x, arma::Col<double>& counts,
                           arma::Col<int>& labels) {
    return uniquelabels(x, counts, labels);
}

arma::Col<int> matuniq_(arma::Col<int>& x, arma::Col<double>& counts, arma::Col<int>& labels) {
    return uniquelabels(x, counts, labels);
}

arma::Col<int> matuniq_(arma::Col<int> x, arma::Col<int>& counts, arma::Col<int>& labels) {
    return uniquelabels(x, counts, labels);
}

arma::Mat<double> matuniqm_(arma::Mat<double> X, arma::Col<double>& counts,
                            arma::Col<int>& labels) {
    // A matrix without rows has no keys (col() would view its null memory).
    const arma::Col<double> keys =
        X.n_rows == 0 && X.n_cols > 0 ? arma::Col<double>() : arma::Col<double>(X.col(0));
    const arma::Col<double> u = uniquelabels(keys, counts, labels);
    arma::Mat<double> R(u.n_elem, X.n_cols, arma::fill::zeros);
    for (arma::uword i = 0; i < X.n_rows; ++i) R.row(labels(i) - 1) = X.row(i);
    return R;
}

arma::Col<double> uniquec_(arma::Col<double> x, arma::Col<double>& counts,
                           arma::Col<double>& sorted, arma::Col<unsigned int>& order) {
    arma::Col<double> ascending = arma::sort(x);
    order = arma::sort_index(x) + 1;
    sorted = std::move(ascending);
    arma::Col<double> u(x.n_elem, arma::fill::zeros);
    u(0) = sorted(0);
    counts(0) = 1;
    arma::uword K = 1;
    for (arma::uword k = 1; k < sorted.n_elem; ++k) {
        if (sorted(k) != u(K - 1)) {
            u(K) = sorted(k);
            counts(K) = 1;
            ++K;
        } else {
            counts(K - 1) += 1;
        }
    }
    u.resize(K);
    counts.resize(K);
    return u;
}

arma::Mat<double> sortc_(arma::Mat<double> X, int col) {
    // A col below 1 wraps to a huge column number and fails the bound check.
    const arma::uword k = static_cast<arma::uword>(col) - 1u;
    if (k >= X.n_cols) throw std::out_of_range("Mat::col(): index out of bounds");
    if (X.n_rows == 0) return X;  // nothing to sort; col() would view null memory
    const arma::Col<double> key = X.col(k);
    arma::Col<double> ascending = arma::sort(key);
    const arma::Col<arma::uword> positions = arma::sort_index(key);
    arma::Mat<double> out = X.rows(positions);
    out.col(k) = ascending;
    return out;
}
