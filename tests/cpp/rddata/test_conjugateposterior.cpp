// Closed-form Student-t posterior summaries of the regression functions, the
// limits and the effect at the cut-offs.
#include "harness.h"
#include "expectmessage.h"
#include "rddata/rddata.h"
#include "splines/splines.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const double pi = 3.141592653589793;
const double inf = std::numeric_limits<double>::infinity();

// A small posterior: two segments of three ordinates, their knots and slope
// map, and a scale matrix with correlations.
struct posterior {
    arma::field<arma::vec> K;
    arma::vec tau, m;
    arma::mat Omega, Sl, Bzf;
};

posterior example() {
    posterior p;
    p.K.set_size(2);
    p.K(0) = {-1, -0.5, 0};
    p.K(1) = {0, 0.5, 1};
    p.tau = {0};
    p.m = {0.2, 0.5, 1.0, 1.8, 2.0, 2.5};
    rh::set_seed(61);
    const arma::mat L = rh::mat("matrix(rnorm(36), 6)");
    p.Omega = 0.05 * (L * L.t()) + 0.01 * arma::eye(6, 6);
    p.Sl = blockdiag_(makesplinedat_(p.K(0), p.K(0), 0, 0, 0).AinvC,
                      makesplinedat_(p.K(1), p.K(1), 0, 0, 0).AinvC);
    const arma::vec t = p.tau;
    p.Bzf = blockdiag_(makesplinedat_(t, p.K(0), 0, 0, 0).Z, makesplinedat_(t, p.K(1), 0, 0, 0).Z);
    return p;
}

// R's Student-t quantile of m + s t_nu at probability q.
double rquantile(double m, double s, double nu, double q) {
    return m + s * rh::num("qt(" + std::to_string(q) + ", " + std::to_string(nu) + ")");
}

// Members a routine does not fill stay empty.
void expectonly(const zelrddat& d, const std::vector<std::string>& filled) {
    const std::vector<std::pair<std::string, arma::uword> > sizes = {
        {"Bz", d.Bz.n_elem},         {"Bzf", d.Bzf.n_elem},   {"a", d.a.n_elem},
        {"B", d.B.n_elem},           {"kappa", d.kappa.n_elem}, {"aBkappab", d.aBkappab.n_elem},
        {"g0band", d.g0band.n_elem}, {"atesum", d.atesum.n_elem}, {"atedens", d.atedens.n_elem},
        {"g0hat", d.g0hat.n_elem},   {"g0sd", d.g0sd.n_elem}, {"g1hat", d.g1hat.n_elem},
        {"g1sd", d.g1sd.n_elem},     {"zls", d.zls.n_elem},   {"A0_", d.A0_.n_elem}};
    for (const auto& s : sizes) {
        const bool want = std::find(filled.begin(), filled.end(), s.first) != filled.end();
        EXPECT_EQ(s.second > 0, want) << s.first;
    }
}

}  // namespace

