// Gibbs samplers of the Student-t linear regression as a scale mixture of
// normals, y_i = x_i beta + e_i, e_i | lambda_i ~ N(0, tau2 / lambda_i),
// lambda_i ~ Gamma(nu/2, rate nu/2): with nu fixed, and with nu drawn on a
// grid.  The ordinates of the log marginal likelihood are Rao-Blackwell
// averages over the main run and reduced runs.
#include "parametric/internal.h"

#include "blocks/blocks.h"
#include "distributions/distributions.h"
#include "rexchange/rexchange.h"

#include <cmath>

namespace parametric {

tmodel maketmodel(const arma::Col<double>& y, const arma::Mat<double>& X,
                  const arma::Col<double>& b0, const arma::Mat<double>& B0, double s2mean,
                  double s2sd) {
    const precisionform p = precisionprior(b0, B0);
    tmodel m{y, X, p.B0invb0, p.B0inv, 0.0, 0.0};
    // paramig_ returns d0 and writes nu0 through its last argument, so both prior parameters are
    // filled by this one call.
    m.d0 = paramig_(s2mean, s2sd, m.nu0);
    return m;
}

// One block of the sweep: draws the mixing weights given the incoming beta, rescales the rows by
// them, and draws beta from the resulting regression with constant variance. ys and Xs go out
// because tau2step needs the rows scaled by the same weights.
arma::Col<double> weightedbetastep(const tmodel& m, const arma::Col<double>& beta, double tau2,
                                   double nu, const arma::Col<double>& betastar, int flag,
                                   double& ord, arma::Col<double>& ys, arma::Mat<double>& Xs) {
    const int n = m.y.n_elem;
    const arma::Col<double> w = lamreggen_(m.y, n, m.X, beta, tau2, nu);
    parametric::weightrows(m.y, m.X, w, ys, Xs);
    return parametric::betagen(ys, Xs, tau2, m.B0invb0, m.B0inv, betastar, flag, ord);
}

double tau2step(const tmodel& m, const arma::Col<double>& ys, const arma::Mat<double>& Xs,
                const arma::Col<double>& beta, double& nu1, double& d1) {
    // After the scaling the errors share the variance tau2: with lambda = 4 the raw error has
    // variance tau2 / 4, and doubling the row brings it back to tau2. ys and Xs must come from the
    // same sweep as beta.
    const arma::Col<double> e = ys - Xs * beta;
    return s2reggen_(e, static_cast<int>(ys.n_elem), m.nu0, m.d0, nu1, d1);
}

arma::Row<double> betaordinates(const tmodel& m, arma::Col<double>& beta, double tau2star,
                                double nu, const arma::Col<double>& betastar, int sweeps) {
    arma::Row<double> lp(sweeps, arma::fill::zeros);
    arma::Col<double> ys;
    arma::Mat<double> Xs;
    for (int r = 0; r < sweeps; ++r) {
        korvel::detail::pollinterrupt();
        // beta is overwritten and feeds the next pass, so the chain moves while tau2 and nu stay
        // fixed; lp(r) takes the density of betastar given the weights of this pass.
        beta = weightedbetastep(m, beta, tau2star, nu, betastar, 1, lp(r), ys, Xs);
    }
    return lp;
}

void tordinates(const arma::Row<double>& lptau2, const arma::Row<double>& lpb, double& pdftau2,
                double& pdfb, arma::Mat<double>& H) {
    // Row 0 belongs to tau2 and row 1 to beta. Both inputs need the same length, or the row
    // assignments fail.
    H.zeros(2, lpb.n_elem);
    arma::Row<double> w0, w1;
    pdftau2 = pdfavg_(lptau2, w0);
    H.row(0) = w0;
    pdfb = pdfavg_(lpb, w1);
    H.row(1) = w1;
}

void tterms(const tmodel& m, const arma::Col<double>& b0, const arma::Col<double>& betastar,
            double tau2star, double nu, double& loglik, double& priorbeta, double& priortau2) {
    loglik = likregt_(m.y, m.X, betastar, tau2star, nu);
    priorbeta = pdfmvn1_(betastar, b0, m.B0inv);
    priortau2 = pdfig1_(tau2star, m.nu0 / 2.0, m.d0 / 2.0);
}

}  // namespace parametric

using parametric::tmodel;
using parametric::maketmodel;
using parametric::weightedbetastep;
using parametric::tau2step;
using parametric::betaordinates;
using parametric::tordinates;
using parametric::tterms;

