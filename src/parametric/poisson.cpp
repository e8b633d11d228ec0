// Poisson regression with an offset, log mu_i = x_i beta + o_i, and a normal
// prior: the posterior mode by Newton-Raphson, and an independence
// Metropolis-Hastings sampler with a multivariate-t proposal at the mode.  The
// posterior ordinate of the coefficients is estimated from acceptance
// probabilities: log q(b*) + log mean_j alpha(b_j, b*) - log mean_j alpha(b*, b'_j),
// the b_j the retained draws and the b'_j fresh proposals.
#include "parametric/internal.h"

#include "blocks/blocks.h"
#include "distributions/distributions.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {
// Bound of the Newton iteration.
const int maxnewton = 200;
}  // namespace

namespace parametric {

// Draws one candidate from the multivariate-t at the mode and evaluates two log densities there:
// lp, likelihood plus prior, and lq, the proposal. The sampler and rstpoiss_ need them as a pair,
// because the acceptance ratio works with lp - lq. B1 shapes the draw and B1inv its density, so
// they must be inverses of each other.
arma::Col<double> poissproposal(const arma::Col<double>& y, const arma::Mat<double>& X,
                                const arma::Col<double>& offset, const arma::Col<double>& b0,
                                const arma::Mat<double>& B0inv, double nuprop,
                                const arma::Col<double>& bmode, const arma::Mat<double>& B1,
                                const arma::Mat<double>& B1inv, double& lp, double& lq) {
    arma::Col<double> b = rndmvt_(nuprop, bmode, B1);
    lp = likpoiss_(y, X, offset, b) + pdfmvn1_(b, b0, B0inv);
    lq = pdfmvt1_(b, bmode, B1inv, nuprop);
    return b;
}

}  // namespace parametric

using parametric::poissproposal;

zelreg betanewtpoiss_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> offset,
                      arma::Col<double> b0, arma::Mat<double> B0inv) {
    // Starting value by least squares on the log scale. Adding 0.5 keeps the logarithm finite when
    // a count is zero: y = 0 gives log 0.5 = -0.693.
    arma::Col<double> beta = arma::solve(X.t() * X, X.t() * arma::log(y + 0.5));
    const arma::Row<double> ones(X.n_cols, arma::fill::ones);
    arma::Col<double> g;
    arma::Mat<double> H;
    for (int it = 0;; ++it) {
        if (it == maxnewton)
            throw std::runtime_error("betanewtpoiss_: Newton iteration did not converge");
        const arma::Col<double> mu = arma::exp(X * beta + offset);
        g = X.t() * (y - mu) - B0inv * (beta - b0);
        // Repeats mu in each column, so that X % M scales row i of X by mu_i and X'(X % M) equals
        // X' diag(mu) X without an n x n matrix.
        const arma::Mat<double> M = mu * ones;
        H = -(X.t() * (X % M)) - B0inv;
        const double crit = arma::accu(arma::abs(g));
        // An overflow of exp makes crit infinite or NaN. NaN fails the <= test below, so
        // convergence could not end the loop.
        if (!std::isfinite(crit))
            throw std::runtime_error("betanewtpoiss_: Newton iteration diverged");
        // H is negative definite, so subtracting solve(H, g) moves uphill. The step is taken
        // before the convergence test, which leaves beta one step beyond the point where the
        // returned g and H were evaluated.
        beta = beta - arma::solve(H, g);
        if (crit <= 1e-4) break;
    }
    zelreg out;
    out.bmode = beta;
    out.grad = g;
    out.B1inv = -H;
    out.B1 = -arma::inv(H);
    return out;
}

// One Metropolis-Hastings update. On entry lp and lq belong to the current beta; they are passed
// again as outputs, so the next call can compare against them without evaluating the densities
// twice.
arma::Col<double> betapoissgen_(arma::Col<double> y, arma::Mat<double> X,
                                arma::Col<double> offset, arma::Col<double> beta, double& lp,
                                double& lq, arma::Col<double> b0, arma::Mat<double> B0inv,
                                double nuprop, arma::Col<double> bmode, arma::Mat<double> B1,
                                arma::Mat<double> B1inv, int& flag) {
    double lpnew, lqnew;
    const arma::Col<double> b =
        poissproposal(y, X, offset, b0, B0inv, nuprop, bmode, B1, B1inv, lpnew, lqnew);
    return mhstep_(b, beta, lpnew, lp, lq, lqnew, lp, lq, flag);
}

