// Gibbs samplers of the Gaussian linear regression: on the error variance, on
// the error precision, and with one error variance per group of rows.  The log
// marginal likelihood is log f(y | theta*) + log prior(theta*) - log posterior
// ordinate(theta*) at the posterior means, the variance ordinate a
// Rao-Blackwell average over the kept draws and the coefficient ordinate exact.
#include "parametric/internal.h"

#include "blocks/blocks.h"
#include "distributions/distributions.h"
#include "rexchange/rexchange.h"

using parametric::crossbetagen;

// Each sweep draws beta given s2, then s2 given the new residuals. After the run, beta and s2 are
// averaged to the point where likelihood, prior and posterior ordinate are all evaluated; the
// terms in the log marginal likelihood must share that one point.
zelreg gaussreg_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> b0,
                 arma::Mat<double> B0, double s2mean, double s2sd, int burnin, int ndraws) {
    const sampling::run run("gaussreg_", burnin, ndraws);
    parametric::checkpriorcovariance("gaussreg_", B0);
    const int n = y.n_elem;
    double nu0;
    // Returns d0 and writes nu0. With s2mean 1 and s2sd 1, a = 3, so nu0 = 6 and d0 = 4, and IG(3,
    // 2) has mean 2 / (3 - 1) = 1.
    const double d0 = paramig_(s2mean, s2sd, nu0);
    const auto [B0inv, B0invb0] = parametric::precisionprior(b0, B0);
    // y and X stay fixed through the run, so the cross-products are formed once and each
    // coefficient draw reuses them.
    const arma::Col<double> Xty = X.t() * y;
    const arma::Mat<double> XtX = X.t() * X;

    double s2;
    // The start divides e'e by n - k, so X needs more rows than columns.
    arma::Col<double> beta = parametric::lsstart(y, X, s2);
    const arma::Col<double> none;
    double ord;
    const parametric::scaledraws d = parametric::scalerun(
        burnin, ndraws, 10000, "this is beta1", "this is s2", beta, s2,
        [&](arma::Col<double>& b, double& q, double& nu1, double& d1) {
            b = crossbetagen(Xty, n, XtX, q, B0invb0, B0inv, none, 0, ord);
            // The residuals use the b drawn just above, so the nu1 and d1 kept with a sweep belong
            // to that sweep's beta.
            q = s2reggen_(y - X * b, n, nu0, d0, nu1, d1);
        });

    arma::Mat<double> s2s(d.q);
    const arma::Col<double> betastar = arma::mean(d.beta, 1);
    const double s2star = arma::mean(s2s.row(0));
    arma::Row<double> w;
    // Averages the density of s2star over the (nu1, d1) of the kept sweeps; w receives the
    // weights, from which the numerical standard error is computed at the end.
    const double pdfs2 = pdfavg_(pdfig1r_(s2star, d.nu1 / 2.0, d.d1 / 2.0), w);
    double pdfb;
    // The joint ordinate factors into s2star given y times betastar given s2star and y. The second
    // factor is this full conditional, so one call with flag 1 gives it and the returned draw is
    // ignored.
    crossbetagen(Xty, n, XtX, s2star, B0invb0, B0inv, betastar, 1, pdfb);
    const double loglik = likreg_(y, X, betastar, s2star);
    const double priorbeta = pdfmvn1_(betastar, b0, B0inv);
    const double priors2 = pdfig1_(s2star, nu0 / 2.0, d0 / 2.0);

    zelreg out;
    out.beta = d.beta;
    out.s2 = std::move(s2s);
    parametric::keeps2terms(out, loglik, priorbeta, priors2, pdfb, pdfs2,
                            parametric::logmarg(loglik, priorbeta, priors2, pdfb, pdfs2));
    out.nse = margnse_(arma::Mat<double>(w), sampling::nselags);
    return out;
}

// Here nu0 and d0 are given directly, and the scale parameter q of the run is the precision h,
// inverted wherever the coefficient draw expects a variance.
zelreg gaussreg1_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> b0,
                  arma::Mat<double> B0, double nu0, double d0, int burnin, int ndraws) {
    const sampling::run run("gaussreg1_", burnin, ndraws);
    parametric::checkpriorcovariance("gaussreg1_", B0);
    const int n = y.n_elem;
    const auto [B0inv, B0invb0] = parametric::precisionprior(b0, B0);
    const arma::Col<double> Xty = X.t() * y;
    const arma::Mat<double> XtX = X.t() * X;

    double s2;
    arma::Col<double> beta = parametric::lsstart(y, X, s2);
    double h = 1.0 / s2;
    const arma::Col<double> none;
    double ord;
    const parametric::scaledraws d = parametric::scalerun(
        burnin, ndraws, 10000, "this is beta2", "this is om22inv", beta, h,
        [&](arma::Col<double>& b, double& q, double& nu1, double& d1) {
            b = crossbetagen(Xty, n, XtX, 1.0 / q, B0invb0, B0inv, none, 0, ord);
            q = tau2reggen_(y - X * b, n, nu0, d0, nu1, d1);
        });

    const arma::Col<double> betastar = arma::mean(d.beta, 1);
    // The mean of the precisions, not the inverse of the mean variance: draws 1 and 4 give hstar =
    // 2.5, a variance of 0.4, while their variances average 0.625.
    const double hstar = arma::mean(d.q);
    arma::Row<double> w;
    const double pdftau2 = pdfavg_(pdfg1r_(hstar, d.nu1 / 2.0, d.d1 / 2.0), w);
    double pdfb;
    crossbetagen(Xty, n, XtX, 1.0 / hstar, B0invb0, B0inv, betastar, 1, pdfb);
    const double loglik = likreg1_(y, X, betastar, hstar);
    const double priorbeta = pdfmvn1_(betastar, b0, B0inv);
    const double priortau2 = pdfg1_(hstar, nu0 / 2.0, d0 / 2.0);

    zelreg out;
    out.beta = d.beta;
    // Element by element, so the result holds variance draws although the ordinates above are on
    // the precision.
    out.s2 = 1.0 / d.q;
    parametric::keeptau2terms(out, loglik, priorbeta, priortau2, pdfb, pdftau2,
                              parametric::logmarg(loglik, priorbeta, priortau2, pdfb, pdftau2));
    out.nse = margnse_(arma::Mat<double>(w), sampling::nselags);
    return out;
}

