// The frame every smoothness-prior sampler shares: checks and prior
// conversion, the smoothness state and prior precision, draw stores,
// posterior means, the Rao-Blackwell smoothness ordinate, the ordinate ledger
// of the numerical standard error, the priors and the result members.
#include "mcmc/mcmc.h"
#include "distributions/distributions.h"
#include "rexchange/rexchange.h"
#include "splines/splines.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace sampling {

// ---------------------------------------------------------------------------
// Checks and small helpers
// ---------------------------------------------------------------------------

void checkpositive(double v, const std::string& what, const std::string& who) {
    if (!std::isfinite(v) || v <= 0.0)
        throw std::invalid_argument(who + ": " + what + " must be positive and finite");
}

void checksplit(int nsplit, arma::uword n, const std::string& who) {
    if (nsplit < 1 || static_cast<arma::uword>(nsplit) >= n)
        throw std::invalid_argument(who + ": nsplit must lie between 1 and n - 1 (n = " +
                                    std::to_string(n) + "), got " + std::to_string(nsplit));
}

void checknu(double nu, const std::string& who) {
    checkpositive(nu, "the degrees of freedom nu", who);
}

void checkdata(const arma::Col<double>& y, const arma::Mat<double>& X,
               const arma::Col<double>& beta0r_, const std::string& who) {
    if (X.n_rows != y.n_elem)
        throw std::invalid_argument(who + ": X and y differ in their number of rows");
    if (X.n_cols != beta0r_.n_elem)
        throw std::invalid_argument(who + ": beta0r_ must have one element per column of X");
}

arma::Mat<double> tvariance(const arma::Mat<double>& tau2, double nu) {
    if (nu <= 2.0) {
        arma::Mat<double> out(tau2.n_rows, tau2.n_cols);
        out.fill(std::numeric_limits<double>::infinity());
        return out;
    }
    // For large nu the ratio first: tau2 nu would overflow near the largest double.
    if (nu >= tdist::largedf) return tau2 * (nu / (nu - 2.0));
    return tau2 * nu / (nu - 2.0);
}

double logmarginal(std::initializer_list<double> terms,
                   std::initializer_list<double> ordinates) {
    double sum = 0.0, ord = 0.0;
    for (double t : terms) sum += t;
    for (double o : ordinates) ord += o;
    return sum - ord;
}

// ---------------------------------------------------------------------------
// The frame
// ---------------------------------------------------------------------------

namespace {

// M as a zero-filled store of rows x cols, named should it not fit.
void zerostore(arma::Mat<double>& M, const char* store, arma::uword rows, arma::uword cols) {
    korvel::detail::makestore({store, double(rows), double(cols)}, [&] { M.zeros(rows, cols); });
}

}  // namespace

framesettings settings(const std::string& who, const smoothnessprior& prior, double s2mean,
                       double s2sd, int n0, int m, int scales, std::vector<ordinate> ordinates) {
    framesettings s;
    s.who = who;
    s.prior = prior;
    s.s2mean = s2mean;
    s.s2sd = s2sd;
    s.n0 = n0;
    s.m = m;
    s.scales = scales;
    s.ordinates = std::move(ordinates);
    return s;
}

