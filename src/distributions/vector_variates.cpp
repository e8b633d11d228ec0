// Columns and matrices of independent draws from R's stream.  A matrix holds,
// column by column, exactly the values one column of rows x columns draws
// would hold, and consumes the stream in the same way.
#include "distributions/distributions.h"

// Fills columns and matrices with independent uniform, normal, beta, chi-square and gamma draws by
// passing the memory and element count to the rng fillers. The t, inverse-gamma, ranged-uniform
// and rate-scaled gamma versions transform those basic draws. Functions that call a filler
// directly hold an rng::Scope while drawing. Overloads taking a column or matrix of parameters get
// the result's shape from that argument and use one parameter per element.
arma::Col<double> rndu_(int n) {
    rng::checkcount("rndu_", n);
    arma::Col<double> u(n);
    // Opened after the size check and allocation, so an exception from either leaves before the
    // scope exists.
    rng::Scope scope;
    rng::unif(u.memptr(), u.n_elem);
    return u;
}

arma::Col<double> rndn_(int n) {
    rng::checkcount("rndn_", n);
    arma::Col<double> z(n);
    rng::Scope scope;
    rng::norm(z.memptr(), z.n_elem);
    return z;
}

arma::Col<double> rndb_(int n, double a, double b) {
    rng::checkcount("rndb_", n);
    arma::Col<double> x(n);
    rng::Scope scope;
    rng::beta(x.memptr(), x.n_elem, a, b);
    return x;
}

arma::Col<double> rndb_(int n, double a, int b) { return rndb_(n, a, static_cast<double>(b)); }

arma::Col<double> rndc_(int n, double df) {
    rng::checkcount("rndc_", n);
    arma::Col<double> w(n);
    rng::Scope scope;
    rng::chisq(w.memptr(), w.n_elem, df);
    return w;
}

// All n normals are drawn before the n chi-squares, so interleaving them would change the values
// for a given seed. With z = 1, w = 2 and nu = 8 the result is 1 / sqrt(0.25) = 2.
arma::Col<double> rndt_(int n, double nu) {
    arma::Col<double> z = rndn_(n);
    arma::Col<double> w = rndc_(n, nu);
    return z / arma::sqrt(w / nu);
}

arma::Col<double> rndig_(int n, double a, double b) {
    rng::checkcount("rndig_", n);
    arma::Col<double> g(n);
    {
        rng::Scope scope;
        rng::gamma(g.memptr(), g.n_elem, a);
    }
    return b / g;
}

arma::Mat<double> rng::drawmatrix(const char* routine, int nr, int nc) {
    checkcount(routine, nr);
    checkcount(routine, nc);
    // The dimensions go in as doubles because a product such as 50000 x 50000 would overflow an
    // int.
    const korvel::detail::storesize draws = {"draws", double(nr), double(nc)};
    korvel::detail::checkstores({draws}, routine);
    return korvel::detail::makestore(draws, [&] { return arma::Mat<double>(nr, nc); });
}

arma::Mat<double> rndu_(int nr, int nc) {
    arma::Mat<double> U = rng::drawmatrix("rndu_", nr, nc);
    rng::Scope scope;
    rng::unif(U.memptr(), U.n_elem);
    return U;
}

arma::Mat<double> rndu1_(int nr, int nc, double a, double b) {
    arma::Mat<double> U = rndu_(nr, nc);
    // Maps u to a + u (b - a): a = 2, b = 5 and u = 0.5 give 3.5.
    double d = b - a;
    return U * d + a;
}

arma::Mat<double> rndn_(int nr, int nc) {
    arma::Mat<double> Z = rng::drawmatrix("rndn_", nr, nc);
    rng::Scope scope;
    rng::norm(Z.memptr(), Z.n_elem);
    return Z;
}

arma::Mat<double> rndb_(int nr, int nc, double a, double b) {
    arma::Mat<double> X = rng::drawmatrix("rndb_", nr, nc);
    rng::Scope scope;
    rng::beta(X.memptr(), X.n_elem, a, b);
    return X;
}

arma::Mat<double> rndc_(int nr, int nc, double df) {
    arma::Mat<double> W = rng::drawmatrix("rndc_", nr, nc);
    rng::Scope scope;
    rng::chisq(W.memptr(), W.n_elem, df);
    return W;
}

arma::Mat<double> rndg_(int nr, int nc, double a) {
    arma::Mat<double> G = rng::drawmatrix("rndg_", nr, nc);
    rng::Scope scope;
    rng::gamma(G.memptr(), G.n_elem, a);
    return G;
}

// b acts as a rate: a draw of 2 with b = 4 becomes 0.5.
arma::Mat<double> rndg_(int nr, int nc, double a, double b) { return rndg_(nr, nc, a) / b; }

arma::Mat<double> rndig_(int nr, int nc, double a, double b) { return b / rndg_(nr, nc, a); }

arma::Col<double> rndg_(arma::Col<double> a) {
    arma::Col<double> g(a.n_elem);
    rng::Scope scope;
    for (arma::uword i = 0; i < a.n_elem; ++i) rng::gamma(&g(i), 1, a(i));
    return g;
}

arma::Col<double> rndc_(arma::Col<double> df) {
    arma::Col<double> w(df.n_elem);
    rng::Scope scope;
    for (arma::uword i = 0; i < df.n_elem; ++i) rng::chisq(&w(i), 1, df(i));
    return w;
}

arma::Mat<double> rndg_(arma::Mat<double> A) {
    arma::Mat<double> G(A.n_rows, A.n_cols);
    rng::Scope scope;
    // The explicit Col selects the one-column overload, since a Mat would select this function
    // again. That overload opens its own Scope inside the one held here, so scopes must nest.
    for (arma::uword j = 0; j < A.n_cols; ++j) G.col(j) = rndg_(arma::Col<double>(A.col(j)));
    return G;
}

arma::Mat<double> rndc_(arma::Mat<double> DF) {
    arma::Mat<double> W(DF.n_rows, DF.n_cols);
    rng::Scope scope;
    for (arma::uword j = 0; j < DF.n_cols; ++j) W.col(j) = rndc_(arma::Col<double>(DF.col(j)));
    return W;
}
