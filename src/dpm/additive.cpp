// Additive-regression Dirichlet-process mixture samplers: y = Xadd beta + e
// with the design Xadd built once from covariates entering linearly (W) and
// covariates expanded into cubic-spline blocks (X), a fixed normal prior
// N(b0, B0) on beta and Dirichlet-process mixture errors.  The run is the
// smoothness-prior samplers' frame with no smoothness block (the prior
// precision stays B0^-1) on the data as one part; a mixture supplies its
// steps, the error variance the coefficient step receives and its own
// variance step.
#include "dpm/dpm.h"
#include "dpm/internal.h"
#include "blocks/blocks.h"
#include "distributions/distributions.h"
#include "splines/splines.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const char* const scalewho = "bayesadddpmreg_";
const char* const meanvarwho = "bayesadddpmmuis2ireg_";
const int addprintevery = 500;  // sweeps between progress blocks
const int addorderings = 2500;  // random orderings of the scale mixture's likelihood

// The additive design, after the checks of the data against it.
arma::Mat<double> adddesign(const std::string& who, const arma::Col<double>& y,
                            const arma::Mat<double>& W, const arma::Mat<double>& X,
                            const arma::Col<int>& nknots, const arma::Col<int>& quantflag,
                            const arma::Col<double>& b0, const arma::Mat<double>& B0) {
    arma::Mat<double> Xadd = makebasisdatorig_(W, X, nknots, quantflag);
    const arma::uword k = Xadd.n_cols;
    if (Xadd.n_rows != y.n_elem)
        throw std::invalid_argument(who + ": y has " + std::to_string(y.n_elem) +
                                    " values but the design has " + std::to_string(Xadd.n_rows) +
                                    " rows");
    if (b0.n_elem != k)
        throw std::invalid_argument(who + ": b0 needs one value per design column (" +
                                    std::to_string(k) + "), got " + std::to_string(b0.n_elem));
    if (B0.n_rows != k || B0.n_cols != k)
        throw std::invalid_argument(who + ": B0 must be " + std::to_string(k) + " x " +
                                    std::to_string(k) + " (one row per design column), got " +
                                    std::to_string(B0.n_rows) + " x " +
                                    std::to_string(B0.n_cols));
    return Xadd;
}

// The prior precision B0^-1 (symmetric positive-definite inverse).
arma::Mat<double> addprecision(const std::string& who, const arma::Mat<double>& B0) {
    arma::Mat<double> B0inv;
    if (!arma::inv_sympd(B0inv, B0))
        throw std::invalid_argument(who +
                                    ": the prior covariance B0 is not symmetric positive definite");
    return B0inv;
}

// What both additive samplers share: the design, the data as one part, the
// frame (prior N(b0, B0) in precision form, the draw stores of beta and of
// `scales` variances, the ordinate ledger, the posterior means), the gamma
// prior of alpha, the current coefficients and the alpha
// store.  Every setting is checked before the first draw.
struct addrun {
    arma::Mat<double> Xadd;
    sampling::frame f;
    std::vector<sampling::datapart> parts;
    double aalpha = NA_REAL, balpha = NA_REAL;
    arma::Col<double> beta;
    arma::Row<double> alphastore;
    double alphastar = NA_REAL;

    addrun(const std::string& who, const arma::Col<double>& y, const arma::Mat<double>& W,
           const arma::Mat<double>& X, const arma::Col<int>& nknots,
           const arma::Col<int>& quantflag, const arma::Col<double>& b0,
           const arma::Mat<double>& B0, double s2mean, double s2sd, double alphamean,
           double alphasd, int burnin, int ndraws, int scales,
           std::vector<sampling::ordinate> ordinates)
        : Xadd(adddesign(who, y, W, X, nknots, quantflag, b0, B0)),
          f(sampling::settings(who,
                               {b0, arma::field<arma::Col<double> >(), addprecision(who, B0),
                                arma::field<arma::Mat<double> >(), arma::Col<int>(),
                                arma::Col<double>(), arma::Col<double>(), arma::Col<double>()},
                               s2mean, s2sd, burnin, ndraws, scales, std::move(ordinates))) {
        dpm::alphaprior(alphamean, alphasd, who, aalpha, balpha);
        parts = sampling::makeparts(y, Xadd);
        alphastore.zeros(ndraws);
    }

