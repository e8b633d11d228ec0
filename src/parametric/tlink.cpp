// Gibbs samplers of the regression of a 0/1 outcome with a Student-t link,
// P(y_i = 1) = F_nu(x_i'beta), by data augmentation: latent utilities
// z_i | lambda_i ~ N(x_i'beta, 1/lambda_i), lambda_i ~ Gamma(nu/2, rate nu/2),
// y_i = 1 exactly when z_i > 0.  With nu drawn on a grid given beta alone
// (z and lambda integrated out), and with nu fixed.
#include "parametric/internal.h"

#include "blocks/blocks.h"
#include "distributions/distributions.h"
#include "rexchange/rexchange.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

void refuse(const char* routine, const std::string& what) {
    throw std::invalid_argument(std::string(routine) + ": " + what);
}

void checkdf(const char* routine, double nu, const char* what) {
    if (!(nu > 0.0) || !std::isfinite(nu))
        refuse(routine, std::string(what) + " must be positive and finite, got " +
                            toolkit::describe(nu));
}

// What every run refuses before its first draw beside its run lengths: a y
// that is not 0/1 or not one value per row of X, a prior of another size than
// the columns of X or not finite.
void checkbinarydata(const char* routine, const arma::Col<double>& y,
                     const arma::Mat<double>& X, const arma::Col<double>& b0,
                     const arma::Mat<double>& B0) {
    if (y.n_elem != X.n_rows)
        refuse(routine, "y has " + std::to_string(y.n_elem) + " values for " +
                            std::to_string(X.n_rows) + " rows of X");
    latent::checkbinary(y, routine);
    const arma::uword k = X.n_cols;
    if (b0.n_elem != k || B0.n_rows != k || B0.n_cols != k)
        refuse(routine, "b0 and B0 must have " + std::to_string(k) +
                            " rows (one per column of X)");
    if (!b0.is_finite() || !B0.is_finite()) refuse(routine, "b0 and B0 must be finite");
}

// The chain of one run: latent data, weights s_i = sqrt(lambda_i) and
// coefficients under the prior N(b0, B0) in precision form.
struct tlinkchain {
    const arma::Col<double>& y;
    const arma::Mat<double>& X;
    parametric::precisionform prior;
    arma::Col<double> beta, s;

    int n() const { return static_cast<int>(y.n_elem); }

    // Latent utilities from the normal at the current weights (nu on a grid).
    arma::Col<double> normallatent() const { return zgenbinprobit_(y, n(), X * beta, s); }

    // Latent utilities from the t with nu degrees of freedom, lambda
    // integrated out (nu fixed).
    arma::Col<double> tlatent(double nu) const { return zgenbintprobit_(y, n(), X * beta, nu); }

    // The weight step at the current beta given z, then the coefficient draw
    // on the weighted data (unit variance: precision X'diag(s^2)X + B0inv);
    // writes its moments b1, B1inv and, with flag 1, the log ordinate at
    // betastar.
    void update(const arma::Col<double>& z, double nu, const arma::Col<double>& betastar,
                int flag, arma::Col<double>& b1, arma::Mat<double>& B1inv, double& ord) {
        s = lamreggen_(z, n(), X, beta, 1.0, nu);
        arma::Col<double> zs;
        arma::Mat<double> Xs, B1;
        parametric::weightrows(z, X, s, zs, Xs);
        beta = betareggen_(zs, n(), Xs, static_cast<int>(X.n_cols), 1.0, prior.B0invb0,
                           prior.B0inv, betastar, flag, b1, B1, B1inv, ord);
    }
};

tlinkchain startchain(const arma::Col<double>& y, const arma::Mat<double>& X,
                      const arma::Col<double>& b0, const arma::Mat<double>& B0) {
    // Start at the least-squares regression of the 0/1 outcomes.
    return tlinkchain{y, X, parametric::precisionprior(b0, B0), arma::solve(X, y),
                      arma::Col<double>(y.n_elem, arma::fill::ones)};
}

}  // namespace

