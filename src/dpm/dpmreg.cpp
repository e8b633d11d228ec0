// Two-sided Dirichlet-process scale-mixture sampler of the smoothness-prior
// spline regression: separate mixtures (and scales) left and right of the
// cut-off, one coefficient vector, one smoothness precision per block.  The
// run is built on the smoothness-prior samplers' frame (checks, priors,
// stores, smoothness ordinate, result members) and parts (cross-products of
// the weighted data, coefficient and scale draws), each side's mixture run by
// the mixture steps of one part.
#include "dpm/dpm.h"
#include "blocks/blocks.h"
#include "distributions/distributions.h"
#include "smoothing/smoothing.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {
const char* const dpmwho = "dpmregnufixedlamk1_";
const int dpmprintevery = 1000;  // sweeps between progress blocks
const int dpmorderings = 2500;   // random orderings per side in the likelihood
}

// The mixture steps of both sides in order (left, then right); f receives
// the two concentration ordinates.
void dpmsides_(std::vector<smoothpart>& parts, std::vector<dpmscalemix>& mix,
               const arma::Col<double>& tau2, double nu, double aalpha, double balpha, int flag,
               const arma::Col<double>& alphastar, arma::Col<double>& f) {
    for (std::size_t s = 0; s < parts.size(); ++s)
        f(s) = dpmmixsteps_(parts[s], mix[s], tau2(s), nu, aalpha, balpha, flag, alphastar(s));
}

// Carry-over of both sides to the next sweep.
void dpmsidescarry_(const std::vector<smoothpart>& parts, std::vector<dpmscalemix>& mix,
                    const arma::Col<double>& beta) {
    for (std::size_t s = 0; s < parts.size(); ++s) dpmmixcarry_(parts[s], mix[s], beta);
}

void dpmprintsweep_(int g, const arma::Col<double>& tau2, const smoothframe& f,
                    const std::vector<dpmscalemix>& mix) {
    f.printsweep(g, "tau2", tau2);
    sampling::print("this is alpha0", mix[0].alpha);
    sampling::print("this is number of clusters to the left of tau");
    sampling::print(std::to_string(mix[0].counts.n_elem));
    sampling::print("this is alpha1", mix[1].alpha);
    sampling::print("this is number of clusters to the right of tau");
    sampling::print(std::to_string(mix[1].counts.n_elem));
    sampling::print(sampling::asterisks);
}

void dpmprintmeans_(const smoothframe& f, const arma::Col<double>& alphastar) {
    f.printmeans("tau2");
    sampling::print("alpha0", alphastar(0));
    sampling::print("alpha1", alphastar(1));
    sampling::print(sampling::asterisks);
}

void dpmprintreduced_(const std::string& run, int r) {
    sampling::print("this is g in " + run + " reduced run" + std::to_string(r + 1));
}

