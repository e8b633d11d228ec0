// The mixture steps the Dirichlet-process samplers share: one pass of the
// scale mixture and of the mean-and-variance mixture on one part of the data
// with their carry-over to the next sweep, the gamma prior of the
// concentration and the likelihood with the mixture integrated out.
#include "dpm/dpm.h"
#include "dpm/internal.h"
#include "blocks/blocks.h"
#include "distributions/distributions.h"

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace dpm {

// ---------------------------------------------------------------------------
// Scale-mixture steps of one part
// ---------------------------------------------------------------------------

double scalesteps(sampling::datapart& part, scalemix& mix, double tau2, double nu, double aalpha,
                  double balpha, int flag, double astar) {
    // Allocation reads the fitted values in mix.m and the concentration left by the previous
    // sweep, so mix.m must be filled before the first call. The new clusters then give the weights
    // part.w.
    dpscale::reallocate(mix.clusters, part.y, mix.m, tau2, nu, mix.alpha);
    dpscale::drawvalues(mix.clusters, nu, part.w);
    const arma::uword n = part.y.n_elem, K = mix.clusters.counts.n_elem;
    // eta is drawn given the current alpha, so it has to come before the line that overwrites
    // mix.alpha. K is read after the reallocation and therefore counts the new clusters.
    const double eta = dpscale::etadraw(n, mix.alpha);
    double ord = 0.0;
    mix.alpha = dpscale::alphadraw(n, K, eta, aalpha, balpha, flag, astar, ord);
    // The cross-products come last because they use the weights just drawn; the coefficient draw
    // that follows in the sweep works from part.c.
    part.c = sampling::crossprod(part.bands, part.X, part.y, part.w);
    return ord;
}

// Call this after beta is drawn: it refreshes the fitted values that the next scalesteps allocates
// against.
void scalecarry(const sampling::datapart& part, scalemix& mix, const arma::Col<double>& beta) {
    sampling::fitted(part, beta, mix.m);
}

// ---------------------------------------------------------------------------
// Shared pieces of the mixture samplers
// ---------------------------------------------------------------------------

void alphaprior(double alphamean, double alphasd, const std::string& who, double& aalpha,
                double& balpha) {
    // Both moments are checked first, so that a refusal names the user's setting and not a
    // quantity derived from it.
    sampling::checkpositive(alphamean, "the prior mean alphamean", who);
    sampling::checkpositive(alphasd, "the prior standard deviation alphasd", who);
    // paramg_ gives the (nu, delta) form: shape nu/2, rate delta/2.
    double nu = 0.0;
    // paramg_ returns delta and writes nu through its last argument, so nu is valid only after
    // this statement. A mean of 2 with standard deviation 1 gives nu = 8 and delta = 4, hence
    // shape 4 and rate 2.
    balpha = paramg_(alphamean, alphasd, nu) * 0.5;
    aalpha = nu * 0.5;
    const std::string from = "alphamean and alphasd";
    // Two valid moments can still give an extreme shape or rate, for example when alphasd is tiny
    // beside alphamean, so the derived values are checked too.
    korvel::detail::checkshape(aalpha, "the gamma shape of alpha", from, who);
    korvel::detail::checkderived(balpha, "the gamma rate of alpha", from, who);
}

// Adds the check of nu for the samplers that take it; nu plays no part in the gamma prior itself.
void alphaprior(double alphamean, double alphasd, double nu, const std::string& who, double& aalpha,
                double& balpha) {
    alphaprior(alphamean, alphasd, who, aalpha, balpha);
    sampling::checknu(nu, who);
}

// The estimates come as a callback so that the first progress line appears before the long
// computation starts. They are log values, one per ordering; w is filled for pdfavg_ and dropped.
double mixloglik(const std::function<arma::Row<double>()>& estimates) {
    sampling::print("calculating log-likelihood ...");
    const arma::Row<double> lk = estimates();
    sampling::print("done ");
    sampling::print("calculating marginal likelihood and various summaries ");
    arma::Row<double> w;
    return pdfavg_(lk, w);
}

double mixloglik(const std::vector<sampling::datapart>& parts, const sampling::frame& f,
                 const arma::Col<double>& alphastar, double nu, int orderings) {
    // Capturing by reference is sound because the callback runs before this call returns.
    return mixloglik([&] {
        arma::Row<double> lk;
        for (std::size_t p = 0; p < parts.size(); ++p) {
            const arma::Row<double> lp = likdp3_(parts[p].y, parts[p].X * f.betastar,
                                                 f.scalestar(p), alphastar(p), nu, orderings);
            // Parts are independent given the parameters, so their logs add element by element:
            // (-10, -12) and (-20, -21) give (-30, -33). The first part is assigned because lk
            // starts empty and += needs equal sizes.
            if (p == 0) lk = lp;
            else lk += lp;
        }
        return lk;
    });
}

// ---------------------------------------------------------------------------
// Mean-and-variance mixture steps of one part
// ---------------------------------------------------------------------------

void checkkappa(double kappa, const std::string& who) {
    // The negated form also refuses NaN, for which every comparison is false.
    if (!(kappa > 0.0 && std::isfinite(kappa)))
        throw std::invalid_argument(who +
                                    ": kappa, the variance ratio of the base measure's "
                                    "means, must be positive and finite, got " +
                                    toolkit::describe(kappa));
}

// Runs allocation, cluster values, eta, alpha and cross-products in that order, each step using
// the results of those before it. Allocation is given mix.theta while the new values go to
// mix.thetai; meanvarcarry exchanges the two.
double meanvarsteps(sampling::datapart& part, meanvarmix& mix, double aalpha, double balpha,
                    int flag, double astar) {
    const arma::Col<double> e = sregdpmuis2igen_(part.y, mix.m, mix.theta, mix.kappa, mix.nu0,
                                                 mix.delta0, mix.alpha, mix.counts, mix.labels);
    // Resized only when the shape differs, so later sweeps reuse the storage that the swap in
    // meanvarcarry hands back.
    if (mix.thetai.n_rows != e.n_elem || mix.thetai.n_cols != 2) mix.thetai.set_size(e.n_elem, 2);
    mix.clusters = regdpmuis2ilamgen_(e, mix.labels, mix.counts, mix.kappa, mix.nu0, mix.delta0,
                                      mix.thetai, mix.sd, mix.invsd);
    const double eta = udpmgen_(mix.thetai, mix.clusters, mix.alpha);
    double ord = 0.0;
    mix.alpha = alphadpmgen_(mix.thetai, mix.clusters, eta, aalpha, balpha, flag, astar, ord);
    // Standardised data: (y_i - mu_i) / sd_i and x_i / sd_i.
    part.c = sampling::crossprod(part.bands, part.X, arma::Col<double>(part.y - mix.thetai.col(0)),
                                  mix.invsd);
    return ord;
}

void meanvarcarry(const sampling::datapart& part, meanvarmix& mix, const arma::Col<double>& beta) {
    sampling::fitted(part, beta, mix.m);
    // Swapping avoids a copy and makes this sweep's values the ones the next allocation reads.
    // Afterwards mix.thetai holds older values, so read the current ones before this call.
    std::swap(mix.theta, mix.thetai);
}

}  // namespace dpm
