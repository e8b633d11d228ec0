// The data cut into parts with error variances (or Student-t scales) of their
// own, and the steps that visit the parts in order.
#include "mcmc/mcmc.h"
#include "distributions/distributions.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace sampling {

// Splits a regression's data into one or two parts that share one beta but have their own scales,
// and runs the sampler steps over them. Each part forms its cross products and bands once, at
// construction, and the draws then work from those. A main sweep sets the prior, draws beta from
// the current scales, draws the scales given that beta, then draws the smoothness. After the run,
// marginal evaluates the likelihood and priors at the starred point held in the frame.
datapart::datapart(arma::Col<double> y, arma::Mat<double> X)
    : y(std::move(y)), X(std::move(X)), c(crossprod(this->X, this->y)), bands(findbands(this->X)) {}

// The alias neither copies nor resizes, so the caller's X must outlive the part and keep its
// memory.
datapart::datapart(arma::Col<double> y, const arma::Mat<double>& X, readonly)
    // Armadillo takes the memory of an alias as writable; the part's X is
    // const, so nothing writes through it.
    : y(std::move(y)), X(const_cast<double*>(X.memptr()), X.n_rows, X.n_cols, false, true),
      c(crossprod(this->X, this->y)), bands(findbands(this->X)) {}

std::vector<datapart> makeparts(arma::Col<double> y, arma::Mat<double> X) {
    std::vector<datapart> parts;
    parts.emplace_back(std::move(y), std::move(X));
    return parts;
}

std::vector<datapart> viewparts(arma::Col<double> y, const arma::Mat<double>& X) {
    std::vector<datapart> parts;
    parts.emplace_back(std::move(y), X, datapart::readonly());
    return parts;
}

// Rows 0 to nsplit - 1 form the first part and the others the second: n = 100 with nsplit = 40
// gives rows 0-39 and 40-99. nsplit must lie in 1 to n - 1, because cut - 1 is unsigned and both
// parts need a row.
std::vector<datapart> makeparts(const arma::Col<double>& y, const arma::Mat<double>& X,
                                int nsplit) {
    const arma::uword n = y.n_elem, cut = static_cast<arma::uword>(nsplit);
    std::vector<datapart> parts;
    parts.reserve(2);
    parts.emplace_back(y.rows(0, cut - 1), X.rows(0, cut - 1));
    parts.emplace_back(y.rows(cut, n - 1), X.rows(cut, n - 1));
    return parts;
}

arma::Col<double> partsbeta(const std::vector<datapart>& parts,
                            const arma::Col<double>& s2, const frame& f,
                            const arma::Col<double>& betastar, int flag,
                            double& ordinate) {
    if (parts.size() == 1)
        return betadraw(parts[0].c, s2(0), f.B0invb0, f.B0inv, betastar, flag, ordinate);
    return betadraw(parts[0].c, parts[1].c, s2(0), s2(1), f.B0invb0, f.B0inv, betastar,
                    flag, ordinate);
}

void fitted(const datapart& part, const arma::Col<double>& beta, arma::Col<double>& m) {
    // The banded loop reads just the listed columns, so without this check a beta that is too long
    // would go unnoticed there.
    if (beta.n_elem != part.X.n_cols)
        throw std::invalid_argument("fitted: beta has " + std::to_string(beta.n_elem) +
                                    " rows, the part's X " + std::to_string(part.X.n_cols) +
                                    " columns");
    if (part.bands.rows.empty()) {
        m = part.X * beta;
        return;
    }
    // set_size leaves the memory unset, so the groups in bands.rows must together cover every row
    // of X.
    m.set_size(part.X.n_rows);
    double* out = m.memptr();
    std::vector<const double*> column;
    std::vector<double> b;
    for (std::size_t g = 0; g < part.bands.rows.size(); ++g) {
        const arma::uvec& cols = part.bands.cols[g];
        column.resize(cols.n_elem);
        b.resize(cols.n_elem);
        for (arma::uword j = 0; j < cols.n_elem; ++j) {
            column[j] = part.X.colptr(cols(j));
            b[j] = beta(cols(j));
        }
        // The rows of a group share one column list, so each fit sums over those columns alone;
        // with 4 listed out of 30, that is 4 products instead of 30.
        for (const arma::uword i : part.bands.rows[g]) {
            double fit = 0.0;
            for (arma::uword j = 0; j < cols.n_elem; ++j) fit += column[j][i] * b[j];
            out[i] = fit;
        }
    }
}