zelreg dpmregnufixedlamk1_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta0r_,
                           arma::field<arma::Col<double> > beta0ls, arma::Mat<double> A0inv_,
                           arma::field<arma::Mat<double> >, arma::Mat<double>,
                           arma::field<arma::Mat<double> >,
                           arma::field<arma::Mat<double> > cholA0invls, arma::Col<int> kf,
                           double s2mean, double s2sd, int nsplit, arma::Col<double> lam0,
                           arma::Col<double> lamsd, arma::Col<double> lamc, double alphamean,
                           double alphasd, double nu, int burnin, int ndraws,
                           double& ordjoint) {
    // Every setting is checked before the first draw.
    smoothcheckdata_(y, X, beta0r_, dpmwho);
    smoothchecksplit_(nsplit, y.n_elem, dpmwho);
    double aalpha = 0.0, balpha = 0.0;
    dpmalphaprior_(alphamean, alphasd, nu, dpmwho, aalpha, balpha);
    smoothframe f(dpmwho, beta0r_, beta0ls, A0inv_, cholA0invls, kf, s2mean, s2sd, lam0, lamsd,
                  lamc, burnin, ndraws, 2, 3);
    const int n = static_cast<int>(y.n_elem), m = ndraws;

    // Start: one joint conjugate draw on the whole sample; one cluster per side.
    arma::Col<double> beta;
    arma::Col<double> tau2 = f.startdraw(smoothcrossprod_(X, y), n, beta);
    std::vector<smoothpart> parts = smoothparts_(y, X, nsplit);
    std::vector<dpmscalemix> mix(2);
    for (std::size_t s = 0; s < 2; ++s) {
        mix[s].m = parts[s].X * beta;
        mix[s].lambda.ones(parts[s].y.n_elem);
    }

    // Main run.
    arma::Mat<double> alphastore(2, m, arma::fill::zeros);
    arma::Col<double> fa(2), noalpha(2, arma::fill::zeros);
    double ord = 0.0;
    for (int g = 0; g < burnin + m; ++g) {
        dpmsides_(parts, mix, tau2, nu, aalpha, balpha, 0, noalpha, fa);
        smoothsweep_(parts, f, beta, tau2);
        if (sampling::report(g, dpmprintevery)) dpmprintsweep_(g, tau2, f, mix);
        f.keep(g, beta, tau2);
        if (g >= burnin) {
            alphastore(0, g - burnin) = mix[0].alpha;
            alphastore(1, g - burnin) = mix[1].alpha;
        }
        dpmsidescarry_(parts, mix, beta);
    }

    // Posterior means and the smoothness ordinate; the prior fixed at lam*.
    f.posteriormeans();
    const arma::Col<double> alphastar = arma::mean(alphastore, 1);
    dpmprintmeans_(f, alphastar);
    const double pdflam = f.smoothordinate();
    f.fixprior();

    // First reduced run: ordinate of (tau20, tau21).
    const double pdftau2 = f.reducedrun(1, [&](int r) {
        dpmsides_(parts, mix, tau2, nu, aalpha, balpha, 0, alphastar, fa);
        beta = smoothpartsbeta_(parts, tau2, f, f.betastar, 0, ord);
        const double lp = smoothscalestep_(parts, beta, f, tau2, true, f.scalestar);
        if (sampling::report(r, dpmprintevery)) {
            dpmprintreduced_("first", r);
            sampling::print("this is pdftau2", lp);
            sampling::print(sampling::asterisks);
        }
        dpmsidescarry_(parts, mix, beta);
        return lp;
    });

    // Second reduced run, scales fixed at their means: the joint ordinate of
    // (alpha0, alpha1, beta) is the mean of f0 f1 exp(lb) over the sweeps;
    // pdfb averages the coefficient ordinates lb alone.
    arma::Row<double> lb(m);
    ordjoint = f.reducedrun(2, [&](int r) {
        dpmsides_(parts, mix, f.scalestar, nu, aalpha, balpha, 1, alphastar, fa);
        beta = smoothpartsbeta_(parts, f.scalestar, f, f.betastar, 1, lb(r));
        if (sampling::report(r, dpmprintevery)) {
            dpmprintreduced_("second", r);
            sampling::print("this is pdfalph0", fa(0));
            sampling::print("this is pdfalph1", fa(1));
            sampling::print("this is pdfb", lb(r));
            sampling::print(sampling::asterisks);
        }
        dpmsidescarry_(parts, mix, beta);
        return (std::log(fa(0)) + std::log(fa(1))) + lb(r);
    });
    arma::Row<double> w;
    const double pdfb = pdfavg_(lb, w);

    // Likelihood at the posterior means, each side with its own orderings;
    // ordering r of the left side is paired with ordering r of the right.
    const double loglik = dpmloglik_(parts, f, alphastar, nu, dpmorderings);
    const double prioralpha =
        pdfg1_(alphastar(0), aalpha, balpha) + pdfg1_(alphastar(1), aalpha, balpha);
    zelreg r = dpmresult_(f, nu, loglik, prioralpha, pdflam, pdftau2, pdfb);
    r.logmarg = smoothlogmarg_({r.loglik, r.priorbeta, r.priorlam, r.priortau2, r.prioralpha},
                               {r.pdflam, r.pdftau2, ordjoint});
    return r;
}

zelreg dpmregnufixedlamk1_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta0r_,
                           arma::field<arma::Col<double> > beta0ls, arma::Mat<double> A0inv_,
                           arma::field<arma::Mat<double> > A0invls, arma::Mat<double> A0_,
                           arma::field<arma::Mat<double> > A0ls,
                           arma::field<arma::Mat<double> > cholA0invls, arma::Col<int> kf,
                           double s2mean, double s2sd, int nsplit, arma::Col<double> lam0,
                           arma::Col<double> lamsd, arma::Col<double> lamc, double alphamean,
                           double alphasd, double nu, int burnin, int ndraws) {
    double ordjoint = 0.0;
    return dpmregnufixedlamk1_(std::move(y), std::move(X), std::move(beta0r_), std::move(beta0ls),
                               std::move(A0inv_), std::move(A0invls), std::move(A0_),
                               std::move(A0ls), std::move(cholA0invls), std::move(kf), s2mean,
                               s2sd, nsplit, std::move(lam0), std::move(lamsd), std::move(lamc),
                               alphamean, alphasd, nu, burnin, ndraws, ordjoint);
}
