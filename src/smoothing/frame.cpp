// The frame every smoothness-prior sampler shares: checks and prior
// conversion, the smoothness state and prior precision, draw stores,
// posterior means, the Rao-Blackwell smoothness ordinate, the ordinate matrix
// of the numerical standard error, the priors, the result members and the
// output lines.
#include "smoothing/internal.h"
#include "blocks/blocks.h"
#include "distributions/distributions.h"
#include "rexchange/rexchange.h"
#include "splines/splines.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace smoothing {

// ---------------------------------------------------------------------------
// Output lines
// ---------------------------------------------------------------------------

void printscales(const std::string& prefix, const std::string& base,
                 const arma::Col<double>& scales) {
    for (arma::uword p = 0; p < scales.n_elem; ++p)
        sampling::print(prefix + scalelabel(base, p, scales.n_elem), scales(p));
}

// ---------------------------------------------------------------------------
// Checks and small helpers
// ---------------------------------------------------------------------------

void checkpositive(double v, const std::string& what, const std::string& who) {
    // The finiteness test is needed for NaN, which passes v <= 0.0 as false; it also refuses plus
    // infinity.
    if (!std::isfinite(v) || v <= 0.0)
        throw std::invalid_argument(who + ": " + what + " must be positive and finite");
}

// For n = 10 the accepted values are 1 to 9. With n of 0 or 1 no value passes, so the call throws
// whatever nsplit is.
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
    // The frame takes its k from the length of beta0r_ and is never given X, so the agreement
    // between k and the design is settled here.
    if (X.n_cols != beta0r_.n_elem)
        throw std::invalid_argument(who + ": beta0r_ must have one element per column of X");
}

// Element by element, the variance of a Student-t error with squared scale tau2: nu = 4 gives the
// factor 4 / 2 = 2, so 0.5 becomes 1. For nu <= 2 the formula would divide by zero or turn
// negative, hence infinity in the same shape.
arma::Mat<double> tvariance(const arma::Mat<double>& tau2, double nu) {
    if (nu <= 2.0) {
        arma::Mat<double> out(tau2.n_rows, tau2.n_cols);
        out.fill(std::numeric_limits<double>::infinity());
        return out;
    }
    return tau2 * nu / (nu - 2.0);
}

// All arguments are logs: likelihood and priors at the chosen point, less the posterior ordinates
// there. Terms -120 and -8 with an ordinate of 5 give -128 - 5 = -133.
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

frame::frame(const std::string& who, const arma::Col<double>& beta0r_,
             const arma::field<arma::Col<double> >& beta0ls,
             const arma::Mat<double>& A0inv_,
             const arma::field<arma::Mat<double> >& cholA0invls,
             const arma::Col<int>& kf, double s2mean, double s2sd,
             const arma::Col<double>& lam0, const arma::Col<double>& lamsd,
             const arma::Col<double>& lamc, int n0, int m, int nscale,
             int nordinates)
    : frame(who, beta0r_, beta0ls, A0inv_, cholA0invls, kf, lam0, lamsd, lamc, n0, m,
            nscale, nordinates) {
    // By now the delegated constructor has built the whole state except nu0 and d0. Those two are
    // set only here, so startdraw and priorscale need a frame built with s2mean and s2sd.
    checkpositive(s2mean, "the prior mean s2mean", who);
    checkpositive(s2sd, "the prior standard deviation s2sd", who);
    // Inverse gamma with mean s2mean and sd s2sd.
    d0 = paramig_(s2mean, s2sd, nu0);
    // Extreme settings can over- or underflow the derived values.
    korvel::detail::checkshape(nu0, "the inverse-gamma shape nu0", "s2mean and s2sd", who);
    korvel::detail::checkderived(d0, "the inverse-gamma scale d0", "s2mean and s2sd", who);
}

