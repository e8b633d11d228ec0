// Sequential-importance-sampling estimate of the log-likelihood of a
// regression with Dirichlet-process scale-mixture errors, the mixture
// integrated out.
#include "dpm/dpm.h"
#include "distributions/distributions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace {
const double logpi = 1.1447298858494002;  // log(3.141592653589793)
}

// Open clusters of one ordering: counts n_k, sums S_k of the standardized
// squared residuals z_i = (y_i - m_i)^2 / s2 of their members, and
// log(nu + S_k).  Sized for n clusters once; only the first K are read.
struct dpmsisclusters {
    std::vector<double> count, sum, logsum;
    arma::uword K = 0;
    explicit dpmsisclusters(arma::uword n) : count(n), sum(n), logsum(n) {}
};

// Log predictive density of an observation with standardized squared residual
// z under a cluster with c members and sum S (c = 0, S = 0: the base
// measure): the Student-t with nu + c degrees of freedom, the observation's
// location and squared scale s2 (nu + S) / (nu + c), written as
//   tconst[c] - log(nu + S)/2 - ((nu + c + 1)/2) log(1 + z / (nu + S)),
// tconst[c] = lgamma((nu + c + 1)/2) - lgamma((nu + c)/2) - log(pi)/2 - log(s2)/2.
double dpmsislogpred(const std::vector<double>& tconst, double nu, double c, double S,
                     double logsum, double z) {
    return tconst[static_cast<std::size_t>(c)] - 0.5 * logsum -
           0.5 * (nu + c + 1.0) * std::log1p(z / (nu + S));
}

arma::Row<double> likdp3_(arma::Col<double> y, arma::Col<double> mfit, double s2, double alpha,
                          double nu, int M) {
    if (M < 0) throw std::invalid_argument("likdp3_: the number of orderings M is negative");
    arma::Row<double> est(M, arma::fill::zeros);
    if (M == 0) return est;
    const arma::uword n = y.n_elem;
    if (n == 0) throw std::invalid_argument("likdp3_: y has no observations");
    if (mfit.n_elem != n) throw std::invalid_argument("likdp3_: y and mfit differ in length");
    if (n > static_cast<arma::uword>(std::numeric_limits<int>::max() / 2))
        throw std::invalid_argument("likdp3_: too many observations");

    // Everything an ordering needs is formed once: the standardized squared
    // residuals, the log-density constants of the predictive with nu + c
    // degrees of freedom and log c, for c = 0..n-1 members.
    const arma::Col<double> z = arma::square(y - mfit) / s2;
    std::vector<double> tconst(n), logcount(n + 1);
    for (arma::uword c = 0; c < n; ++c) {
        const double v = nu + static_cast<double>(c);
        tconst[c] = lngamma_(0.5 * (v + 1.0)) - lngamma_(0.5 * v) - 0.5 * logpi - 0.5 * std::log(s2);
        logcount[c + 1] = std::log(static_cast<double>(c + 1));
    }
    const double lognu = std::log(nu), logalpha = std::log(alpha);
    dpmsisclusters cl(n);
    std::vector<double> w(n + 1);  // weights: base term, then the clusters
    std::vector<arma::uword> order(n);
    const int per_ordering = static_cast<int>(2 * n - 1);

    for (int r = 0; r < M; ++r) {
        // The uniforms of one ordering in one batch, in the order rndper_ on
        // [y, mfit] and then one discrete draw per observation from the
        // second on would take them: u(0..n-1) shuffle the rows from the last
        // (row i swaps with row ceil((i + 1) u) - 1), u(n - 1 + i) allocates
        // observation i.
        const arma::Col<double> u = rndu_(per_ordering);
        std::iota(order.begin(), order.end(), arma::uword(0));
        for (arma::uword i = n; i-- > 0;) {
            const arma::uword j =
                static_cast<arma::uword>(std::ceil(static_cast<double>(i + 1) * u(n - 1 - i))) - 1;
            std::swap(order[i], order[j]);
        }

        double zi = z(order[0]);
        double loglik = dpmsislogpred(tconst, nu, 0.0, 0.0, lognu, zi);
        cl.K = 1;
        cl.count[0] = 1.0;
        cl.sum[0] = zi;
        cl.logsum[0] = std::log(nu + zi);
        for (arma::uword i = 1; i < n; ++i) {
            zi = z(order[i]);
            // Weights alpha f_0 and n_k f_k (the common 1/(i + alpha) comes out
            // of the sum), summed with the largest log weight taken out.
            w[0] = logalpha + dpmsislogpred(tconst, nu, 0.0, 0.0, lognu, zi);
            double top = w[0];
            for (arma::uword k = 0; k < cl.K; ++k) {
                const double c = cl.count[k];
                w[k + 1] = logcount[static_cast<std::size_t>(c)] +
                           dpmsislogpred(tconst, nu, c, cl.sum[k], cl.logsum[k], zi);
                if (w[k + 1] > top) top = w[k + 1];
            }
            double total = 0.0;
            for (arma::uword k = 0; k <= cl.K; ++k) {
                w[k] = std::exp(w[k] - top);
                total += w[k];
            }
            loglik += top + std::log(total) - std::log(static_cast<double>(i) + alpha);

            // Allocation: the first choice whose cumulative normalised weight
            // exceeds the uniform; none (rounding) opens a new cluster.
            const double ui = u(n - 1 + i);
            arma::uword j = 0;
            double cum = 0.0;
            for (arma::uword k = 0; k <= cl.K; ++k) {
                cum += w[k] / total;
                if (ui < cum) {
                    j = k;
                    break;
                }
            }
            if (j == 0) {
                j = ++cl.K;
                cl.count[j - 1] = 0.0;
                cl.sum[j - 1] = 0.0;
            }
            cl.count[j - 1] += 1.0;
            cl.sum[j - 1] += zi;
            cl.logsum[j - 1] = std::log(nu + cl.sum[j - 1]);
        }
        est(r) = loglik;
    }
    return est;
}