TEST(RddataConjugatePosterior, FunctionsAndBand) {
    const posterior p = example();
    const double nu = 4;  // nu / (nu - 2) = 2
    const arma::mat B0 = makesplinedat_(arma::vec{-0.9, -0.3, 0.0}, p.K(0), 0, 0, 0).Z;
    const arma::mat B0full = arma::join_rows(B0, arma::mat(3, 3, arma::fill::zeros));
    const arma::mat B1 = arma::join_rows(arma::mat(2, 3, arma::fill::zeros),
                                         makesplinedat_(arma::vec{0.1, 0.7}, p.K(1), 0, 0, 0).Z);
    const zelrddat d = makeg0g1dat_(B0full, B1, p.m, p.Omega, nu);
    expectonly(d, {"g0hat", "g0sd", "g1hat", "g1sd", "g0band"});

    const arma::vec s0 = arma::sqrt(arma::diagvec(B0full * p.Omega * B0full.t()));
    const arma::vec s1 = arma::sqrt(arma::diagvec(B1 * p.Omega * B1.t()));
    EXPECT_LT(arma::abs(d.g0hat - B0full * p.m).max(), 1e-14);
    EXPECT_LT(arma::abs(d.g1hat - B1 * p.m).max(), 1e-14);
    EXPECT_LT(arma::abs(d.g0sd - std::sqrt(2.0) * s0).max(), 1e-14);
    EXPECT_LT(arma::abs(d.g1sd - std::sqrt(2.0) * s1).max(), 1e-14);
    ASSERT_EQ(d.g0band.n_cols, 3u);
    for (arma::uword i = 0; i < 3; ++i) {
        EXPECT_EQ(d.g0band(i, 0), d.g0hat(i));
        EXPECT_NEAR(d.g0band(i, 1), rquantile(d.g0hat(i), s0(i), nu, 0.025), 1e-12);
        EXPECT_NEAR(d.g0band(i, 2), rquantile(d.g0hat(i), s0(i), nu, 0.975), 1e-12);
    }

    // the limits at the cut-off instead of the second function
    const zelrddat l = makeg0g1dat2_(B0full, p.m, p.Omega, nu, p.K, p.tau, p.Sl);
    expectonly(l, {"g0hat", "g0sd", "g1hat", "g1sd", "g0band"});
    EXPECT_TRUE(arma::approx_equal(l.g0band, d.g0band, "absdiff", 0));
    const arma::mat A = makeAtau_(p.K, p.tau, p.Sl);
    ASSERT_EQ(l.g1hat.n_elem, 2u);
    EXPECT_LT(arma::abs(l.g1hat - A * p.m).max(), 1e-14);
    // the knots end at the cut-off: the limits are ordinates 2 and 3
    EXPECT_NEAR(l.g1hat(0), p.m(2), 1e-12);
    EXPECT_NEAR(l.g1hat(1), p.m(3), 1e-12);
    EXPECT_NEAR(l.g1sd(1), std::sqrt(2 * p.Omega(3, 3)), 1e-12);
}

TEST(RddataConjugatePosterior, EffectTableAndDensity) {
    const posterior p = example();
    const double nu = 5;
    const zelrddat d = rddate_(p.Bzf, p.m, p.Omega, nu);
    expectonly(d, {"a", "atesum", "atedens"});
    ASSERT_EQ(d.atesum.n_rows, 1u);
    ASSERT_EQ(d.atesum.n_cols, 6u);
    ASSERT_EQ(d.atedens.n_rows, 200u);
    ASSERT_EQ(d.atedens.n_cols, 2u);

    const double mean = p.m(3) - p.m(2);
    const double s2 = p.Omega(2, 2) + p.Omega(3, 3) - 2 * p.Omega(2, 3);
    const double s = std::sqrt(s2), sd = std::sqrt(s2 * nu / (nu - 2));
    const arma::rowvec T = d.atesum.row(0);
    EXPECT_NEAR(T(0), mean, 1e-12);
    EXPECT_NEAR(T(1), sd, 1e-12);
    EXPECT_NEAR(T(2), mean, 1e-12);
    EXPECT_NEAR(T(3), rquantile(mean, s, nu, 0.025), 1e-12);
    EXPECT_NEAR(T(4), rquantile(mean, s, nu, 0.975), 1e-12);
    EXPECT_EQ(T(5), 1.0);

    // grid from the 2.5 % quantile minus one sd to the 97.5 % quantile plus one
    const arma::vec grid = d.atedens.col(0), dens = d.atedens.col(1);
    EXPECT_NEAR(grid(0), T(3) - T(1), 1e-12);
    EXPECT_NEAR(grid(199), T(4) + T(1), 1e-12);
    EXPECT_LT(arma::abs(arma::diff(arma::diff(grid))).max(), 1e-12);
    // the peak is a grid point nearest the mean (the symmetric grid has two)
    EXPECT_LE(std::abs(grid(dens.index_max()) - mean), (grid(1) - grid(0)) / 2 + 1e-12);
    rh::assign("x", grid);
    const arma::vec want = rh::vec("dt((x - " + std::to_string(mean) + ") / " +
                                   std::to_string(s) + ", 5) / " + std::to_string(s));
    EXPECT_LT(arma::max(arma::abs(dens - want) / want), 1e-5);  // the R text of mean and s is rounded
}

