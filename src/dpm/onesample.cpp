// One-sample Dirichlet-process scale-mixture sampler of the smoothness-prior
// spline regression: one mixture of the error scales over all observations,
// one scale tau2, one concentration alpha, one smoothness precision per
// block.  Built on the smoothness-prior samplers' frame and parts, with the
// mixture steps of one part of the data below.
#include "dpm/dpm.h"
#include "blocks/blocks.h"
#include "distributions/distributions.h"

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {
const char* const onewho = "dpmregnufixedlamk_";
const int oneprintevery = 1000;  // sweeps between progress blocks
const int oneorderings = 2500;   // random orderings in the likelihood estimate
}

// ---------------------------------------------------------------------------
// Mixture steps of one part
// ---------------------------------------------------------------------------

double dpmmixsteps_(smoothpart& part, dpmscalemix& mix, double tau2, double nu, double aalpha,
                    double balpha, int flag, double astar) {
    const arma::Col<double> e =
        sregdpgen_(part.y, mix.m, tau2, mix.lambda, nu, mix.alpha, mix.counts, mix.labels);
    mix.clusters = regdplamgen_(e, tau2, mix.labels, mix.counts, nu, mix.lamobs, part.w, mix.isq);
    const double eta = udpmgen_(mix.lamobs, mix.clusters, mix.alpha);
    double ord = 0.0;
    mix.alpha = alphadpmgen_(mix.lamobs, mix.clusters, eta, aalpha, balpha, flag, astar, ord);
    part.c = smoothcrossprod_(part.bands, part.X, part.y, part.w);
    return ord;
}

void dpmmixcarry_(const smoothpart& part, dpmscalemix& mix, const arma::Col<double>& beta) {
    mix.m = part.X * beta;
    mix.lambda = mix.lamobs;
}

// ---------------------------------------------------------------------------
// Shared pieces of the mixture samplers
// ---------------------------------------------------------------------------

void dpmalphaprior_(double alphamean, double alphasd, const std::string& who, double& aalpha,
                    double& balpha) {
    smoothcheckpositive_(alphamean, "the prior mean alphamean", who);
    smoothcheckpositive_(alphasd, "the prior standard deviation alphasd", who);
    // paramg_ gives the (nu, delta) form: shape nu/2, rate delta/2.
    double nu = 0.0;
    balpha = paramg_(alphamean, alphasd, nu) * 0.5;
    aalpha = nu * 0.5;
}

void dpmalphaprior_(double alphamean, double alphasd, double nu, const std::string& who,
                    double& aalpha, double& balpha) {
    dpmalphaprior_(alphamean, alphasd, who, aalpha, balpha);
    smoothchecknu_(nu, who);
}

double dpmloglik_(const std::function<arma::Row<double>()>& estimates) {
    sampling::print("calculating log-likelihood ...");
    const arma::Row<double> lk = estimates();
    sampling::print("done ");
    sampling::print("calculating marginal likelihood and various summaries ");
    arma::Row<double> w;
    return pdfavg_(lk, w);
}

double dpmloglik_(const std::vector<smoothpart>& parts, const smoothframe& f,
                  const arma::Col<double>& alphastar, double nu, int orderings) {
    return dpmloglik_([&] {
        arma::Row<double> lk;
        for (std::size_t p = 0; p < parts.size(); ++p) {
            const arma::Row<double> lp = likdp3_(parts[p].y, parts[p].X * f.betastar,
                                                 f.scalestar(p), alphastar(p), nu, orderings);
            if (p == 0) lk = lp;
            else lk += lp;
        }
        return lk;
    });
}

zelreg dpmresult_(const smoothframe& f, double nu, double loglik, double prioralpha,
                  double pdflam, double pdftau2, double pdfb) {
    zelreg r;
    f.fillt(r, nu);
    r.loglik = loglik;
    r.priorbeta = f.priorbeta();
    r.priorlam = f.priorlam();
    r.priortau2 = f.priorscales();
    r.prioralpha = prioralpha;
    r.pdflam = pdflam;
    r.pdftau2 = pdftau2;
    r.pdfb = pdfb;
    r.nse = f.nse();
    return r;
}

// ---------------------------------------------------------------------------
// The sampler
// ---------------------------------------------------------------------------

void dpmoneprintsweep_(int g, const arma::Col<double>& tau2, const smoothframe& f,
                       const dpmscalemix& mix) {
    f.printsweep(g, "tau2", tau2);
    sampling::print("this is alpha", mix.alpha);
    sampling::print("this is number of clusters");
    sampling::print(std::to_string(mix.counts.n_elem));
    sampling::print(sampling::asterisks);
}

void dpmoneprintmeans_(const smoothframe& f, double alphastar) {
    f.printmeans("tau2");
    sampling::print("alpha", alphastar);
    sampling::print(sampling::asterisks);
}

