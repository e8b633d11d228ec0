// The run of the Dirichlet-process scale-mixture samplers over parts of the
// data: one mixture, one scale tau2_p and one concentration alpha_p per part
// (the whole sample, or the two sides of the cut-off), one coefficient
// vector, one smoothness precision per block.  The samplers differ in their
// parts and progress lines only.
#include "dpm/dpm.h"
#include "dpm/internal.h"
#include "blocks/blocks.h"
#include "distributions/distributions.h"

#include <cmath>
#include <vector>

namespace dpm {

namespace {

const int scaleprintevery = 1000;  // sweeps between progress blocks

// The mixture steps of every part in order; fa receives the concentration
// ordinates.
void scalemixsteps(std::vector<smoothing::datapart>& parts, std::vector<scalemix>& mix,
                   const arma::Col<double>& tau2, double nu, double aalpha, double balpha, int flag,
                   const arma::Col<double>& alphastar, arma::Col<double>& fa) {
    for (std::size_t p = 0; p < parts.size(); ++p)
        fa(p) = scalesteps(parts[p], mix[p], tau2(p), nu, aalpha, balpha, flag, alphastar(p));
}

// Carry-over of every part to the next sweep.
void scalemixcarry(const std::vector<smoothing::datapart>& parts, std::vector<scalemix>& mix,
                   const arma::Col<double>& beta) {
    for (std::size_t p = 0; p < parts.size(); ++p) scalecarry(parts[p], mix[p], beta);
}

}  // namespace

zelreg scalerun(smoothing::frame& f, const smoothing::cross& whole, int n,
                std::vector<smoothing::datapart>& parts, double nu, double aalpha, double balpha,
                int orderings, const scalelines& lines, double& ordjoint) {
    const int m = f.m;
    const std::size_t np = parts.size();

    // Start: one joint conjugate draw on the whole sample; one cluster per part.
    arma::Col<double> beta;
    arma::Col<double> tau2 = f.startdraw(whole, n, beta);
    std::vector<scalemix> mix(np);
    for (std::size_t p = 0; p < np; ++p) {
        smoothing::fitted(parts[p], beta, mix[p].m);
        mix[p].clusters = dpscale::allocation(parts[p].y.n_elem, 1.0);
    }

    // Main run.
    arma::Mat<double> alphastore(np, m, arma::fill::zeros);
    arma::Col<double> fa(np), noalpha(np, arma::fill::zeros);
    double unused = 0.0;
    for (int g = 0; g < f.n0 + m; ++g) {
        scalemixsteps(parts, mix, tau2, nu, aalpha, balpha, 0, noalpha, fa);
        smoothing::mainsweep(parts, f, beta, tau2);
        if (sampling::report(g, scaleprintevery)) {
            f.printsweep(g, "tau2", tau2);
            lines.sweep(mix);
            sampling::print(sampling::asterisks);
        }
        f.keep(g, beta, tau2);
        arma::uword j;
        if (sampling::kept(g, f.n0, j))
            for (std::size_t p = 0; p < np; ++p) alphastore(p, j) = mix[p].alpha;
        scalemixcarry(parts, mix, beta);
    }

    // Posterior means and the smoothness ordinate; the prior fixed at lam*.
    // One part takes the plain mean of its draws.
    f.posteriormeans();
    const arma::Col<double> alphastar =
        np == 1 ? arma::Col<double>{arma::mean(arma::Row<double>(alphastore.row(0)))}
                : arma::Col<double>(arma::mean(alphastore, 1));
    f.printmeans("tau2");
    lines.means(alphastar);
    sampling::print(sampling::asterisks);
    const double pdflam = f.smoothordinate();
    f.fixprior();

    // First reduced run: ordinate of the scales.
    const double pdftau2 = f.reducedrun(1, [&](int r) {
        scalemixsteps(parts, mix, tau2, nu, aalpha, balpha, 0, alphastar, fa);
        beta = smoothing::partsbeta(parts, tau2, f, f.betastar, 0, unused);
        const double lp = smoothing::scalestep(parts, beta, f, tau2, true, f.scalestar);
        if (lines.reduced1 && sampling::report(r, scaleprintevery)) {
            sampling::print("this is g in first reduced run" + std::to_string(r + 1));
            lines.reduced1(lp);
            sampling::print(sampling::asterisks);
        }
        scalemixcarry(parts, mix, beta);
        return lp;
    });

    // Second reduced run, scales fixed at their means: the joint ordinate of
    // the concentrations and beta is the mean of prod_p fa_p exp(lb) over the
    // sweeps; pdfb averages the coefficient ordinates lb alone.
    arma::Row<double> lb(m);
    ordjoint = f.reducedrun(2, [&](int r) {
        scalemixsteps(parts, mix, f.scalestar, nu, aalpha, balpha, 1, alphastar, fa);
        beta = smoothing::partsbeta(parts, f.scalestar, f, f.betastar, 1, lb(r));
        if (sampling::report(r, scaleprintevery)) {
            sampling::print("this is g in second reduced run" + std::to_string(r + 1));
            lines.reduced2(fa);
            sampling::print("this is pdfb", lb(r));
            sampling::print(sampling::asterisks);
        }
        scalemixcarry(parts, mix, beta);
        double lfa = 0.0;
        for (std::size_t p = 0; p < np; ++p) lfa += std::log(fa(p));
        return lfa + lb(r);
    });
    arma::Row<double> w;
    const double pdfb = pdfavg_(lb, w);

    // Likelihood at the posterior means, each part with its own orderings;
    // ordering r of one part is paired with ordering r of the other.
    const double loglik = mixloglik(parts, f, alphastar, nu, orderings);
    double prioralpha = 0.0;
    for (std::size_t p = 0; p < np; ++p) prioralpha += pdfg1_(alphastar(p), aalpha, balpha);
    return scaleresult(f, nu, loglik, prioralpha, pdflam, pdftau2, pdfb);
}

}  // namespace dpm
