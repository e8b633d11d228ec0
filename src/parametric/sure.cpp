// Seemingly-unrelated regressions: the stacked design, the Gaussian and
// multivariate-t log-likelihoods, the Wishart update of the error precision,
// the normal full conditional of the stacked coefficients, and the Gibbs
// samplers of the system with a Wishart prior on the error precision.  Data
// are stacked observation by observation: rows t*m .. t*m + m - 1 of y and X
// belong to observation t, row t*m + e to equation e.
#include "parametric/internal.h"

#include "blocks/blocks.h"
#include "distributions/distributions.h"
#include "rexchange/rexchange.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

// Wishart scale inverse(R0 + F F') with F the m x n residual factors
// (for m = 1, F F' = e'e); writes vech(F F') and nu1 = n + nu0.
arma::Mat<double> wishartupdate(const arma::Mat<double>& F, int n, double nu0,
                                const arma::Mat<double>& R0, double& nu1,
                                arma::Col<double>& S) {
    arma::Mat<double> cross = F * F.t();
    S = vech_(cross);
    nu1 = static_cast<double>(n) + nu0;
    // The Wishart is parameterised by this scale, so the cross-product adds to R0 on the inverse
    // scale. A positive definite R0 lets inv_sympd succeed even when n is smaller than m and the
    // cross-product is singular.
    return arma::inv_sympd(R0 + cross);
}

