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

zelreg trun(frame& f, std::vector<datapart>& parts, double nu,
            const tsettings& s, arma::Col<double> beta, arma::Col<double> tau2) {
    double unused = 0.0;

    for (int g = 0; g < f.n0 + f.m; ++g) {
        weighparts(parts, beta, tau2, nu);
        mainsweep(parts, f, beta, tau2);
        if (s.printing && sampling::report(g, tprintevery)) {
            f.printsweep(g, "tau2", tau2);
            sampling::print(sampling::asterisks);
        }
        f.keep(g, beta, tau2);
    }

    f.posteriormeans();
    if (s.printing) {
        f.printmeans("tau2");
        sampling::print(sampling::asterisks);
        if (s.announce) sampling::print("starting marginal likelihood calculation by Varnel (1995)");
    }

    zelreg r;
    const int first = s.smoothnse ? 1 : 0;  // row of H of reduced run 1
    r.pdflam = f.smoothordinate(s.smoothnse ? 0 : -1);
    f.fixprior();
    // Reduced run 1 at lam*, from the last beta and scales of the main run.
    r.pdftau2 = f.reducedrun(first, [&](int) {
        weighparts(parts, beta, tau2, nu);
        beta = partsbeta(parts, tau2, f, f.betastar, 0, unused);
        return scalestep(parts, beta, f, tau2, true, f.scalestar);
    });
    // Reduced run 2 at (lam*, tau2*), from the last beta of reduced run 1.
    r.pdfb = f.reducedrun(first + 1, [&](int) {
        double ordinate = 0.0;
        weighparts(parts, beta, f.scalestar, nu);
        beta = partsbeta(parts, f.scalestar, f, f.betastar, 1, ordinate);
        return ordinate;
    });
    marginal(r, parts, f, nu, r.priortau2, r.pdftau2);
    f.fillt(r, nu);
    return r;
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
    smoothing::checkdata(y, X, beta0r_, who);
    smoothing::checknu(nu, who);
    smoothing::frame f(who, beta0r_, beta0ls, A0inv_, cholA0invls, kf, s2mean, s2sd, lam0, lamsd,
                       lamc, n0, m, 1, 3);
    const int n = static_cast<int>(y.n_elem);
    std::vector<smoothing::datapart> parts = smoothing::viewparts(std::move(y), X);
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
    smoothing::checkdata(y, X, beta0r_, who);
    smoothing::checksplit(nsplit, y.n_elem, who);
    smoothing::checknu(nu, who);
    smoothing::frame f(who, beta0r_, beta0ls, A0inv_, cholA0invls, kf, s2mean, s2sd, lam0, lamsd,
                       lamc, n0, m, 2, 3);
    arma::Col<double> beta;
    const arma::Col<double> tau2 =
        f.startdraw(smoothing::crossprod(X, y), static_cast<int>(y.n_elem), beta);
    std::vector<smoothing::datapart> parts = smoothing::makeparts(y, X, nsplit);
    X.reset();  // the parts hold the rows from here on
    smoothing::tsettings s;
    s.announce = false;
    return smoothing::trun(f, parts, nu, s, beta, tau2);
}
