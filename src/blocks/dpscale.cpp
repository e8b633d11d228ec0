// Dirichlet-process mixtures of normal errors.  The scale mixture:
// e_i ~ N(0, s2/lam_i), lam_i from G ~ DP(alpha, Gamma(nu/2, rate nu/2)); the
// mean-and-variance mixture: e_i ~ N(mu_i, s2_i), (mu_i, s2_i) from
// G ~ DP(alpha, NIG) with s2 ~ IG(nu0/2, delta0/2), mu | s2 ~ N(0, kappa s2).
// Polya-urn reallocation of both, cluster values of the scale mixture, and the
// Escobar-West update of the concentration alpha.
#include "blocks/blocks.h"
#include "distributions/distributions.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

const double kLogRootTwoPi = 0.9189385332046727;

// Urn state of one sweep.  Storage for every cluster the sweep can open is
// reserved up front, so visiting an observation allocates nothing.
struct urn {
    std::vector<double> count;  // members of each cluster (0 once emptied)
    std::vector<double> mean;   // the normal's mean (0 in the scale mixture)
    std::vector<double> sd;     // the normal's standard deviation
    std::vector<double> logsd;  // log(sd_k)
    std::vector<double> lead;   // log(count_k) - log(sqrt(2 pi)) - log(sd_k)
    std::vector<double> prob;   // [new cluster, cluster 1..K] of one observation
    arma::uword K = 0;

    urn(arma::uword capacity) : count(capacity), mean(capacity), sd(capacity),
                                logsd(capacity), lead(capacity), prob(capacity + 1) {}

    void setcount(arma::uword k, double members) {
        count[k] = members;
        lead[k] = std::log(members) - kLogRootTwoPi - logsd[k];
    }
    void open(double mu, double sdev, double members) {
        mean[K] = mu;
        sd[K] = sdev;
        logsd[K] = std::log(sdev);
        setcount(K++, members);
    }
    // Observation of cluster k taken out (when the cluster has a member), or added.
    void leave(arma::uword k) {
        if (count[k] >= 1.0) setcount(k, count[k] - 1.0);
    }
    void join(arma::uword k) { setcount(k, count[k] + 1.0); }
};

// Log Student-t density of a deviation d from the location, nu degrees of
// freedom and precision h: its constant part (pdfmvt1_ at the location) is
// formed once, c - ((nu + 1)/2) log(1 + h d^2 / nu) per observation.
struct tpredictive {
    double h, nu, shape, c;
    tpredictive(double h_, double nu_)
        : h(h_), nu(nu_), shape((nu_ + 1.0) / 2.0), c(pdfmvt1_(0.0, 0.0, h_, nu_)) {}
    double operator()(double d) const { return c - shape * std::log(1.0 + h * d * d / nu); }
};

// Draws the urn choice of one observation: 0 opens a new cluster, k >= 1
// joins cluster k.  Weights w_0 = alpha t(dev) (the base measure's
// predictive), w_k = count_k N(dev; mean_k, sd_k^2) (their common factor
// 1/(n + alpha - 1) cancels), formed on the log scale with the maximum taken
// out, normalised, and searched with one uniform.
arma::uword urnchoice(urn& u, double dev, double logtnew, double logalpha) {
    double M = logalpha + logtnew;
    u.prob[0] = M;
    for (arma::uword k = 0; k < u.K; ++k) {
        const double z = (dev - u.mean[k]) / u.sd[k];
        const double lw = u.lead[k] - z * z / 2.0;
        u.prob[k + 1] = lw;
        if (lw > M) M = lw;
    }
    double total = 0.0;
    for (arma::uword j = 0; j <= u.K; ++j) {
        u.prob[j] = std::exp(u.prob[j] - M);
        total += u.prob[j];
    }
    const double draw = rndu_();
    double cumulative = 0.0;
    for (arma::uword j = 0; j <= u.K; ++j) {
        cumulative += u.prob[j] / total;
        if (draw < cumulative) return j;
    }
    return 0;
}

// After a sweep: the clusters still in use renumbered 1..K' in their order
// (labels), with their sizes (counts); returns the residuals e.
arma::Col<double> renumber(arma::Col<int>& current, arma::Col<double>& counts,
                           arma::Col<int>& labels, arma::Col<double>& e) {
    arma::Col<int> dense;
    matuniq_(current, counts, dense);
    labels = dense;
    return std::move(e);
}

