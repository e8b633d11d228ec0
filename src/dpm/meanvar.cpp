// The sampler of the smoothness-prior spline regression whose errors follow
// the Dirichlet-process mixture over observation means and variances.
#include "dpm/dpm.h"
#include "dpm/internal.h"
#include "blocks/blocks.h"
#include "distributions/distributions.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

const char* const mvwho = "dpmmuis2ireglamk_";
const int mvprintevery = 500;     // main-run sweeps between progress blocks
const int mvreducedevery = 1000;  // reduced-run sweeps between progress blocks

void mvprintsweep(int g, const sampling::frame& f, const dpm::meanvarmix& mix) {
    sampling::printg(g);
    f.printsmoothness();
    sampling::print("this is alpha", mix.alpha);
    sampling::print("this is number of clusters");
    sampling::print(std::to_string(mix.counts.n_elem));
    sampling::print(sampling::asterisks);
}

}  // namespace

zelreg dpmmuis2ireglamk_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta0r_,
                         arma::field<arma::Col<double> > beta0ls, arma::Mat<double> A0inv_,
                         arma::field<arma::Mat<double> >, arma::Mat<double>,
                         arma::field<arma::Mat<double> >,
                         arma::field<arma::Mat<double> > cholA0invls, arma::Col<int> kf,
                         double kappa, double s2mean, double s2sd, arma::Col<double> lam0,
                         arma::Col<double> lamsd, arma::Col<double> lamc, double alphamean,
                         double alphasd, int burnin, int ndraws) {
    // Every setting is checked before the first draw.
    sampling::checkdata(y, X, beta0r_, mvwho);
    if (y.is_empty()) throw std::invalid_argument(std::string(mvwho) + ": y has no observations");
    dpm::checkkappa(kappa, mvwho);
    double aalpha = 0.0, balpha = 0.0;
    dpm::alphaprior(alphamean, alphasd, mvwho, aalpha, balpha);
    // No variance store; ordinates of lamst and of (alpha, beta).
    sampling::frame f(sampling::settings(
        mvwho, {beta0r_, beta0ls, A0inv_, cholA0invls, kf, lam0, lamsd, lamc}, s2mean, s2sd,
        burnin, ndraws, 0, {sampling::ordinate::smoothness, sampling::ordinate::joint}));
    const int n = static_cast<int>(y.n_elem), m = ndraws;
    const arma::Col<double> unitvariance{1.0}, noscale;

    // Start: the coefficients' posterior mean under unit error variance; one
    // pair from the base measure (s2 ~ IG(nu0/2, delta0/2), mu | s2 ~
    // N(0, kappa s2)) shared by every observation.
    std::vector<sampling::datapart> parts = sampling::makeparts(std::move(y), std::move(X));
    sampling::datapart& part = parts[0];
    arma::Col<double> beta = arma::solve(part.c.XtX + f.B0inv, f.B0invb0 + part.c.Xty);
    dpm::meanvarmix mix;
    mix.kappa = kappa;
    mix.nu0 = f.nu0;
    mix.delta0 = f.d0;
    const double s2start = rndig_(f.nu0 / 2.0, f.d0 / 2.0);
    const double mustart = rndn_() * std::sqrt(s2start * kappa);
    mix.theta.set_size(n, 2);
    mix.theta.col(0).fill(mustart);
    mix.theta.col(1).fill(s2start);
    sampling::fitted(part, beta, mix.m);
    mix.alpha = 10.0;

    // Main run.
    arma::Row<double> alphastore(m, arma::fill::zeros);
    double unused = 0.0;
    for (int g = 0; g < burnin + m; ++g) {
        dpm::meanvarsteps(part, mix, aalpha, balpha, 0, 0.0);
        f.setprior();
        beta = sampling::partsbeta(parts, unitvariance, f, f.betastar, 0, unused);
        f.drawsmoothness(beta);
        if (sampling::report(g, mvprintevery)) mvprintsweep(g, f, mix);
        f.keep(g, beta, noscale);
        sampling::keep(g, burnin, alphastore, mix.alpha);
        dpm::meanvarcarry(part, mix, beta);
    }

    // Posterior means and the smoothness ordinate; the prior fixed at lam*.
    double alphastar = NA_REAL;
    return f.marginallikelihood(
        [&] {
            alphastar = arma::mean(alphastore);
            f.printmeans("");
            sampling::print("alpha", alphastar);
            sampling::print(sampling::asterisks);
            sampling::print("starting marginal likelihood calculation by Varnel (1995)");
        },
        [&](zelreg& r) {
            // Reduced run: the joint ordinate of (alpha, beta) is the mean of
            // f_alpha(alpha*) N(beta*; b1, B1) over the sweeps.
            r.pdfb = f.reducedrun(sampling::ordinate::joint, [&](int g) {
                const double fa = dpm::meanvarsteps(part, mix, aalpha, balpha, 1, alphastar);
                double lb = 0.0;
                beta = sampling::partsbeta(parts, unitvariance, f, f.betastar, 1, lb);
                if (sampling::report(g, mvreducedevery)) {
                    sampling::print("this is g in second reduced run" + std::to_string(g + 1));
                    sampling::print("this is pdfalph", fa);
                    sampling::print("this is pdfb", lb);
                    sampling::print(sampling::asterisks);
                }
                dpm::meanvarcarry(part, mix, beta);
                return std::log(fa) + lb;
            });
        },
        [&](zelreg& r) {
            // Likelihood at the posterior means, the mixture integrated out,
            // over one random ordering per kept draw.
            sampling::print("calculating log-likelihood by Ondrey and Varnel (2003)...");
            const arma::Row<double> lk = likdp3muis2i_(part.y, part.X * f.betastar, alphastar,
                                                       kappa, f.nu0, f.d0, m);
            sampling::print("done ");
            sampling::print("calculating marginal likelihood and various summaries ");
            arma::Row<double> w;
            r.v0_ = 0.0;
            r.d0_ = 0.0;
            r.priortau2 = 0.0;
            r.pdftau2 = 0.0;
            r.loglik = pdfavg_(lk, w);
            r.priorbeta = f.priorbeta();
            r.priorlam = f.priorlam();
            r.logmarg = sampling::logmarginal(
                {r.loglik, r.priorbeta, r.priorlam, pdfg1_(alphastar, aalpha, balpha)},
                {r.pdflam, r.pdfb});
        });
}
