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
void scalemixsteps(std::vector<sampling::datapart>& parts, std::vector<scalemix>& mix,
                   const arma::Col<double>& tau2, double nu, double aalpha, double balpha, int flag,
                   const arma::Col<double>& alphastar, arma::Col<double>& fa) {
    for (std::size_t p = 0; p < parts.size(); ++p)
        fa(p) = scalesteps(parts[p], mix[p], tau2(p), nu, aalpha, balpha, flag, alphastar(p));
}

// Carry-over of every part to the next sweep.
void scalemixcarry(const std::vector<sampling::datapart>& parts, std::vector<scalemix>& mix,
                   const arma::Col<double>& beta) {
    for (std::size_t p = 0; p < parts.size(); ++p) scalecarry(parts[p], mix[p], beta);
}

}  // namespace

const std::vector<sampling::ordinate> scaleordinates = {
    sampling::ordinate::smoothness, sampling::ordinate::scale, sampling::ordinate::joint};

zelreg scalerun(sampling::frame& f, const sampling::cross& whole, int n,
                std::vector<sampling::datapart>& parts, double nu, double aalpha, double balpha,
                int orderings, const scalelines& lines, double& ordjoint) {
    const int m = f.m;
    const std::size_t np = parts.size();

    // Start: one joint conjugate draw on the whole sample; one cluster per part.
    arma::Col<double> beta;
    arma::Col<double> tau2 = f.startdraw(whole, n, beta);
    std::vector<scalemix> mix(np);
    for (std::size_t p = 0; p < np; ++p) {
        sampling::fitted(parts[p], beta, mix[p].m);
        mix[p].clusters = dpscale::allocation(parts[p].y.n_elem, 1.0);
    }

    // Main run.
    arma::Mat<double> alphastore(np, m, arma::fill::zeros);
    arma::Col<double> fa(np), noalpha(np, arma::fill::zeros);
    double unused = 0.0;
    for (int g = 0; g < f.n0 + m; ++g) {
        scalemixsteps(parts, mix, tau2, nu, aalpha, balpha, 0, noalpha, fa);
        sampling::mainsweep(parts, f, beta, tau2);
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
    arma::Col<double> alphastar;
    return f.marginallikelihood(
        [&] {
            alphastar = np == 1
                            ? arma::Col<double>{arma::mean(arma::Row<double>(alphastore.row(0)))}
                            : arma::Col<double>(arma::mean(alphastore, 1));
            f.printmeans("tau2");
            lines.means(alphastar);
            sampling::print(sampling::asterisks);
        },
        [&](zelreg& r) {
            // First reduced run: ordinate of the scales.
            r.pdftau2 = f.reducedrun(sampling::ordinate::scale, [&](int g) {
                scalemixsteps(parts, mix, tau2, nu, aalpha, balpha, 0, alphastar, fa);
                beta = sampling::partsbeta(parts, tau2, f, f.betastar, 0, unused);
                const double lp = sampling::scalestep(parts, beta, f, tau2, true, f.scalestar);
                if (lines.reduced1 && sampling::report(g, scaleprintevery)) {
                    sampling::print("this is g in first reduced run" + std::to_string(g + 1));
                    lines.reduced1(lp);
                    sampling::print(sampling::asterisks);
                }
                scalemixcarry(parts, mix, beta);
                return lp;
            });

            // Second reduced run, scales fixed at their means: the joint
            // ordinate of the concentrations and beta is the mean of
            // prod_p fa_p exp(lb) over the sweeps; pdfb averages the
            // coefficient ordinates lb alone.
            arma::Row<double> lb(m);
            ordjoint = f.reducedrun(sampling::ordinate::joint, [&](int g) {
                scalemixsteps(parts, mix, f.scalestar, nu, aalpha, balpha, 1, alphastar, fa);
                beta = sampling::partsbeta(parts, f.scalestar, f, f.betastar, 1, lb(g));
                if (sampling::report(g, scaleprintevery)) {
                    sampling::print("this is g in second reduced run" + std::to_string(g + 1));
                    lines.reduced2(fa);
                    sampling::print("this is pdfb", lb(g));
                    sampling::print(sampling::asterisks);
                }
                scalemixcarry(parts, mix, beta);
                double lfa = 0.0;
                for (std::size_t p = 0; p < np; ++p) lfa += std::log(fa(p));
                return lfa + lb(g);
            });
            arma::Row<double> w;
            r.pdfb = pdfavg_(lb, w);
        },
        [&](zelreg& r) {
            // Likelihood at the posterior means, each part with its own
            // orderings; ordering r of one part is paired with ordering r of
            // the other.
            r.loglik = mixloglik(parts, f, alphastar, nu, orderings);
            r.prioralpha = 0.0;
            for (std::size_t p = 0; p < np; ++p) r.prioralpha += pdfg1_(alphastar(p), aalpha, balpha);
            f.fillt(r, nu);
            r.priorbeta = f.priorbeta();
            r.priorlam = f.priorlam();
            r.priortau2 = f.priorscales();
        });
}

}  // namespace dpm