    sampling::datapart& part() { return parts[0]; }

    // Least-squares start: beta solves (Xadd'Xadd) beta = Xadd'y, which needs
    // design columns of full rank.
    void leastsquares(const std::string& who) {
        if (arma::rank(Xadd) < Xadd.n_cols ||
            !arma::solve(beta, part().c.XtX, part().c.Xty, arma::solve_opts::no_approx))
            throw std::invalid_argument(who + ": the design columns are linearly dependent "
                                        "(Xadd'Xadd is singular), so the least-squares start "
                                        "fails");
    }
};

// The progress block of sweep g; the mixture adds its variance lines.
template <class Mix>
void addprintsweep(int g, const arma::Col<double>& beta, const Mix& mix) {
    sampling::printg(g);
    sampling::print("this is beta1", beta);
    mix.printvariance();
    sampling::print("this is alpha", mix.alpha());
    sampling::print("this is number of clusters");
    sampling::print(std::to_string(mix.clusters()));
    sampling::print(sampling::asterisks);
}

// The chain of an additive run on the mixture mix, which supplies
//   steps(part, aalpha, balpha, flag, astar)  allocation, cluster values,
//       eta, alpha (with flag 1 the density of its full conditional at astar
//       is returned) and the weighted cross-products of the part;
//   variance()      the error variance the coefficient step receives;
//   variancestep(part, beta, f), scale(), keep(j), fix(f)  its own variance
//       draw, the value stored in the frame, its own stores, and the
//       variance held fixed in the reduced run;
//   printvariance(), alpha(), clusters(), carry(part, beta).
// Main run: burnin + ndraws sweeps (mixture steps, coefficients, the
// mixture's variance step, storage), then the posterior means.  Reduced run
// of ndraws sweeps continuing the chain, with the variance fixed: returns
// the log of the mean over its sweeps of exp(lb) fa, the joint ordinate of
// (beta, alpha) at (beta*, alpha*), lb the log normal full-conditional
// ordinate of beta; the weights go to the joint slot of the ledger.
template <class Mix>
double addchain(addrun& a, Mix& mix) {
    sampling::datapart& part = a.part();
    sampling::frame& f = a.f;
    double unused = 0.0;
    for (int g = 0; g < f.n0 + f.m; ++g) {
        mix.steps(part, a.aalpha, a.balpha, 0, 0.0);
        a.beta = sampling::partsbeta(a.parts, {mix.variance()}, f, f.betastar, 0, unused);
        mix.variancestep(part, a.beta, f);
        if (sampling::report(g, addprintevery)) addprintsweep(g, a.beta, mix);
        f.keep(g, a.beta, mix.scale());
        arma::uword j;
        if (sampling::kept(g, f.n0, j)) {
            a.alphastore(j) = mix.alpha();
            mix.keep(j);
        }
        mix.carry(part, a.beta);
    }
    f.posteriormeans();
    a.alphastar = arma::mean(a.alphastore);
    mix.fix(f);

    return f.reducedrun(sampling::ordinate::joint, [&](int r) {
        const double fa = mix.steps(part, a.aalpha, a.balpha, 1, a.alphastar);
        double lb = 0.0;
        a.beta = sampling::partsbeta(a.parts, {mix.variance()}, f, f.betastar, 1, lb);
        if (sampling::report(r, addprintevery)) {
            sampling::print("this is g in reduced run" + std::to_string(r + 1));
            sampling::print("this is pdfb", lb);
            sampling::print("this is pdfa", fa);
            sampling::print(sampling::asterisks);
        }
        mix.carry(part, a.beta);
        return lb + std::log(fa);
    });
}

