// Sequential-importance-sampling estimates of the log-likelihood of a
// regression whose errors follow a Dirichlet-process mixture, the mixture
// integrated out: the scale mixture and the mean-and-variance mixture share
// the loop over orderings and differ in their cluster statistics and
// predictive densities.
#include "dpm/dpm.h"
#include "dpm/internal.h"
#include "distributions/distributions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const double logpi = 1.1447298858494002;  // log(3.141592653589793)

// One thread's working data: the clusters of the ordering at hand, the log
// weights of an observation's choices and the order of the observations.
// The threads read the observations without bounds checks (their positions
// come from the permutation): a failed check would print through R.
template <class Clusters>
struct orderingwork {
    Clusters cl;
    std::vector<double> w;
    std::vector<arma::uword> order;
};

// The log estimate of one ordering of n observations from its 2n - 1
// uniforms u, in the order rndper_ on [y, mfit] and then one discrete draw
// per observation from the second on would take them: u[0..n-1] shuffle the
// rows from the last (row i swaps with row ceil((i + 1) u) - 1), u[n - 1 + i]
// allocates observation i.  The clusters supply, for the input position obs
// of an observation: reset() (no cluster), K (open clusters), logbase(obs)
// (log predictive under the base measure), logweight(k, obs) (log N_k + log
// predictive under cluster k), join(k, obs) and open(obs).
// The predictive density of observation i given the i before it is
//   p_i = (alpha f_0 + sum_k N_k f_k) / (i + alpha),
// summed on the log scale with the largest term taken out.
template <class Clusters>
double sisordering(orderingwork<Clusters>& s, const double* u, arma::uword n, double alpha,
                   double logalpha) {
    std::vector<arma::uword>& order = s.order;
    std::iota(order.begin(), order.end(), arma::uword(0));
    for (arma::uword i = n; i-- > 0;) {
        const arma::uword j =
            static_cast<arma::uword>(std::ceil(static_cast<double>(i + 1) * u[n - 1 - i])) - 1;
        std::swap(order[i], order[j]);
    }

    Clusters& cl = s.cl;
    std::vector<double>& w = s.w;  // base term, then the clusters
    cl.reset();
    double loglik = cl.logbase(order[0]);
    cl.open(order[0]);
    for (arma::uword i = 1; i < n; ++i) {
        const arma::uword obs = order[i];
        if (w.size() <= cl.K) w.resize(cl.K + 1);
        w[0] = logalpha + cl.logbase(obs);
        double top = w[0];
        for (arma::uword k = 0; k < cl.K; ++k) {
            w[k + 1] = cl.logweight(k, obs);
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
        const double ui = u[n - 1 + i];
        arma::uword j = 0;
        double cum = 0.0;
        for (arma::uword k = 0; k <= cl.K; ++k) {
            cum += w[k] / total;
            if (ui < cum) {
                j = k;
                break;
            }
        }
        if (j == 0) cl.open(obs);
        else cl.join(j - 1, obs);
    }
    return loglik;
}

// Below this many observations over all orderings (n M) a call runs on one
// thread: starting threads would cost more than they save.
const double threadedwork = 2e4;
// Orderings are handed out in batches of at least this many observations.
const double batchobservations = 5e3;
// Batches whose uniforms are held at once: per thread this many, within
// slotdoubles doubles (64 MB) unless one per thread and one more need more.
const double slotsperthread = 4.0;
const double slotdoubles = 8388608.0;

// How M orderings of n observations are shared out: batches of orderings,
// threads, and slots of uniforms.
struct sisplan {
    arma::uword batch = 1, batches = 0;
    int threads = 1;
    std::size_t slots = 1;
};

sisplan plansis(arma::uword n, int M) {
    sisplan p;
    const double orderings = static_cast<double>(M);
    p.batch = static_cast<arma::uword>(
        std::min(orderings, std::ceil(batchobservations / static_cast<double>(n))));
    p.batches = (static_cast<arma::uword>(M) + p.batch - 1) / p.batch;
    const int setting = korvel::detail::threadcount();
    if (static_cast<double>(n) * orderings < threadedwork || setting == 1) return p;
    p.threads = static_cast<int>(std::min<arma::uword>(setting, p.batches));
    const double room = std::floor(slotdoubles / static_cast<double>(p.batch * (2 * n - 1)));
    const double slots = std::max(p.threads + 1.0, std::min(slotsperthread * p.threads, room));
    p.slots = static_cast<std::size_t>(std::min(slots, static_cast<double>(p.batches)));
    return p;
}

// M orderings of n observations; returns the M log estimates.  R's thread
// draws the uniforms of each batch of orderings from R's stream, in ordering
// order, into a ring of slots while the other threads evaluate the batches
// drawn; each estimate depends on its ordering's uniforms only, so the result
// is the same for any number of threads.  R's interrupt is polled between
// batches.
template <class Clusters, class Model>
arma::Row<double> sisorderings(const Model& model, arma::uword n, double alpha, int M) {
    const sisplan plan = plansis(n, M);
    const arma::uword per = 2 * n - 1, total = static_cast<arma::uword>(M);
    std::vector<orderingwork<Clusters>> work;
    work.reserve(static_cast<std::size_t>(plan.threads));
    for (int t = 0; t < plan.threads; ++t)
        work.push_back({Clusters(model), std::vector<double>(), std::vector<arma::uword>(n)});
    std::vector<double> u(plan.slots * plan.batch * per);
    arma::Row<double> est(M, arma::fill::zeros);
    const double logalpha = std::log(alpha);
    auto orderings = [&](std::size_t b) {
        return std::min(plan.batch, total - static_cast<arma::uword>(b) * plan.batch);
    };

    rng::Scope scope;
    korvel::detail::pipeline(
        plan.batches, plan.slots, plan.threads,
        [&](std::size_t b, std::size_t slot) {
            korvel::detail::pollinterrupt();
            rng::unif(&u[slot * plan.batch * per], orderings(b) * per);
        },
        [&](std::size_t b, std::size_t slot, int t) {
            const double* ub = &u[slot * plan.batch * per];
            const arma::uword first = static_cast<arma::uword>(b) * plan.batch;
            for (arma::uword r = 0; r < orderings(b); ++r)
                est[first + r] = sisordering(work[t], ub + r * per, n, alpha, logalpha);
        });
    return est;
}

// The checks both estimators share; sizes an ordering's uniforms can hold.
void checkorderings(const char* who, const arma::Col<double>& y, const arma::Col<double>& mfit,
                    int M, const char* what) {
    if (M < 0)
        throw std::invalid_argument(std::string(who) + ": the number of orderings " + what +
                                    " is negative (" + std::to_string(M) + ")");
    if (M == 0) return;
    if (y.n_elem == 0) throw std::invalid_argument(std::string(who) + ": y has no observations");
    if (mfit.n_elem != y.n_elem)
        throw std::invalid_argument(std::string(who) + ": y has " + std::to_string(y.n_elem) +
                                    " elements, mfit " + std::to_string(mfit.n_elem));
    if (y.n_elem > static_cast<arma::uword>(std::numeric_limits<int>::max() / 2))
        throw std::invalid_argument(std::string(who) + ": too many observations");
}

void checkpositive(const char* who, const char* what, double v) {
    if (!(v > 0.0 && std::isfinite(v)))
        throw std::invalid_argument(std::string(who) + ": " + what +
                                    " must be positive and finite, got " + toolkit::describe(v));
}

// Scale mixture: clusters hold their count n_k and the sum S_k of the
// standardized squared residuals z_i = (y_i - m_i)^2 / s2 of their members.
// The predictive of z under a cluster with c members and sum S (c = 0, S = 0:
// the base measure) is the Student-t with nu + c degrees of freedom, the
// observation's location and squared scale s2 (nu + S) / (nu + c):
//   tconst[c] - log(nu + S)/2 - ((nu + c + 1)/2) log(1 + z / (nu + S)),
// tconst[c] = lgamma((nu + c + 1)/2) - lgamma((nu + c)/2) - log(pi)/2 - log(s2)/2,
// the log-gamma difference by its asymptotic series for every c once nu
// reaches tdist::largedf.
// The model holds what every ordering reads; each thread has its clusters.
struct scalemodel {
    arma::Col<double> z;
    double nu, lognu;
    std::vector<double> tconst, logcount;

    scalemodel(const arma::Col<double>& y, const arma::Col<double>& mfit, double s2, double nu_)
        : z(arma::square(y - mfit) / s2), nu(nu_), lognu(std::log(nu_)), tconst(y.n_elem),
          logcount(dpscale::logcounts(y.n_elem)) {
        const bool large = nu >= tdist::largedf;
        for (arma::uword c = 0; c < y.n_elem; ++c) {
            const double v = nu + static_cast<double>(c);
            const double ratio = large ? tdist::halfgammaratio(v)
                                       : lngamma_(0.5 * (v + 1.0)) - lngamma_(0.5 * v);
            tconst[c] = ratio - 0.5 * logpi - 0.5 * std::log(s2);
        }
    }
    double logpred(double c, double S, double logS, double zi) const {
        return tconst[static_cast<std::size_t>(c)] - 0.5 * logS -
               0.5 * (nu + c + 1.0) * std::log1p(zi / (nu + S));
    }
};

struct scaleclusters {
    struct cluster {
        double count = 0.0, sum = 0.0, logsum = 0.0;  // logsum = log(nu + sum)
    };
    const scalemodel* m;
    std::vector<cluster> cl;  // grows to the most clusters an ordering opens
    arma::uword K = 0;

    explicit scaleclusters(const scalemodel& model) : m(&model) {}
    void reset() { K = 0; }
    double logbase(arma::uword obs) const { return m->logpred(0.0, 0.0, m->lognu, m->z[obs]); }
    double logweight(arma::uword k, arma::uword obs) const {
        const cluster& c = cl[k];
        return m->logcount[static_cast<std::size_t>(c.count)] +
               m->logpred(c.count, c.sum, c.logsum, m->z[obs]);
    }
    void join(arma::uword k, arma::uword obs) {
        cluster& c = cl[k];
        c.count += 1.0;
        c.sum += m->z[obs];
        c.logsum = std::log(m->nu + c.sum);
    }
    void open(arma::uword obs) {
        if (K == cl.size()) cl.emplace_back();
        cl[K] = cluster();
        join(K++, obs);
    }
};

// Mean-and-variance mixture: clusters hold their size N_k, the sum SE_k of
// their members' residuals and the sum SS_k of their squares.  Under the
// normal-inverse-gamma base measure (s2 ~ IG(nu0/2, delta0/2), mu | s2 ~
// N(0, kappa s2)) a further residual of cluster k is Student-t with
//   nu_k = nu0 + N_k degrees of freedom, location muhat_k = v_k SE_k,
//   precision h_k = nu_k / ((1 + v_k) d_k),
//   v_k = 1 / (N_k + 1/kappa),  d_k = delta0 + SS_k - kappa SE_k^2 / (1 + kappa N_k);
// N = 0 gives the base predictive (nu0, 0, h0 = nu0 / ((1 + kappa) delta0)).
// Its log density is lc_k - ((nu_k + 1)/2) log(1 + (h_k/nu_k) (e - muhat_k)^2),
// lc_k = tconst[N_k] + log(h_k)/2,
// tconst[c] = lgamma((nu0 + c + 1)/2) - lgamma((nu0 + c)/2) - log((nu0 + c) pi)/2;
// these are refreshed when a cluster changes.
struct meanvarmodel {
    struct predictive {
        double N = 0.0, SE = 0.0, SS = 0.0;  // statistics
        double muhat, hn, expo, lc;          // Student-t of a further residual
    };
    arma::Col<double> e;
    double kappa, nu0, delta0;
    std::vector<double> tconst, logcount;
    predictive base;

    meanvarmodel(const arma::Col<double>& y, const arma::Col<double>& mfit, double kappa_,
                 double nu0_, double delta0_)
        : e(y - mfit), kappa(kappa_), nu0(nu0_), delta0(delta0_), tconst(y.n_elem + 1),
          logcount(dpscale::logcounts(y.n_elem)) {
        for (arma::uword c = 0; c <= y.n_elem; ++c) {
            const double v = nu0 + static_cast<double>(c);
            tconst[c] = lngamma_(0.5 * (v + 1.0)) - lngamma_(0.5 * v) - 0.5 * (std::log(v) + logpi);
        }
        refresh(base);
    }
    void refresh(predictive& p) const {
        const double v = 1.0 / (p.N + 1.0 / kappa);
        const double nu = nu0 + p.N;
        const double d = delta0 + p.SS - kappa * p.SE * p.SE / (1.0 + kappa * p.N);
        const double h = nu / ((1.0 + v) * d);
        p.muhat = v * p.SE;
        p.hn = h / nu;
        p.expo = 0.5 * (nu + 1.0);
        p.lc = tconst[static_cast<std::size_t>(p.N)] + 0.5 * std::log(h);
    }
    static double logpred(const predictive& p, double x) {
        const double d = x - p.muhat;
        return p.lc - p.expo * std::log1p(p.hn * d * d);
    }
};

struct meanvarclusters {
    using predictive = meanvarmodel::predictive;
    const meanvarmodel* m;
    std::vector<predictive> cl;  // grows to the most clusters an ordering opens
    arma::uword K = 0;

    explicit meanvarclusters(const meanvarmodel& model) : m(&model) {}
    void reset() { K = 0; }
    double logbase(arma::uword obs) const { return meanvarmodel::logpred(m->base, m->e[obs]); }
    double logweight(arma::uword k, arma::uword obs) const {
        return m->logcount[static_cast<std::size_t>(cl[k].N)] +
               meanvarmodel::logpred(cl[k], m->e[obs]);
    }
    void join(arma::uword k, arma::uword obs) {
        predictive& p = cl[k];
        const double x = m->e[obs];
        p.N += 1.0;
        p.SE += x;
        p.SS += x * x;
        m->refresh(p);
    }
    void open(arma::uword obs) {
        if (K == cl.size()) cl.emplace_back();
        cl[K] = predictive();
        join(K++, obs);
    }
};

}  // namespace

