// Seemingly-unrelated regressions: the normal full conditional of the stacked
// coefficients given the error precision, and the Gibbs samplers of the
// system with a Wishart prior on the error precision.  Data are stacked
// observation by observation: rows t*m .. t*m + m - 1 of y and X belong to
// observation t, row t*m + e to equation e.
#include "parametric/internal.h"

#include "blocks/blocks.h"
#include "distributions/distributions.h"
#include "rexchange/rexchange.h"

#include <stdexcept>
#include <string>

namespace {

// A = sum_t s_t X_t' Omega X_t and v = sum_t s_t X_t' Omega y_t over the
// first n observations (s_t = 1 without weights); returns A + B0inv and
// writes b1 solving (A + B0inv) b1 = v + B0invb0.
arma::Mat<double> accumulatesure(const char* routine, const arma::Col<double>& y, int n,
                                 const arma::Mat<double>& X, int K,
                                 const arma::Mat<double>& Omega, int m,
                                 const arma::Col<double>* s, const arma::Mat<double>& B0invb0,
                                 const arma::Mat<double>& B0inv, arma::Col<double>& b1) {
    korvel::detail::checksize(n, routine);
    const arma::uword K_ = korvel::detail::checksize(K, routine);
    if (n > 0 && m < 1)
        throw std::invalid_argument(std::string(routine) + ": m must be at least 1");
    arma::Mat<double> A(K_, K_, arma::fill::zeros);
    arma::Col<double> v(K_, arma::fill::zeros);
    for (int t = 0; t < n; ++t) {
        const arma::uword first = static_cast<arma::uword>(t) * m;
        const arma::uword last = first + m - 1;
        const arma::Col<double> yt = y.rows(first, last);
        const arma::Mat<double> Xt = X.rows(first, last);
        const arma::Mat<double> T = Xt.t() * Omega;
        if (s) {
            const double st = (*s)(t);
            A += st * (T * Xt);
            v += st * (T * yt);
        } else {
            A += T * Xt;
            v += T * yt;
        }
    }
    arma::Mat<double> B1inv = A + B0inv;
    const arma::Mat<double> rhs = v + B0invb0;
    arma::Mat<double> sol;
    if (!arma::solve(sol, B1inv, rhs, arma::solve_opts::no_approx))
        throw std::runtime_error("solve(): solution not found");
    b1 = sol;
    return B1inv;
}

// The Wishart prior of the error precision: scale Sscale (the prior mean of
// its inverse is S0) and inverse scale A0.
struct wishartprior {
    arma::Mat<double> Sscale;
    arma::Mat<double> A0;
};

wishartprior makewishartprior(double nu0, const arma::Mat<double>& S0) {
    wishartprior p{paramwish_(nu0, S0), arma::Mat<double>()};
    p.A0 = arma::inv_sympd(p.Sscale);
    return p;
}

// The Gibbs run and the log marginal likelihood at the posterior medians of
// the stacked system (y, Xs) with n observations, m equations and K
// coefficients; progress every interval sweeps.
zelsure runsure(const arma::Col<double>& y, int n, int m, const arma::Mat<double>& Xs, int K,
                const arma::Col<double>& b0, const arma::Mat<double>& B0, double nu0,
                const wishartprior& prior, int burnin, int ndraws, double interval) {
    const arma::Mat<double> B0inv = arma::inv_sympd(B0);
    const arma::Mat<double> B0invb0 = B0inv * b0;
    const arma::Mat<double>& A0 = prior.A0;
    const int q = static_cast<int>((1.0 + m) * m * 0.5);

    arma::Mat<double> betas(K, ndraws, arma::fill::zeros), omegas(q, ndraws, arma::fill::zeros),
        sigmas(q, ndraws, arma::fill::zeros), rsss(q, ndraws, arma::fill::zeros);
    arma::Mat<double> Omega = rndw_(nu0, prior.Sscale);
    arma::Col<double> b1, rss;
    arma::Mat<double> B1;
    double nu1;
    for (int g = 0; g < burnin + ndraws; ++g) {
        korvel::detail::pollinterrupt();
        betasureupdate_(y, n, Xs, K, Omega, m, B0invb0, B0inv, b1, B1);
        const arma::Col<double> beta = b1 + arma::chol(B1).t() * rndn_(K);
        const arma::Mat<double> S1 = ominvsureupdate_(y, n, Xs, K, beta, m, nu0, A0, nu1, rss);
        Omega = rndw_(nu1, S1);
        const arma::Mat<double> Sigma = arma::inv_sympd(Omega);
        const arma::Col<double> sigmavech = vech_(Sigma);
        if (sampling::report(g, interval)) {
            parametric::printprogress(g, "this is beta", beta, "this is omega", sigmavech);
        }
        arma::uword j;
        if (sampling::kept(g, burnin, j)) {
            betas.col(j) = beta;
            omegas.col(j) = vech_(Omega);
            sigmas.col(j) = sigmavech;
            rsss.col(j) = rss;
        }
    }

    // Evaluation point: posterior medians.
    const arma::Col<double> bstar = arma::median(betas, 1);
    const arma::Mat<double> Omegastar = xpnd_(arma::Col<double>(arma::median(omegas, 1)));
    const arma::Mat<double> Sigmastar = arma::inv_sympd(Omegastar);

    // Rao-Blackwell ordinate of the precision over the main run.
    arma::Row<double> lp(ndraws);
    for (int j = 0; j < ndraws; ++j)
        lp(j) = pdfwish1_(Omegastar, xpnd_(arma::Col<double>(rsss.col(j))) + A0, n + nu0);
    arma::Row<double> w;
    const double pdfomega = pdfavg_(lp, w);

    arma::Col<double> b1star;
    const arma::Mat<double> B1invstar =
        betasureupdate_(y, n, Xs, K, Omegastar, m, B0invb0, B0inv, b1star, B1);
    const double pdfb = pdfmvn1_(bstar, b1star, B1invstar);
    const double loglik = liksure_(y, n, m, Xs, bstar, Sigmastar);
    const double priorbeta = pdfmvn1_(bstar, b0, B0inv);
    const double prioromega = pdfwish1_(Omegastar, A0, nu0);

    zelsure out;
    out.beta = std::move(betas);
    out.omega = std::move(sigmas);
    out.loglik = loglik;
    out.priorbeta = priorbeta;
    out.prioromega = prioromega;
    out.pdfb = pdfb;
    out.pdfomega = pdfomega;
    out.logmarg = parametric::logmarg(loglik, priorbeta, prioromega, pdfb, pdfomega);
    out.nse = margnse_(arma::Mat<double>(w), sampling::nselags);
    return out;
}

}  // namespace