zelreg bintprobit_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> b0,
                   arma::Mat<double> B0, arma::Col<double> nugrid, arma::Col<double> nuprior,
                   int burnin, int ndraws) {
    const char* routine = "bintprobit_";
    const sampling::run run(routine, burnin, ndraws);
    checkbinarydata(routine, y, X, b0, B0);
    parametric::checkpriorcovariance(routine, B0);
    if (nugrid.is_empty() || nuprior.n_elem != nugrid.n_elem)
        refuse(routine, "nugrid and nuprior must have one common, positive length");
    for (double nu : nugrid) checkdf(routine, nu, "every grid point of nugrid");
    if (!nuprior.is_finite() || arma::any(nuprior < 0.0) || !(arma::accu(nuprior) > 0.0))
        refuse(routine, "the prior weights nuprior must be finite, not negative and not all 0");
    const int k = X.n_cols, G = nugrid.n_elem;
    tlinkchain c = startchain(y, X, b0, B0);

    arma::Mat<double> betas(k, ndraws, arma::fill::zeros), nus(1, ndraws, arma::fill::zeros),
        probs(G, ndraws, arma::fill::zeros);
    const arma::Col<double> none;
    arma::Col<double> p, b1;
    arma::Mat<double> B1inv;
    double ord;
    for (int g = 0; g < burnin + ndraws; ++g) {
        korvel::detail::pollinterrupt();
        const double nu = nubinreggen_(y, X, c.beta, nugrid, nuprior, p);
        c.update(c.normallatent(), nu, none, 0, b1, B1inv, ord);
        sampling::keep(g, burnin, betas, c.beta, nus, nu, probs, p);
    }

    const arma::Col<double> betastar = arma::mean(betas, 1);
    const arma::Col<double> pbar = arma::mean(probs, 1);
    const int istar = maxindc_(pbar)(0);
    const double nustar = nugrid(istar);
    // Reduced run at nu*, continuing the chain: the coefficient ordinate.
    arma::Row<double> lp(ndraws, arma::fill::zeros), w;
    for (int r = 0; r < ndraws; ++r) {
        korvel::detail::pollinterrupt();
        c.update(c.normallatent(), nustar, betastar, 1, b1, B1inv, lp(r));
    }
    const double pdfb = pdfavg_(lp, w);
    const double loglik = likbinregt_(y, X, betastar, nustar);
    const double priorbeta = pdfmvn1_(betastar, b0, c.prior.B0inv);
    const double logmarg =
        ((loglik + priorbeta) + std::log(nuprior(istar))) - (std::log(pbar(istar)) + pdfb);

    zelreg out;
    out.beta = std::move(betas);
    out.nu = std::move(nus);
    out.nuprob = std::move(probs);
    parametric::keepterms(out, loglik, priorbeta, pdfb, logmarg);
    out.nse = margnse_(arma::Mat<double>(w), sampling::nselags);
    return out;
}

zelreg bintprobitnufixed_(arma::Col<double> y, arma::Mat<double> X, arma::Col<double> b0,
                          arma::Mat<double> B0, double nuval, int burnin, int ndraws) {
    const char* routine = "bintprobitnufixed_";
    const sampling::run run(routine, burnin, ndraws);
    checkbinarydata(routine, y, X, b0, B0);
    parametric::checkpriorcovariance(routine, B0);
    checkdf(routine, nuval, "the degrees of freedom nuval");
    const int k = X.n_cols;
    tlinkchain c = startchain(y, X, b0, B0);

    // Per kept sweep: the draw, the conditional mean and the conditional
    // precision as its row-wise lower triangle.
    arma::Mat<double> betas(k, ndraws, arma::fill::zeros), b1s(k, ndraws, arma::fill::zeros),
        B1invs(k * (k + 1) / 2, ndraws, arma::fill::zeros);
    const arma::Col<double> none;
    arma::Col<double> b1;
    arma::Mat<double> B1inv;
    double ord;
    for (int g = 0; g < burnin + ndraws; ++g) {
        korvel::detail::pollinterrupt();
        c.update(c.tlatent(nuval), nuval, none, 0, b1, B1inv, ord);
        arma::uword j;
        if (sampling::kept(g, burnin, j)) {
            betas.col(j) = c.beta;
            b1s.col(j) = b1;
            B1invs.col(j) = vech_(B1inv);
        }
    }

    const arma::Col<double> betastar = arma::mean(betas, 1);
    // Rao-Blackwell ordinate over the kept sweeps.
    arma::Row<double> lp(ndraws, arma::fill::zeros), w;
    for (int j = 0; j < ndraws; ++j) lp(j) = pdfmvn1_(betastar, b1s.col(j), xpnd_(B1invs.col(j)));
    const double pdfb = pdfavg_(lp, w);
    const double loglik = likbinregt_(y, X, betastar, nuval);
    const double priorbeta = pdfmvn1_(betastar, b0, c.prior.B0inv);

    zelreg out;
    out.beta = std::move(betas);
    parametric::keepterms(out, loglik, priorbeta, pdfb, (loglik + priorbeta) - pdfb);
    out.nse = margnse_(arma::Mat<double>(w), sampling::nselags);
    return out;
}
