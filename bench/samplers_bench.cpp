// Benchmark entry for bench/samplers.R: runs one smoothness-prior sampler of
// the installed korvel library on a given design and times it.
// [[Rcpp::depends(RcppArmadillo)]]
// [[Rcpp::plugins(cpp17)]]
#include "smoothing/smoothing.h"

#include <chrono>

// [[Rcpp::export]]
Rcpp::List benchsampler(std::string which, arma::vec y, arma::mat X, arma::mat A0inv,
                        arma::ivec kf, Rcpp::List blocks, double s2mean, double s2sd, double nu,
                        int n0, int m) {
    // The length of kf sets the number of blocks, so blocks needs a precision matrix for each
    // entry: kf = (5, 4) reads blocks[0] and blocks[1].
    const arma::uword L = kf.n_elem;
    arma::field<arma::vec> beta0ls(L);
    arma::field<arma::mat> A0invls(L), A0ls(L), cholA0invls(L);
    for (arma::uword j = 0; j < L; ++j) {
        A0invls(j) = Rcpp::as<arma::mat>(blocks[j]);
        // Both this inverse and the Cholesky factor need a positive definite matrix; Armadillo
        // throws otherwise, which ends the run before any timing.
        A0ls(j) = arma::inv_sympd(A0invls(j));
        cholA0invls(j) = arma::chol(A0invls(j));
        beta0ls(j).zeros(kf(j));
    }
    // One vector of ones serves as three separate arguments of the sampler call, so its length
    // must stay L.
    const arma::vec beta0r(X.n_cols, arma::fill::zeros), lam(L, arma::fill::ones);
    const arma::Col<int> sizes = arma::conv_to<arma::Col<int> >::from(kf);
    const arma::mat A0 = arma::inv_sympd(A0inv);
    // Started after the inverses and factors are formed, so their cost stays out of the timing.
    const auto start = std::chrono::steady_clock::now();
    // Any string other than "gaussian" selects the second sampler, the only one that receives nu.
    zelreg r = which == "gaussian"
                   ? gaussregnclamk_(y, X, beta0r, beta0ls, A0inv, A0invls, A0, A0ls,
                                     cholA0invls, sizes, s2mean, s2sd, lam, lam, lam, n0, m)
                   : tregnufixedlamk_(y, X, beta0r, beta0ls, A0inv, A0invls, A0, A0ls,
                                      cholA0invls, sizes, s2mean, s2sd, lam, lam, lam, nu, n0, m);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return Rcpp::List::create(Rcpp::Named("seconds") = seconds,
                              Rcpp::Named("logmarg") = r.logmarg, Rcpp::Named("nse") = r.nse);
}
