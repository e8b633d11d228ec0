// Smoothness-prior samplers of a 0/1 outcome by data augmentation: latent
// utilities z_i = x_i'beta + e_i with y_i = 1 exactly when z_i > 0, the
// errors standard normal (probit) or Student t with nu degrees of freedom and
// unit scale (t link, as the scale mixture e_i | lambda_i ~ N(0, 1/lambda_i),
// lambda_i ~ Gamma(nu/2, rate nu/2)).  The latent scale is fixed at 1: no
// variance is drawn.  Sweep: latent data, (t link) the weights, coefficients,
// smoothness precisions.  Marginal likelihood: smoothness ordinate from the
// main run, coefficient ordinate from one reduced run at lam*.
#include "smoothing/internal.h"
#include "blocks/blocks.h"

#include <string>

namespace {

const int binprintevery = 500;  // sweeps between progress blocks

// The augmented data of a run: the cross-products that the coefficient draw
// reads, refreshed from each latent draw.
class binaryaugment {
public:
    // nu NA: the probit, whose X'X is formed once here.
    binaryaugment(const arma::Col<double>& y, const arma::Mat<double>& X, double nu)
        : y(y), X(X), nu(nu), n(static_cast<int>(y.n_elem)), w(y.n_elem, arma::fill::ones),
          c(sampling::crossprod(X, y)),
          bands(ISNAN(nu) ? sampling::rowbands() : sampling::findbands(X)) {}

    // The cross-products of (y, X), before any augmentation.
    const sampling::cross& cross() const { return c; }

    // z from its truncated full conditional at beta and the current weights;
    // for the t link new weights sqrt(lambda_i) from z and the same beta.
    // Returns the cross-products of the (weighted) latent data.
    const sampling::cross& step(const arma::Col<double>& beta) {
        const arma::Col<double> mu = X * beta;
        const arma::Col<double> z = zgenbinprobit_(y, n, mu, w);
        if (ISNAN(nu)) {
            c.Xty = X.t() * z;
        } else {
            w = sampling::tweights(z - mu, 1.0, nu);
            c = sampling::crossprod(bands, X, z, w);
        }
        return c;
    }

private:
    const arma::Col<double>& y;
    const arma::Mat<double>& X;
    const double nu;
    const int n;
    arma::Col<double> w;  // square roots of the weights; ones for the probit
    sampling::cross c;
    sampling::rowbands bands;  // X's rows grouped by their non-zero columns (t link)
};

zelreg binaryrun(const std::string& who, const arma::Col<double>& y,
                            const arma::Mat<double>& X, const arma::Col<double>& beta0r_,
                            const arma::field<arma::Col<double> >& beta0ls,
                            const arma::Mat<double>& A0inv_,
                            const arma::field<arma::Mat<double> >& cholA0invls,
                            const arma::Col<int>& kf, const arma::Col<double>& lam0,
                            const arma::Col<double>& lamsd, const arma::Col<double>& lamc,
                            double nu, int n0, int m) {
    // nu NA: the probit.
    sampling::checkdata(y, X, beta0r_, who);
    latent::checkbinary(y, who);
    sampling::framesettings s;
    s.who = who;
    s.prior = {beta0r_, beta0ls, A0inv_, cholA0invls, kf, lam0, lamsd, lamc};
    s.variance = false;  // the latent scale is 1
    s.n0 = n0;
    s.m = m;
    s.scales = 0;
    s.ordinates = {sampling::ordinate::smoothness, sampling::ordinate::coefficients};
    sampling::frame f(s);
    binaryaugment data(y, X, nu);
    const arma::Col<double> noscale;
    double unused = 0.0;

    // Start: the penalised regression of the 0/1 outcomes at the prior lam.
    arma::Col<double> beta = arma::inv(data.cross().XtX + f.B0inv) * data.cross().Xty;

    for (int g = 0; g < f.n0 + f.m; ++g) {
        const sampling::cross& c = data.step(beta);
        f.setprior();
        beta = sampling::betadraw(c, 1.0, f.B0invb0, f.B0inv, f.betastar, 0, unused);
        f.drawsmoothness(beta);
        if (sampling::report(g, binprintevery)) {
            sampling::printg(g);
            sampling::print("this is lam1", f.lam);
            sampling::print(sampling::asterisks);
        }
        f.keep(g, beta, noscale);
    }

    return f.marginallikelihood(
        [&] {
            f.printmeans("");
            sampling::print(sampling::asterisks);
        },
        [&](zelreg& r) {
            // Reduced run at lam*, from the last beta and weights of the main run.
            r.pdfb = f.reducedrun(sampling::ordinate::coefficients, [&](int) {
                double ordinate = 0.0;
                beta = sampling::betadraw(data.step(beta), 1.0, f.B0invb0, f.B0inv, f.betastar,
                                          1, ordinate);
                return ordinate;
            });
        },
        [&](zelreg& r) {
            r.loglik =
                ISNAN(nu) ? likbinprob_(y, X, f.betastar) : likbinregt_(y, X, f.betastar, nu);
            r.priorbeta = f.priorbeta();
            r.priorlam = f.priorlam();
            r.logmarg =
                sampling::logmarginal({r.loglik, r.priorbeta, r.priorlam}, {r.pdflam, r.pdfb});
        });
}

}  // namespace

zelreg binprobnufixedlamk_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta0r_,
                           arma::field<arma::Col<double> > beta0ls, arma::Mat<double> A0inv_,
                           arma::field<arma::Mat<double> > A0invls, arma::Mat<double> A0_,
                           arma::field<arma::Mat<double> > A0ls,
                           arma::field<arma::Mat<double> > cholA0invls, arma::Col<int> kf,
                           arma::Col<double> lam0, arma::Col<double> lamsd,
                           arma::Col<double> lamc, int n0, int m) {
    return binaryrun("binprobnufixedlamk_", y, X, beta0r_, beta0ls, A0inv_, cholA0invls,
                                kf, lam0, lamsd, lamc, NA_REAL, n0, m);
}

zelreg tbinprobnufixedlamk_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta0r_,
                            arma::field<arma::Col<double> > beta0ls, arma::Mat<double> A0inv_,
                            arma::field<arma::Mat<double> > A0invls, arma::Mat<double> A0_,
                            arma::field<arma::Mat<double> > A0ls,
                            arma::field<arma::Mat<double> > cholA0invls, arma::Col<int> kf,
                            arma::Col<double> lam0, arma::Col<double> lamsd,
                            arma::Col<double> lamc, double nu, int n0, int m) {
    const std::string who = "tbinprobnufixedlamk_";
    sampling::checknu(nu, who);
    return binaryrun(who, y, X, beta0r_, beta0ls, A0inv_, cholA0invls,
                                kf, lam0, lamsd, lamc, nu, n0, m);
}
