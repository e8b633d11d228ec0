// The conjugate normal-inverse-gamma regression: its exact posterior and log
// marginal likelihood, and the prior predictive simulation of the outcomes.
#include "parametric/internal.h"

#include "blocks/blocks.h"
#include "distributions/distributions.h"

#include <cmath>
#include <stdexcept>

// Computes the posterior of a conjugate regression in closed form, and separately simulates
// outcomes from its prior. The first routine updates the prior with the cross products, then
// evaluates likelihood, priors and posterior at b1 and s2star to get the log marginal likelihood.
// The second draws a variance, coefficients and errors in each round and reduces the outcomes to a
// mean and a band. Both turn the mean and standard deviation of s2 into nu0 and d0 through
// paramig_.
zelreg gaussregc_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> b0,
                  arma::Mat<double> /*B0*/, arma::Mat<double> B0inv, double s2mean,
                  double s2sd) {
    const double n = y.n_elem;
    const arma::Col<double> Xty = X.t() * y;
    const arma::Mat<double> XtX = X.t() * X;
    const arma::Col<double> B0invb0 = B0inv * b0;
    double nu0;
    const double d0 = paramig_(s2mean, s2sd, nu0);

    // Posterior: beta | s2 ~ N(b1, s2 B1), s2 ~ IG(nu1/2, d1/2).
    const arma::Mat<double> B1inv = B0inv + XtX;
    const arma::Mat<double> B1 = arma::inv(B1inv);
    const arma::Col<double> b1 = B1 * (Xty + B0invb0);
    const double nu1 = n + nu0;
    // Completing the square leaves this remainder. For y = (1, 3), a column of ones, b0 = 0 and
    // B0inv = 1, b1 is 4/3 and d1 = d0 + 10 - 16/3, about d0 + 4.67.
    const double d1 = (arma::dot(y, y) + d0) + (arma::as_scalar(b0.t() * B0inv * b0) -
                                                arma::as_scalar(b1.t() * B1inv * b1));
    // Marginal posterior of beta: Student-t, nu1 degrees of freedom, scale (d1/nu1) B1.
    const arma::Mat<double> covb1 = B1 * (d1 / nu1) * nu1 / (nu1 - 2.0);
    // The posterior standard deviation of s2 is not kept: the record has no
    // member for it.
    double s2sd1 = NA_REAL;
    const double s2star = igammsd_(nu1, d1, s2sd1);

    const double pdfs2 = pdfig1_(s2star, nu1 / 2.0, d1 / 2.0);
    // pdfmvn1_ takes a precision, hence B1inv / s2star for the covariance s2star * B1. This
    // density is conditional on s2star, so together with pdfs2 it gives the joint posterior
    // ordinate.
    const double pdfb = pdfmvn1_(b1, b1, B1inv / s2star);
    const double loglik = likreg_(y, X, b1, s2star);
    const double priorbeta = pdfmvn1_(b1, b0, B0inv / s2star);
    const double priors2 = pdfig1_(s2star, nu0 / 2.0, d0 / 2.0);

    zelreg out;
    out.B1inv = B1inv;
    out.B1 = B1;
    // This covariance requires nu1 above 2; nu1 = 12 and d1 = 20 give 2 * B1.
    out.covb1 = covb1;
    out.b1 = b1;
    parametric::keeps2terms(out, loglik, priorbeta, priors2, pdfb, pdfs2,
                            parametric::logmarg(loglik, priorbeta, priors2, pdfb, pdfs2));
    out.nu1 = nu1;
    out.d1 = d1;
    out.s2star = s2star;
    out.v0_ = nu0;
    out.d0_ = d0;
    return out;
}

zelpriorysim gaussregcpriorysim_(arma::Mat<double> X, arma::Col<double> b0,
                                 arma::Mat<double> B0, double s2mean, double s2sd,
                                 int nsim) {
    if (nsim < 0)
        throw std::invalid_argument("gaussregcpriorysim_: number of simulations must not be negative");
    parametric::checkpriorcovariance("gaussregcpriorysim_", B0);
    // The scope must be open before the first draw, and it closes on every way out.
    rng::Scope scope;
    const int n = X.n_rows, k = X.n_cols;
    double nu0;
    const double d0 = paramig_(s2mean, s2sd, nu0);
    const arma::Mat<double> Rt = arma::chol(B0).t();  // Rt * Rt' = B0

    arma::Col<double> S1(n, arma::fill::zeros), S2(n, arma::fill::zeros);
    for (int i = 0; i < nsim; ++i) {
        // h is a precision, so h = 4 gives s = 0.5. The same s scales the coefficients and the
        // errors, as the conjugate prior requires.
        const double h = rndg_(1, 1, nu0 / 2.0)(0, 0) / (d0 / 2.0);
        const double s = std::sqrt(1.0 / h);
        const arma::Col<double> zb = rndn_(k);
        const arma::Col<double> ze = rndn_(n);
        const arma::Col<double> beta = b0 + s * (Rt * zb);
        const arma::Col<double> ysim = X * beta + s * ze;
        // Running sums keep memory independent of nsim.
        S1 += ysim;
        S2 += ysim % ysim;
    }
    zelpriorysim out;
    out.ymean = S1 / nsim;
    // With nsim = 10, S1 = 30 and S2 = 130, the mean is 3, sd is 2 and the band runs from -1 to 7.
    // With nsim = 0 the results are NaN.
    const arma::Col<double> sd = arma::sqrt(S2 / nsim - out.ymean % out.ymean);
    out.ylower = out.ymean - (sd + sd);
    out.yupper = out.ymean + sd * 2.0;
    return out;
}