arma::Mat<double> betasureupdate_(arma::Col<double> y, int n, arma::Mat<double> X, int K,
                                  arma::Mat<double> Omega, int m, arma::Mat<double> B0invb0,
                                  arma::Mat<double> B0inv, arma::Col<double>& b1,
                                  arma::Mat<double>& B1) {
    arma::Mat<double> B1inv;
    if (m == 1) {
        // One equation: every row enters with the weight Omega(0, 0).
        const double w = 1.0 / (1.0 / Omega(0, 0));
        B1inv = (X.t() * w) * X + B0inv;
        B1 = arma::inv_sympd(B1inv);
        const arma::Mat<double> b = B1 * (X.t() * y * w + B0invb0);
        b1 = b;
        return B1inv;
    }
    B1inv = accumulatesure("betasureupdate_", y, n, X, K, Omega, m, nullptr, B0invb0, B0inv, b1);
    B1 = arma::inv_sympd(B1inv);
    return B1inv;
}

arma::Col<double> betasuregen_(arma::Col<double> y, int n, arma::Mat<double> X, int K,
                               arma::Mat<double> Omega, int m, arma::Mat<double> B0invb0,
                               arma::Mat<double> B0inv, arma::Col<double> bstar, int flag,
                               arma::Col<double>& b1, arma::Mat<double>& B1,
                               arma::Mat<double>& B1inv, double& ord) {
    B1inv = betasureupdate_(std::move(y), n, std::move(X), K, std::move(Omega), m,
                            std::move(B0invb0), std::move(B0inv), b1, B1);
    arma::Col<double> draw = rndmvn1_(b1, B1inv);
    ord = flag == 1 ? pdfmvn1_(bstar, b1, B1inv) : 0.0;
    return draw;
}

arma::Mat<double> betasuretupdate_(arma::Col<double> y, int n, arma::Mat<double> X, int K,
                                   arma::Mat<double> Omega, int m, arma::Col<double> w,
                                   arma::Mat<double> B0invb0, arma::Mat<double> B0inv,
                                   arma::Col<double>& b1, arma::Mat<double>& /* B1, not formed */) {
    korvel::detail::checksize(n, "betasuretupdate_");
    if (w.n_elem < static_cast<arma::uword>(n))
        throw std::invalid_argument("betasuretupdate_: w needs one weight per observation");
    const arma::Col<double> s = w % w;
    return accumulatesure("betasuretupdate_", y, n, X, K, Omega, m, &s, B0invb0, B0inv, b1);
}

zelsure gausssure_(arma::Mat<double> Y, arma::Mat<double> X, arma::Col<int> k,
                   arma::Col<double> b0, arma::Mat<double> B0, double nu0, arma::Mat<double> S0,
                   int burnin, int ndraws) {
    const sampling::run run("gausssure_", burnin, ndraws);
    const int n = Y.n_rows, m = Y.n_cols;
    const int K = arma::accu(k);
    const arma::Col<double> y = vecr_(Y);
    const arma::Mat<double> Xs = suremat_(X, k);
    const wishartprior prior = makewishartprior(nu0, S0);
    zelsure out = runsure(y, n, m, Xs, K, b0, B0, nu0, prior, burnin, ndraws, 1000);
    out.omegascale = prior.Sscale;
    return out;
}

zelsure gausssure1_(arma::Col<double> y, int n, arma::Mat<double> X, int K,
                    arma::Col<double> b0, arma::Mat<double> B0, double nu0,
                    arma::Mat<double> S0, int burnin, int ndraws) {
    const sampling::run run("gausssure1_", burnin, ndraws);
    if (n <= 0) throw std::invalid_argument("gausssure1_: n must be positive");
    korvel::detail::checksize(K, "gausssure1_");
    const int m = static_cast<int>(y.n_elem) / n;
    const wishartprior prior = makewishartprior(nu0, S0);
    return runsure(y, n, m, X, K, b0, B0, nu0, prior, burnin, ndraws, 2000);
}