zelreg tregnufixed_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> b0,
                    arma::Mat<double> B0, double s2mean, double s2sd, double nu, int prtint,
                    int burnin, int ndraws) {
    const sampling::run run("tregnufixed_", burnin, ndraws);
    parametric::checkpriorcovariance("tregnufixed_", B0);
    const tmodel m = maketmodel(y, X, b0, B0, s2mean, s2sd);

    double tau2;
    arma::Col<double> beta = parametric::lsstart(y, X, tau2);
    const arma::Col<double> none;
    arma::Col<double> ys;
    arma::Mat<double> Xs;
    double ord;
    const parametric::scaledraws d = parametric::scalerun(
        burnin, ndraws, prtint, "this is beta", "this is tau2", beta, tau2,
        [&](arma::Col<double>& b, double& q, double& nu1, double& d1) {
            // The order matters: the beta step fills ys and Xs, which the tau2 step then reads. b
            // and q are updated in place and carry the state between sweeps.
            b = weightedbetastep(m, b, q, nu, none, 0, ord, ys, Xs);
            q = tau2step(m, ys, Xs, b, nu1, d1);
        });

    arma::Mat<double> tau2s(d.q);
    const arma::Col<double> betastar = arma::mean(d.beta, 1);
    const double tau2star = arma::mean(tau2s.row(0));
    const arma::Row<double> lptau2 = pdfig1r_(tau2star, d.nu1 / 2.0, d.d1 / 2.0);
    double pdftau2, pdfb, loglik, priorbeta, priortau2;
    arma::Mat<double> H;
    tordinates(lptau2, betaordinates(m, beta, tau2star, nu, betastar, ndraws), pdftau2, pdfb, H);
    tterms(m, b0, betastar, tau2star, nu, loglik, priorbeta, priortau2);
    const double logmarg = (loglik + priorbeta + priortau2) - (pdftau2 + pdfb);

    zelreg out;
    out.beta = d.beta;
    // Error variance of the t distribution, tau2 nu / (nu - 2), finite only for nu > 2: nu = 4
    // doubles tau2. It must be computed before tau2s is moved out below.
    out.s2 = tau2s * nu / (nu - 2.0);
    out.tau2 = std::move(tau2s);
    parametric::keeptau2terms(out, loglik, priorbeta, priortau2, pdfb, pdftau2, logmarg);
    out.nse = margnse_(H, sampling::nselags);
    return out;
}

zelreg treg_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> b0,
             arma::Mat<double> B0, double s2mean, double s2sd, arma::Col<double> nugrid,
             arma::Col<double> nuprior, int burnin, int ndraws) {
    const sampling::run run("treg_", burnin, ndraws);
    parametric::checkpriorcovariance("treg_", B0);
    const int k = X.n_cols, L = nugrid.n_elem;
    const tmodel m = maketmodel(y, X, b0, B0, s2mean, s2sd);

    double tau2;
    arma::Col<double> beta = parametric::lsstart(y, X, tau2);
    arma::Mat<double> betas(k, ndraws, arma::fill::zeros), tau2s(1, ndraws, arma::fill::zeros),
        s2s(1, ndraws, arma::fill::zeros), nus(1, ndraws, arma::fill::zeros),
        probs(L, ndraws, arma::fill::zeros);
    const arma::Col<double> none;
    arma::Col<double> ys, prob;
    arma::Mat<double> Xs;
    double ord, nu1, d1;
    for (int g = 0; g < burnin + ndraws; ++g) {
        korvel::detail::pollinterrupt();
        // nu is drawn from beta and tau2 without the mixing weights, and weightedbetastep then
        // redraws the weights under the new nu. Together these steps draw nu and the weights as
        // one block, so the weights must not be drawn ahead of nu.
        const double nu = nureggen_(y, X, beta, tau2, nugrid, nuprior, prob);
        beta = weightedbetastep(m, beta, tau2, nu, none, 0, ord, ys, Xs);
        tau2 = tau2step(m, ys, Xs, beta, nu1, d1);
        sampling::keep(g, burnin, betas, beta, tau2s, tau2, s2s, tau2 * nu / (nu - 2.0), nus, nu,
                       probs, prob);
    }

    const arma::Col<double> betastar = arma::mean(betas, 1);
    const double tau2star = arma::mean(tau2s.row(0));
    const arma::Col<double> pbar = arma::mean(probs, 1);
    // nu* is the grid point with the highest average probability, not the mean of the draws, so it
    // lies on the grid: averages 0.2, 0.5, 0.3 give istar = 1, the second point.
    const int istar = maxindc_(pbar)(0);
    const double nustar = nugrid(istar);

    // Reduced run 1 (nu = nu*): the scale ordinate.
    arma::Row<double> lp1(ndraws, arma::fill::zeros);
    for (int r = 0; r < ndraws; ++r) {
        korvel::detail::pollinterrupt();
        beta = weightedbetastep(m, beta, tau2, nustar, none, 0, ord, ys, Xs);
        tau2 = tau2step(m, ys, Xs, beta, nu1, d1);
        // nu1 and d1 come from this pass, after the new beta, so each term is the density of
        // tau2star given that beta and its weights.
        lp1(r) = pdfig1_(tau2star, nu1 / 2.0, d1 / 2.0);
    }
    // Reduced run 2 (nu = nu*, tau2 = tau2*): the coefficient ordinate.
    const arma::Row<double> lpb = betaordinates(m, beta, tau2star, nustar, betastar, ndraws);
    double pdftau2, pdfb, loglik, priorbeta, priortau2;
    arma::Mat<double> H;
    tordinates(lp1, lpb, pdftau2, pdfb, H);
    tterms(m, b0, betastar, tau2star, nustar, loglik, priorbeta, priortau2);
    // The ordinate of nu on the grid is its average probability pbar(istar), set against the prior
    // mass of the same point. nuprior enters as it is given, so the constant is right only if it
    // sums to one.
    const double logmarg = (loglik + priorbeta + priortau2 + std::log(nuprior(istar))) -
                           (std::log(pbar(istar)) + pdftau2 + pdfb);

    zelreg out;
    out.beta = std::move(betas);
    out.tau2 = std::move(tau2s);
    out.s2 = std::move(s2s);
    out.nu = std::move(nus);
    out.nuprob = std::move(probs);
    parametric::keeptau2terms(out, loglik, priorbeta, priortau2, pdfb, pdftau2, logmarg);
    out.nse = margnse_(H, sampling::nselags);
    return out;
}
