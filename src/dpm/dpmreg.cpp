// Two-sided Dirichlet-process scale-mixture sampler of the smoothness-prior
// spline regression: separate mixtures (and scales) left and right of the
// cut-off, one coefficient vector, one smoothness precision per block; the
// scale-mixture run on the two sides with their progress lines.
#include "dpm/dpm.h"
#include "dpm/internal.h"
#include "blocks/blocks.h"
#include "distributions/distributions.h"

#include <string>
#include <utility>
#include <vector>

namespace {
const char* const dpmwho = "dpmregnufixedlamk1_";
// Each ordering consumes 2n - 1 uniforms, so a side of 100 observations needs 199 x 2500 = 497,500
// of them. The memory estimate below and the run itself both read this constant, which keeps the
// two in step.
const int dpmorderings = 2500;   // random orderings per side in the likelihood
}

// Result is in doubles, not bytes, and is 0 for n = 0. It follows the same batch and thread plan
// as the likelihood, so it can change with the thread setting as well as with n.
double dpmreglikelihooddoubles(arma::uword n) { return likdp3doubles(n, dpmorderings); }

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
    sampling::checkdata(y, X, beta0r_, dpmwho);
    sampling::checksplit(nsplit, y.n_elem, dpmwho);
    double aalpha = 0.0, balpha = 0.0;
    // Vets nu along with the two moments, then overwrites both zeros with the gamma shape and
    // rate. For example, mean 5 and standard deviation 2.5 give shape 25/6.25 = 4 and rate 5/6.25
    // = 0.8. Both sides share this prior.
    dpm::alphaprior(alphamean, alphasd, nu, dpmwho, aalpha, balpha);
    // The 2 asks for one variance store per side, and the ledger must hold the smoothness, scale
    // and joint ordinates that the run fills.
    sampling::frame f(sampling::settings(
        dpmwho, {beta0r_, beta0ls, A0inv_, cholA0invls, kf, lam0, lamsd, lamc}, s2mean, s2sd, burnin,
        ndraws, 2, dpm::scaleordinates));
    // Cross-products over all rows serve the start draw, before the sides have weights of their
    // own. They must be formed while X still holds its rows.
    const sampling::cross whole = sampling::crossprod(X, y);
    std::vector<sampling::datapart> parts = sampling::makeparts(y, X, nsplit);
    // Only X is released: y is still needed for its length in the call to the run.
    X.reset();  // the parts hold the rows from here on

    dpm::scalelines lines;
    // Index 0 is the left part and 1 the right, here and in the vectors below. A side's cluster
    // count is the length of its counts, which hold one entry per cluster.
    lines.sweep = [](const std::vector<dpm::scalemix>& mix) {
        sampling::print("this is alpha0", mix[0].alpha);
        sampling::print("this is number of clusters to the left of tau");
        sampling::print(std::to_string(mix[0].clusters.counts.n_elem));
        sampling::print("this is alpha1", mix[1].alpha);
        sampling::print("this is number of clusters to the right of tau");
        sampling::print(std::to_string(mix[1].clusters.counts.n_elem));
    };
    lines.means = [](const arma::Col<double>& alphastar) {
        sampling::print("alpha0", alphastar(0));
        sampling::print("alpha1", alphastar(1));
    };
    lines.reduced1 = [](double lp) { sampling::print("this is pdftau2", lp); };
    lines.reduced2 = [](const arma::Col<double>& fa) {
        sampling::print("this is pdfalph0", fa(0));
        sampling::print("this is pdfalph1", fa(1));
    };
    // Fills ordjoint through the reference, so it has to finish before the sum below reads it.
    zelreg r = dpm::scalerun(f, whole, static_cast<int>(y.n_elem), parts, nu, aalpha, balpha,
                             dpmorderings, lines, ordjoint);
    // Marginal likelihood identity on the log scale: likelihood plus priors, less the posterior
    // ordinates at the same point. Since ordjoint covers beta together with both concentrations,
    // listing a separate beta ordinate would count it twice.
    r.logmarg = sampling::logmarginal(
        {r.loglik, r.priorbeta, r.priorlam, r.priortau2, r.prioralpha},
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
    // The longer overload needs a variable to write the joint ordinate to; here the value is
    // dropped after it has entered logmarg.
    double ordjoint = 0.0;
    return dpmregnufixedlamk1_(std::move(y), std::move(X), std::move(beta0r_), std::move(beta0ls),
                               std::move(A0inv_), std::move(A0invls), std::move(A0_),
                               std::move(A0ls), std::move(cholA0invls), std::move(kf), s2mean,
                               s2sd, nsplit, std::move(lam0), std::move(lamsd), std::move(lamc),
                               alphamean, alphasd, nu, burnin, ndraws, ordjoint);
}