TEST(RddataConjugatePosterior, StandardDensityAtUnitScale) {
    // effect 0 + t_3: density 2 / (pi sqrt 3) (1 + x^2 / 3)^-2
    arma::mat Bzf(2, 2, arma::fill::zeros);
    Bzf(1, 0) = 1;
    const zelrddat d = rddate_(Bzf, {0, 7}, arma::eye(2, 2), 3);
    const arma::vec x = d.atedens.col(0);
    const arma::vec want = 2 / (pi * std::sqrt(3.0)) / arma::square(1 + x % x / 3);
    EXPECT_LT(arma::max(arma::abs(d.atedens.col(1) - want) / want), 1e-13);
    EXPECT_NEAR(d.atesum(0, 1), std::sqrt(3.0), 1e-14);
    EXPECT_NEAR(-x(0), x(199), 1e-12);  // symmetric about the location
}

TEST(RddataConjugatePosterior, DegreesOfFreedomWithoutVariance) {
    // nu <= 2: no variance, so the sds are +Inf; the quantiles and the
    // density depend on the scale alone, and the grid is widened by it.
    const posterior p = example();
    const double mean = p.m(3) - p.m(2);
    const double s = std::sqrt(p.Omega(2, 2) + p.Omega(3, 3) - 2 * p.Omega(2, 3));
    for (double nu : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(nu);
        const zelrddat d = rddate_(p.Bzf, p.m, p.Omega, nu);
        const double sd = nu > 2 ? s * std::sqrt(nu / (nu - 2)) : inf;
        EXPECT_EQ(d.atesum(0, 1), sd);
        EXPECT_NEAR(d.atesum(0, 3), rquantile(mean, s, nu, 0.025), 1e-10);
        EXPECT_NEAR(d.atesum(0, 4), rquantile(mean, s, nu, 0.975), 1e-10);
        EXPECT_TRUE(d.atedens.is_finite());
        const double widen = nu > 2 ? sd : s;
        EXPECT_NEAR(d.atedens(0, 0), d.atesum(0, 3) - widen, 1e-10);
        EXPECT_NEAR(d.atedens(199, 0), d.atesum(0, 4) + widen, 1e-10);
        const double c = std::exp(std::lgamma((nu + 1) / 2) - std::lgamma(nu / 2)) /
                         std::sqrt(nu * pi) / s;
        const arma::vec u = (d.atedens.col(0) - mean) / s;
        const arma::vec want = c * arma::pow(1 + u % u / nu, -(nu + 1) / 2);
        EXPECT_LT(arma::max(arma::abs(d.atedens.col(1) - want) / want), 1e-12);

        const zelrddat f = makeg0g1dat_(p.Bzf, p.Bzf, p.m, p.Omega, nu);
        for (const arma::vec* v : {&f.g0sd, &f.g1sd}) {
            EXPECT_FALSE(v->has_nan());
            if (nu <= 2) EXPECT_TRUE(arma::all(*v == inf));
        }
        EXPECT_TRUE(f.g0band.is_finite());
    }
}

