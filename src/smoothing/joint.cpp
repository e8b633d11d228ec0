// Gaussian smoothness-prior samplers under the conjugate prior
// beta | s2, lam ~ N(beta0r_, s2 B0inv(lam)^-1): every sweep draws the
// coefficients and the variance jointly from their normal-inverse-gamma full
// conditional, then the smoothness precisions.  Marginal likelihood: the
// smoothness ordinate averaged over the main run, exact ordinates of the
// variance (coefficients integrated out) and of the coefficients, so no
// reduced run.
#include "smoothing/internal.h"
#include "blocks/blocks.h"
#include "distributions/distributions.h"

#include <stdexcept>
#include <string>

namespace smoothing {

namespace {
const int jointprintevery = 15000;  // sweeps between progress blocks

// The ledger of a joint run: the smoothness ordinate; those of s2 and beta
// are exact.
const std::vector<sampling::ordinate> jointordinates = {sampling::ordinate::smoothness};

// The whole run; returns the members of fill, s2, loglik, priorbeta, priors2,
// pdflam, pdfs2, pdfb and nse.  The caller adds the smoothness priors and
// logmarg.
zelreg jointrun(sampling::frame& f, const arma::Col<double>& y, const arma::Mat<double>& X,
                const arma::Col<double>& beta0r_) {
    const int n = static_cast<int>(y.n_elem);
    const sampling::cross c = sampling::crossprod(X, y);
    arma::Col<double> beta, s2(1);
    for (int g = 0; g < f.n0 + f.m; ++g) {
        f.setprior();
        f.startdraw(c, n, beta, s2(0));  // the joint conjugate draw, flag 0
        f.drawsmoothness(beta, s2(0));
        if (sampling::report(g, jointprintevery)) {
            f.printsweep(g, "s2", s2);
            sampling::print(sampling::asterisks);
        }
        f.keep(g, beta, s2);
    }

    return f.marginallikelihood(
        [&] {
            f.printmeans("s2");
            sampling::print(sampling::asterisks);
        },
        [&](zelreg& r) {
            // Exact ordinates at (beta*, s2*) given lam*; the draws of this
            // call are discarded.
            const zelreg z = betas2reggen1_(c.yty, c.Xty, n, c.XtX, f.k, beta0r_, f.B0invb0,
                                            f.B0inv, f.nu0, f.d0, f.betastar, f.scalestar(0), 1);
            r.pdfb = z.pdfbcond;
            r.pdfs2 = z.pdfs2cond;
        },
        [&](zelreg& r) {
            const double s2star = f.scalestar(0);
            r.loglik = likreg_(y, X, f.betastar, s2star);
            r.priorbeta = pdfmvn1_(f.betastar, beta0r_, f.B0inv * (1.0 / s2star));
            r.priors2 = f.priorscales();
            r.s2 = f.scalestore;
        });
}

}  // namespace

priorblocks twoblocks(const arma::Col<double>& beta0r_,
                      const arma::field<arma::Mat<double> >& A0invls,
                      const arma::Col<double>& lam0, const arma::Col<double>& lamsd,
                      const arma::Col<double>& lamc, const std::string& who) {
    if (lam0.n_elem < 2 || lamsd.n_elem != lam0.n_elem)
        throw std::invalid_argument(who + ": lam0 and lamsd need two or more elements, as many "
                                    "in each");
    if (A0invls.n_elem < 2)
        throw std::invalid_argument(who + ": A0invls needs the base precisions of two blocks");
    if (lamc.n_elem < 2)
        throw std::invalid_argument(who + ": lam0, lamsd and lamc need two elements each");
    priorblocks b;
    b.beta0ls.set_size(2);
    b.chol.set_size(2);
    b.kf.set_size(2);
    b.lamc = lamc.head(2);
    arma::uword offset = 0;
    for (arma::uword j = 0; j < 2; ++j) {
        const arma::Mat<double>& A = A0invls(j);
        if (A.n_cols == 0 || A.n_rows != A.n_cols)
            throw std::invalid_argument(who + ": block " + std::to_string(j) +
                                        " of A0invls must be a non-empty square matrix");
        if (offset + A.n_cols > beta0r_.n_elem)
            throw std::invalid_argument(who + ": the two blocks of A0invls have more columns "
                                        "than the design");
        if (!arma::chol(b.chol(j), A))
            throw std::invalid_argument(who + ": block " + std::to_string(j) +
                                        " of A0invls is not positive definite");
        b.beta0ls(j) = beta0r_.rows(offset, offset + A.n_cols - 1);
        b.kf(j) = static_cast<int>(A.n_cols);
        offset += A.n_cols;
    }
    return b;
}

void filltwoblocks(zelreg& r, const sampling::frame& f, const arma::Col<double>& lam0,
                   const arma::Col<double>& lamsd) {
    r.lambda.reset();
    r.v0_ = r.d0_ = NA_REAL;
    r.lambda0 = f.lamstar(0);
    r.lambda1 = f.lamstar(1);
    // The converted priors of every element given, although two are used.
    r.b0_ = paramgv_(lam0, lamsd, r.a0_);
    r.priorlam0 = pdfg1_(f.lamststar(0), f.a0(0) / 2.0, f.b0(0) / 2.0);
    r.priorlam1 = pdfg1_(f.lamststar(1), f.a0(1) / 2.0, f.b0(1) / 2.0);
}

}  // namespace smoothing

