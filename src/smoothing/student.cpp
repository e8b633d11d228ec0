// Student-t smoothness-prior samplers with one squared scale tau2 and with
// one scale per part of the sample, and the run they share with the samplers
// that start from the least-squares fit.  The t errors are a scale mixture of
// normals: each sweep draws the weights lambda_i, then runs the Gaussian
// steps on the data weighted by sqrt(lambda_i).  Marginal likelihood:
// smoothness ordinate from the main run, scale ordinate from reduced run 1
// at lam*, coefficient ordinate from reduced run 2 at (lam*, tau2*); both
// reduced runs continue the chain.
#include "smoothing/internal.h"

namespace smoothing {

namespace {
const int tprintevery = 15000;  // sweeps between progress blocks
}

const std::vector<sampling::ordinate> tordinates = {sampling::ordinate::smoothness,
                                                    sampling::ordinate::scale,
                                                    sampling::ordinate::coefficients};

zelreg trun(sampling::frame& f, std::vector<sampling::datapart>& parts, double nu,
            const tsettings& s, arma::Col<double> beta, arma::Col<double> tau2) {
    double unused = 0.0;

    for (int g = 0; g < f.n0 + f.m; ++g) {
        sampling::weighparts(parts, beta, tau2, nu);
        sampling::mainsweep(parts, f, beta, tau2);
        if (s.printing && sampling::report(g, tprintevery)) {
            f.printsweep(g, "tau2", tau2);
            sampling::print(sampling::asterisks);
        }
        f.keep(g, beta, tau2);
    }

    return f.marginallikelihood(
        [&] {
            if (!s.printing) return;
            f.printmeans("tau2");
            sampling::print(sampling::asterisks);
            if (s.announce)
                sampling::print("starting marginal likelihood calculation by Varnel (1995)");
        },
        [&](zelreg& r) {
            // Reduced run 1 at lam*, from the last beta and scales of the main run.
            r.pdftau2 = f.reducedrun(sampling::ordinate::scale, [&](int) {
                sampling::weighparts(parts, beta, tau2, nu);
                beta = sampling::partsbeta(parts, tau2, f, f.betastar, 0, unused);
                return sampling::scalestep(parts, beta, f, tau2, true, f.scalestar);
            });
            // Reduced run 2 at (lam*, tau2*), from the last beta of reduced run 1.
            r.pdfb = f.reducedrun(sampling::ordinate::coefficients, [&](int) {
                double ordinate = 0.0;
                sampling::weighparts(parts, beta, f.scalestar, nu);
                beta = sampling::partsbeta(parts, f.scalestar, f, f.betastar, 1, ordinate);
                return ordinate;
            });
        },
        [&](zelreg& r) {
            sampling::marginal(r, parts, f, nu, r.priortau2, r.pdftau2);
            f.fillt(r, nu);
        });
}

}  // namespace smoothing

zelreg tregnufixedlamk_(arma::Col<double> y, const arma::Mat<double>& X, arma::Col<double> beta0r_,
                        arma::field<arma::Col<double> > beta0ls, arma::Mat<double> A0inv_,
                        arma::field<arma::Mat<double> > A0invls, arma::Mat<double> A0_,
                        arma::field<arma::Mat<double> > A0ls,
                        arma::field<arma::Mat<double> > cholA0invls, arma::Col<int> kf,
                        double s2mean, double s2sd, arma::Col<double> lam0,
                        arma::Col<double> lamsd, arma::Col<double> lamc, double nu, int n0,
                        int m) {
    const std::string who = "tregnufixedlamk_";
    sampling::checkdata(y, X, beta0r_, who);
    sampling::checknu(nu, who);
    sampling::frame f(sampling::settings(
        who, {beta0r_, beta0ls, A0inv_, cholA0invls, kf, lam0, lamsd, lamc}, s2mean, s2sd, n0, m,
        1, smoothing::tordinates));
    const int n = static_cast<int>(y.n_elem);
    std::vector<sampling::datapart> parts = sampling::viewparts(std::move(y), X);
    arma::Col<double> beta;
    const arma::Col<double> tau2 = f.startdraw(parts[0].c, n, beta);
    return smoothing::trun(f, parts, nu, smoothing::tsettings(), beta, tau2);
}

zelreg tregnufixedlamk1_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta0r_,
                         arma::field<arma::Col<double> > beta0ls, arma::Mat<double> A0inv_,
                         arma::field<arma::Mat<double> > A0invls, arma::Mat<double> A0_,
                         arma::field<arma::Mat<double> > A0ls,
                         arma::field<arma::Mat<double> > cholA0invls, arma::Col<int> kf,
                         double s2mean, double s2sd, int nsplit, arma::Col<double> lam0,
                         arma::Col<double> lamsd, arma::Col<double> lamc, double nu, int n0,
                         int m) {
    const std::string who = "tregnufixedlamk1_";
    sampling::checkdata(y, X, beta0r_, who);
    sampling::checksplit(nsplit, y.n_elem, who);
    sampling::checknu(nu, who);
    sampling::frame f(sampling::settings(
        who, {beta0r_, beta0ls, A0inv_, cholA0invls, kf, lam0, lamsd, lamc}, s2mean, s2sd, n0, m,
        2, smoothing::tordinates));
    arma::Col<double> beta;
    const arma::Col<double> tau2 =
        f.startdraw(sampling::crossprod(X, y), static_cast<int>(y.n_elem), beta);
    std::vector<sampling::datapart> parts = sampling::makeparts(y, X, nsplit);
    X.reset();  // the parts hold the rows from here on
    smoothing::tsettings s;
    s.announce = false;
    return smoothing::trun(f, parts, nu, s, beta, tau2);
}
