// Categorical draws by inversion of the cumulative probabilities (one uniform
// per draw), uniform integers with and without replacement, and one draw
// through Rcpp's sample().
#include "distributions/distributions.h"

int rng::category(const arma::Col<double>& cs, const arma::Col<double>& p, arma::uword K,
                  double u) {
    for (arma::uword j = 0; j < K; ++j)
        if (u < cs(j)) return static_cast<int>(j);
    // The uniform lies at or above the last cumulative sum (rounding of
    // probabilities that add up to 1): the last category that can occur.
    for (arma::uword j = K; j-- > 0;)
        if (p(j) > 0.0) return static_cast<int>(j);
    return -1;
}

int discret1_(arma::Col<int> v, arma::Col<double> p) {
    arma::Col<double> cs = arma::cumsum(p);
    double u = rndu_();
    int j = rng::category(cs, p, v.n_rows, u);
    return j < 0 ? 0 : v(j);
}

arma::Col<double> discret1_(arma::Col<double> v, arma::Col<double> p, int m) {
    rng::checkcount("discret1_", m);
    arma::Col<double> cs = arma::cumsum(p);
    arma::Col<double> x(m, arma::fill::zeros);
    for (int k = 0; k < m; ++k) {
        int j = rng::category(cs, p, v.n_rows, rndu_());
        if (j >= 0) x(k) = v(j);
    }
    return x;
}

arma::Col<double> discret3_(arma::Col<double> v, arma::Col<double> p, int m) {
    rng::checkcount("discret3_", m);
    arma::Col<double> cs = arma::cumsum(p);
    arma::Col<double> x(m, arma::fill::zeros);
    for (int k = 0; k < m; ++k) {
        int j = rng::category(cs, p, p.n_rows, rndu_());
        if (j >= 0) x(k) = v(j);
    }
    return x;
}

arma::Col<double> rng::equalprobs(const char* routine, int K) {
    checkcount(routine, K);
    arma::Col<double> p(K);
    p.fill(1.0 / K);
    return p;
}

arma::Col<double> discret1_(arma::Col<double> v, int m) {
    return discret1_(v, rng::equalprobs("discret1_", v.n_rows), m);
}

arma::Col<int> discrete1_(int K, int m) {
    arma::Col<double> p = rng::equalprobs("discrete1_", K);
    rng::checkcount("discrete1_", m);
    arma::Col<double> cs = arma::cumsum(p);
    arma::Col<int> x(m, arma::fill::zeros);
    for (int k = 0; k < m; ++k) x(k) = rng::category(cs, p, p.n_rows, rndu_()) + 1;
    return x;
}

namespace {

// The category of column i of P (cumulative sums CS) for the uniform u; -1
// when P has no rows (whose columns cannot be viewed: their memory is null).
int columncategory(const arma::Mat<double>& CS, const arma::Mat<double>& P, arma::uword i,
                   double u) {
    if (P.n_rows == 0) return -1;
    return rng::category(CS.unsafe_col(i), P.unsafe_col(i), P.n_rows, u);
}

}  // namespace

arma::Col<double> discret3_(arma::Mat<double> P) {
    arma::Mat<double> CS = arma::cumsum(P);
    arma::Col<double> x(P.n_cols, arma::fill::zeros);
    for (arma::uword i = 0; i < P.n_cols; ++i) x(i) = columncategory(CS, P, i, rndu_()) + 1;
    return x;
}

arma::Col<double> discret3_(arma::Mat<double> V, arma::Mat<double> P) {
    arma::Mat<double> CS = arma::cumsum(P);
    arma::Col<double> x(P.n_cols, arma::fill::zeros);
    for (arma::uword i = 0; i < P.n_cols; ++i) {
        int j = columncategory(CS, P, i, rndu_());
        if (j >= 0) x(i) = V(j, i);
    }
    return x;
}

arma::Mat<double> discret3_(arma::Mat<double> V, arma::Col<double> p, int m) {
    rng::checkcount("discret3_", m);
    arma::Col<double> cs = arma::cumsum(p);
    arma::Mat<double> X(m, V.n_cols, arma::fill::zeros);
    for (int k = 0; k < m; ++k) {
        int j = rng::category(cs, p, p.n_rows, rndu_());
        if (j >= 0) X.row(k) = V.row(j);
    }
    return X;
}

int discret1rcpp_(Rcpp::Vector<13, Rcpp::PreserveStorage> x, arma::Col<double> p) {
    Rcpp::NumericVector probs(p.begin(), p.end());
    rng::Scope scope;
    Rcpp::IntegerVector drawn = Rcpp::sample(x, 1, true, probs);
    return drawn[0];
}

arma::Col<double> rndint_(int k, int n) {
    arma::Mat<double> U = rndu_(n, 1);
    arma::Col<double> x(n);
    for (int i = 0; i < n; ++i) x(i) = std::ceil(k * U(i));
    return x;
}

arma::Col<double> rndint1_(arma::Col<double> x, int n) {
    arma::Col<double> I = rndint_(x.n_rows, n);
    arma::Col<double> y(n);
    for (int i = 0; i < n; ++i) y(i) = x(static_cast<arma::sword>(I(i)) - 1);
    return y;
}

// Draws k elements of x without replacement: each draw takes a uniform
// position in the pool of the elements not yet drawn and removes it.
template <class T>
arma::Col<T> drawwithoutreplacement(arma::Col<T> pool, int k) {
    rng::checkcount("rndintwr_", k);
    arma::uword N = pool.n_rows;
    arma::Col<T> x(k, arma::fill::zeros);
    for (int i = 0; i < k; ++i) {
        arma::sword j = rndint_(static_cast<int>(N) - i) - 1;
        x(i) = pool(j);
        pool.shed_row(j);
    }
    return x;
}

arma::Col<int> rndintwr_(arma::Col<int> x, int k) { return drawwithoutreplacement(x, k); }

arma::Col<unsigned int> rndintwr_(arma::Col<unsigned int> x, int k) {
    return drawwithoutreplacement(x, k);
}