frame::frame(const std::string& who, const arma::Col<double>& beta0r_,
             const arma::field<arma::Col<double> >& beta0ls,
             const arma::Mat<double>& A0inv_,
             const arma::field<arma::Mat<double> >& cholA0invls,
             const arma::Col<int>& kf, const arma::Col<double>& lam0,
             const arma::Col<double>& lamsd, const arma::Col<double>& lamc, int n0,
             int m, int nscale, int nordinates)
    : run(who, n0, m), k(static_cast<int>(beta0r_.n_elem)), L(static_cast<int>(kf.n_elem)),
      n0(n0), m(m), beta0r_(beta0r_), beta0ls(beta0ls), A0inv_(A0inv_),
      cholA0invls(cholA0invls), kf(kf), lamc(lamc) {
    const arma::uword nb = kf.n_elem;
    if (lam0.n_elem != nb || lamsd.n_elem != nb || lamc.n_elem != nb)
        throw std::invalid_argument(who + ": lam0, lamsd and lamc need one element per block of kf");
    // Unlike lam0, lamsd and lamc, these fields may hold more entries than kf has blocks; the
    // checks below look at the first nb only.
    if (beta0ls.n_elem < nb || cholA0invls.n_elem < nb)
        throw std::invalid_argument(who + ": beta0ls and cholA0invls need one entry per block of kf");
    for (arma::uword j = 0; j < nb; ++j) {
        checkpositive(lam0(j), "every prior mean lam0", who);
        checkpositive(lamsd(j), "every prior standard deviation lamsd", who);
        checkpositive(lamc(j), "every divisor lamc", who);
        // Testing the sign first keeps a negative count from wrapping to a huge unsigned size.
        // With kf = (3, 2), block 0 needs a mean of 3 elements and a 3 x 3 factor.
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
        // This ratio is the starting lam, from which setprior builds B0inv, so it is checked
        // before either is formed.
        korvel::detail::checkderived(lam0(j) / lamc(j), "the smoothness precision lam0/lamc",
                                     "lam0 and lamc", who);
    }

    // The chain starts at the prior means, with lam = lamst / lamc: lam0 = 2 and lamc = 4 give
    // 0.5. setprior reads lam and therefore comes after it.
    lamst = lam0;
    lam = lam0 / lamc;
    nu1.zeros(L);
    d1.zeros(L);
    setprior();

    // Store sizes go over as doubles, since a product such as k * m could overflow an int, and
    // they are checked before any store is allocated.
    const double M = m, Lb = L;
    korvel::detail::checkstores({{"beta draws", double(k), M},
                                 {"scale draws", double(nscale), M},
                                 {"lam draws", Lb, M},
                                 {"lamst draws", Lb, M},
                                 {"nu1 draws", Lb, M},
                                 {"d1 draws", Lb, M},
                                 {"ordinates", double(nordinates), M}},
                                who);
    // Each store has one column per kept draw. The row count of scalestore also tells startdraw
    // how many scales the run has.
    betastore.zeros(k, m);
    scalestore.zeros(nscale, m);
    lamstore.zeros(L, m);
    lamststore.zeros(L, m);
    nu1store.zeros(L, m);
    d1store.zeros(L, m);
    H.zeros(nordinates, m);
}

// Has to be called again whenever lam changes. drawsmoothness replaces lam without doing so, which
// leaves B0inv at the previous smoothness until the next call. B0invb0 is formed from the new
// B0inv, so the order matters.
void frame::setprior() {
    B0inv = makeB0inv_(A0inv_, lam, kf, k, L);
    B0invb0 = B0inv * beta0r_;
}

void frame::startdraw(const cross& c, int n, arma::Col<double>& beta,
                      double& s2) const {
    const zelreg z = betas2reggen1_(c.yty, c.Xty, n, c.XtX, k, beta0r_, B0invb0, B0inv, nu0,
                                    d0, arma::zeros<arma::Col<double> >(k), 0.0, 0);
    beta = z.betadraw;
    s2 = z.s2draw;
}

// One common variance is drawn and repeated for every scale: with two scales and a draw of 0.7 the
// start is (0.7, 0.7).
arma::Col<double> frame::startdraw(const cross& c, int n,
                                   arma::Col<double>& beta) const {
    double s2 = 0.0;
    startdraw(c, n, beta, s2);
    arma::Col<double> scales(scalestore.n_rows);
    scales.fill(s2);
    return scales;
}

