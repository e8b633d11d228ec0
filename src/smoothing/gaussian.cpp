// Gaussian smoothness-prior samplers with a common error variance and with
// one variance per part of the sample.  Sweep: prior precision at the current
// smoothness, coefficients, variance(s), smoothness precisions.  Marginal
// likelihood: smoothness ordinate from the main run, variance ordinate from a
// reduced run at lam*, exact coefficient ordinate.
#include "smoothing/internal.h"

namespace smoothing {

namespace {
const int gaussprintevery = 10000;  // sweeps between progress blocks

// The whole run on the given parts; the start draw uses the cross-products
// of all n rows.
zelreg gaussrun(sampling::frame& f, const sampling::cross& whole, int n,
                const std::vector<sampling::datapart>& parts) {
    double unused = 0.0;

    arma::Col<double> beta;
    arma::Col<double> s2 = f.startdraw(whole, n, beta);

    for (int g = 0; g < f.n0 + f.m; ++g) {
        sampling::mainsweep(parts, f, beta, s2);
        if (sampling::report(g, gaussprintevery)) {
            sampling::printg(g);
            sampling::print("this is beta1", beta);
            sampling::printscales("this is ", "s2", s2);
            f.printsmoothness();
            sampling::print(sampling::asterisks);
        }
        f.keep(g, beta, s2);
    }

    return f.marginallikelihood(
        [&] {
            f.printmeans("s2");
            sampling::print(sampling::asterisks);
            sampling::print("starting marginal likelihood calculation by Varnel (1995)");
        },
        [&](zelreg& r) {
            // Reduced run at lam*, continuing from the last variance(s) of the
            // main run.
            r.pdfs2 = f.reducedrun(sampling::ordinate::scale, [&](int) {
                beta = sampling::partsbeta(parts, s2, f, f.betastar, 0, unused);
                return sampling::scalestep(parts, beta, f, s2, true, f.scalestar);
            });
            // Exact coefficient ordinate at (s2*, lam*); its draw is discarded.
            sampling::partsbeta(parts, f.scalestar, f, f.betastar, 1, r.pdfb);
        },
        [&](zelreg& r) {
            sampling::marginal(r, parts, f, NA_REAL, r.priors2, r.pdfs2);
            r.s2 = f.scalestore;
        });
}

}  // namespace

}  // namespace smoothing

zelreg gaussregnclamk_(arma::Col<double> y, const arma::Mat<double>& X, arma::Col<double> beta0r_,
                       arma::field<arma::Col<double> > beta0ls, arma::Mat<double> A0inv_,
                       arma::field<arma::Mat<double> > A0invls, arma::Mat<double> A0_,
                       arma::field<arma::Mat<double> > A0ls,
                       arma::field<arma::Mat<double> > cholA0invls, arma::Col<int> kf,
                       double s2mean, double s2sd, arma::Col<double> lam0,
                       arma::Col<double> lamsd, arma::Col<double> lamc, int n0, int m) {
    const std::string who = "gaussregnclamk_";
    sampling::checkdata(y, X, beta0r_, who);
    sampling::frame f(sampling::settings(
        who, {beta0r_, beta0ls, A0inv_, cholA0invls, kf, lam0, lamsd, lamc}, s2mean, s2sd, n0, m,
        1, {sampling::ordinate::smoothness, sampling::ordinate::scale}));
    const int n = static_cast<int>(y.n_elem);
    const std::vector<sampling::datapart> parts = sampling::viewparts(std::move(y), X);
    return smoothing::gaussrun(f, parts[0].c, n, parts);
}

zelreg gaussregnclamk1_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta0r_,
                        arma::field<arma::Col<double> > beta0ls, arma::Mat<double> A0inv_,
                        arma::field<arma::Mat<double> > A0invls, arma::Mat<double> A0_,
                        arma::field<arma::Mat<double> > A0ls,
                        arma::field<arma::Mat<double> > cholA0invls, arma::Col<int> kf,
                        double s2mean, double s2sd, int nsplit, arma::Col<double> lam0,
                        arma::Col<double> lamsd, arma::Col<double> lamc, int n0, int m) {
    const std::string who = "gaussregnclamk1_";
    sampling::checkdata(y, X, beta0r_, who);
    sampling::checksplit(nsplit, y.n_elem, who);
    sampling::frame f(sampling::settings(
        who, {beta0r_, beta0ls, A0inv_, cholA0invls, kf, lam0, lamsd, lamc}, s2mean, s2sd, n0, m,
        2, {sampling::ordinate::smoothness, sampling::ordinate::scale}));
    const sampling::cross whole = sampling::crossprod(X, y);
    const std::vector<sampling::datapart> parts = sampling::makeparts(y, X, nsplit);
    X.reset();  // the parts hold the rows from here on
    return smoothing::gaussrun(f, whole, static_cast<int>(y.n_elem), parts);
}
