// Student-t smoothness-prior sampler whose log scale psi = log tau2 is drawn
// by an independence Metropolis-Hastings step.  psi has the normal prior whose
// mean and variance are the moments of log tau2 under the inverse gamma of
// s2mean and s2sd; the proposal is Student-t with 10 degrees of freedom,
// centred at a Newton mode of the t log-likelihood in psi with squared scale
// -1/(its second derivative).  Sweep: psi given beta (weights integrated
// out), the weights given the new scale, the coefficients, the smoothness
// precisions.
//
// Marginal likelihood at (beta*, psi*, lamst*) with tau2* = exp(psi*):
// p(lamst* | y) from the main run; p(psi* | lam*, y) = E1[alpha(psi, psi*)
// q(psi*)] / E2[alpha(psi*, psi)], E1 over reduced run 1 at lam*, E2 over the
// proposals of reduced run 2 at (lam*, psi*), which also averages
// p(beta* | psi*, lam*, y).
#include "smoothing/internal.h"
#include "blocks/blocks.h"
#include "distributions/distributions.h"
#include "rexchange/rexchange.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace {

const int mhprintevery = 15000;  // sweeps between progress blocks
const double proposaldf = 10.0;  // degrees of freedom of the psi proposal
const int mainnewton = 4;        // Newton steps to the proposal mode, main run
const int reducednewton = 3;     // the same in the reduced runs

// The psi steps of a run: the t errors' degrees of freedom and the normal
// prior of psi.
class psisteps {
public:
    psisteps(const std::string& who, double nu, double s2mean, double s2sd) : who(who), nu(nu) {
        mpsi = psiprior_(s2mean, s2sd, vpsi);
    }

    // One Metropolis-Hastings step from psi given the residuals e, the
    // proposal centred at the mode found from psi; flag 1 writes the
    // numerator term at psistar.
    double draw(const arma::Col<double>& e, double psi, int steps, double psistar, int flag,
                double& term) const {
        double vq = 0.0;
        const double psihat = mode(e, psi, steps, vq);
        int accepted = 0;
        return psigenmh_(e, psi, nu, mpsi, vpsi, proposaldf, psihat, vq, 1.0 / vq, psistar, flag,
                         accepted, term);
    }

    // The denominator term: the acceptance probability of a move from psistar
    // to a fresh proposal centred at the mode found from psistar.
    double denominator(const arma::Col<double>& e, double psistar) const {
        double vq = 0.0;
        const double psihat = mode(e, psistar, reducednewton, vq);
        return rst_(e, nu, mpsi, vpsi, proposaldf, psihat, vq, 1.0 / vq, psistar);
    }

    double prior(double psi) const { return pdfnor1_(psi, mpsi, vpsi); }

private:
    // The Newton mode and the proposal's squared scale vq; a mode or a
    // curvature that is not finite (residuals all zero, or steps that ran
    // away from a start far from the mode) would make every proposal NaN and
    // is refused.
    double mode(const arma::Col<double>& e, double from, int steps, double& vq) const {
        const double psihat = newtonraphsontpsi_(from, e, nu, steps, vq);
        if (!std::isfinite(psihat) || !std::isfinite(vq) || vq <= 0.0) {
            std::ostringstream o;
            o << who << ": the " << steps << " Newton steps for the mode of the log scale psi "
              << "from psi = " << toolkit::describe(from) << " ended at psi = "
              << toolkit::describe(psihat) << " with proposal variance " << toolkit::describe(vq)
              << ", which give no proposal (the residuals "
              << "are all zero, or their squared scale is far from exp(psi) at the start)";
            throw std::runtime_error(o.str());
        }
        return psihat;
    }

    std::string who;
    double nu, mpsi = NA_REAL, vpsi = NA_REAL;
};

}  // namespace

