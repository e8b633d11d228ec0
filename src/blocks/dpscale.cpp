// Dirichlet-process scale mixture of normal errors: e_i ~ N(0, s2/lam_i),
// lam_i from G ~ DP(alpha, Gamma(nu/2, rate nu/2)).  Polya-urn reallocation,
// cluster values, and the Escobar-West update of the concentration alpha.
#include "blocks/blocks.h"
#include "distributions/distributions.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const double kLogRootTwoPi = 0.9189385332046727;

// Urn state of one sweep.  Storage for every cluster the sweep can open is
// reserved up front, so visiting an observation allocates nothing.
struct urn {
    std::vector<double> count;  // members of each cluster (0 once emptied)
    std::vector<double> sd;     // sqrt(s2/lam_k): the normal's standard deviation
    std::vector<double> logsd;  // log(sd_k)
    std::vector<double> prob;   // [new cluster, cluster 1..K] of one observation
    arma::uword K = 0;

    urn(arma::uword capacity) : count(capacity), sd(capacity), logsd(capacity),
                                prob(capacity + 1) {}

    void open(double value, double members, double s2) {
        sd[K] = std::sqrt(1.0 / ((1.0 / s2) * value));
        logsd[K] = std::log(sd[K]);
        count[K] = members;
        ++K;
    }
};

// Draws the urn choice of one observation: 0 opens a new cluster, k >= 1
// joins cluster k.  Weights w_0 = alpha t_nu(y; m, s2), w_k = count_k
// N(y; m, s2/lam_k) (their common factor 1/(n + alpha - 1) cancels), formed on
// the log scale with the maximum taken out, normalised, and searched with one
// uniform.
arma::uword urnchoice(urn& u, double dev, double logtnew, double logalpha) {
    double M = logalpha + logtnew;
    u.prob[0] = M;
    for (arma::uword k = 0; k < u.K; ++k) {
        const double z = dev / u.sd[k];
        const double lw = std::log(u.count[k]) - kLogRootTwoPi - u.logsd[k] - z * z / 2.0;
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
    urn u(values.n_elem + n);
    for (arma::uword k = 0; k < values.n_elem; ++k) u.open(values(k), startcounts(k), s2);

    // The Student-t predictive of a new cluster: its constant part (the log
    // density at the location) once per sweep.
    const double h = 1.0 / s2;
    const double tconst = pdfmvt1_(0.0, 0.0, h, nu);
    const double logalpha = std::log(alpha);
    const double newshape = (nu + 1.0) / 2.0;

    for (arma::uword i = 0; i < n; ++i) {
        double& own = u.count[current(i) - 1];
        if (own >= 1.0) own -= 1.0;
        const double dev = y(i) - m(i);
        const double logtnew = tconst - newshape * std::log(1.0 + h * dev * dev / nu);
        const arma::uword choice = urnchoice(u, dev, logtnew, logalpha);
        if (choice >= 1) {
            u.count[choice - 1] += 1.0;
            current(i) = static_cast<int>(choice);
        } else {
            // lam_new ~ Gamma((nu + 1)/2, rate (nu + r_i)/2).
            const double value = 2.0 * rndg_(newshape) / (nu + r(i));
            u.open(value, 1.0, s2);
            current(i) = static_cast<int>(u.K);
        }
    }
    // Renumber the clusters still in use 1..K', keeping their order.
    arma::Col<int> dense;
    matuniq_(current, counts, dense);
    labels = dense;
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