double rstpoiss_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> offset,
                 double lpstar, double lqstar, arma::Col<double> b0, arma::Mat<double> B0inv,
                 double nuprop, arma::Col<double> bmode, arma::Mat<double> B1,
                 arma::Mat<double> B1inv) {
    double lp, lq;
    poissproposal(y, X, offset, b0, B0inv, nuprop, bmode, B1, B1inv, lp, lq);
    // log alpha(b*, b') for a move from b* to the fresh draw, capped at log 1 = 0. With lp = -12,
    // lq = -3, lpstar = -10 and lqstar = -2 the sum is -12 - 2 + 10 + 3 = -1, an acceptance
    // probability of 0.37.
    return std::min(0.0, lp + lqstar - lpstar - lq);
}

zelreg poissreg_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> offset,
                 arma::Col<double> b0, arma::Mat<double> B0, double nuprop, double prtint,
                 int burnin, int ndraws) {
    const sampling::run run("poissreg_", burnin, ndraws, false);
    parametric::checkpriorcovariance("poissreg_", B0);
    const int k = X.n_cols;
    const arma::Mat<double> B0inv = arma::inv(B0);
    const zelreg mode = betanewtpoiss_(y, X, offset, b0, B0inv);
    const arma::Col<double>& bmode = mode.bmode;

    arma::Col<double> beta = bmode;
    // The first update compares its candidate with these values, so they must match the starting
    // beta.
    double lp = likpoiss_(y, X, offset, beta) + pdfmvn1_(beta, b0, B0inv);
    double lq = pdfmvt1_(beta, bmode, mode.B1inv, nuprop);
    double acc = 0.0;
    arma::Mat<double> betas(k, ndraws, arma::fill::zeros);
    arma::Row<double> lps(ndraws, arma::fill::zeros), lqs(ndraws, arma::fill::zeros);
    int flag;
    for (int g = 0; g < burnin + ndraws; ++g) {
        korvel::detail::pollinterrupt();
        beta = betapoissgen_(y, X, offset, beta, lp, lq, b0, B0inv, nuprop, bmode, mode.B1,
                             mode.B1inv, flag);
        acc += flag;
        if (sampling::report(g, prtint)) {
            parametric::printprogress(g, "this is beta1", beta, "this is MH rate", acc / (g + 1));
        }
        sampling::keep(g, burnin, betas, beta, lps, lp, lqs, lq);
    }
    arma::inplace_trans(betas);

    const arma::Col<double> betastar = arma::mean(betas, 0).t();
    const double lpstar = likpoiss_(y, X, offset, betastar) + pdfmvn1_(betastar, b0, B0inv);
    const double lqstar = pdfmvt1_(betastar, bmode, mode.B1inv, nuprop);
    arma::Row<double> a(ndraws), d(ndraws), wa, wd;
    // The opposite direction to rstpoiss_, from each kept draw to b*. The stored lps and lqs spare
    // a second evaluation of the likelihood at the draws.
    for (int j = 0; j < ndraws; ++j) a(j) = std::min(0.0, lqs(j) + lpstar - lps(j) - lqstar);
    for (int j = 0; j < ndraws; ++j)
        d(j) = rstpoiss_(y, X, offset, lpstar, lqstar, b0, B0inv, nuprop, bmode, mode.B1,
                         mode.B1inv);
    const double pdfb = (lqstar + pdfavg_(a, wa)) - pdfavg_(d, wd);
    const double loglik = likpoiss_(y, X, offset, betastar);
    const double priorbeta = pdfmvn1_(betastar, b0, B0inv);

    zelreg out;
    out.beta = std::move(betas);
    parametric::keepterms(out, loglik, priorbeta, pdfb, (loglik + priorbeta) - pdfb);
    return out;
}
