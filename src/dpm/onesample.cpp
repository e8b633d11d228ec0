// One-sample Dirichlet-process scale-mixture sampler of the smoothness-prior
// spline regression: one mixture of the error scales over all observations,
// one scale tau2, one concentration alpha, one smoothness precision per
// block; the scale-mixture run on the whole sample with its progress lines.
#include "dpm/dpm.h"
#include "dpm/internal.h"
#include "blocks/blocks.h"
#include "distributions/distributions.h"

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {
// Handed to the checks as the routine name for their refusals.
const char* const onewho = "dpmregnufixedlamk_";
const int oneorderings = 2500;   // random orderings in the likelihood estimate
}

// The three unnamed arguments are accepted for the common argument list and ignored. ordjoint is
// an output: the joint log ordinate of alpha and beta from the second reduced run.
zelreg dpmregnufixedlamk_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta0r_,
                          arma::field<arma::Col<double> > beta0ls, arma::Mat<double> A0inv_,
                          arma::field<arma::Mat<double> >, arma::Mat<double>,
                          arma::field<arma::Mat<double> >,
                          arma::field<arma::Mat<double> > cholA0invls, arma::Col<int> kf,
                          double s2mean, double s2sd, arma::Col<double> lam0,
                          arma::Col<double> lamsd, arma::Col<double> lamc, double alphamean,
                          double alphasd, double nu, int burnin, int ndraws, double& ordjoint) {
    // Every setting is checked before the first draw.
    sampling::checkdata(y, X, beta0r_, onewho);
    double aalpha = 0.0, balpha = 0.0;
    dpm::alphaprior(alphamean, alphasd, nu, onewho, aalpha, balpha);
    sampling::frame f(sampling::settings(
        onewho, {beta0r_, beta0ls, A0inv_, cholA0invls, kf, lam0, lamsd, lamc}, s2mean, s2sd, burnin,
        ndraws, 1, dpm::scaleordinates));
    // The size is taken before y is moved into the parts; neither y nor X may be read after the
    // next statement.
    const int n = static_cast<int>(y.n_elem);
    // The whole sample forms a single part, which is why index 0 is used for the mixture, alpha
    // and the cross-products below.
    std::vector<sampling::datapart> parts = sampling::makeparts(std::move(y), std::move(X));

    dpm::scalelines lines;
    // The callbacks capture nothing and print only what scalerun passes them.
    lines.sweep = [](const std::vector<dpm::scalemix>& mix) {
        sampling::print("this is alpha", mix[0].alpha);
        sampling::print("this is number of clusters");
        sampling::print(std::to_string(mix[0].clusters.counts.n_elem));
    };
    lines.means = [](const arma::Col<double>& alphastar) {
        sampling::print("alpha", alphastar(0));
    };
    // lines.reduced1 stays unset, and scalerun tests for that, so the first reduced run prints no
    // progress.
    lines.reduced2 = [](const arma::Col<double>& fa) { sampling::print("this is pdfalph", fa(0)); };
    // parts[0].c serves as the whole-sample cross-products of the start draw. It is passed by
    // reference and scalesteps overwrites it in every sweep, so scalerun may use it as the
    // whole-sample value only before the first sweep.
    zelreg r = dpm::scalerun(f, parts[0].c, n, parts, nu, aalpha, balpha, oneorderings, lines,
                             ordjoint);
    // Log-likelihood and log priors form the first list, log posterior ordinates the second, which
    // the marginal likelihood identity subtracts. ordjoint already covers beta together with
    // alpha, so adding r.pdfb would count beta twice.
    r.logmarg = sampling::logmarginal(
        {r.loglik, r.priorbeta, r.priorlam, r.prioralpha, r.priortau2},
        {r.pdflam, r.pdftau2, ordjoint});
    return r;
}

// For callers that do not need the joint ordinate.
zelreg dpmregnufixedlamk_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta0r_,
                          arma::field<arma::Col<double> > beta0ls, arma::Mat<double> A0inv_,
                          arma::field<arma::Mat<double> > A0invls, arma::Mat<double> A0_,
                          arma::field<arma::Mat<double> > A0ls,
                          arma::field<arma::Mat<double> > cholA0invls, arma::Col<int> kf,
                          double s2mean, double s2sd, arma::Col<double> lam0,
                          arma::Col<double> lamsd, arma::Col<double> lamc, double alphamean,
                          double alphasd, double nu, int burnin, int ndraws) {
    // Receives the ordinate and is dropped; r.logmarg has already taken it into account.
    double ordjoint = 0.0;
    // Moving the arguments on spares a second copy of the data and prior matrices.
    return dpmregnufixedlamk_(std::move(y), std::move(X), std::move(beta0r_), std::move(beta0ls),
                              std::move(A0inv_), std::move(A0invls), std::move(A0_),
                              std::move(A0ls), std::move(cholA0invls), std::move(kf), s2mean,
                              s2sd, std::move(lam0), std::move(lamsd), std::move(lamc),
                              alphamean, alphasd, nu, burnin, ndraws, ordjoint);
}