// The members both additive samplers write: Xadd, beta, alpha, loglik,
// priorbeta, prioralpha, pdfb and nse (logmarg is the caller's).
zelreg addresult(const addrun& a, double loglik, double pdfb) {
    zelreg r;
    r.Xadd = a.Xadd;
    r.beta = a.f.betastore;
    r.alpha = a.alphastore;
    r.loglik = loglik;
    r.priorbeta = a.f.priorbeta();
    r.prioralpha = pdfg1_(a.alphastar, a.aalpha, a.balpha);
    r.pdfb = pdfb;
    r.nse = a.f.nse();
    return r;
}

// ---------------------------------------------------------------------------
// Scale mixture: e_i ~ N(0, s2 / lambda_i), s2 with its inverse-gamma prior
// ---------------------------------------------------------------------------

class addscale {
public:
    addscale(double nu, double s2, int m) : nu_(nu), s2_(s2), nu1store(m), d1store(m) {}
    void start(const sampling::datapart& part, const arma::Col<double>& beta) {
        sampling::fitted(part, beta, mix_.m);
        mix_.clusters = dpscale::allocation(part.y.n_elem, 1.0);  // one cluster of every observation
    }
    double steps(sampling::datapart& part, double aalpha, double balpha, int flag, double astar) {
        return dpm::scalesteps(part, mix_, s2_, nu_, aalpha, balpha, flag, astar);
    }
    double variance() const { return s2_; }
    // s2 from its inverse-gamma full conditional given the weighted residuals;
    // nu1 and d1 of that conditional are kept for the ordinate of s2*.
    void variancestep(const sampling::datapart& part, const arma::Col<double>& beta,
                      const sampling::frame& f) {
        s2_ = s2reggen_(sampling::ssr(part, beta), static_cast<int>(part.y.n_elem), f.nu0, f.d0,
                        nu1_, d1_);
    }
    arma::Col<double> scale() const { return {s2_}; }
    void keep(arma::uword j) {
        nu1store(j) = nu1_;
        d1store(j) = d1_;
    }
    void fix(const sampling::frame& f) { s2_ = f.scalestar(0); }
    void printvariance() const { sampling::print("this is s2", s2_); }
    double alpha() const { return mix_.alpha; }
    arma::uword clusters() const { return mix_.clusters.counts.n_elem; }
    void carry(const sampling::datapart& part, const arma::Col<double>& beta) {
        dpm::scalecarry(part, mix_, beta);
    }

    // Rao-Blackwell ordinate of s2* over the main run's kept sweeps.
    arma::Row<double> ordinates(double s2star) const {
        return pdfig1r_(s2star, nu1store / 2.0, d1store / 2.0);
    }

private:
    dpm::scalemix mix_;
    double nu_, s2_, nu1_ = NA_REAL, d1_ = NA_REAL;
    arma::Row<double> nu1store, d1store;
};

// ---------------------------------------------------------------------------
// Mixture over means and variances: e_i ~ N(mu_i, s2_i), no common variance
// ---------------------------------------------------------------------------

class addmeanvar {
public:
    addmeanvar(double kappa, double nu0, double delta0) {
        mix_.kappa = kappa;
        mix_.nu0 = nu0;
        mix_.delta0 = delta0;
    }
    // A pair of its own for every observation from the base measure: n
    // inverse-gamma variances, then n normals z, mu_i = sqrt(s2_i kappa) z_i.
    void start(const sampling::datapart& part, const arma::Col<double>& beta) {
        const int n = static_cast<int>(part.y.n_elem);
        const arma::Col<double> s2 = rndig_(n, mix_.nu0 / 2.0, mix_.delta0 / 2.0);
        const arma::Col<double> z = rndn_(n);
        mix_.theta = arma::join_rows(arma::sqrt(s2 * mix_.kappa) % z, s2);
        sampling::fitted(part, beta, mix_.m);
    }
    double steps(sampling::datapart& part, double aalpha, double balpha, int flag, double astar) {
        return dpm::meanvarsteps(part, mix_, aalpha, balpha, flag, astar);
    }
    // The steps standardise every observation: the coefficient step gets 1.
    double variance() const { return 1.0; }
    void variancestep(const sampling::datapart&, const arma::Col<double>&,
                      const sampling::frame&) {}
    arma::Col<double> scale() const { return arma::Col<double>(); }
    void keep(arma::uword) {}
    void fix(const sampling::frame&) {}
    void printvariance() const {}
    double alpha() const { return mix_.alpha; }
    arma::uword clusters() const { return mix_.counts.n_elem; }
    void carry(const sampling::datapart& part, const arma::Col<double>& beta) {
        dpm::meanvarcarry(part, mix_, beta);
    }

private:
    dpm::meanvarmix mix_;  // alpha starts at 10
};

}  // namespace

