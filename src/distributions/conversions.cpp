// Conversions between prior moments and distribution parameters.  A pair
// (nu, delta) means shape nu/2 and rate delta/2 for a gamma, shape nu/2 and
// scale delta/2 for an inverse gamma.
#include "distributions/distributions.h"


// Inverse gamma with mean m and sd s: a = m^2/s^2 + 2, nu = 2a,
// delta = 2(a - 1)m.
double paramig_(double m, double s, double& nu) {
    const double a = (m * m) / (s * s) + 2;
    nu = a + a;
    return 2 * ((a - 1) * m);
}

// Gamma with mean m and sd s: nu = 2 m^2/s^2, delta = 2 m/s^2.
double paramg_(double m, double s, double& nu) {
    const double b = m / (s * s);
    nu = 2 * (m * b);
    return 2 * b;
}

arma::Col<double> paramgv_(arma::Col<double> m, arma::Col<double> s, arma::Col<double>& nu) {
    const arma::Col<double> b = m / (s % s);
    nu = 2 * (m % b);
    return 2 * b;
}

// Mean and sd of a gamma in (nu, delta) form.
double gammsd_(double nu, double delta, double& sd) {
    const double h = 0.5 * delta;
    const double mean = (0.5 * nu) / h;
    sd = std::sqrt(mean / h);
    return mean;
}

arma::Col<double> gammsdv_(arma::Col<double> nu, arma::Col<double> delta, arma::Col<double>& sd) {
    const arma::Col<double> h = 0.5 * delta;
    arma::Col<double> mean = (0.5 * nu) / h;
    sd = arma::sqrt(mean / h);
    return mean;
}

// Mean and sd of an inverse gamma in (nu, delta) form; a moment that does not
// exist is reported on standard output and given as NaN.
double igammsd_(double nu, double delta, double& sd) {
    const double k = 0.5 * nu;
    double mean = R_NaN;
    if (k <= 1)
        korvel::detail::consolewrite("the mean does not exist for nu/2 <= 1\n");
    else
        mean = (0.5 * delta) / (k - 1);
    if (k <= 2) {
        korvel::detail::consolewrite("the std. dev does not exist for nu/2 <= 2\n");
        sd = R_NaN;
    } else {
        sd = std::sqrt(mean * mean / (k - 2));
    }
    return mean;
}

// Marginal means and sds of a Dirichlet distribution with parameters a.
arma::Col<double> diricms_(arma::Col<double> a, arma::Col<double>& sd) {
    const double a0 = arma::accu(a);
    arma::Col<double> mean = a / a0;
    const arma::Col<double> q = ((1 + a) % a) / ((a0 + 1) * a0);
    sd = arma::sqrt(q - mean % mean);
    return mean;
}

// Wishart scale R with nu degrees of freedom whose inverse has mean M:
// R = ((nu - p - 1) M)^-1.
arma::Mat<double> paramwish_(double nu, arma::Mat<double> M) {
    const int p = static_cast<int>(M.n_cols);
    const double g = (nu - p) - 1;
    return arma::inv_sympd(g * M);
}

// Splits the Wishart of paramwish_ into an inverse-gamma part (nu, 1/r11) and
// a normal-gamma part (v = -r21/r11, S = R22 - r21 r12/r11, nu - 1).
arma::Mat<double> paramwishtoigamnorgam_(double nu, arma::Mat<double> M, arma::Mat<double>& R,
                                         double& nuig, double& deltaig, arma::Col<double>& v,
                                         arma::Mat<double>& S, double& nung) {
    const arma::uword p = M.n_cols;
    R = paramwish_(nu, std::move(M));
    const double r11 = R(0, 0);
    const arma::uword q = p - 1;
    const arma::Col<double> r21 = R(arma::span(1, q), 0);
    const arma::Row<double> r12 = R(0, arma::span(1, q));
    const arma::Mat<double> R22 = R(arma::span(1, q), arma::span(1, q));
    arma::Mat<double> out = R22 - (r21 * r12) / r11;
    nuig = nu;
    deltaig = 1 / r11;
    v = (-(1 / r11)) * r21;
    S = out;
    nung = nu - 1;
    return out;
}

// Monte Carlo mean and variance of log(sigma^2) for sigma^2 inverse gamma
// with mean m and sd s, from 10000 draws.
double psiprior_(double m, double s, double& var) {
    const double alpha = (m * m) / (s * s) + 2;
    const double shape = (alpha + alpha) * 0.5;
    const double scale = (2 * ((alpha - 1) * m)) * 0.5;
    const arma::Col<double> lx = arma::log(rndig_(10000, shape, scale));
    const double sd = arma::stddev(lx);
    var = sd * sd;
    return arma::mean(lx);
}