void checkpositive(double v, const char* what) {
    if (!(v > 0.0 && std::isfinite(v)))
        throw std::invalid_argument(std::string("sregdpmuis2igen_: ") + what +
                                    " must be positive and finite, got " + std::to_string(v));
}

// The urn of the incoming pairs (theta row i = (mu_i, s2_i)): one cluster per
// distinct pair, in ascending order of the means (equal means: ascending
// variances), with the 1-based cluster of every row in current.
void openpairs(const arma::Mat<double>& theta, urn& u, arma::Col<int>& current) {
    const arma::uword n = theta.n_rows;
    std::vector<arma::uword> order(n);
    std::iota(order.begin(), order.end(), arma::uword(0));
    auto pair = [&theta](arma::uword i) { return std::make_pair(theta(i, 0), theta(i, 1)); };
    std::stable_sort(order.begin(), order.end(),
                     [&](arma::uword a, arma::uword b) { return pair(a) < pair(b); });
    current.set_size(n);
    for (arma::uword j = 0; j < n; ++j) {
        const arma::uword i = order[j];
        if (j == 0 || pair(i) != pair(order[j - 1]))
            u.open(theta(i, 0), std::sqrt(theta(i, 1)), 0.0);
        u.join(u.K - 1);
        current(i) = static_cast<int>(u.K);
    }
}

double alphadraw(double n, double k, double eta, double a, double b, int flag,
                 double alphastar, double& ord) {
    const double L = b - std::log(eta);
    const double odds = (a + k - 1.0) / (n * L);
    const double pi = odds / (1.0 + odds);
    const double u = rndu_();
    const double shape = pi >= u ? a + k : a + k - 1.0;
    const double alpha = rndg_(shape) / L;
    // Full conditional: pi Gamma(a + k, L) + (1 - pi) Gamma(a + k - 1, L).
    ord = flag == 1 ? pi * std::exp(pdfg1_(alphastar, a + k, L)) +
                          (1.0 - pi) * std::exp(pdfg1_(alphastar, a + k - 1.0, L))
                    : 0.0;
    return alpha;
}

}  // namespace

arma::Col<double> sregdpgen_(arma::Col<double> y, arma::Col<double> m, double s2,
                             arma::Col<double> lam, double nu, double alpha,
                             arma::Col<double>& counts, arma::Col<int>& labels) {
    arma::Col<double> e = y - m;
    const arma::uword n = y.n_elem;
    arma::Col<double> r = e % e / s2;

    arma::Col<double> startcounts;
    arma::Col<int> current;
    arma::Col<double> values = matuniq_(lam, startcounts, current);
    // Cluster k's normal has standard deviation sqrt(s2/lam_k).
    auto sdof = [s2](double value) { return std::sqrt(1.0 / ((1.0 / s2) * value)); };
    urn u(values.n_elem + n);
    for (arma::uword k = 0; k < values.n_elem; ++k) u.open(0.0, sdof(values(k)), startcounts(k));

    // The new cluster's predictive: Student-t, nu degrees of freedom, squared scale s2.
    const tpredictive tnew(1.0 / s2, nu);
    const double logalpha = std::log(alpha);

    for (arma::uword i = 0; i < n; ++i) {
        u.leave(current(i) - 1);
        const double dev = y(i) - m(i);
        const arma::uword choice = urnchoice(u, dev, tnew(dev), logalpha);
        if (choice >= 1) {
            u.join(choice - 1);
            current(i) = static_cast<int>(choice);
        } else {
            // lam_new ~ Gamma((nu + 1)/2, rate (nu + r_i)/2).
            const double value = 2.0 * rndg_(tnew.shape) / (nu + r(i));
            u.open(0.0, sdof(value), 1.0);
            current(i) = static_cast<int>(u.K);
        }
    }
    return renumber(current, counts, labels, e);
}