zelreg gaussregclamk_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta0r_,
                      arma::field<arma::Col<double> > beta0ls, arma::Mat<double> A0inv_,
                      arma::field<arma::Mat<double> >, arma::Mat<double>,
                      arma::field<arma::Mat<double> >,
                      arma::field<arma::Mat<double> > cholA0invls, arma::Col<int> kf,
                      double s2mean, double s2sd, arma::Col<double> lam0,
                      arma::Col<double> lamsd, arma::Col<double> lamc, int n0, int m) {
    const std::string who = "gaussregclamk_";
    sampling::checkdata(y, X, beta0r_, who);
    sampling::frame f(sampling::settings(
        who, {beta0r_, beta0ls, A0inv_, cholA0invls, kf, lam0, lamsd, lamc}, s2mean, s2sd, n0, m,
        1, smoothing::jointordinates));
    zelreg r = smoothing::jointrun(f, y, X, beta0r_);
    r.priorlam = f.priorlam();
    r.logmarg = sampling::logmarginal({r.priorbeta, r.priors2, r.priorlam, r.loglik},
                                       {r.pdfs2, r.pdfb, r.pdflam});
    return r;
}

zelreg gaussregclam2_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> beta0r_,
                      arma::Mat<double> A0inv_, arma::field<arma::Mat<double> >,
                      arma::field<arma::Mat<double> > A0invls, double s2mean, double s2sd,
                      arma::Col<double> lam0, arma::Col<double> lamsd, arma::Col<double> lamc,
                      int n0, int m) {
    const std::string who = "gaussregclam2_";
    sampling::checkdata(y, X, beta0r_, who);
    const smoothing::priorblocks b = smoothing::twoblocks(beta0r_, A0invls, lam0, lamsd, lamc, who);
    sampling::frame f(sampling::settings(
        who, {beta0r_, b.beta0ls, A0inv_, b.chol, b.kf, lam0.head(2), lamsd.head(2), b.lamc},
        s2mean, s2sd, n0, m, 1, smoothing::jointordinates));
    zelreg r = smoothing::jointrun(f, y, X, beta0r_);
    smoothing::filltwoblocks(r, f, lam0, lamsd);
    r.logmarg = sampling::logmarginal({r.priorbeta, r.priors2, r.priorlam0, r.priorlam1, r.loglik},
                                       {r.pdfs2, r.pdfb, r.pdflam});
    return r;
}
