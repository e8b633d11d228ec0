// Helpers shared by the smoothing suites: a small simulated regression-
// discontinuity design (a piecewise-linear ordinate basis on each side of the
// cut-off 0, a second-difference prior per side) and one runner for the four
// samplers.
#ifndef KORVEL_SMOOTHING_TESTING_H
#define KORVEL_SMOOTHING_TESTING_H

#include "harness.h"
#include "smoothing/smoothing.h"

#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace st {

struct design {
    arma::vec z, y, truth;
    arma::mat X;
    arma::vec beta0r;
    arma::field<arma::vec> beta0ls;
    arma::mat A0inv, A0;
    arma::field<arma::mat> A0invls, A0ls, cholA0invls;
    arma::Col<int> kf;
    int nsplit = 0;  // observations left of the cut-off (they come first)
};

// Hat functions on equally spaced knots: column j is 1 at knot j, 0 at the
// other knots, linear in between.
inline arma::mat hatbasis(const arma::vec& z, const arma::vec& knots) {
    const double h = knots(1) - knots(0);
    arma::mat B(z.n_elem, knots.n_elem);
    for (arma::uword i = 0; i < z.n_elem; ++i)
        for (arma::uword j = 0; j < knots.n_elem; ++j)
            B(i, j) = std::max(0.0, 1.0 - std::abs(z(i) - knots(j)) / h);
    return B;
}

// n points on (-1, 1) sorted (left side first), the truth
// g(z) = sin(2z) left of 0 and 1 + z - z^2 right of 0, errors 0.3 times
// standard normal or (errors = "t4") Student t with 4 degrees of freedom;
// M knots per side.
inline design makedesign(int seed, int n, const std::string& errors = "normal", int M = 6) {
    rh::set_seed(seed);
    rh::eval("z <- sort(runif(" + std::to_string(n) + ", -1, 1))");
    rh::eval("g <- ifelse(z < 0, sin(2 * z), 1 + z - z^2)");
    rh::eval(errors == "t4" ? "y <- g + 0.3 * rt(length(z), 4)"
                            : "y <- g + 0.3 * rnorm(length(z))");
    design d;
    d.z = rh::vec("z");
    d.truth = rh::vec("g");
    d.y = rh::vec("y");
    d.nsplit = static_cast<int>(arma::accu(d.z < 0.0));
    const arma::uword n0 = d.nsplit, nz = d.z.n_elem;
    const arma::mat B0 = hatbasis(d.z.head(n0), arma::linspace<arma::vec>(-1.0, 0.0, M));
    const arma::mat B1 = hatbasis(d.z.tail(nz - n0), arma::linspace<arma::vec>(0.0, 1.0, M));
    d.X.zeros(nz, 2 * M);
    d.X.submat(0, 0, n0 - 1, M - 1) = B0;
    d.X.submat(n0, M, nz - 1, 2 * M - 1) = B1;

    arma::mat D(M - 2, M, arma::fill::zeros);
    for (int i = 0; i < M - 2; ++i) {
        D(i, i) = 1.0;
        D(i, i + 1) = -2.0;
        D(i, i + 2) = 1.0;
    }
    const arma::mat K = D.t() * D + 0.01 * arma::eye(M, M);
    d.kf = {M, M};
    d.beta0r.zeros(2 * M);
    d.beta0ls.set_size(2);
    d.A0invls.set_size(2);
    d.A0ls.set_size(2);
    d.cholA0invls.set_size(2);
    d.A0inv.zeros(2 * M, 2 * M);
    for (int j = 0; j < 2; ++j) {
        d.beta0ls(j).zeros(M);
        d.A0invls(j) = K;
        d.A0ls(j) = arma::inv_sympd(K);
        d.cholA0invls(j) = arma::chol(K);
        d.A0inv.submat(j * M, j * M, j * M + M - 1, j * M + M - 1) = K;
    }
    d.A0 = arma::inv_sympd(d.A0inv);
    return d;
}

enum class sampler { gauss, gauss1, t, t1 };