TEST(RddataConjugatePosterior, KnotMapAgreesWithCutoffRows) {
    // A data set's segment knots end at the cut-offs, so the map from the
    // knots and the one from the cut-off rows are the same.
    rh::set_seed(62);
    const arma::vec z = rh::vec("runif(500, -1, 2)");
    const arma::vec tau = {0, 1};
    const arma::vec p = {0.5, 0.5, 0.5};
    const arma::Col<int> three = {3, 3, 3}, one = {1, 1, 1};
    const zelrddat d = makerddatOU_(z, tau, p, three, three, one, one, arma::vec(6, arma::fill::zeros), 0);
    const arma::uword e = d.Bzf.n_cols;
    rh::set_seed(63);
    const arma::vec m = rh::vec("rnorm(" + std::to_string(e) + ")");
    const arma::mat L = rh::mat("matrix(rnorm(" + std::to_string(e * e) + "), " + std::to_string(e) + ")");
    const arma::mat Omega = L * L.t() / double(e);

    const zelrddat rows = rddate_(d.Bzf, m, Omega, 6);
    const zelrddat knots = rddate2_(m, Omega, 6, d.Kls, tau, d.AinvC);
    expectonly(knots, {"aBkappab", "atesum", "atedens"});
    ASSERT_EQ(knots.aBkappab.n_rows, 2u);
    EXPECT_LT(arma::abs(knots.aBkappab - rows.a).max(), 1e-10);
    EXPECT_LT(arma::abs(knots.atesum - rows.atesum).max(), 1e-9);
    EXPECT_LT(arma::abs(knots.atedens - rows.atedens).max(), 1e-8);
    EXPECT_EQ(knots.atedens.n_cols, 4u);
}

TEST(RddataConjugatePosterior, SummariesMatchSimulatedDraws) {
    // theta = m + R' z / sqrt(w / nu), z standard normal, w chi-square(nu):
    // the effects' sample moments and quantiles match the closed form.
    const posterior p = example();
    const double nu = 7;
    const zelrddat d = rddate2_(p.m, p.Omega, nu, p.K, p.tau, p.Sl);
    rh::assign("m", p.m);
    rh::assign("Om", p.Omega);
    rh::assign("a", d.aBkappab);
    rh::set_seed(64);
    const arma::vec sim = rh::vec(
        "n <- 40000; Z <- matrix(rnorm(n * 6), n) %*% chol(Om) / sqrt(rchisq(n, 7) / 7);"
        "e <- drop(sweep(Z, 2, m, '+') %*% t(a));"
        "c(mean(e), sd(e), quantile(e, c(0.5, 0.025, 0.975)))");
    const arma::rowvec T = d.atesum.row(0);
    const double se = T(1) / std::sqrt(40000.0);
    EXPECT_NEAR(sim(0), T(0), 4 * se);
    EXPECT_NEAR(sim(1), T(1), 0.05 * T(1));
    for (int k = 2; k < 5; ++k) EXPECT_NEAR(sim(k), T(k), 10 * se) << k;
}

TEST(RddataConjugatePosterior, Refusals) {
    const posterior p = example();
    const std::vector<std::pair<const char*, std::function<void(double)> > > routines = {
        {"makeg0g1dat_", [&](double nu) { makeg0g1dat_(p.Bzf, p.Bzf, p.m, p.Omega, nu); }},
        {"makeg0g1dat2_", [&](double nu) { makeg0g1dat2_(p.Bzf, p.m, p.Omega, nu, p.K, p.tau, p.Sl); }},
        {"rddate_", [&](double nu) { rddate_(p.Bzf, p.m, p.Omega, nu); }},
        {"rddate2_", [&](double nu) { rddate2_(p.m, p.Omega, nu, p.K, p.tau, p.Sl); }},
    };
    for (const auto& r : routines) {
        SCOPED_TRACE(r.first);
        for (double nu : {0.0, -1.0, inf, std::nan("")})
            expectmessage([&] { r.second(nu); }, std::string(r.first) + ": nu must be a positive");
    }
    // a map whose width differs from the length of m
    EXPECT_THROW(rddate_(arma::mat(2, 5, arma::fill::ones), p.m, p.Omega, 5), std::logic_error);
    EXPECT_THROW(makeg0g1dat_(p.Bzf, p.Bzf, p.m, arma::eye(5, 5), 5), std::logic_error);
}
