// Latent data of binary responses: z_i > 0 exactly when y_i = 1, drawn from
// the truncated normal (probit) or Student-t (t link) by inversion.
#include "blocks/blocks.h"
#include "distributions/distributions.h"

namespace {

// A uniform position in (0, F) for y = 0 and in (F, 1) for y = 1, F the
// probability of the region z <= 0.
arma::Col<double> truncatedposition(const arma::Col<double>& u, const arma::Col<double>& F,
                                    const arma::Col<double>& y) {
    return (u % F) % (1.0 - 2.0 * y) + (F + u) % y;
}

}  // namespace

arma::Col<double> zgenbinprobit_(arma::Col<double> y, int n, arma::Col<double> mu,
                                 arma::Col<double> w) {
    arma::Col<double> a = mu % w;
    arma::Col<double> u = rndu_(n, 1);
    arma::Col<double> F = cdfn_(arma::Mat<double>(-a));
    arma::Col<double> t = truncatedposition(u, F, y);
    return cdfninv_(t) / w + mu;
}

arma::Col<double> zgenbintprobit_(arma::Col<double> y, int n, arma::Col<double> mu,
                                  double nu) {
    arma::Col<double> u = rndu_(n, 1);
    arma::Col<double> F = cdftv_(arma::Col<double>(-mu), nu);
    arma::Col<double> t = truncatedposition(u, F, y);
    return mu + cdftinv_(t, nu);
}