// Residuals of the stacked system as an m x n matrix, one column per observation.
arma::Mat<double> residualmatrix(const arma::Col<double>& y, const arma::Mat<double>& X,
                                 const arma::Col<double>& beta, int m) {
    arma::Col<double> e = y - X * beta;
    // A single equation gives a 1 x n row, the same layout with one column per observation, so F
    // F' is the 1 x 1 sum of squares.
    if (m == 1) return e.t();
    return vectomatbycol_(e, m);
}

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
    // With m = 0 the unsigned last = first + m - 1 would wrap around to a huge index at t = 0. For
    // n = 0 the loop does not run, so m is not tested.
    if (n > 0 && m < 1)
        throw std::invalid_argument(std::string(routine) + ": m must be at least 1");
    arma::Mat<double> A(K_, K_, arma::fill::zeros);
    arma::Col<double> v(K_, arma::fill::zeros);
    for (int t = 0; t < n; ++t) {
        // The cast makes the product unsigned before it can overflow int. For m = 3, observation t
        // = 2 covers rows 6 to 8.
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
    // no_approx makes a singular system fail here instead of yielding an approximate solution that
    // would pass as a posterior mean.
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
    // The inverse scale is kept beside the scale because the starting draw of Omega needs the
    // scale, while the update and pdfwish1_ take the inverse.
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
    // Number of distinct elements of a symmetric m x m matrix, the length of vech: m = 3 gives 4 *
    // 3 * 0.5 = 6.
    const int q = static_cast<int>((1.0 + m) * m * 0.5);

    arma::Mat<double> betas(K, ndraws, arma::fill::zeros), omegas(q, ndraws, arma::fill::zeros),
        sigmas(q, ndraws, arma::fill::zeros), rsss(q, ndraws, arma::fill::zeros);
    // The chain starts from a prior draw of Omega, since the first step conditions on it. beta
    // needs no starting value.
    arma::Mat<double> Omega = rndw_(nu0, prior.Sscale);
    arma::Col<double> b1, rss;
    arma::Mat<double> B1;
    double nu1;
    for (int g = 0; g < burnin + ndraws; ++g) {
        korvel::detail::pollinterrupt();
        betasureupdate_(y, n, Xs, K, Omega, m, B0invb0, B0inv, b1, B1);
        const arma::Col<double> beta = rndmvn_(b1, B1);  // b1 + R'z, R'R = B1
        // rss receives vech(F F') without A0. That is enough to rebuild the full conditional of
        // Omega after the run.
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
    // Inverts Omega* rather than taking medians of the sigmas, so the likelihood and the Wishart
    // terms are evaluated at one and the same point.
    const arma::Mat<double> Sigmastar = arma::inv_sympd(Omegastar);

    // Rao-Blackwell ordinate of the precision over the main run.
    arma::Row<double> lp(ndraws);
    // Adding A0 back to the stored cross-product gives the inverse scale that kept sweep j used,
    // and n + nu0 equals its nu1.
    for (int j = 0; j < ndraws; ++j)
        lp(j) = pdfwish1_(Omegastar, xpnd_(arma::Col<double>(rsss.col(j))) + A0, n + nu0);
    arma::Row<double> w;
    const double pdfomega = pdfavg_(lp, w);

    arma::Col<double> b1star;
    // Given Omega* the coefficients have an exact normal distribution with no other unknowns, so
    // one evaluation is enough and no reduced run is needed. B1 is overwritten but not read again.
    const arma::Mat<double> B1invstar =
        betasureupdate_(y, n, Xs, K, Omegastar, m, B0invb0, B0inv, b1star, B1);
    const double pdfb = pdfmvn1_(bstar, b1star, B1invstar);
    const double loglik = liksure_(y, n, m, Xs, bstar, Sigmastar);
    const double priorbeta = pdfmvn1_(bstar, b0, B0inv);
    const double prioromega = pdfwish1_(Omegastar, A0, nu0);

    zelsure out;
    out.beta = std::move(betas);
    // These are the draws of Sigma, the inverse of the precision Omega; the precision draws
    // themselves serve only for the median Omegastar.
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

arma::Mat<double> suremat_(arma::Mat<double> X, arma::Col<int> k) {
    const int T = static_cast<int>(X.n_rows);
    const int m = static_cast<int>(k.n_elem);
    // A negative count must be caught before the cumulative sum, where it would make the column
    // ranges run backwards.
    for (arma::uword e = 0; e < k.n_elem; ++e) korvel::detail::checksize(k(e), "suremat_()");
    const int K = sumc_(k);
    // Column offsets: equation e owns columns s(e) .. s(e + 1) - 1.
    const arma::Col<int> s = rbind_(0, arma::Col<int>(arma::cumsum(k)));
    // With k = (2, 3), s = (0, 2, 5): equation 0 owns columns 0 to 1 and equation 1 columns 2 to
    // 4.
    arma::Mat<double> Z(static_cast<arma::uword>(m) * T, K, arma::fill::zeros);
    for (int e = 0; e < m; ++e) {
        // Equation e sits at rows e, e + m, e + 2m and so on: for m = 3 and T = 4, equation 1
        // fills rows 1, 4, 7 and 10.
        const arma::Col<arma::uword> rows =
            arma::conv_to<arma::Col<arma::uword> >::from(seqaby_(e, m, T));
        const arma::Col<arma::uword> cols = arma::conv_to<arma::Col<arma::uword> >::from(
            arma::linspace<arma::Col<double> >(s(e) + 1, s(e + 1), k(e)) - 1);
        Z.submat(rows, cols) = X.cols(cols);
    }
    return Z;
}

arma::Mat<double> multbpWsure_(arma::Row<double> b, arma::Mat<double> W) {
    const arma::uword q = b.n_elem;
    if (q == 0) throw std::invalid_argument("multbpWsure_(): the coefficient row is empty");
    // Integer division: W is read in blocks of q rows, and rows beyond the last full block are not
    // used. Seven rows with q = 3 give T = 2.
    const arma::uword T = W.n_rows / q;
    arma::Mat<double> R(T, W.n_cols, arma::fill::zeros);
    for (arma::uword t = 0; t < T; ++t) R.row(t) = b * W.rows(t * q, t * q + q - 1);
    return R;
}

double liksure_(arma::Col<double> y, int n, int m, arma::Mat<double> X,
                arma::Col<double> beta, arma::Mat<double> Sigma) {
    arma::Col<double> e = y - X * beta;
    arma::Mat<double> E = vectomatbycol_(e, m);
    arma::Mat<double> SigmaE = arma::inv_sympd(Sigma) * E;
    // The elementwise product summed over all entries equals sum_t e_t' Sigma^-1 e_t, so only m x
    // n matrices are needed.
    const double Q = arma::dot(arma::vectorise(SigmaE), arma::vectorise(E));
    double logdet = 0.0;
    if (!Sigma.is_empty()) {
        double sign = 0.0;
        if (!arma::log_det(logdet, sign, Sigma) || !std::isfinite(logdet))
            throw std::runtime_error(
                "liksure_: the log-determinant of the error covariance could not be computed");
    }
    // The long constant is log(2 pi), counted n m / 2 times; the log-determinant counts once per
    // observation, hence n / 2.
    return -(static_cast<double>(n) * m / 2.0) * 1.8378770664093453 -
           (static_cast<double>(n) / 2.0) * logdet - Q / 2.0;
}

double liksuret_(arma::Col<double> y, int n, int m, arma::Mat<double> X,
                 arma::Col<double> beta, arma::Mat<double> P, double nu) {
    arma::Col<double> e = y - X * beta;
    arma::Mat<double> E = vectomatbycol_(e, m);
    if (n <= 0 || E.n_cols == 0) return 0.0;
    arma::Col<double> location(m, arma::fill::zeros);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += pdfmvt1_(arma::Col<double>(E.col(i)), location, P, nu);
    return sum;
}

arma::Col<double> lamsuregen_(arma::Col<double> y, int n, int m, arma::Col<double> mu,
                              arma::Mat<double> Omega, double nu) {
    studentt::checkdf("lamsuregen_", nu);
    arma::Col<double> e = y - mu;
    arma::Mat<double> E = vectomatbycol_(e, m);
    // Column sums of E % (Omega E) are the quadratic forms e_i' Omega e_i, without the n x n
    // matrix E' Omega E.
    arma::Row<double> quad = arma::sum(E % (Omega * E), 0);
    arma::Col<double> q = quad.t() + nu;
    arma::Col<double> v = rndc_(n, m + nu);
    // A chi-square with m + nu degrees of freedom over nu + e_i' Omega e_i is the Gamma full
    // conditional of lambda_i. With m = 2, nu = 4 and a quadratic form of 6 its mean is 6 / 10 =
    // 0.6, so outlying observations tend to get small weights.
    arma::Col<double> lambda = v / q;
    // Returned as square roots, the factor that scales a residual. ominvsuretupdate_ and
    // betasuretupdate_ square it again, so passing them lambda itself would weight by lambda^2.
    return arma::sqrt(lambda);
}

double nusuregen_(arma::Col<double> y, int n, int m, arma::Mat<double> X,
                  arma::Col<double> beta, arma::Mat<double> Omega, arma::Col<double> grid,
                  arma::Col<double> prior, arma::Col<double>& prob) {
    // The likelihood has the mixing weights integrated out, so nu is drawn without them. Weights
    // drawn under an older nu must be redrawn before they are used with the new one.
    return studentt::drawgrid("nusuregen_", grid, prior,
                    [&](double nu) { return liksuret_(y, n, m, X, beta, Omega, nu); }, prob);
}

arma::Mat<double> ominvsureupdate_(arma::Col<double> y, int n, arma::Mat<double> X, int K,
                                   arma::Col<double> beta, int m, double nu0,
                                   arma::Mat<double> R0, double& nu1, arma::Col<double>& S) {
    return wishartupdate(residualmatrix(y, X, beta, m), n, nu0, R0, nu1, S);
}

arma::Mat<double> ominvsuretupdate_(arma::Col<double> y, int n, arma::Mat<double> X, int K,
                                    arma::Col<double> beta, int m, arma::Col<double> w,
                                    double nu0, arma::Mat<double> R0, double& nu1,
                                    arma::Col<double>& S) {
    arma::Mat<double> E = residualmatrix(y, X, beta, m);
    // Column i (observation i) is scaled by w_i: the weighted cross-product
    // sum_i w_i^2 e_i e_i'.
    arma::Mat<double> Wm = (w * arma::ones<arma::Row<double> >(m)).t();
    return wishartupdate(Wm % E, n, nu0, R0, nu1, S);
}

arma::Mat<double> betasureupdate_(arma::Col<double> y, int n, arma::Mat<double> X, int K,
                                  arma::Mat<double> Omega, int m, arma::Mat<double> B0invb0,
                                  arma::Mat<double> B0inv, arma::Col<double>& b1,
                                  arma::Mat<double>& B1) {
    arma::Mat<double> B1inv;
    if (m == 1) {
        // One equation: every row enters with the weight Omega(0, 0).
        const double w = 1.0 / (1.0 / Omega(0, 0));
        // With one equation the sum over observations collapses to w X'X, so the loop is avoided.
        // The return value, b1 and B1 mean the same as in the general branch.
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
    // Takes the precision B1inv, unlike the rndmvn_ call in runsure, which takes the covariance
    // B1.
    arma::Col<double> draw = rndmvn1_(b1, B1inv);
    ord = flag == 1 ? pdfmvn1_(bstar, b1, B1inv) : 0.0;
    return draw;
}

arma::Mat<double> betasuretupdate_(arma::Col<double> y, int n, arma::Mat<double> X, int K,
                                   arma::Mat<double> Omega, int m, arma::Col<double> w,
                                   arma::Mat<double> B0invb0, arma::Mat<double> B0inv,
                                   arma::Col<double>& b1, arma::Mat<double>& /* B1, not formed */) {
    korvel::detail::checksize(n, "betasuretupdate_");
    // Weights are read for t up to n - 1, so a shorter w would run past its end. A longer one is
    // accepted and its tail ignored.
    if (w.n_elem < static_cast<arma::uword>(n))
        throw std::invalid_argument("betasuretupdate_: w needs one weight per observation");
    const arma::Col<double> s = w % w;
    return accumulatesure("betasuretupdate_", y, n, X, K, Omega, m, &s, B0invb0, B0inv, b1);
}

zelsure gausssure_(arma::Mat<double> Y, arma::Mat<double> X, arma::Col<int> k,
                   arma::Col<double> b0, arma::Mat<double> B0, double nu0, arma::Mat<double> S0,
                   int burnin, int ndraws) {
    const sampling::run run("gausssure_", burnin, ndraws);
    parametric::checkpriorcovariance("gausssure_", B0);
    const int n = Y.n_rows, m = Y.n_cols;
    const int K = arma::accu(k);
    // Row-wise stacking puts the m responses of observation t next to each other, the order that
    // suremat_ uses for its rows.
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
    parametric::checkpriorcovariance("gausssure1_", B0);
    // m is inferred from the length of y, so 12 values with n = 4 give 3 equations. X must already
    // be in the stacked form that suremat_ produces.
    const int m = static_cast<int>(y.n_elem) / n;
    const wishartprior prior = makewishartprior(nu0, S0);
    return runsure(y, n, m, X, K, b0, B0, nu0, prior, burnin, ndraws, 2000);
}
