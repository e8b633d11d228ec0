// Dirichlet-process mixture over observation means and variances: the
// mixture steps of one part of the data, and the sampler of the
// smoothness-prior spline regression whose errors follow that mixture.
#include "dpm/dpm.h"
#include "blocks/blocks.h"
#include "distributions/distributions.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

// ---------------------------------------------------------------------------
// Mixture steps of one part
// ---------------------------------------------------------------------------

void dpmcheckkappa_(double kappa, const std::string& who) {
    if (!(kappa > 0.0 && std::isfinite(kappa)))
        throw std::invalid_argument(who + ": kappa, the variance ratio of the base measure's "
                                    "means, must be positive and finite, got " +
                                    std::to_string(kappa));
}

double dpmmeanvarsteps_(smoothpart& part, dpmmeanvarmix& mix, double aalpha, double balpha,
                        int flag, double astar) {
    const arma::Col<double> e = sregdpmuis2igen_(part.y, mix.m, mix.theta, mix.kappa, mix.nu0,
                                                 mix.delta0, mix.alpha, mix.counts, mix.labels);
    if (mix.thetai.n_rows != e.n_elem || mix.thetai.n_cols != 2) mix.thetai.set_size(e.n_elem, 2);
    mix.clusters = regdpmuis2ilamgen_(e, mix.labels, mix.counts, mix.kappa, mix.nu0, mix.delta0,
                                      mix.thetai, mix.sd, mix.invsd);
    const double eta = udpmgen_(mix.thetai, mix.clusters, mix.alpha);
    double ord = 0.0;
    mix.alpha = alphadpmgen_(mix.thetai, mix.clusters, eta, aalpha, balpha, flag, astar, ord);
    // Standardised data: (y_i - mu_i) / sd_i and x_i / sd_i.
    part.c = smoothcrossprod_(part.X, arma::Col<double>(part.y - mix.thetai.col(0)), mix.invsd);
    return ord;
}

void dpmmeanvarcarry_(const smoothpart& part, dpmmeanvarmix& mix, const arma::Col<double>& beta) {
    mix.m = part.X * beta;
    std::swap(mix.theta, mix.thetai);
}