arma::Row<double> likdp3_(arma::Col<double> y, arma::Col<double> mfit, double s2, double alpha,
                          double nu, int M) {
    checkorderings("likdp3_", y, mfit, M, "M");
    if (M == 0) return arma::Row<double>();
    const scalemodel model(y, mfit, s2, nu);
    return sisorderings<scaleclusters>(model, y.n_elem, alpha, M);
}

double likdp3doubles(arma::uword n, int M) {
    if (n == 0 || M <= 0) return 0.0;
    const sisplan plan = plansis(n, M);
    const double rows = static_cast<double>(n);
    const double uniforms = static_cast<double>(plan.slots * plan.batch) * (2.0 * rows - 1.0);
    const double orders = plan.threads * rows * sizeof(arma::uword) / sizeof(double);
    return 5.0 * rows + uniforms + orders;
}

arma::Row<double> likdp3muis2i_(arma::Col<double> y, arma::Col<double> mfit, double alpha,
                                double kappa, double nu0, double delta0, int nord) {
    const char* who = "likdp3muis2i_";
    checkorderings(who, y, mfit, nord, "nord");
    checkpositive(who, "alpha", alpha);
    checkpositive(who, "kappa", kappa);
    checkpositive(who, "nu0", nu0);
    checkpositive(who, "delta0", delta0);
    if (nord == 0) return arma::Row<double>();
    const meanvarmodel model(y, mfit, kappa, nu0, delta0);
    return sisorderings<meanvarclusters>(model, y.n_elem, alpha, nord);
}