frame::frame(const framesettings& s)
    : run(s.who, s.n0, s.m), k(static_cast<int>(s.prior.beta0r_.n_elem)),
      L(static_cast<int>(s.prior.kf.n_elem)), n0(s.n0), m(s.m), prior(s.prior),
      ledger(s.ordinates) {
    const std::string& who = s.who;
    const arma::field<arma::Col<double> >& beta0ls = prior.beta0ls;
    const arma::field<arma::Mat<double> >& cholA0invls = prior.cholA0invls;
    const arma::Col<int>& kf = prior.kf;
    const arma::Col<double>&lam0 = prior.lam0, &lamsd = prior.lamsd, &lamc = prior.lamc;
    const arma::uword nb = kf.n_elem;
    if (lam0.n_elem != nb || lamsd.n_elem != nb || lamc.n_elem != nb)
        throw std::invalid_argument(who + ": lam0, lamsd and lamc need one element per block of kf");
    if (beta0ls.n_elem < nb || cholA0invls.n_elem < nb)
        throw std::invalid_argument(who + ": beta0ls and cholA0invls need one entry per block of kf");
    for (arma::uword j = 0; j < nb; ++j) {
        checkpositive(lam0(j), "every prior mean lam0", who);
        checkpositive(lamsd(j), "every prior standard deviation lamsd", who);
        checkpositive(lamc(j), "every divisor lamc", who);
        const arma::uword size = kf(j) > 0 ? static_cast<arma::uword>(kf(j)) : 0;
        if (beta0ls(j).n_elem != size || cholA0invls(j).n_rows != size ||
            cholA0invls(j).n_cols != size)
            throw std::invalid_argument(
                who + ": beta0ls(" + std::to_string(j) + ") and cholA0invls(" +
                std::to_string(j) + ") must match block " + std::to_string(j) + " of kf (" +
                std::to_string(kf(j)) + " coefficients)");
    }

    // Gamma priors of lamst.
    b0 = paramgv_(lam0, lamsd, a0);
    // Extreme settings can over- or underflow the derived values.
    for (arma::uword j = 0; j < nb; ++j) {
        korvel::detail::checkshape(a0(j), "the gamma shape a0", "lam0 and lamsd", who);
        korvel::detail::checkderived(b0(j), "the gamma rate b0", "lam0 and lamsd", who);
        korvel::detail::checkderived(lam0(j) / lamc(j), "the smoothness precision lam0/lamc",
                                     "lam0 and lamc", who);
    }

    lamst = lam0;
    lam = lam0 / lamc;
    nu1.zeros(L);
    d1.zeros(L);
    setprior();

    const double M = m, Lb = L;
    korvel::detail::checkstores({{"beta draws", double(k), M},
                                 {"scale draws", double(s.scales), M},
                                 {"lam draws", Lb, M},
                                 {"lamst draws", Lb, M},
                                 {"nu1 draws", Lb, M},
                                 {"d1 draws", Lb, M},
                                 {"ordinates", double(ledger.size()), M}},
                                who);
    zerostore(betastore, "beta draws", k, m);
    zerostore(scalestore, "scale draws", s.scales, m);
    zerostore(lamstore, "lam draws", L, m);
    zerostore(lamststore, "lamst draws", L, m);
    zerostore(nu1store, "nu1 draws", L, m);
    zerostore(d1store, "d1 draws", L, m);
    zerostore(H, "ordinates", ledger.size(), m);

    if (!s.variance) return;
    checkpositive(s.s2mean, "the prior mean s2mean", who);
    checkpositive(s.s2sd, "the prior standard deviation s2sd", who);
    // Inverse gamma with mean s2mean and sd s2sd.
    d0 = paramig_(s.s2mean, s.s2sd, nu0);
    // Extreme settings can over- or underflow the derived values.
    korvel::detail::checkshape(nu0, "the inverse-gamma shape nu0", "s2mean and s2sd", who);
    korvel::detail::checkderived(d0, "the inverse-gamma scale d0", "s2mean and s2sd", who);
}

void frame::setprior() {
    B0inv = makeB0inv_(prior.A0inv_, lam, prior.kf, k, L);
    B0invb0 = B0inv * prior.beta0r_;
}

// The root of B0inv from its blocks' factors: block j of B0inv is
// lam_j R_j'R_j, with the factor sqrt(lam_j) R_j.
arma::Mat<double> frame::priorroot() const {
    arma::Mat<double> R(k, k, arma::fill::zeros);
    arma::uword start = 0;
    for (int j = 0; j < L; ++j) {
        const arma::span s(start, start + prior.kf(j) - 1);
        R(s, s) = std::sqrt(lam(j)) * prior.cholA0invls(j);
        start += prior.kf(j);
    }
    return R;
}

void frame::startdraw(const cross& c, int n, arma::Col<double>& beta,
                      double& s2) const {
    const zelreg z = betas2reggen1_(c.yty, c.Xty, n, c.XtX, k, prior.beta0r_, B0invb0, B0inv, nu0,
                                    d0, arma::zeros<arma::Col<double> >(k), 0.0, 0, priorroot());
    beta = z.betadraw;
    s2 = z.s2draw;
}

arma::Col<double> frame::startdraw(const cross& c, int n,
                                   arma::Col<double>& beta) const {
    double s2 = 0.0;
    startdraw(c, n, beta, s2);
    arma::Col<double> scales(scalestore.n_rows);
    scales.fill(s2);
    return scales;
}

void frame::drawsmoothness(const arma::Col<double>& beta) {
    nu1.zeros(L);
    d1.zeros(L);
    lam.zeros(L);
    lamst = lamstgen_(beta, prior.beta0ls, prior.cholA0invls, prior.kf, a0, b0, L, prior.lamc,
                      nu1, d1, lam);
}

void frame::drawsmoothness(const arma::Col<double>& beta, double s2) {
    arma::Col<double> scaled(L, arma::fill::zeros);
    nu1.zeros(L);
    d1.zeros(L);
    lamst = lamstgen_(beta, prior.beta0ls, prior.cholA0invls, prior.kf, a0, b0, L,
                      prior.lamc * s2, nu1, d1, scaled);
    lam = lamst / prior.lamc;
}

