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

// Log Student-t density of a deviation d from the location, nu degrees of
// freedom and precision h: its constant part (pdfmvt1_ at the location) is
// formed once, c - ((nu + 1)/2) log(1 + h d^2 / nu) per observation (from
// tdist::largedf on with log1p, as pdfmvt1_ forms it).
struct tpredictive {
    double h, nu, hnu, shape, c;  // hnu = h / nu
    bool large;
    tpredictive(double h, double nu)
        : h(h), nu(nu), hnu(h / nu), shape((nu + 1.0) / 2.0), c(pdfmvt1_(0.0, 0.0, h, nu)),
          large(nu >= tdist::largedf) {}
    double operator()(double d) const {
        if (large) return c - tdist::kernel(h * (d * d), nu);
        return c - shape * std::log(1.0 + hnu * (d * d));
    }
};

// Draws the urn choice of one observation: 0 opens a new cluster, k >= 1
// joins cluster k.  Weights w_0 = alpha t(dev) (the base measure's
// predictive), w_k = count_k N(dev; mean_k, 1/prec_k) (their common factor
// 1/(n + alpha - 1) cancels), formed on the log scale,
// log w_k = lead_k - prec_k (dev - mean_k)^2 / 2, with the maximum taken out;
// the first j whose cumulative weight exceeds u times the total is chosen
// (0 when none does).  Draws inside the caller's RNG scope.
arma::uword urnchoice(dpscale::urn& u, double dev, double logtnew, double logalpha) {
    double* w = u.prob.data();
    const double *lead = u.lead.data(), *mean = u.mean.data(), *prec = u.prec.data();
    double M = logalpha + logtnew;
    arma::uword top = 0;  // the largest weight, exp(M - M) = 1
    w[0] = M;
    for (arma::uword k = 0; k < u.K; ++k) {
        const double d = dev - mean[k];
        const double lw = lead[k] - 0.5 * prec[k] * (d * d);
        w[k + 1] = lw;
        if (lw > M) {
            M = lw;
            top = k + 1;
        }
    }
    double total = 0.0;
    for (arma::uword j = 0; j <= u.K; ++j) {
        w[j] = j == top ? 1.0 : std::exp(w[j] - M);
        total += w[j];
    }
    const double target = rng::unif() * total;
    double cumulative = 0.0;
    for (arma::uword j = 0; j <= u.K; ++j) {
        cumulative += w[j];
        if (target < cumulative) return j;
    }
    return 0;
}

// After a sweep whose labels hold 1-based urn clusters: the clusters still in
// use numbered 1..K' in urn order (map: urn cluster -> its new number - 1),
// their sizes in counts, every label renumbered.
void compact(const dpscale::urn& u, std::vector<arma::uword>& map, arma::Col<double>& counts,
             arma::Col<int>& labels) {
    map.assign(u.K, 0);
    arma::uword used = 0;
    for (arma::uword k = 0; k < u.K; ++k)
        if (u.count[k] > 0) map[k] = used++;
    counts.set_size(used);
    for (arma::uword k = 0; k < u.K; ++k)
        if (u.count[k] > 0) counts(map[k]) = static_cast<double>(u.count[k]);
    int* label = labels.memptr();
    for (arma::uword i = 0; i < labels.n_elem; ++i)
        label[i] = static_cast<int>(map[label[i] - 1]) + 1;
}

// lambda ~ Gamma((n_k + nu)/2, rate (S_k + nu)/2) of a cluster of n_k members
// whose r_i sum to S_k.
double clustervalue(double members, double ssq, double nu) {
    return rndg_((members + nu) / 2.0) / ((ssq + nu) / 2.0);
}

