// Multivariate normal and Student-t vectors, matrix normal, Wishart, inverse
// Wishart and Dirichlet draws, built from the scalar and vector variates.
// R denotes the upper Cholesky root, R'R = the matrix argument.
#include "distributions/distributions.h"

arma::Col<double> rndmvn1_(arma::Col<double> mu, arma::Mat<double> P) {
    arma::Mat<double> R = arma::chol(P);
    arma::Col<double> z = rndn_(mu.n_rows);
    // R x = z gives x the covariance (R'R)^-1 = P^-1.
    arma::Col<double> x = arma::solve(arma::trimatu(R), z);
    return mu + x;
}

arma::Col<double> rndmvt1_(double nu, arma::Col<double> mu, arma::Mat<double> P) {
    arma::Mat<double> R = arma::chol(P);
    arma::Col<double> z = rndn_(mu.n_rows);
    arma::Col<double> x = arma::solve(arma::trimatu(R), z);
    double s = std::sqrt(rndc_(nu) / nu);
    return x / s + mu;
}

arma::Col<double> rndmvn_(arma::Col<double> mu, arma::Mat<double> S) {
    arma::Mat<double> R = arma::chol(S);
    arma::Col<double> z = rndn_(mu.n_rows);
    return mu + R.t() * z;
}

arma::Col<double> rndmvt_(double nu, arma::Col<double> mu, arma::Mat<double> S) {
    arma::Mat<double> R = arma::chol(S);
    arma::Col<double> z = rndn_(mu.n_rows);
    arma::Col<double> y = R.t() * z;
    double s = std::sqrt(rndc_(nu) / nu);
    return y / s + mu;
}

arma::Mat<double> rmatn_(arma::Mat<double> M, arma::Mat<double> U, arma::Mat<double> V, int nr,
                         int nc) {
    arma::Mat<double> Z = rndn_(nr, nc);
    arma::Mat<double> A = arma::chol(U).t();
    arma::Mat<double> B = arma::chol(V);
    return M + A * Z * B;
}

arma::Mat<double> rndw_(double nu, arma::Mat<double> S) {
    // Bartlett: A lower triangular with N(0,1) below and sqrt(chi2(nu - i)) on
    // the diagonal; then R' A A' R is Wishart with nu degrees of freedom and
    // scale S.  Row i draws its normals before its chi-square.
    arma::uword p = S.n_rows;
    arma::Mat<double> A(p, p, arma::fill::zeros);
    for (arma::uword i = 0; i < p; ++i) {
        for (arma::uword j = 0; j < i; ++j) A(i, j) = rndn_();
        A(i, i) = std::sqrt(rndc_(nu - static_cast<double>(i)));
    }
    arma::Mat<double> T = A * A.t();
    arma::Mat<double> R = arma::chol(S);
    return R.t() * T * R;
}

arma::Mat<double> rndiw_(double nu, arma::Mat<double> S) {
    arma::Mat<double> Q = arma::inv(S);
    arma::Mat<double> W = rndw_(nu, Q);
    return arma::inv(W);
}

arma::Col<double> randiric_(arma::Col<double> a) {
    arma::Col<double> g(a.n_elem, arma::fill::zeros);
    for (arma::uword i = 0; i < a.n_elem; ++i)
        if (a(i) != 0.0) g(i) = rndg_(a(i));
    return g / arma::accu(g);
}

arma::Col<double> rndiric_(arma::Col<double> a) {
    arma::Col<double> g = rndg_(a);
    return g / arma::accu(g);
}
