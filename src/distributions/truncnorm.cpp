// Normal draws truncated to (a, b) or to (-inf, b) by inversion: one uniform
// per value, mapped through the standard normal distribution function and its
// inverse.  The second parameter is a variance.
#include "distributions/distributions.h"

#include <Rmath.h>


double rng::truncstd(double za, double zb, double u) {
    // In the upper half 1 - Phi(z) loses its digits: draw the mirror image
    // from the lower half, x = -Phi^-1(Phi(-za) - u (Phi(-za) - Phi(-zb))).
    if (za > 0.0) return -truncstd(-zb, -za, 1.0 - u);
    double Fa = cdfn_(za);
    double Fb = cdfn_(zb);
    double z;
    if (Fb < 1e-300) {
        // Far lower tail, where Phi underflows: p = Fb (1 - (1 - u)(1 - Fa/Fb))
        // on the log scale.
        double lFa = Rf_pnorm5(za, 0.0, 1.0, 1, 1);
        double lFb = Rf_pnorm5(zb, 0.0, 1.0, 1, 1);
        double lp = lFb + std::log1p(-(1.0 - u) * (1.0 - std::exp(lFa - lFb)));
        z = Rf_qnorm5(lp, 0.0, 1.0, 1, 1);
    } else {
        z = cdfninv_((Fb - Fa) * u + Fa);
    }
    // Rounding must not carry the value out of the support.
    if (z < za) z = za;
    if (z > zb) z = zb;
    return z;
}

arma::Mat<double> rng::truncmatrix(const arma::Mat<double>& M, const arma::Mat<double>& SD,
                                   const arma::Mat<double>& ZA, const arma::Mat<double>& ZB) {
    arma::Mat<double> U = rndu_(M.n_rows, M.n_cols);
    arma::Mat<double> X(M.n_rows, M.n_cols);
    for (arma::uword i = 0; i < X.n_elem; ++i)
        X(i) = SD(i) * truncstd(ZA(i), ZB(i), U(i)) + M(i);
    return X;
}

void rng::reportunordered() { korvel::detail::consolewrite("a is not smaller than b\n"); }

double rndnab_(double mu, double s2, double a, double b) {
    double sd = std::sqrt(s2);
    if (!(a < b)) {
        rng::reportunordered();
        return 0.0;
    }
    double u = rndu_();
    return sd * rng::truncstd((a - mu) / sd, (b - mu) / sd, u) + mu;
}

double rndnna_(double mu, double s2, double b) {
    double sd = std::sqrt(s2);
    double u = rndu_();
    return sd * rng::truncstd(R_NegInf, (b - mu) / sd, u) + mu;
}

arma::Mat<double> rndnab_(arma::Mat<double> M, arma::Mat<double> S2, double a, double b) {
    arma::Mat<double> SD = arma::sqrt(S2);
    arma::Mat<double> ZA = (a - M) / SD;
    arma::Mat<double> ZB = (b - M) / SD;
    if (!(b > a)) {
        rng::reportunordered();
        return arma::Mat<double>(M.n_rows, M.n_cols, arma::fill::zeros);
    }
    return rng::truncmatrix(M, SD, ZA, ZB);
}

arma::Mat<double> rng::truncbelow(const arma::Mat<double>& M, const arma::Mat<double>& SD,
                                  const arma::Mat<double>& B) {
    arma::Mat<double> ZB = (B - M) / SD;
    arma::Mat<double> ZA(M.n_rows, M.n_cols);
    ZA.fill(R_NegInf);
    return truncmatrix(M, SD, ZA, ZB);
}

arma::Mat<double> rndnna_(arma::Mat<double> M, double s2, double b) {
    arma::Mat<double> SD(M.n_rows, M.n_cols);
    SD.fill(std::sqrt(s2));
    arma::Mat<double> B(M.n_rows, M.n_cols);
    B.fill(b);
    return rng::truncbelow(M, SD, B);
}

arma::Mat<double> rndnna_(arma::Mat<double> M, arma::Mat<double> S2, double b) {
    arma::Mat<double> B(M.n_rows, M.n_cols);
    B.fill(b);
    return rng::truncbelow(M, arma::sqrt(S2), B);
}

arma::Mat<double> rndnna_(arma::Mat<double> M, arma::Mat<double> S2, arma::Mat<double> B) {
    return rng::truncbelow(M, arma::sqrt(S2), B);
}