// The urn of the allocation's clusters in ascending order of their values,
// equal values as one cluster (the clusters matuniq_ finds in every
// observation's value); map[k] is the urn cluster of label k + 1.
void openvalues(dpscale::allocation& a, double s2) {
    const arma::Row<double>& v = a.values;
    if (v.has_nan()) throw std::invalid_argument("unique(): detected NaN");
    std::vector<arma::uword>& order = a.order;
    order.resize(v.n_elem);
    std::iota(order.begin(), order.end(), arma::uword(0));
    std::sort(order.begin(), order.end(),
              [&v](arma::uword x, arma::uword z) { return v(x) < v(z); });
    a.u.clear(a.logcount);
    a.map.resize(v.n_elem);
    for (arma::uword j = 0; j < order.size(); ++j) {
        const arma::uword k = order[j];
        const arma::uword members = static_cast<arma::uword>(a.counts(k));
        if (j == 0 || v(k) != v(order[j - 1])) a.u.open(0.0, v(k) / s2, members);
        else a.u.setcount(a.u.K - 1, a.u.count[a.u.K - 1] + members);
        a.map[k] = a.u.K - 1;
    }
    a.sums.assign(a.u.K, 0.0);
}

void checkpositive(double v, const char* what) {
    if (!(v > 0.0 && std::isfinite(v)))
        throw std::invalid_argument(std::string("sregdpmuis2igen_: ") + what +
                                    " must be positive and finite, got " + toolkit::describe(v));
}

// The urn of the incoming pairs (theta row i = (mu_i, s2_i)): one cluster per
// distinct pair, in ascending order of the means (equal means: ascending
// variances), with the 1-based cluster of every row in current.
void openpairs(const arma::Mat<double>& theta, dpscale::urn& u, arma::Col<int>& current) {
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
            u.open(theta(i, 0), 1.0 / theta(i, 1), 0);
        u.join(u.K - 1);
        current(i) = static_cast<int>(u.K);
    }
}

}  // namespace