zelreg tregnufixedlamkMH_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta0r_,
                          arma::field<arma::Col<double> > beta0ls, arma::Mat<double> A0inv_,
                          arma::field<arma::Mat<double> >, arma::Mat<double>,
                          arma::field<arma::Mat<double> >,
                          arma::field<arma::Mat<double> > cholA0invls, arma::Col<int> kf,
                          double s2mean, double s2sd, arma::Col<double> lam0,
                          arma::Col<double> lamsd, arma::Col<double> lamc, double nu, int n0,
                          int m) {
    const std::string who = "tregnufixedlamkMH_";
    sampling::checkdata(y, X, beta0r_, who);
    sampling::checknu(nu, who);
    sampling::frame f(sampling::settings(
        who, {beta0r_, beta0ls, A0inv_, cholA0invls, kf, lam0, lamsd, lamc}, s2mean, s2sd, n0, m,
        1,
        {sampling::ordinate::smoothness, sampling::ordinate::coefficients,
         sampling::ordinate::psinumerator, sampling::ordinate::psidenominator}));
    const psisteps step(who, nu, s2mean, s2sd);  // the first random numbers of the run
    const int n = static_cast<int>(y.n_elem);
    std::vector<sampling::datapart> parts = sampling::makeparts(std::move(y), std::move(X));
    sampling::datapart& part = parts[0];

    // The joint start draw only advances the stream; the start is the
    // least-squares fit with psi = 0.
    arma::Col<double> beta;
    f.startdraw(part.c, n, beta);
    double olsvar = 0.0;
    arma::Col<double> olsse;
    beta = ols_(part.y, part.X, olsvar, olsse);
    double psi = 0.0, unused = 0.0;
    arma::Col<double> tau2(1);
    arma::Row<double> psistore(m, arma::fill::zeros);

    for (int g = 0; g < f.n0 + f.m; ++g) {
        const arma::Col<double> e = part.y - part.X * beta;
        psi = step.draw(e, psi, mainnewton, 0.0, 0, unused);
        tau2(0) = std::exp(psi);
        sampling::weighpart(part, e, tau2(0), nu);
        f.setprior();
        beta = sampling::partsbeta(parts, tau2, f, f.betastar, 0, unused);
        f.drawsmoothness(beta);
        if (sampling::report(g, mhprintevery)) {
            f.printsweep(g, "tau2", tau2);
            sampling::print(sampling::asterisks);
        }
        f.keep(g, beta, tau2);
        sampling::keep(g, f.n0, psistore, psi);
    }

    // Every ordinate and the likelihood at the one point psi*, tau2* = exp(psi*).
    const double psistar = arma::mean(psistore);
    const arma::Col<double> tau2star(1, arma::fill::value(std::exp(psistar)));
    return f.marginallikelihood(
        [&] {
            // the reported tau2* is the mean of the tau2 draws
            f.printmeans("tau2");
            sampling::print(sampling::asterisks);
        },
        [&](zelreg& r) {
            // Reduced run 1 at lam*, from the last beta and psi of the main run.
            arma::Row<double> num(m), den(m);
            for (int i = 0; i < m; ++i) {
                korvel::detail::pollinterrupt();
                const arma::Col<double> e = part.y - part.X * beta;
                psi = step.draw(e, psi, reducednewton, psistar, 1, num(i));
                tau2(0) = std::exp(psi);
                sampling::weighpart(part, e, tau2(0), nu);
                beta = sampling::partsbeta(parts, tau2, f, f.betastar, 0, unused);
            }
            // Reduced run 2 at (lam*, psi*), from the last beta of reduced run 1.
            r.pdfb = f.reducedrun(sampling::ordinate::coefficients, [&](int i) {
                const arma::Col<double> e = part.y - part.X * beta;
                den(i) = step.denominator(e, psistar);
                sampling::weighpart(part, e, tau2star(0), nu);
                double ordinate = 0.0;
                beta = sampling::partsbeta(parts, tau2star, f, f.betastar, 1, ordinate);
                return ordinate;
            });
            f.record(sampling::ordinate::psinumerator, num);
            f.record(sampling::ordinate::psidenominator, den);
            r.pdfpsi = std::log(arma::mean(num) / arma::mean(den));
        },
        [&](zelreg& r) {
            r.loglik = sampling::loglikelihood(parts, f.betastar, tau2star, nu);
            r.priorbeta = f.priorbeta();
            r.priorpsi = step.prior(psistar);
            r.priorlam = f.priorlam();
            r.logmarg = sampling::logmarginal({r.loglik, r.priorbeta, r.priorlam, r.priorpsi},
                                              {r.pdflam, r.pdfpsi, r.pdfb});
            f.fillt(r, nu);
            r.psi = psistore;
        });
}