// Alternates one coefficient draw on rows scaled to unit variance with one variance draw per
// group. All groups share the prior (nu0, d0).
zelreg gaussregh_(arma::Col<double> y, arma::Mat<double> X,
                  arma::field<arma::Col<unsigned int> > groups, arma::Col<double> b0,
                  arma::Mat<double> B0, double s2mean, double s2sd, int burnin, int ndraws) {
    const sampling::run run("gaussregh_", burnin, ndraws);
    parametric::checkpriorcovariance("gaussregh_", B0);
    const int k = X.n_cols;
    double nu0;
    const double d0 = paramig_(s2mean, s2sd, nu0);
    const arma::Mat<double> B0inv = arma::inv_sympd(B0);
    const arma::Col<double> B0invb0 = B0inv * b0;
    // One row per group with its first and last row index, both inclusive: groups of sizes 3 and 2
    // give (0, 2) and (3, 4).
    const arma::Mat<int> layout = grouplowupprowind(groups);
    const int G = layout.n_rows;

    double s2;
    arma::Col<double> beta = parametric::lsstart(y, X, s2);
    // Every group starts from the same pooled least-squares variance.
    arma::Col<double> s2g(G, arma::fill::value(s2)), nu1(G, arma::fill::zeros),
        d1(G, arma::fill::zeros);
    arma::Col<double> rowvar = xpnd_(s2g, layout);
    arma::Mat<double> betas(k, ndraws, arma::fill::zeros), s2s(G, ndraws, arma::fill::zeros),
        nu1s(G, ndraws, arma::fill::zeros), d1s(G, ndraws, arma::fill::zeros);
    const arma::Col<double> none;
    arma::Col<double> ys;
    arma::Mat<double> Xs;
    double ord;
    for (int g = 0; g < burnin + ndraws; ++g) {
        korvel::detail::pollinterrupt();
        // The rows scaled by 1/sd have unit error variance.
        parametric::weightrows(y, X, 1.0 / arma::sqrt(rowvar), ys, Xs);
        // The weights change each sweep, so the cross-products cannot be fixed beforehand as in
        // the samplers above; s2 is 1 because the scaling has already absorbed the variances.
        beta = parametric::betagen(ys, Xs, 1.0, B0invb0, B0inv, none, 0, ord);
        // Residuals of the unscaled data, since the group variances are on the scale of y.
        const arma::Col<double> e = y - X * beta;
        for (int j = 0; j < G; ++j) {
            const arma::Col<double> ej = e.rows(layout(j, 0), layout(j, 1));
            const int nj = layout(j, 1) - layout(j, 0) + 1;
            s2g(j) = s2reggen_(ej, nj, nu0, d0, nu1(j), d1(j));
        }
        // Carries the new group variances to the rows; without it the next coefficient draw would
        // still use the old weights.
        rowvar = xpnd_(s2g, layout);
        if (sampling::report(g, 1000)) {
            parametric::printprogress(g, "this is beta1", beta, "this is s2", s2g);
        }
        sampling::keep(g, burnin, betas, beta, s2s, s2g, nu1s, nu1, d1s, d1);
    }

    const arma::Col<double> betastar = arma::mean(betas, 1);
    const arma::Col<double> s2star = arma::mean(s2s, 1);
    arma::Row<double> w;
    // Given beta the group variances are independent, so their log densities add down each column,
    // leaving one joint value per kept draw. Summing must come before averaging, as the groups are
    // dependent once beta is averaged out.
    const arma::Row<double> lp = arma::sum(pdfig1vmm_(s2star, nu1s / 2.0, d1s / 2.0), 0);
    const double pdfs2 = pdfavg_(lp, w);
    const arma::Col<double> rowvarstar = xpnd_(s2star, layout);
    parametric::weightrows(y, X, 1.0 / arma::sqrt(rowvarstar), ys, Xs);
    double pdfb;
    parametric::betagen(ys, Xs, 1.0, B0invb0, B0inv, betastar, 1, pdfb);
    const arma::Col<double> fit = X * betastar;
    // Evaluated on the unscaled y with each row's own variance; the density of the scaled ys would
    // lack the Jacobian of the scaling.
    const double loglik = arma::accu(pdfnor1_(y, fit, rowvarstar));
    const double priorbeta = pdfmvn1_(betastar, b0, B0inv);
    double priors2 = 0.0;
    for (int j = 0; j < G; ++j) priors2 += pdfig1_(s2star(j), nu0 / 2.0, d0 / 2.0);

    zelreg out;
    out.beta = std::move(betas);
    out.s2 = std::move(s2s);
    parametric::keeps2terms(out, loglik, priorbeta, priors2, pdfb, pdfs2,
                            parametric::logmarg(loglik, priorbeta, priors2, pdfb, pdfs2));
    out.nse = margnse_(arma::Mat<double>(w), sampling::nselags);
    return out;
}