namespace dpscale {

void urn::clear(const std::vector<double>& logs) {
    count.clear();
    mean.clear();
    prec.clear();
    halflogprec.clear();
    lead.clear();
    prob.assign(1, 0.0);
    logcount = logs.data();
    K = 0;
}

void urn::open(double mu, double precision, arma::uword members) {
    count.push_back(0);
    mean.push_back(mu);
    prec.push_back(precision);
    halflogprec.push_back(0.5 * std::log(precision));
    lead.push_back(0.0);
    prob.push_back(0.0);
    setcount(K++, members);
}

std::vector<double> logcounts(arma::uword n) {
    std::vector<double> logs(n + 1);
    for (arma::uword c = 0; c <= n; ++c) logs[c] = std::log(static_cast<double>(c));
    return logs;
}

allocation::allocation(arma::uword n, double lambda)
    : labels(n, arma::fill::ones), counts(n > 0 ? 1 : 0), values(n > 0 ? 1 : 0),
      logcount(logcounts(n)) {
    counts.fill(static_cast<double>(n));
    values.fill(lambda);
}

allocation::allocation(const arma::Col<double>& lam) : logcount(logcounts(lam.n_elem)) {
    values = matuniq_(lam, counts, labels).t();
}

void reallocate(allocation& a, const arma::Col<double>& y, const arma::Col<double>& m, double s2,
                double nu, double alpha) {
    const arma::uword n = a.labels.n_elem;
    if (y.n_elem != n || m.n_elem != n)
        throw std::invalid_argument("sregdpgen_: y, m and lam must have one element per "
                                    "observation, got " + std::to_string(y.n_elem) + ", " +
                                    std::to_string(m.n_elem) + " and " + std::to_string(n));
    openvalues(a, s2);
    // The new cluster's predictive: Student-t, nu degrees of freedom, squared scale s2.
    const tpredictive tnew(1.0 / s2, nu);
    const double logalpha = std::log(alpha);
    const double *yp = y.memptr(), *mp = m.memptr();
    int* label = a.labels.memptr();
    rng::Scope scope;
    for (arma::uword i = 0; i < n; ++i) {
        arma::uword k = a.map[label[i] - 1];
        a.u.leave(k);
        const double dev = yp[i] - mp[i];
        const double r = dev * dev / s2;
        const arma::uword choice = urnchoice(a.u, dev, tnew(dev), logalpha);
        if (choice >= 1) {
            k = choice - 1;
            a.u.join(k);
        } else {
            // lam_new ~ Gamma((nu + 1)/2, rate (nu + r_i)/2).
            const double value = 2.0 * rndg_(tnew.shape) / (nu + r);
            a.u.open(0.0, value / s2, 1);
            a.sums.push_back(0.0);
            k = a.u.K - 1;
        }
        a.sums[k] += r;
        label[i] = static_cast<int>(k) + 1;
    }
    compact(a.u, a.map, a.counts, a.labels);
    a.ssq.set_size(a.counts.n_elem);
    for (arma::uword k = 0; k < a.u.K; ++k)
        if (a.u.count[k] > 0) a.ssq(a.map[k]) = a.sums[k];
}

void drawvalues(allocation& a, double nu, arma::Col<double>& root) {
    if (a.labels.is_empty())
        throw std::invalid_argument("regdplamgen_: the cluster values need at least one "
                                    "observation, got none");
    const arma::uword K = a.counts.n_elem;
    a.values.set_size(K);
    a.roots.resize(K);
    for (arma::uword k = 0; k < K; ++k) {
        a.values(k) = clustervalue(a.counts(k), a.ssq(k), nu);
        a.roots[k] = std::sqrt(a.values(k));
    }
    root.set_size(a.labels.n_elem);
    const int* label = a.labels.memptr();
    double* out = root.memptr();
    for (arma::uword i = 0; i < a.labels.n_elem; ++i) out[i] = a.roots[label[i] - 1];
}

double etadraw(arma::uword n, double alpha) { return rndb_(alpha + 1.0, static_cast<int>(n)); }

double alphadraw(double n, double k, double eta, double a, double b, int flag, double alphastar,
                 double& ord) {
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

}  // namespace dpscale

arma::Col<double> sregdpgen_(arma::Col<double> y, arma::Col<double> m, double s2,
                             arma::Col<double> lam, double nu, double alpha,
                             arma::Col<double>& counts, arma::Col<int>& labels) {
    dpscale::allocation a(lam);
    dpscale::reallocate(a, y, m, s2, nu, alpha);
    counts = std::move(a.counts);
    labels = std::move(a.labels);
    return y - m;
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
    const std::vector<double> logs = dpscale::logcounts(n);
    dpscale::urn u;
    u.clear(logs);
    arma::Col<int> current;
    openpairs(theta, u, current);

    // The new pair's predictive (the pair integrated out under the base
    // measure): Student-t, nu0 degrees of freedom, precision
    // h0 = nu0 / ((1 + kappa) delta0).
    const tpredictive tnew(nu0 / ((1.0 + kappa) * delta0), nu0);
    const double logalpha = std::log(alpha);
    const double r = 1.0 / (1.0 / kappa + 1.0);
    rng::Scope scope;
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
            u.open(mu, 1.0 / s2, 1);
            current(i) = static_cast<int>(u.K);
        }
    }
    std::vector<arma::uword> map;
    compact(u, map, counts, current);
    labels = std::move(current);
    return e;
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
    // Clusters in label order.
    for (arma::uword k = 0; k < values.n_elem; ++k) values(k) = clustervalue(members(k), ssq(k), nu);
    lam.set_size(n);
    for (arma::uword i = 0; i < n; ++i) lam(i) = values(labels(i) - 1);
    root = arma::sqrt(lam);
    invroot = 1.0 / root;
    return values;
}

double udpmgen_(arma::Col<double> x, arma::Row<double> v, double alpha) {
    return dpscale::etadraw(x.n_rows, alpha);
}

double udpmgen_(arma::Mat<double> x, arma::Mat<double> v, double alpha) {
    return dpscale::etadraw(x.n_rows, alpha);
}

double alphadpmgen_(arma::Col<double> x, arma::Row<double> v, double eta, double a, double b,
                    int flag, double alphastar, double& ord) {
    return dpscale::alphadraw(x.n_rows, v.n_cols, eta, a, b, flag, alphastar, ord);
}

double alphadpmgen_(arma::Mat<double> x, arma::Mat<double> v, double eta, double a, double b,
                    int flag, double alphastar, double& ord) {
    return dpscale::alphadraw(x.n_rows, v.n_cols, eta, a, b, flag, alphastar, ord);
}