inline const char* name(sampler s) {
    switch (s) {
        case sampler::gauss: return "gaussregnclamk_";
        case sampler::gauss1: return "gaussregnclamk1_";
        case sampler::t: return "tregnufixedlamk_";
        default: return "tregnufixedlamk1_";
    }
}

inline bool student(sampler s) { return s == sampler::t || s == sampler::t1; }

// Prior settings of the runs.
struct settings {
    double s2mean = 0.1, s2sd = 0.1;
    arma::vec lam0 = {1.0, 1.0}, lamsd = {1.0, 1.0}, lamc = {1.0, 1.0};
    double nu = 4.0;
    int nsplit = designsplit;
    static const int designsplit = std::numeric_limits<int>::min();  // the design's split
};

inline zelreg run(sampler s, const design& d, int n0, int m, const settings& p = settings()) {
    const int nsplit = p.nsplit == settings::designsplit ? d.nsplit : p.nsplit;
    switch (s) {
        case sampler::gauss:
            return gaussregnclamk_(d.y, d.X, d.beta0r, d.beta0ls, d.A0inv, d.A0invls, d.A0, d.A0ls,
                                   d.cholA0invls, d.kf, p.s2mean, p.s2sd, p.lam0, p.lamsd, p.lamc,
                                   n0, m);
        case sampler::gauss1:
            return gaussregnclamk1_(d.y, d.X, d.beta0r, d.beta0ls, d.A0inv, d.A0invls, d.A0,
                                    d.A0ls, d.cholA0invls, d.kf, p.s2mean, p.s2sd, nsplit, p.lam0,
                                    p.lamsd, p.lamc, n0, m);
        case sampler::t:
            return tregnufixedlamk_(d.y, d.X, d.beta0r, d.beta0ls, d.A0inv, d.A0invls, d.A0,
                                    d.A0ls, d.cholA0invls, d.kf, p.s2mean, p.s2sd, p.lam0,
                                    p.lamsd, p.lamc, p.nu, n0, m);
        default:
            return tregnufixedlamk1_(d.y, d.X, d.beta0r, d.beta0ls, d.A0inv, d.A0invls, d.A0,
                                     d.A0ls, d.cholA0invls, d.kf, p.s2mean, p.s2sd, nsplit,
                                     p.lam0, p.lamsd, p.lamc, p.nu, n0, m);
    }
}

// Runs f() from set.seed(seed) with its standard output captured.
template <class F>
zelreg quiet(int seed, F f, std::string* out = nullptr) {
    zelreg r;
    rh::set_seed(seed);
    const std::string text = rh::capture_stdout([&] { r = f(); });
    if (out) *out = text;
    return r;
}

// Runs the sampler from set.seed(seed) with its standard output captured.
inline zelreg quietrun(sampler s, const design& d, int seed, int n0, int m,
                       const settings& p = settings(), std::string* out = nullptr) {
    return quiet(seed, [&] { return run(s, d, n0, m, p); }, out);
}

// Share of design points whose true regression value lies inside the 95%
// posterior band of the fitted function X beta.
inline double bandcoverage(const arma::vec& truth, const arma::mat& X,
                           const arma::mat& betadraws) {
    const arma::mat fit = X * betadraws;  // n x m
    const arma::vec p = {0.025, 0.975};
    const arma::mat q = arma::quantile(fit, p, 1);
    return arma::mean(arma::conv_to<arma::vec>::from(truth >= q.col(0) && truth <= q.col(1)));
}

inline double bandcoverage(const design& d, const arma::mat& betadraws) {
    return bandcoverage(d.truth, d.X, betadraws);
}

// Settings that cannot run are refused before any draw or output.
inline void expectrefusedbeforerun(const std::vector<std::function<zelreg()> >& cases) {
    rh::set_seed(30);
    const double fresh = rh::num("runif(1)");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        rh::set_seed(30);
        bool refused = false;
        const std::string out = rh::capture_stdout([&] {
            try {
                cases[i]();
            } catch (const std::invalid_argument&) {
                refused = true;
            }
        });
        EXPECT_TRUE(refused) << "case " << i;
        EXPECT_EQ(out, "") << "case " << i;
        EXPECT_EQ(rh::num("runif(1)"), fresh) << "case " << i;
    }
}

}  // namespace st

#endif