zelreg dpmregnufixedlamk_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta0r_,
                          arma::field<arma::Col<double> > beta0ls, arma::Mat<double> A0inv_,
                          arma::field<arma::Mat<double> >, arma::Mat<double>,
                          arma::field<arma::Mat<double> >,
                          arma::field<arma::Mat<double> > cholA0invls, arma::Col<int> kf,
                          double s2mean, double s2sd, arma::Col<double> lam0,
                          arma::Col<double> lamsd, arma::Col<double> lamc, double alphamean,
                          double alphasd, double nu, int burnin, int ndraws, double& ordjoint) {
    // Every setting is checked before the first draw.
    smoothcheckdata_(y, X, beta0r_, onewho);
    double aalpha = 0.0, balpha = 0.0;
    dpmalphaprior_(alphamean, alphasd, nu, onewho, aalpha, balpha);
    smoothframe f(onewho, beta0r_, beta0ls, A0inv_, cholA0invls, kf, s2mean, s2sd, lam0, lamsd,
                  lamc, burnin, ndraws, 1, 3);
    const int n = static_cast<int>(y.n_elem), m = ndraws;

    // Start: one joint conjugate draw; one cluster holding every observation.
    std::vector<smoothpart> parts = smoothparts_(std::move(y), std::move(X));
    smoothpart& part = parts[0];
    arma::Col<double> beta;
    arma::Col<double> tau2 = f.startdraw(part.c, n, beta);
    dpmscalemix mix;
    mix.m = part.X * beta;
    mix.lambda.ones(n);

    // Main run.
    arma::Row<double> alphastore(m, arma::fill::zeros);
    double ord = 0.0;
    for (int g = 0; g < burnin + m; ++g) {
        dpmmixsteps_(part, mix, tau2(0), nu, aalpha, balpha, 0, 0.0);
        smoothsweep_(parts, f, beta, tau2);
        if (sampling::report(g, oneprintevery)) dpmoneprintsweep_(g, tau2, f, mix);
        f.keep(g, beta, tau2);
        if (g >= burnin) alphastore(g - burnin) = mix.alpha;
        dpmmixcarry_(part, mix, beta);
    }

    // Posterior means and the smoothness ordinate; the prior fixed at lam*.
    f.posteriormeans();
    const double alphastar = arma::mean(alphastore);
    dpmoneprintmeans_(f, alphastar);
    const double pdflam = f.smoothordinate();
    f.fixprior();

    // First reduced run: ordinate of tau2 (no progress lines).
    const double pdftau2 = f.reducedrun(1, [&](int) {
        dpmmixsteps_(part, mix, tau2(0), nu, aalpha, balpha, 0, alphastar);
        beta = smoothpartsbeta_(parts, tau2, f, f.betastar, 0, ord);
        const double lp = smoothscalestep_(parts, beta, f, tau2, true, f.scalestar);
        dpmmixcarry_(part, mix, beta);
        return lp;
    });

    // Second reduced run, tau2 fixed at its mean: the joint ordinate of
    // (alpha, beta) is the mean of f exp(lb) over the sweeps; pdfb averages
    // the coefficient ordinates lb alone.
    arma::Row<double> lb(m);
    ordjoint = f.reducedrun(2, [&](int r) {
        const double fa = dpmmixsteps_(part, mix, f.scalestar(0), nu, aalpha, balpha, 1, alphastar);
        beta = smoothpartsbeta_(parts, f.scalestar, f, f.betastar, 1, lb(r));
        if (sampling::report(r, oneprintevery)) {
            sampling::print("this is g in second reduced run" + std::to_string(r + 1));
            sampling::print("this is pdfalph", fa);
            sampling::print("this is pdfb", lb(r));
            sampling::print(sampling::asterisks);
        }
        dpmmixcarry_(part, mix, beta);
        return std::log(fa) + lb(r);
    });
    arma::Row<double> w;
    const double pdfb = pdfavg_(lb, w);

    // Likelihood at the posterior means, the mixture integrated out.
    const double loglik =
        dpmloglik_(parts, f, arma::Col<double>{alphastar}, nu, oneorderings);
    zelreg r = dpmresult_(f, nu, loglik, pdfg1_(alphastar, aalpha, balpha), pdflam, pdftau2,
                          pdfb);
    r.logmarg = smoothlogmarg_({r.loglik, r.priorbeta, r.priorlam, r.prioralpha, r.priortau2},
                               {r.pdflam, r.pdftau2, ordjoint});
    return r;
}

zelreg dpmregnufixedlamk_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta0r_,
                          arma::field<arma::Col<double> > beta0ls, arma::Mat<double> A0inv_,
                          arma::field<arma::Mat<double> > A0invls, arma::Mat<double> A0_,
                          arma::field<arma::Mat<double> > A0ls,
                          arma::field<arma::Mat<double> > cholA0invls, arma::Col<int> kf,
                          double s2mean, double s2sd, arma::Col<double> lam0,
                          arma::Col<double> lamsd, arma::Col<double> lamc, double alphamean,
                          double alphasd, double nu, int burnin, int ndraws) {
    double ordjoint = 0.0;
    return dpmregnufixedlamk_(std::move(y), std::move(X), std::move(beta0r_), std::move(beta0ls),
                              std::move(A0inv_), std::move(A0invls), std::move(A0_),
                              std::move(A0ls), std::move(cholA0invls), std::move(kf), s2mean,
                              s2sd, std::move(lam0), std::move(lamsd), std::move(lamc),
                              alphamean, alphasd, nu, burnin, ndraws, ordjoint);
}
