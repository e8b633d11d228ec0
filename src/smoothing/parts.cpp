// The data cut into parts with error variances (or Student-t scales) of their
// own, and the steps that visit the parts in order.
#include "smoothing/smoothing.h"
#include "blocks/blocks.h"
#include "distributions/distributions.h"

#include <stdexcept>

// Holds a regression sample as one or two parts, each with its own rows, cross-products and
// weights, and runs the Gibbs steps over them. A sweep draws the coefficients from the parts
// together, then one scale per part given those coefficients, then the smoothness precisions. With
// Student-t errors the parts must be reweighted before the draws, which read the stored
// cross-products. The closing marginal likelihood uses the unweighted rows and the ordinates
// gathered earlier.
std::vector<smoothpart> smoothparts_(arma::Col<double> y, arma::Mat<double> X) {
    std::vector<smoothpart> parts(1);
    // Cross-products and bands come before the moves, which leave y and X without their data.
    parts[0].c = smoothcrossprod_(X, y);
    parts[0].bands = smoothbands_(X);
    parts[0].y = std::move(y);
    parts[0].X = std::move(X);
    return parts;
}

// Needs 1 <= nsplit < n so that both row ranges are non-empty: n = 10 and nsplit = 4 give rows 0-3
// and 4-9.
std::vector<smoothpart> smoothparts_(const arma::Col<double>& y, const arma::Mat<double>& X,
                                     int nsplit) {
    const arma::uword n = y.n_elem, cut = static_cast<arma::uword>(nsplit);
    std::vector<smoothpart> parts(2);
    parts[0].y = y.rows(0, cut - 1);
    parts[0].X = X.rows(0, cut - 1);
    parts[1].y = y.rows(cut, n - 1);
    parts[1].X = X.rows(cut, n - 1);
    for (smoothpart& p : parts) {
        p.c = smoothcrossprod_(p.X, p.y);
        p.bands = smoothbands_(p.X);
    }
    return parts;
}

arma::Col<double> smoothpartsbeta_(const std::vector<smoothpart>& parts,
                                   const arma::Col<double>& s2, const smoothframe& f,
                                   const arma::Col<double>& betastar, int flag,
                                   double& ordinate) {
    if (parts.size() == 1)
        return smoothbetadraw_(parts[0].c, s2(0), f.B0invb0, f.B0inv, betastar, flag, ordinate);
    return smoothbetadraw_(parts[0].c, parts[1].c, s2(0), s2(1), f.B0invb0, f.B0inv, betastar,
                           flag, ordinate);
}

arma::Col<double> smoothresiduals_(const smoothpart& part, const arma::Col<double>& beta) {
    arma::Col<double> e = part.y - part.X * beta;
    // An empty w means unweighted errors; otherwise w multiplies the residual itself, so e'e
    // carries w squared.
    if (!part.w.is_empty()) e %= part.w;
    return e;
}

namespace {
// Below this share of y'y the cross-product form of e'e has lost too many
// digits to cancellation, and the residuals are formed instead.
const double ssrcancellation = 1e-3;
}

double smoothssr_(const smoothpart& part, const arma::Col<double>& beta) {
    const smoothcross& c = part.c;
    // Expanding e'e avoids a pass over the rows. With y'y = 1000, a result of 0.4 is below the
    // threshold of 1 and is recomputed from residuals, as is a negative one.
    const double ssr =
        c.yty - 2.0 * arma::dot(beta, c.Xty) + arma::dot(beta, c.XtX * beta);
    if (ssr > ssrcancellation * c.yty) return ssr;
    const arma::Col<double> e = smoothresiduals_(part, beta);
    return arma::dot(e, e);
}

double smoothscalestep_(const std::vector<smoothpart>& parts, const arma::Col<double>& beta,
                        const smoothframe& f, arma::Col<double>& s2, bool ordinates,
                        const arma::Col<double>& star) {
    double sum = 0.0;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        double nu1 = 0.0, d1 = 0.0;
        // The draw also hands back nu1 and d1, the updated parameters at which the ordinate is
        // evaluated; given beta the parts are independent, so their log ordinates add.
        s2(p) = s2reggen_(smoothssr_(parts[p], beta), static_cast<int>(parts[p].y.n_elem),
                          f.nu0, f.d0, nu1, d1);
        if (ordinates) sum += pdfig1_(star(p), nu1 / 2.0, d1 / 2.0);
    }
    return sum;
}

// On entry scales holds the previous draw, which conditions the new beta before being overwritten.
void smoothsweep_(const std::vector<smoothpart>& parts, smoothframe& f, arma::Col<double>& beta,
                  arma::Col<double>& scales) {
    double unused = 0.0;
    f.setprior();
    beta = smoothpartsbeta_(parts, scales, f, f.betastar, 0, unused);
    smoothscalestep_(parts, beta, f, scales, false, f.scalestar);
    f.drawsmoothness(beta);
}

void smoothweighpart_(smoothpart& part, const arma::Col<double>& e, double tau2, double nu) {
    part.w = smoothtweights_(e, tau2, nu);
    // The cross-products must follow every change of w, or smoothssr_ would combine old and new
    // weights.
    part.c = smoothcrossprod_(part.bands, part.X, part.y, part.w);
}

// Uses raw residuals, since smoothresiduals_ would apply the weights being replaced.
void smoothweighparts_(std::vector<smoothpart>& parts, const arma::Col<double>& beta,
                       const arma::Col<double>& tau2, double nu) {
    for (std::size_t p = 0; p < parts.size(); ++p)
        smoothweighpart_(parts[p], parts[p].y - parts[p].X * beta, tau2(p), nu);
}

double smoothloglik_(const std::vector<smoothpart>& parts, const arma::Col<double>& beta,
                     const arma::Col<double>& s2, double nu) {
    // A NaN nu selects the Gaussian likelihood.
    const bool student = !ISNAN(nu);
    if (parts.size() == 1)
        return student ? likregt_(parts[0].y, parts[0].X, beta, s2(0), nu)
                       : likreg_(parts[0].y, parts[0].X, beta, s2(0));
    const smoothpart &p0 = parts[0], &p1 = parts[1];
    return student ? likregt_(p0.y, p1.y, p0.X, p1.X, beta, s2(0), s2(1), nu)
                   : likreg_(p0.y, p1.y, p0.X, p1.X, beta, s2(0), s2(1));
}

// r.pdflam and r.pdfb must already be set; priorscale is a reference so the caller picks where the
// scale prior is stored.
void smoothmarginal_(zelreg& r, const std::vector<smoothpart>& parts, const smoothframe& f,
                     double nu, double& priorscale, double pdfscale) {
    r.loglik = smoothloglik_(parts, f.betastar, f.scalestar, nu);
    r.priorbeta = f.priorbeta();
    priorscale = f.priorscales();
    r.priorlam = f.priorlam();
    r.logmarg = smoothlogmarg_({r.loglik, r.priorbeta, r.priorlam, priorscale},
                               {r.pdflam, pdfscale, r.pdfb});
    r.nse = f.nse();
}

std::string smoothscalelabel_(const std::string& base, std::size_t p, std::size_t nparts) {
    // Base "s2" stays "s2" for one part and becomes "s20" and "s21" for two.
    return nparts == 1 ? base : base + std::to_string(p);
}
