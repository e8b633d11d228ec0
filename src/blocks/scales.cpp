// Variance, precision and smoothness-precision draws from their gamma and
// inverse-gamma full conditionals.
#include "blocks/blocks.h"
#include "distributions/distributions.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

// One Gamma(nu1/2, 1) variate after checking that the conditional law is proper.
double gammaconditional(const char* who, double nu1, double d1) {
    // The comparisons are written as negations so that NaN is rejected too. A prior with nu0 = 0
    // and d0 = 0 passes as long as n is positive and the residuals are not all zero.
    if (!(nu1 > 0.0) || !std::isfinite(nu1) || !(d1 > 0.0) || !std::isfinite(d1))
        throw std::invalid_argument(std::string(who) +
                                    ": the conditional gamma law needs a positive, finite "
                                    "shape n + nu0 and rate d1 (got nu1 = " +
                                    toolkit::describe(nu1) + ", d1 = " + toolkit::describe(d1) + ")");
    // The variate has unit rate; callers bring in d1/2 themselves, by dividing for a precision or
    // by inverting for a variance.
    return rndg_(nu1 / 2.0);
}

}  // namespace

// Makes no draw: it returns the updated d1 and hands back nu1 through the reference.
double s2regupdate_(arma::Col<double> e, int n, double nu0, double d0, double& nu1) {
    nu1 = n + nu0;
    return arma::dot(e, e) + d0;
}

double s2reggen_(arma::Col<double> e, int n, double nu0, double d0, double& nu1,
                 double& d1) {
    return s2reggen_(arma::dot(e, e), n, nu0, d0, nu1, d1);
}

double s2reggen_(double ssr, int n, double nu0, double d0, double& nu1, double& d1) {
    nu1 = n + nu0;
    d1 = ssr + d0;
    const double g = gammaconditional("s2reggen_", nu1, d1);
    // Dividing the rate by the gamma variate gives an inverse-gamma draw. With n = 10, nu0 = 4,
    // ssr = 6 and d0 = 2, nu1 is 14 and d1 is 8, so the result is 4 / g with g of shape 7.
    return (d1 / 2.0) / g;
}

double tau2reggen_(arma::Col<double> e, int n, double nu0, double d0, double& nu1,
                   double& d1) {
    // This call also sets nu1, so it must come before the gamma draw that reads it.
    d1 = s2regupdate_(std::move(e), n, nu0, d0, nu1);
    const double g = gammaconditional("tau2reggen_", nu1, d1);
    return g / (d1 / 2.0);
}

// The blocks of beta lie end to end, kf(j) values each, and offset moves past one block per pass.
// nu1, d1 and lam are written by index and must already hold L values.
arma::Col<double> lamstgen_(arma::Col<double> beta, arma::field<arma::Col<double> > b0,
                            arma::field<arma::Mat<double> > R, arma::Col<int> kf,
                            arma::Col<double> nu0, arma::Col<double> d0, int L,
                            arma::Col<double> c, arma::Col<double>& nu1,
                            arma::Col<double>& d1, arma::Col<double>& lam) {
    arma::Col<double> lamst(L > 0 ? L : 0, arma::fill::zeros);
    int offset = 0;
    for (int j = 0; j < L; ++j) {
        const double cj = c(j);
        // The check precedes the square root and the division by cj. The block number in the
        // message counts from 0.
        if (!(cj > 0.0) || !std::isfinite(cj))
            throw std::invalid_argument("lamstgen_: the divisor of smoothness block " +
                                        std::to_string(j) + " must be positive and finite");
        const int size = kf(j);
        arma::Col<double> betaj = beta.rows(offset, offset + size - 1);
        // v'v = (beta_j - b0_j)' K_j (beta_j - b0_j) / c_j with K_j = R_j'R_j.
        arma::Col<double> v = (R(j) * (betaj - b0(j))) / std::sqrt(cj);
        const double draw = tau2reggen_(v, size, nu0(j), d0(j), nu1(j), d1(j));
        // The draw is the precision multiplier of K_j / c_j, so dividing by c_j gives the
        // multiplier of K_j itself.
        lam(j) = draw / cj;
        lamst(j) = draw;
        offset += size;
    }
    return lamst;
}

double s2treggensn_(arma::Col<double> y, int n, arma::Mat<double> X, arma::Col<double> beta,
                    arma::Col<double> z, double delta0, double w, double nu0, double d0,
                    double& nu1, double& d1) {
    nu1 = n + nu0;
    arma::Col<double> e = y - X * beta - delta0 * z;
    const double ez = arma::dot(e, z);
    // Equals d0 + e'(I + w zz')^-1 e by the Sherman-Morrison formula, which is what remains when
    // the coefficient of z, normal around delta0 with variance w s2, is integrated out. For e = z
    // = (1, 1) and w = 1 the data part is 2 - 4/3 = 2/3.
    d1 = (d0 + arma::dot(e, e)) - w * ez * ez / (w * arma::dot(z, z) + 1.0);
    const double g = gammaconditional("s2treggensn_", nu1, d1);
    return (d1 / 2.0) / g;
}