// An empty w means unit weights. Otherwise w multiplies the residual itself, so it enters e'e
// squared.
arma::Col<double> residuals(const datapart& part, const arma::Col<double>& beta) {
    arma::Col<double> e = part.y - part.X * beta;
    if (!part.w.is_empty()) e %= part.w;
    return e;
}

namespace {
// Below this share of y'y the cross-product form of e'e has lost too many
// digits to cancellation, and the residuals are formed instead.
const double ssrcancellation = 1e-3;
}

double ssr(const datapart& part, const arma::Col<double>& beta) {
    const cross& c = part.c;
    const double ssr =
        c.yty - 2.0 * arma::dot(beta, c.Xty) + arma::dot(beta, c.XtX * beta);
    // With y'y = 1000 the limit is 1: a result of 50 is returned, while 0.4, a negative value from
    // rounding or a NaN goes on to the residuals. Both forms agree only while c holds cross
    // products weighted by the same w.
    if (ssr > ssrcancellation * c.yty) return ssr;
    const arma::Col<double> e = residuals(part, beta);
    return arma::dot(e, e);
}

double scalestep(const std::vector<datapart>& parts, const arma::Col<double>& beta,
                 const frame& f, arma::Col<double>& s2, bool ordinates,
                 const arma::Col<double>& star) {
    double sum = 0.0;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        double nu1 = 0.0, d1 = 0.0;
        s2(p) = s2reggen_(ssr(parts[p], beta), static_cast<int>(parts[p].y.n_elem),
                          f.nu0, f.d0, nu1, d1);
        // The log densities add up because the parts' scales are independent given beta; star is
        // read only when ordinates is set.
        if (ordinates) sum += pdfig1_(star(p), nu1 / 2.0, d1 / 2.0);
    }
    return sum;
}

void mainsweep(const std::vector<datapart>& parts, frame& f, arma::Col<double>& beta,
               arma::Col<double>& scales) {
    double unused = 0.0;
    f.setprior();
    // The incoming beta is overwritten unread, but scales must already hold valid values. The
    // scale step has to follow, since it conditions on this new beta.
    beta = partsbeta(parts, scales, f, f.betastar, 0, unused);
    scalestep(parts, beta, f, scales, false, f.scalestar);
    f.drawsmoothness(beta);
}

void weighparts(std::vector<datapart>& parts, const arma::Col<double>& beta,
                const arma::Col<double>& tau2, double nu) {
    for (std::size_t p = 0; p < parts.size(); ++p)
        weighpartat(parts[p], beta, tau2(p), nu);
}

double loglikelihood(const std::vector<datapart>& parts, const arma::Col<double>& beta,
                     const arma::Col<double>& s2, double nu) {
    // A NaN nu selects the Gaussian likelihood. Both forms take the plain y and X, not the weights
    // w.
    const bool student = !ISNAN(nu);
    if (parts.size() == 1)
        return student ? likregt_(parts[0].y, parts[0].X, beta, s2(0), nu)
                       : likreg_(parts[0].y, parts[0].X, beta, s2(0));
    const datapart &p0 = parts[0], &p1 = parts[1];
    return student ? likregt_(p0.y, p1.y, p0.X, p1.X, beta, s2(0), s2(1), nu)
                   : likreg_(p0.y, p1.y, p0.X, p1.X, beta, s2(0), s2(1));
}

// r.pdflam and r.pdfb must be filled before the call, since the log marginal likelihood reads
// them; priorscale is handed back to the caller.
void marginal(zelreg& r, const std::vector<datapart>& parts, const frame& f,
              double nu, double& priorscale, double pdfscale) {
    r.loglik = loglikelihood(parts, f.betastar, f.scalestar, nu);
    r.priorbeta = f.priorbeta();
    priorscale = f.priorscales();
    r.priorlam = f.priorlam();
    r.logmarg = logmarginal({r.loglik, r.priorbeta, r.priorlam, priorscale},
                            {r.pdflam, pdfscale, r.pdfb});
}

}  // namespace sampling