void frame::keep(int g, const arma::Col<double>& beta, const arma::Col<double>& scale) {
    korvel::detail::pollinterrupt();
    sampling::keep(g, n0, betastore, beta, scalestore, scale, lamstore, lam, lamststore, lamst,
                   nu1store, nu1, d1store, d1);
}

void frame::printsmoothness() const {
    sampling::print("this is lamst1", lamst);
    sampling::print("this is lam1", lam);
}

void frame::printsweep(int g, const std::string& base,
                       const arma::Col<double>& scales) const {
    sampling::printg(g);
    printscales("this is ", base, scales);
    printsmoothness();
}

void frame::posteriormeans() {
    betastar = arma::mean(betastore, 1);
    scalestar = arma::mean(scalestore, 1);
    lamstar = arma::mean(lamstore, 1);
    lamststar = arma::mean(lamststore, 1);
}

void frame::printmeans(const std::string& base) const {
    sampling::print("POSTERIOR MEAN");
    printscales("", base, scalestar);
    sampling::print("lambast", lamststar);
    sampling::print("lambda", lamstar);
}

double frame::smoothordinate() {
    // r_g = sum over blocks of log Gamma(lamst*_j; nu1_jg/2, rate d1_jg/2).
    arma::Row<double> r(m, arma::fill::zeros);
    for (int j = 0; j < L; ++j)
        r += pdfg1r_(lamststar(j), nu1store.row(j) / 2.0, d1store.row(j) / 2.0);
    return average(ordinate::smoothness, r);
}

void frame::fixprior() {
    lam = lamstar;
    setprior();
}

int frame::row(ordinate slot) const {
    const auto at = std::find(ledger.begin(), ledger.end(), slot);
    return at == ledger.end() ? -1 : static_cast<int>(at - ledger.begin());
}

double frame::average(ordinate slot, const arma::Row<double>& lp) {
    arma::Row<double> w;
    const double value = pdfavg_(lp, w);
    const int i = row(slot);
    if (i >= 0) H.row(i) = w;
    return value;
}

void frame::record(ordinate slot, const arma::Row<double>& terms) {
    const int i = row(slot);
    if (i < 0) throw std::logic_error("frame::record: the ledger has no row of this ordinate");
    H.row(i) = terms;
}

// A B0inv too ill-conditioned to be factored (prior variances growing fast
// along the knots) is read through its blocks' factors (priorroot).  So is
// one whose Cholesky factor R disagrees with them beyond rootagreement
// (relative): R's errors, of eps times B0inv's condition number, times
// beta* - beta0r_ took 33 nats off the log density at a span of z of 2e3
// (mz 8, no covariates), and 1e8 and more at 1e3 with W0, whose prior mean
// through the root is far larger than the fit it places; the blocks' roots,
// rows of second differences, lose eps |R_j| |beta* - beta0r_| only.  At
// spans of 100 a side (mz 8) the two differ by up to 3e-3, and there R's
// value is kept.
double frame::priorbeta() const {
    const double rootagreement = 2e-2;
    const double blocks = pdfmvn1a_(betastar, prior.beta0r_, priorroot());
    arma::Mat<double> R;
    if (!arma::chol(R, B0inv)) return blocks;
    const double whole = pdfmvn1a_(betastar, prior.beta0r_, R);
    return std::abs(whole - blocks) <= rootagreement * std::abs(blocks) ? whole : blocks;
}

double frame::priorlam() const {
    double sum = 0.0;
    for (int j = 0; j < L; ++j) sum += pdfg1_(lamststar(j), a0(j) / 2.0, b0(j) / 2.0);
    return sum;
}

double frame::priorscale(double s2) const { return pdfig1_(s2, nu0 / 2.0, d0 / 2.0); }

double frame::priorscales() const {
    double sum = 0.0;
    for (arma::uword p = 0; p < scalestar.n_elem; ++p) sum += priorscale(scalestar(p));
    return sum;
}

double frame::nse() const {
    arma::Col<int> signs(ledger.size());
    for (std::size_t i = 0; i < ledger.size(); ++i)
        signs(i) = ledger[i] == ordinate::psidenominator ? -1 : 1;
    return margmhnse_(H, signs, nselags);
}

void frame::fill(zelreg& r) const {
    r.beta = betastore;
    r.lam = lamstore;
    r.lambda = lamstar;
    r.B0inv = B0inv;
    r.a0_ = a0;
    r.b0_ = b0;
    r.v0_ = nu0;
    r.d0_ = d0;
}

void frame::fillt(zelreg& r, double nu) const {
    r.tau2 = scalestore;
    r.s2 = tvariance(scalestore, nu);
}

}  // namespace sampling
