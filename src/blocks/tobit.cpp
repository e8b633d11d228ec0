// Multivariate tobit: the censored components of z ~ N(mu, P^-1) redrawn one
// at a time from their full conditionals truncated to (-inf, 0).
#include "blocks/blocks.h"
#include "distributions/distributions.h"

#include <cmath>

int fcdn_(arma::Col<double> x, arma::Col<double> mu, arma::Mat<double> unused,
          arma::Mat<double> P, int j, double& mean, double& sd) {
    const arma::uword p = P.n_cols;
    const arma::uword w = static_cast<arma::uword>(j - 1);
    const double pww = P(w, w);
    sd = std::sqrt(1.0 / pww);
    if (p == 1) {
        mean = mu(0);
        return j - 1;
    }
    // mean = mu_w - (1/P_ww) sum_{i != w} P_iw (x_i - mu_i).
    arma::Col<double> coef = -P.col(w) / pww;
    arma::Col<double> dev = x - mu;
    coef.shed_row(w);
    dev.shed_row(w);
    mean = mu(w) + arma::dot(coef, dev);
    return j - 1;
}

arma::Col<double> zigenmvtobit_(arma::Col<double> z, arma::Col<double> censored,
                                arma::Col<double> mu, arma::Mat<double> unused,
                                arma::Mat<double> P, arma::Col<double> zstar, int flag,
                                double& ordinate) {
    arma::Col<double> out = z;
    for (arma::uword c = 0; c < censored.n_elem; ++c) {
        double m = 0.0, s = 0.0;
        const int w = fcdn_(out, mu, unused, P, static_cast<int>(censored(c)), m, s);
        out(w) = rndnna_(m, s * s, 0.0);
        if (flag == 1) {
            // Log density of N(m, s^2) truncated to (-inf, 0) at z*.
            const double u = (zstar(w) - m) / s;
            ordinate += -0.9189385332046727 - std::log(s) - u * u / 2.0 - std::log(cdfn_(-m / s));
        }
    }
    return out;
}
