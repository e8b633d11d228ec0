// Gibbs sampler of the probit regression by data augmentation: latent
// utilities z_i ~ N(x_i beta, 1) with y_i = 1 exactly when z_i > 0.
#include "parametric/internal.h"

#include "blocks/blocks.h"
#include "distributions/distributions.h"
#include "rexchange/rexchange.h"

zelreg binprobit_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> b0,
                  arma::Mat<double> B0, int burnin, int ndraws) {
    const sampling::run run("binprobit_", burnin, ndraws);
    parametric::checkpriorcovariance("binprobit_", B0);
    const int n = y.n_elem, k = X.n_cols;
    const auto [B0inv, B0invb0] = parametric::precisionprior(b0, B0);
    const arma::Mat<double> XtX = X.t() * X;
    const arma::Col<double> ones(n, arma::fill::ones);

    // Least squares on the 0/1 responses serves only as a starting point for the chain.
    arma::Col<double> beta = arma::solve(X, y);
    arma::Mat<double> betas(k, ndraws, arma::fill::zeros), b1s(k, ndraws, arma::fill::zeros);
    const arma::Col<double> none;
    arma::Col<double> b1;
    arma::Mat<double> B1, B1inv;
    double ord;
    for (int g = 0; g < burnin + ndraws; ++g) {
        korvel::detail::pollinterrupt();
        const arma::Col<double> z = zgenbinprobit_(y, n, X * beta, ones);
        const arma::Col<double> Xtz = X.t() * z;
        // The error variance is fixed at 1 because y determines only the signs of z, which would
        // leave the scale of beta free. Flag 0 asks for no ordinate, so the evaluation point can
        // be empty; b1 returns the conditional mean of this sweep.
        beta = betareggen1_(Xtz, n, XtX, k, 1.0, B0invb0, B0inv, none, 0, b1, B1, B1inv, ord);
        sampling::keep(g, burnin, betas, beta, b1s, b1);
    }

    const arma::Col<double> betastar = arma::mean(betas, 1);
    // The full conditional of beta given z has the same precision in every sweep.
    const arma::Mat<double> P = XtX + B0inv;
    arma::Row<double> lp(ndraws, arma::fill::zeros), w;
    // Rao-Blackwell ordinate: the normal density of beta given z, evaluated at beta* and then
    // averaged over the sweeps. The stored means b1s suffice, since z enters only through them.
    for (int j = 0; j < ndraws; ++j) lp(j) = pdfmvn1_(betastar, b1s.col(j), P);
    const double pdfb = pdfavg_(lp, w);
    const double loglik = likbinprob_(y, X, betastar);
    const double priorbeta = pdfmvn1_(betastar, b0, B0inv);

    zelreg out;
    out.beta = std::move(betas);
    parametric::keepterms(out, loglik, priorbeta, pdfb, (loglik + priorbeta) - pdfb);
    out.nse = margnse_(arma::Mat<double>(w), sampling::nselags);
    return out;
}