arma::Col<double> sregdpmuis2igen_(arma::Col<double> y, arma::Col<double> mfit,
                                   arma::Mat<double> theta, double kappa, double nu0,
                                   double delta0, double alpha, arma::Col<double>& counts,
                                   arma::Col<int>& labels) {
    const arma::uword n = y.n_elem;
    if (mfit.n_elem != n)
        throw std::invalid_argument("sregdpmuis2igen_: mfit has " + std::to_string(mfit.n_elem) +
                                    " elements, y has " + std::to_string(n));
    if (theta.n_rows != n || theta.n_cols != 2)
        throw std::invalid_argument("sregdpmuis2igen_: theta must be " + std::to_string(n) +
                                    " x 2 (mean, variance of every observation), got " +
                                    std::to_string(theta.n_rows) + " x " +
                                    std::to_string(theta.n_cols));
    if (!theta.is_finite() || (n > 0 && theta.col(1).min() <= 0.0))
        throw std::invalid_argument("sregdpmuis2igen_: theta must hold finite means and "
                                    "positive finite variances");
    checkpositive(kappa, "kappa");
    checkpositive(nu0, "nu0");
    checkpositive(delta0, "delta0");
    checkpositive(alpha, "alpha");

    arma::Col<double> e = y - mfit;
    const arma::Col<double> q = e % e / (1.0 + kappa);
    urn u(2 * n);
    arma::Col<int> current;
    openpairs(theta, u, current);

    // The new pair's predictive (the pair integrated out under the base
    // measure): Student-t, nu0 degrees of freedom, precision
    // h0 = nu0 / ((1 + kappa) delta0).
    const tpredictive tnew(nu0 / ((1.0 + kappa) * delta0), nu0);
    const double logalpha = std::log(alpha);
    const double r = 1.0 / (1.0 / kappa + 1.0);

    for (arma::uword i = 0; i < n; ++i) {
        u.leave(current(i) - 1);
        const arma::uword choice = urnchoice(u, e(i), tnew(e(i)), logalpha);
        if (choice >= 1) {
            u.join(choice - 1);
            current(i) = static_cast<int>(choice);
        } else {
            // The base measure's posterior given e_i alone:
            // s2 ~ IG((1 + nu0)/2, (delta0 + e_i^2/(1 + kappa))/2),
            // mu | s2 ~ N(r e_i, r s2), r = kappa / (1 + kappa).
            const double s2 = rndig_(tnew.shape, (delta0 + q(i)) / 2.0);
            const double mu = r * e(i) + std::sqrt(r * s2) * rndn_();
            u.open(mu, std::sqrt(s2), 1.0);
            current(i) = static_cast<int>(u.K);
        }
    }
    return renumber(current, counts, labels, e);
}

arma::Row<double> regdplamgen_(arma::Col<double> e, double s2, arma::Col<int> labels,
                               arma::Col<double> counts, double nu, arma::Col<double>& lam,
                               arma::Col<double>& root, arma::Col<double>& invroot) {
    const int K = labels.max();
    const arma::uword n = labels.n_elem;
    if (labels.min() < 1)
        throw std::invalid_argument("regdplamgen_: cluster labels must lie in 1.." +
                                    std::to_string(K) + ", got " +
                                    std::to_string(labels.min()));
    arma::Row<double> values(K, arma::fill::zeros);
    arma::Col<double> members(values.n_elem, arma::fill::zeros);
    arma::Col<double> ssq(values.n_elem, arma::fill::zeros);
    arma::Col<double> r = e % e / s2;
    for (arma::uword i = 0; i < n; ++i) {
        const int k = labels(i);
        members(k - 1) += 1.0;
        ssq(k - 1) += r(i);
    }
    // lam_k ~ Gamma((n_k + nu)/2, rate (S_k + nu)/2), clusters in label order.
    for (arma::uword k = 0; k < values.n_elem; ++k)
        values(k) = rndg_((members(k) + nu) / 2.0) / ((ssq(k) + nu) / 2.0);
    lam.set_size(n);
    for (arma::uword i = 0; i < n; ++i) lam(i) = values(labels(i) - 1);
    root = arma::sqrt(lam);
    invroot = 1.0 / root;
    return values;
}

double udpmgen_(arma::Col<double> x, arma::Row<double> v, double alpha) {
    return rndb_(alpha + 1.0, static_cast<int>(x.n_rows));
}

double udpmgen_(arma::Mat<double> x, arma::Mat<double> v, double alpha) {
    return rndb_(alpha + 1.0, static_cast<int>(x.n_rows));
}

double alphadpmgen_(arma::Col<double> x, arma::Row<double> v, double eta, double a, double b,
                    int flag, double alphastar, double& ord) {
    return alphadraw(x.n_rows, v.n_cols, eta, a, b, flag, alphastar, ord);
}

double alphadpmgen_(arma::Mat<double> x, arma::Mat<double> v, double eta, double a, double b,
                    int flag, double alphastar, double& ord) {
    return alphadraw(x.n_rows, v.n_cols, eta, a, b, flag, alphastar, ord);
}
