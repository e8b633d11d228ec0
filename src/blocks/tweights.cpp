// Student-t errors as a scale mixture of normals: the per-observation weight
// draws and the draws of the degrees of freedom from a grid.
#include "blocks/blocks.h"
#include "distributions/distributions.h"

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

namespace studentt {

void checkdf(const char* who, double nu) {
    if (!(nu > 0.0) || !std::isfinite(nu))
        throw std::invalid_argument(std::string(who) +
                                    ": the degrees of freedom must be positive and finite");
}

double drawgrid(const char* who, const arma::Col<double>& grid, const arma::Col<double>& prior,
                const std::function<double(double)>& loglik, arma::Col<double>& prob) {
    const arma::uword G = grid.n_elem;
    // The whole grid is checked before the first likelihood evaluation. This also guarantees that
    // 0 is not a grid value, which the test on drawn below relies on.
    for (arma::uword g = 0; g < G; ++g) checkdf(who, grid(g));
    arma::Col<double> ll(G, arma::fill::zeros);
    for (arma::uword g = 0; g < G; ++g) ll(g) = loglik(grid(g));
    const double M = ll.max();
    // Subtracting the maximum keeps the exponentials from all underflowing. Log-likelihoods of
    // -1000 and -1002 would both become 0; shifted, they give 1 and 0.135, or about 0.88 and 0.12
    // after normalising under equal priors. The shift cancels in the division by total.
    prob = prior % arma::exp(ll - M);
    const double total = arma::accu(prob);
    // Catches prior weights that are all zero as well as NaN or infinite sums, before prob is
    // divided by total.
    if (!(total > 0.0) || !std::isfinite(total))
        throw std::invalid_argument(std::string(who) +
                                    ": the grid has no point of positive, finite posterior "
                                    "weight (check the prior weights)");
    prob /= total;
    const double drawn = discret1_(grid, prob, 1)(0);
    // A return of 0 can only mean that no point was selected, since grid values are positive.
    if (drawn != 0.0) return drawn;
    // Rounding left the total below the uniform: take the last point that
    // carries probability.
    arma::uvec positive = arma::find(prob > 0.0);
    // total > 0 was established above, so at least one entry is positive and the index is valid.
    return grid(positive(positive.n_elem - 1));
}

}  // namespace studentt

arma::Col<double> lamreggen_(arma::Col<double> y, int n, arma::Mat<double> X,
                             arma::Col<double> beta, double s2, double nu) {
    studentt::checkdf("lamreggen_", nu);
    arma::Col<double> e = y - X * beta;
    // Large residuals get small weights: with nu = 4 and s2 = 1, e = 0 gives q = 4 and a mean
    // lambda of 5/4, while e = 4 gives q = 20 and a mean of 5/20.
    arma::Col<double> q = e % e / s2 + nu;
    arma::Col<double> v = rndc_(n, nu + 1.0);
    // lambda_i ~ Gamma((nu + 1)/2, rate (nu + e_i^2/s2)/2).
    arma::Col<double> lambda = v / q;
    // The square root is returned because it is the factor that multiplies a row of y and X to
    // give errors of variance s2.
    return arma::sqrt(lambda);
}

// Uses the Student-t likelihood with the observation weights integrated out, so the draw of nu
// does not depend on the current weights. prob returns the normalised posterior over the grid.
double nureggen_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta,
                 double s2, arma::Col<double> grid, arma::Col<double> prior,
                 arma::Col<double>& prob) {
    return studentt::drawgrid("nureggen_", grid, prior,
                    [&](double nu) { return likregt_(y, X, beta, s2, nu); }, prob);
}

// Works like nureggen_ but on the binary t-link likelihood, which has no scale parameter, so nu is
// drawn without conditioning on latent data.
double nubinreggen_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta,
                    arma::Col<double> grid, arma::Col<double> prior,
                    arma::Col<double>& prob) {
    return studentt::drawgrid("nubinreggen_", grid, prior,
                    [&](double nu) { return likbinregt_(y, X, beta, nu); }, prob);
}
