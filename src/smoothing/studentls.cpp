// Student-t smoothness-prior samplers that start from the least-squares fit
// (no start draw) and whose numerical standard error uses the two
// reduced-run ordinates only: one with exactly two smoothness blocks, one on
// an additive covariate design built from raw covariates.  The sweeps, the
// reduced runs and the marginal likelihood are those of the common-scale
// Student-t run.
#include "smoothing/internal.h"
#include "splines/splines.h"

#include <stdexcept>

namespace {

// Least-squares start: beta solves X beta = y; returns tau2 = e'e / (n - k)
// with e = y - X beta.  n <= k leaves no residual degrees of freedom and is
// refused.
arma::Col<double> lsstart(const arma::Col<double>& y, const arma::Mat<double>& X,
                          const std::string& who, arma::Col<double>& beta) {
    const long long n = X.n_rows, k = X.n_cols;
    if (n <= k)
        throw std::invalid_argument(who + ": the least-squares start needs more observations "
                                    "than coefficients, got n = " + std::to_string(n) +
                                    " and k = " + std::to_string(k));
    beta = arma::solve(X, y);
    const arma::Col<double> e = y - X * beta;
    return arma::Col<double>(1, arma::fill::value(arma::dot(e, e) / static_cast<double>(n - k)));
}

// The run of a one-scale design from the least-squares start.
zelreg lsrun(sampling::frame& f, arma::Col<double> y, arma::Mat<double> X, double nu,
             const smoothing::tsettings& s, const std::string& who) {
    arma::Col<double> beta;
    const arma::Col<double> tau2 = lsstart(y, X, who, beta);
    std::vector<sampling::datapart> parts = sampling::makeparts(std::move(y), std::move(X));
    return smoothing::trun(f, parts, nu, s, beta, tau2);
}

// The ledger of a least-squares run: the two reduced-run ordinates only.
const std::vector<sampling::ordinate> lsordinates = {sampling::ordinate::scale,
                                                     sampling::ordinate::coefficients};

}  // namespace

zelreg tregnufixedlam2_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta0r_,
                        arma::Mat<double> A0inv_, arma::field<arma::Mat<double> >,
                        arma::field<arma::Mat<double> > A0invls, double s2mean, double s2sd,
                        arma::Col<double> lam0, arma::Col<double> lamsd, arma::Col<double> lamc,
                        double nu, int n0, int m) {
    const std::string who = "tregnufixedlam2_";
    sampling::checkdata(y, X, beta0r_, who);
    sampling::checknu(nu, who);
    const smoothing::priorblocks b = smoothing::twoblocks(beta0r_, A0invls, lam0, lamsd, lamc, who);
    sampling::frame f(sampling::settings(
        who, {beta0r_, b.beta0ls, A0inv_, b.chol, b.kf, lam0.head(2), lamsd.head(2), b.lamc},
        s2mean, s2sd, n0, m, 1, lsordinates));
    smoothing::tsettings quiet;
    quiet.printing = false;
    zelreg r = lsrun(f, std::move(y), std::move(X), nu, quiet, who);

    // The smoothness ordinate enters logmarg only; the two blocks' members
    // take the place of lambda and priorlam (filltwoblocks).
    const double pdflam = r.pdflam;
    r.pdflam = r.priorlam = NA_REAL;
    smoothing::filltwoblocks(r, f, lam0, lamsd);
    r.logmarg =
        sampling::logmarginal({r.loglik, r.priorbeta, r.priorlam0, r.priorlam1, r.priortau2},
                               {pdflam, r.pdftau2, r.pdfb});
    return r;
}

zelreg tregnufixedlamk0_(arma::Col<double> y, arma::Mat<double> W0, arma::Mat<double> W,
                         arma::Col<int> nknots, arma::Col<int> quantflag,
                         arma::Col<double> beta0, double s2mean, double s2sd,
                         arma::Col<double> lam0, arma::Col<double> lamsd,
                         arma::Col<double> lamc, double nu, int n0, int m) {
    const std::string who = "tregnufixedlamk0_";
    sampling::checknu(nu, who);
    if (W0.n_rows != y.n_elem || W.n_rows != y.n_elem)
        throw std::invalid_argument(who + ": W0 and W need one row per element of y");
    if (nknots.n_elem < W.n_cols || quantflag.n_elem < W.n_cols)
        throw std::invalid_argument(who + ": nknots and quantflag need one entry per column of W");
    zelreg d = makebasisdatOU_(std::move(W0), std::move(W), nknots, quantflag, beta0);
    sampling::frame f(sampling::settings(
        who, {d.beta0r_, d.beta0ls, d.A0inv_, d.cholA0invls, d.kf, lam0, lamsd, lamc}, s2mean,
        s2sd, n0, m, 1, lsordinates));
    smoothing::tsettings s;
    s.announce = false;
    return lsrun(f, std::move(y), std::move(d.X), nu, s, who);
}
