// Dirichlet-process mixture over observation means and variances: the
// normal-inverse-gamma draw of every cluster's (mu, s2) given the allocation.
#include "blocks/blocks.h"
#include "distributions/distributions.h"

#include <cmath>
#include <stdexcept>
#include <string>

arma::Mat<double> regdpmuis2ilamgen_(arma::Col<double> e, arma::Col<int> labels,
                                     arma::Col<double> counts, double h, double nu0,
                                     double d0, arma::Mat<double>& theta,
                                     arma::Col<double>& sd, arma::Col<double>& invsd) {
    const int K = labels.max();
    const arma::uword n = labels.n_elem;
    if (labels.min() < 1)
        throw std::invalid_argument("regdpmuis2ilamgen_: cluster labels must lie in 1.." +
                                    std::to_string(K) + ", got " +
                                    std::to_string(labels.min()));
    const arma::uword Kn = K;
    // Per cluster: members, sum and sum of squares of the residuals.
    arma::Col<double> members(Kn, arma::fill::zeros), sum(Kn, arma::fill::zeros),
        ssq(Kn, arma::fill::zeros);
    for (arma::uword i = 0; i < n; ++i) {
        const int k = labels(i);
        members(k - 1) += 1.0;
        sum(k - 1) += e(i);
        ssq(k - 1) += e(i) * e(i);
    }
    arma::Mat<double> out(2, Kn, arma::fill::zeros);
    for (arma::uword k = 0; k < Kn; ++k) {
        const double nk = members(k);
        // S_k = e'(I + h 11')^-1 e = e'e - h/(1 + n_k h) (sum e)^2.
        const double w = h / (1.0 + nk * h);
        const double S = ssq(k) - w * sum(k) * sum(k);
        const double s2 = rndig_((nk + nu0) / 2.0, (S + d0) / 2.0);
        const double V = s2 / (nk + 1.0 / h);
        const double mu = V * sum(k) / s2 + rndn_() * std::sqrt(V);
        out(0, k) = mu;
        out(1, k) = s2;
    }
    for (arma::uword i = 0; i < n; ++i) {
        const int k = labels(i);
        theta(i, 0) = out(0, k - 1);
        theta(i, 1) = out(1, k - 1);
    }
    sd = arma::sqrt(arma::Col<double>(theta.col(1)));
    invsd = 1.0 / sd;
    return out;
}