// Draws the smoothness given beta alone; the old lam is cleared first. lamstgen_ also hands back
// lam and the posterior parameters nu1 and d1, which have to be kept with this draw because
// smoothordinate evaluates its densities from them.
void frame::drawsmoothness(const arma::Col<double>& beta) {
    nu1.zeros(L);
    d1.zeros(L);
    lam.zeros(L);
    lamst = lamstgen_(beta, beta0ls, cholA0invls, kf, a0, b0, L, lamc, nu1, d1, lam);
}

// The Gaussian run calls this in every sweep, burn-in included, so g reaches n0 + m - 1 while the
// stores have m columns; n0 is passed along for that reason. Polling here lets a long run be
// interrupted between sweeps.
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

// Averages across columns, that is over the draws. It must follow the last kept sweep and precede
// smoothordinate, fixprior and the prior ordinates, which all read these means.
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

double frame::smoothordinate(int row) {
    // r_g = sum over blocks of log Gamma(lamst*_j; nu1_jg/2, rate d1_jg/2).
    arma::Row<double> r(m, arma::fill::zeros);
    // Given beta the blocks are independent, so their log densities add within each draw. The sum
    // has to be complete before averaging, because the mean of a product is not the product of the
    // means.
    for (int j = 0; j < L; ++j)
        r += pdfg1r_(lamststar(j), nu1store.row(j) / 2.0, d1store.row(j) / 2.0);
    return average(row, r);
}

// Overwrites the current smoothness draw, so later coefficient draws condition on lam*. A call to
// drawsmoothness afterwards would replace lam again.
void frame::fixprior() {
    lam = lamstar;
    setprior();
}

// Row `row` of H receives the per-draw values behind the ordinate, for nse. A negative row returns
// the ordinate without recording it.
double frame::average(int row, const arma::Row<double>& lp) {
    arma::Row<double> w;
    const double ordinate = pdfavg_(lp, w);
    if (row >= 0) H.row(row) = w;
    return ordinate;
}

// A B0inv too ill-conditioned to be factored (prior variances growing fast
// along the knots) is read through its blocks' factors: block j of B0inv is
// lam_j R_j'R_j, with the factor sqrt(lam_j) R_j.
double frame::priorbeta() const {
    arma::Mat<double> R;
    // This form of chol reports failure by returning false instead of throwing, and it resets R,
    // which is why R is sized again below.
    if (arma::chol(R, B0inv)) return pdfmvn1a_(betastar, beta0r_, R);
    R.zeros(k, k);
    arma::uword start = 0;
    for (int j = 0; j < L; ++j) {
        // Spans include both ends: kf = (3, 2) gives 0 to 2 and 3 to 4. The square root makes R'R
        // carry lam_j itself, so lam_j = 4 scales the factor by 2.
        const arma::span s(start, start + kf(j) - 1);
        R(s, s) = std::sqrt(lam(j)) * cholA0invls(j);
        start += kf(j);
    }
    return pdfmvn1a_(betastar, beta0r_, R);
}

// The gamma prior is on lamst, so it is evaluated at lamststar and not at lamstar. a0 and b0 hold
// twice the shape and rate, hence the halves.
double frame::priorlam() const {
    double sum = 0.0;
    for (int j = 0; j < L; ++j) sum += pdfg1_(lamststar(j), a0(j) / 2.0, b0(j) / 2.0);
    return sum;
}

double frame::priorscale(double s2) const { return pdfig1_(s2, nu0 / 2.0, d0 / 2.0); }

// Every scale has the same inverse-gamma prior, independently of the others, so two scales add two
// log terms.
double frame::priorscales() const {
    double sum = 0.0;
    for (arma::uword p = 0; p < scalestar.n_elem; ++p) sum += priorscale(scalestar(p));
    return sum;
}

// Rows of H not yet filled by average are still the zeros of the constructor, so all ordinates
// must be averaged first.
double frame::nse() const { return margnse_(H, sampling::nselags); }

// B0inv is copied as it stands, which is the prior precision at lam* once fixprior has run. The
// scale draws are left to the caller, since their meaning differs between the Gaussian and
// Student-t runs.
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
    fill(r);
    r.tau2 = scalestore;
    // The stored draws are squared scales, so the error variances are derived from them; with nu
    // <= 2 every entry is infinite.
    r.s2 = tvariance(scalestore, nu);
}

}  // namespace smoothing