zelreg bayesadddpmreg_(arma::Col<double> y, arma::Mat<double> W, arma::Mat<double> X,
                       arma::Col<int> nknots, arma::Col<int> quantflag, double nu,
                       arma::Col<double> b0, arma::Mat<double> B0, double s2mean, double s2sd,
                       double alphamean, double alphasd, int burnin, int ndraws) {
    sampling::checknu(nu, scalewho);
    addrun a(scalewho, y, W, X, nknots, quantflag, b0, B0, s2mean, s2sd, alphamean, alphasd,
             burnin, ndraws, 1, {sampling::ordinate::scale, sampling::ordinate::joint});
    const arma::uword n = y.n_elem, k = a.Xadd.n_cols;
    if (n <= k)
        throw std::invalid_argument(std::string(scalewho) +
                                    ": the start variance divides by n - k, so more observations "
                                    "than design columns are needed (n = " +
                                    std::to_string(n) + ", k = " + std::to_string(k) + ")");

    // Start: least squares, s2 = e'e / (n - k), one cluster, alpha = 5.
    a.leastsquares(scalewho);
    const arma::Col<double> e = y - a.Xadd * a.beta;
    addscale mix(nu, arma::dot(e, e) / static_cast<double>(n - k), ndraws);
    mix.start(a.part(), a.beta);

    // Chain; the reduced run holds s2 at s2*.
    const double pdfb = addchain(a, mix);
    const double s2star = a.f.scalestar(0);
    const double pdfs2 = a.f.average(sampling::ordinate::scale, mix.ordinates(s2star));

    // Likelihood at the posterior means, the mixture integrated out.
    const double loglik =
        dpm::mixloglik(a.parts, a.f, arma::Col<double>{a.alphastar}, nu, addorderings);
    zelreg r = addresult(a, loglik, pdfb);
    r.s2 = a.f.scalestore;
    r.priors2 = a.f.priorscale(s2star);
    r.pdfs2 = pdfs2;
    r.logmarg =
        sampling::logmarginal({r.loglik, r.priorbeta, r.priors2, r.prioralpha}, {r.pdfb, r.pdfs2});
    return r;
}

zelreg bayesadddpmmuis2ireg_(arma::Col<double> y, arma::Mat<double> W, arma::Mat<double> X,
                             arma::Col<int> nknots, arma::Col<int> quantflag, double,
                             arma::Col<double> b0, arma::Mat<double> B0, double kappa,
                             double s2mean, double s2sd, double alphamean, double alphasd,
                             int burnin, int ndraws) {
    dpm::checkkappa(kappa, meanvarwho);
    addrun a(meanvarwho, y, W, X, nknots, quantflag, b0, B0, s2mean, s2sd, alphamean, alphasd,
             burnin, ndraws, 0, {sampling::ordinate::joint});

    // Start: least squares, a pair of its own for every observation.
    a.leastsquares(meanvarwho);
    addmeanvar mix(kappa, a.f.nu0, a.f.d0);
    mix.start(a.part(), a.beta);

    // Chain (the joint ordinate is the one slot of the ledger); the
    // likelihood over one ordering per kept draw.
    const double pdfb = addchain(a, mix);
    const double loglik = dpm::mixloglik([&] {
        return likdp3muis2i_(y, a.Xadd * a.f.betastar, a.alphastar, kappa, a.f.nu0, a.f.d0,
                             ndraws);
    });
    zelreg r = addresult(a, loglik, pdfb);
    r.logmarg = sampling::logmarginal({r.loglik, r.priorbeta, r.prioralpha}, {r.pdfb});
    return r;
}
