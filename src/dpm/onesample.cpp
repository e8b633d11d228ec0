// One-sample Dirichlet-process scale-mixture sampler of the smoothness-prior
// spline regression: one mixture of the error scales over all observations,
// one scale tau2, one concentration alpha, one smoothness precision per
// block; the scale-mixture run on the whole sample with its progress lines.
// Also the mixture steps of one part of the data and the pieces the mixture
// samplers share.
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
    const std::string from = "alphamean and alphasd";
    korvel::detail::checkshape(aalpha, "the gamma shape of alpha", from, who);
    korvel::detail::checkderived(balpha, "the gamma rate of alpha", from, who);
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
    const int n = static_cast<int>(y.n_elem);
    std::vector<smoothpart> parts = smoothparts_(std::move(y), std::move(X));

    dpmscalelines lines;
    lines.sweep = [](const std::vector<dpmscalemix>& mix) {
        sampling::print("this is alpha", mix[0].alpha);
        sampling::print("this is number of clusters");
        sampling::print(std::to_string(mix[0].counts.n_elem));
    };
    lines.means = [](const arma::Col<double>& alphastar) {
        sampling::print("alpha", alphastar(0));
    };
    lines.reduced2 = [](const arma::Col<double>& fa) { sampling::print("this is pdfalph", fa(0)); };
    zelreg r = dpmscalerun_(f, parts[0].c, n, parts, nu, aalpha, balpha, oneorderings, lines,
                            ordjoint);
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
