// The data-set builders: bases at the observations and cut-offs, covariate
// blocks and the prior blocks.
#include "expectmessage.h"
#include "harness.h"
#include "requests.h"
#include "rddata/rddata.h"
#include "splines/splines.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

using request = rdrequest;

request onecutoff(int n = 400) { return rdonecutoff(n, 21); }

request twocutoffs() { return rdtwocutoffs(22); }

zelrddat build(const request& r, int quant = 0) {
    return makerddatOU_(r.z, r.tau, r.p, r.mz, r.mzdel, r.nminfar, r.nminnear, r.beta0, quant);
}

zelrddat buildW0(const request& r, const arma::mat& W0) {
    return makerddatOU_(W0, r.z, r.tau, r.p, r.mz, r.mzdel, r.nminfar, r.nminnear, r.beta0, 0);
}

zelrddat buildW(const request& r, const arma::mat& W, const arma::Col<int>& nknots,
                const arma::Col<int>& quantflag) {
    return makerddatOU_(W, r.z, r.tau, r.p, nknots, r.mz, r.mzdel, r.nminfar, r.nminnear, r.beta0,
                        0, quantflag);
}

zelrddat buildboth(const request& r, const arma::mat& W0, const arma::mat& W,
                   const arma::Col<int>& nknots, const arma::Col<int>& quantflag) {
    return makerddatOU_(W0, W, r.z, r.tau, r.p, nknots, r.mz, r.mzdel, r.nminfar, r.nminnear,
                        r.beta0, 0, quantflag);
}

arma::uword totalknots(const zelrddat& d, arma::uword segments) {
    arma::uword t = 0;
    for (arma::uword j = 0; j < segments; ++j) t += d.Kls(j).n_elem;
    return t;
}

void expectproperblocks(const zelrddat& d) {
    const arma::uword L = d.kf.n_elem;
    ASSERT_EQ(d.A0ls.n_elem, L);
    for (arma::uword k = 0; k < L; ++k) {
        const arma::mat& J = d.A0ls(k);
        const arma::mat& K = d.A0invls(k);
        const arma::mat& R = d.cholA0invls(k);
        const arma::mat I = arma::eye(K.n_rows, K.n_rows);
        EXPECT_LT(arma::abs(J * K - I).max(), 1e-7) << "block " << k;
        EXPECT_LT(arma::abs(R.t() * R - K).max(), 1e-8 * (1 + arma::abs(K).max())) << "block " << k;
        // upper, or lower for a forward ordinate-root block; a positive diagonal
        EXPECT_TRUE(R.is_trimatu() || R.is_trimatl());
        EXPECT_TRUE(arma::all(R.diag() > 0));
        EXPECT_EQ(d.beta0ls(k).n_elem, arma::uword(d.kf(k)));
    }
    EXPECT_EQ(arma::accu(d.kf), int(d.Bz.n_cols + d.Bw.n_cols));
    EXPECT_EQ(d.beta0r_.n_rows, d.Bz.n_cols + d.Bw.n_cols);
    EXPECT_EQ(d.A0inv_.n_rows, d.beta0r_.n_rows);
    EXPECT_EQ(d.A0_.n_rows, d.beta0r_.n_rows);
}

// The spline basis with the given knots at the points z.
arma::mat basis(const arma::vec& z, const arma::vec& knots) {
    return makesplinedat_(z, knots, 0, 0, 0).Z;
}

// Ordinates of the piecewise function f_j(x) = a_j + b_j x at every
// segment's knots, in coefficient order.
arma::vec ordinates(const zelrddat& d, const arma::vec& a, const arma::vec& b) {
    arma::vec g;
    for (arma::uword j = 0; j < a.n_elem; ++j) g = arma::join_cols(g, a(j) + b(j) * d.Kls(j));
    return g;
}

}  // namespace

TEST(RddataBuilder, OneCutoffWithoutCovariates) {
    const request r = onecutoff();
    const zelrddat d = build(r);
    ASSERT_EQ(d.kf.n_elem, 2u);
    EXPECT_EQ(d.kf(0), int(d.Kls(0).n_elem));
    EXPECT_EQ(d.kf(1), int(d.Kls(1).n_elem));
    EXPECT_EQ(d.b0pos(0), 2);
    EXPECT_EQ(d.b0pos(1), 4);
    // knots of segment 0 end at the cut-off, those of segment 1 begin there
    EXPECT_EQ(d.Kls(0)(d.Kls(0).n_elem - 1), 0.0);
    EXPECT_EQ(d.Kls(1)(0), 0.0);
    // prior means: the anchor pair (first two below, last two above), zeros elsewhere
    const arma::uword k0 = d.kf(0), k1 = d.kf(1);
    arma::vec want(k0 + k1, arma::fill::zeros);
    want(0) = 0.5;
    want(1) = -0.25;
    want(k0 + k1 - 2) = 1.5;
    want(k0 + k1 - 1) = 2.0;
    EXPECT_TRUE(arma::approx_equal(arma::vec(d.beta0r_), want, "absdiff", 0));
    // bases: one row per observation, one column per knot; two cut-off rows
    EXPECT_EQ(d.Bz.n_rows, r.z.n_elem);
    EXPECT_EQ(d.Bz.n_cols, totalknots(d, 2));
    EXPECT_EQ(d.Bz1.n_rows, r.z.n_elem);
    EXPECT_EQ(d.Bzf.n_rows, 2u);
    EXPECT_EQ(d.Bzf1.n_rows, 2u);
    EXPECT_EQ(d.AinvC.n_cols, d.Bz.n_cols);
    EXPECT_EQ(d.x.n_elem, r.z.n_elem);
    EXPECT_LT(arma::abs(arma::sum(d.Bzf, 1) - 1).max(), 1e-12);
    EXPECT_LT(arma::abs(arma::sum(d.Bz, 1) - 1).max(), 1e-12);
    // band widths from R's quantile of each segment
    rh::assign("z", r.z);
    EXPECT_DOUBLE_EQ(d.del(0), 0 - rh::num("quantile(z[z < 0], 0.5)"));
    EXPECT_DOUBLE_EQ(d.del(1), rh::num("quantile(z[z >= 0], 0.5)") - 0);
    expectproperblocks(d);
}

TEST(RddataBuilder, BasisReproducesLinesInSegmentOrder) {
    const request r = onecutoff();
    const zelrddat d = build(r);
    const arma::vec a = {1, -2}, b = {0.5, 3};
    const arma::vec g = ordinates(d, a, b);
    arma::vec want(r.z.n_elem);
    arma::uword row = 0;
    for (arma::uword j = 0; j < 2; ++j)
        for (unsigned int i : d.indls(j)) want(row++) = a(j) + b(j) * r.z(i);
    EXPECT_LT(arma::abs(d.Bz * g - want).max(), 1e-10);
    EXPECT_LT(arma::abs(d.Bz1 * g - arma::join_cols(arma::vec(d.nnf(0), arma::fill::value(0.5)),
                                                    arma::vec(d.nnf(1), arma::fill::value(3.0)))).max(),
              1e-9);
    EXPECT_NEAR(arma::as_scalar(d.Bzf.row(1) * g - d.Bzf.row(0) * g), -3.0, 1e-10);
}

TEST(RddataBuilder, ObservationAtTheCutoff) {
    request r = onecutoff(200);
    r.z(17) = 0.0;
    const zelrddat d = build(r);
    ASSERT_EQ(d.Bz.n_rows, r.z.n_elem);
    // observation 17 lies in segment 1; its row equals the right-limit row
    const arma::uvec pos = arma::find(d.indls(1) == 17u);
    ASSERT_EQ(pos.n_elem, 1u);
    const arma::uword row = d.nnf(0) + pos(0);
    EXPECT_LT(arma::abs(d.Bz.row(row) - d.Bzf.row(1)).max(), 1e-14);
}

TEST(RddataBuilder, LinearCovariatesW0) {
    const request base = onecutoff();
    request r = base;
    r.beta0 = {1, 2, 1, 2, 4, 5, 6};
    rh::set_seed(31);
    const arma::mat W0 = rh::mat("matrix(rnorm(1200), 400)");
    const zelrddat d = buildW0(r, W0);
    ASSERT_EQ(d.kf.n_elem, 3u);
    EXPECT_EQ(d.kf(2), 3);
    EXPECT_EQ(d.b0pos(2), 7);
    EXPECT_TRUE(arma::approx_equal(d.beta0ls(2), arma::vec{4, 5, 6}, "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(d.A0invls(2), d.W0.t() * d.W0, "absdiff", 1e-10));
    EXPECT_TRUE(arma::approx_equal(d.Bw, d.W0, "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(d.Bls(2), d.W0, "absdiff", 0));
    EXPECT_EQ(d.Kls.n_elem, 2u);
    // W0 regrouped in segment order
    arma::uword row = 0;
    for (arma::uword j = 0; j < 2; ++j)
        for (unsigned int i : d.indls(j)) EXPECT_EQ(d.W0(row++, 1), W0(i, 1));
    // segment means continue the anchor pair with zero second differences
    const arma::vec& m0 = d.beta0ls(0);
    const arma::vec& m1 = d.beta0ls(1);
    EXPECT_DOUBLE_EQ(m0(0), 1);
    EXPECT_DOUBLE_EQ(m0(1), 2);
    EXPECT_NEAR(m1(m1.n_elem - 2), 1, 1e-12);
    EXPECT_NEAR(m1(m1.n_elem - 1), 2, 1e-12);
    const zelsplinemakedat s0 = makesplinedat_(d.ztauls(0), d.Kls(0), 0, 0, 0);
    arma::vec e0(m0.n_elem, arma::fill::zeros);
    e0(0) = 1;
    e0(1) = 2;
    EXPECT_LT(arma::abs(s0.Dfwd * m0 - e0).max(), 1e-10);
    expectproperblocks(d);

    // equal anchor values give a constant mean
    r.beta0 = {3, 3, -1, -1, 0, 0, 0};
    const zelrddat c = buildW0(r, W0);
    EXPECT_LT(arma::abs(c.beta0ls(0) - 3).max(), 1e-10);
    EXPECT_LT(arma::abs(c.beta0ls(1) + 1).max(), 1e-10);
    // the same segments as without covariates
    const zelrddat plain = build(base);
    EXPECT_TRUE(arma::approx_equal(c.Bz, plain.Bz, "absdiff", 0));
}

TEST(RddataBuilder, CovariateColumnsLinearOrSpline) {
    request r = onecutoff();
    r.beta0 = {0, 0, 0, 0, 7, 8, 9};
    rh::set_seed(32);
    const arma::mat W = rh::mat("cbind(rnorm(400), runif(400))");
    const arma::Col<int> nknots = {4, 5};
    const arma::Col<int> qflag = {1, 1};
    const zelrddat d = buildW(r, W, nknots, qflag);
    ASSERT_EQ(d.kf.n_elem, 4u);
    EXPECT_EQ(d.kf(2), 1);
    EXPECT_EQ(d.kf(3), 4);
    EXPECT_TRUE(arma::approx_equal(d.Kls(2), arma::vec{0}, "absdiff", 0));
    rh::assign("w", arma::vec(d.W.col(1)));
    EXPECT_TRUE(arma::approx_equal(d.Kls(3), rh::vec("quantile(w, seq(0, 1, length.out = 5))"),
                                   "absdiff", 1e-14));
    EXPECT_EQ(d.b0pos(2), 5);
    EXPECT_EQ(d.b0pos(3), 7);
    EXPECT_DOUBLE_EQ(d.beta0ls(2)(0), 7);
    EXPECT_EQ(d.W0.n_elem, 0u);
    EXPECT_EQ(d.Bw.n_cols, 5u);
    EXPECT_TRUE(arma::approx_equal(arma::vec(d.Bw.col(0)), arma::vec(d.W.col(0)), "absdiff", 0));
    EXPECT_NEAR(arma::as_scalar(d.A0invls(2)), arma::dot(d.W.col(0), d.W.col(0)), 1e-9);
    expectproperblocks(d);

    // beta0 of exactly the consumed length works, one entry short does not
    r.beta0 = r.beta0.rows(0, 5);
    EXPECT_THROW(buildW(r, W, nknots, qflag), std::invalid_argument);

    // any other flag walks an equally spaced grid with one observation per interval
    r.beta0 = {0, 0, 0, 0, 7, 8, 9};
    const arma::Col<int> walk = {1, 2};
    const zelrddat w = buildW(r, W, nknots, walk);
    EXPECT_TRUE(arma::approx_equal(
        w.Kls(3), seqa1mixed0_(w.W.col(1), w.W.col(1).min(), w.W.col(1).max(), 5, 1), "absdiff", 0));
}

TEST(RddataBuilder, BothCovariateKinds) {
    request r = onecutoff();
    r.beta0 = {0, 0, 0, 0, 1, 2, 3, 4, 5};
    rh::set_seed(33);
    const arma::mat W0 = rh::mat("matrix(rnorm(800), 400)");
    const arma::mat W = rh::mat("cbind(runif(400), rnorm(400))");
    const arma::Col<int> nknots = {6, 2};
    const arma::Col<int> qflag = {1, 0};
    const zelrddat d = buildboth(r, W0, W, nknots, qflag);
    ASSERT_EQ(d.kf.n_elem, 5u);
    const arma::Col<int> kf = {d.kf(0), d.kf(1), 2, 5, 1};
    EXPECT_TRUE(arma::all(d.kf == kf));
    const int b0pos[] = {2, 4, 6, 8, 9};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(d.b0pos(k), b0pos[k]);
    EXPECT_EQ(d.Bw.n_cols, 2u + 5u + 1u);
    EXPECT_TRUE(arma::approx_equal(d.Bw.cols(0, 1), d.W0, "absdiff", 0));
    EXPECT_EQ(d.Kls.n_elem, 5u);
    EXPECT_TRUE(arma::approx_equal(d.Kls(2), arma::vec{0}, "absdiff", 0));
    expectproperblocks(d);
}

TEST(RddataBuilder, TwoCutoffsGiveBothJumps) {
    const request r = twocutoffs();
    const zelrddat d = build(r);
    ASSERT_EQ(d.Bzf.n_rows, 4u);
    EXPECT_EQ(d.Bz.n_rows, r.z.n_elem);
    EXPECT_EQ(d.Bz.n_cols, totalknots(d, 3));
    // the middle segment's knots reach both of its cut-offs
    EXPECT_EQ(d.Kls(1)(0), 0.0);
    EXPECT_EQ(d.Kls(1)(d.Kls(1).n_elem - 1), 1.0);
    EXPECT_EQ(d.Kls(2)(0), 1.0);
    EXPECT_LT(arma::abs(arma::sum(d.Bzf, 1) - 1).max(), 1e-12);
    const arma::vec a = {1, 3, -1}, b = {2, -1, 0.5};
    const arma::vec lim = d.Bzf * ordinates(d, a, b);
    EXPECT_NEAR(lim(0), 1.0, 1e-10);   // segment 0 at 0
    EXPECT_NEAR(lim(1), 3.0, 1e-10);   // segment 1 at 0
    EXPECT_NEAR(lim(2), 2.0, 1e-10);   // segment 1 at 1
    EXPECT_NEAR(lim(3), -0.5, 1e-10);  // segment 2 at 1
    EXPECT_NEAR(lim(1) - lim(0), 2.0, 1e-10);
    EXPECT_NEAR(lim(3) - lim(2), -2.5, 1e-10);
    expectproperblocks(d);
}

TEST(RddataBuilder, BandWidthZeroUsesTheFarGridAlone) {
    request r = onecutoff();
    r.p = {1.0, 0.0};  // the quantiles are the extreme observations
    const zelrddat d = build(r);
    EXPECT_EQ(d.del(0), 0.0);
    EXPECT_EQ(d.del(1), 0.0);
    const arma::vec z0 = d.zls(0), z1 = d.zls(1);
    EXPECT_TRUE(arma::approx_equal(d.Kls(0), seqa1mixed_(z0, 0.0, 0.0, 3, 0, 0, 1, 1), "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(d.Kls(1), seqa1mixed_(z1, 0.0, 0.0, 3, 0, 1, 1, 1), "absdiff", 0));
    expectproperblocks(d);
}

TEST(RddataBuilder, QuantileKnotRule) {
    const request r = onecutoff();
    const zelrddat q = build(r, 1);
    const zelrddat w = build(r, 0);
    EXPECT_TRUE(arma::approx_equal(q.del, w.del, "absdiff", 0));
    const arma::vec z1 = q.zls(1);
    EXPECT_TRUE(arma::approx_equal(q.Kls(1), makeK_(z1, 0.0, 0.5, 3, 3, 1), "absdiff", 0));
    EXPECT_EQ(q.Kls(1).n_elem, 6u);
    expectproperblocks(q);
}

TEST(RddataBuilder, Refusals) {
    request r = onecutoff(100);
    request shortbeta = r;
    shortbeta.beta0 = {0, 0, 0};
    EXPECT_THROW(build(shortbeta), std::invalid_argument);
    request shortp = r;
    shortp.p = {0.5};
    EXPECT_THROW(build(shortp), std::invalid_argument);
    request unsorted = r;
    unsorted.tau = {0.5, 0};
    EXPECT_THROW(build(unsorted), std::invalid_argument);
    EXPECT_THROW(buildW0(r, arma::mat(99, 2, arma::fill::randn)), std::invalid_argument);
    EXPECT_THROW(buildW0(r, arma::mat(100, 0)), std::invalid_argument);
    request above = r;
    above.z = arma::abs(r.z) + 0.1;  // segment 0 empty
    EXPECT_THROW(build(above), std::invalid_argument);
}

namespace {

template <class T>
void expectsamefield(const arma::field<T>& a, const arma::field<T>& b, const char* name) {
    ASSERT_EQ(a.n_elem, b.n_elem) << name;
    for (arma::uword k = 0; k < a.n_elem; ++k)
        EXPECT_TRUE(arma::approx_equal(a(k), b(k), "absdiff", 0)) << name << " " << k;
}

void expectsamecounts(const arma::field<int>& a, const arma::field<int>& b, const char* name) {
    ASSERT_EQ(a.n_elem, b.n_elem) << name;
    for (arma::uword k = 0; k < a.n_elem; ++k) EXPECT_EQ(a(k), b(k)) << name << " " << k;
}

// The estimation's data set equals the builder's in every member but the
// first-derivative bases, which it leaves empty.
void expectsamebutderivatives(const zelrddat& e, const zelrddat& d) {
    const std::pair<const arma::mat*, const arma::mat*> mats[] = {
        {&e.Bz, &d.Bz},   {&e.Bzf, &d.Bzf}, {&e.AinvC, &d.AinvC},     {&e.Bw, &d.Bw},
        {&e.W0, &d.W0},   {&e.W, &d.W},     {&e.beta0r_, &d.beta0r_}, {&e.A0_, &d.A0_},
        {&e.A0inv_, &d.A0inv_}};
    for (const auto& m : mats) EXPECT_TRUE(arma::approx_equal(*m.first, *m.second, "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(e.x, d.x, "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(e.del, d.del, "absdiff", 0));
    EXPECT_TRUE(arma::all(e.kf == d.kf));
    expectsamecounts(e.b0pos, d.b0pos, "b0pos");
    expectsamecounts(e.nnf, d.nnf, "nnf");
    expectsamefield(e.Bls, d.Bls, "Bls");
    expectsamefield(e.Kls, d.Kls, "Kls");
    expectsamefield(e.beta0ls, d.beta0ls, "beta0ls");
    expectsamefield(e.A0ls, d.A0ls, "A0ls");
    expectsamefield(e.A0invls, d.A0invls, "A0invls");
    expectsamefield(e.cholA0invls, d.cholA0invls, "cholA0invls");
    expectsamefield(e.indls, d.indls, "indls");
    expectsamefield(e.zls, d.zls, "zls");
    expectsamefield(e.ztauls, d.ztauls, "ztauls");
    EXPECT_EQ(e.Bz1.n_elem, 0u);
    EXPECT_EQ(e.Bzf1.n_elem, 0u);
    EXPECT_EQ(d.Bz1.n_rows, d.Bz.n_rows);
    EXPECT_EQ(d.Bzf1.n_rows, d.Bzf.n_rows);
}

}  // namespace

TEST(RddataBuilder, EstimationDataSetIsTheBuildersWithoutDerivatives) {
    rh::set_seed(34);
    const arma::mat W0 = rh::mat("matrix(rnorm(800), 400)");
    const arma::mat W = rh::mat("cbind(runif(400), rnorm(400))");
    const arma::Col<int> nknots = {6, 2}, qflag = {1, 0};
    struct covariates {
        const arma::mat* W0;
        const arma::mat* W;
        arma::vec beta0;
    };
    const covariates cases[] = {{nullptr, nullptr, {0, 0, 0, 0}},
                                {&W0, nullptr, {0, 0, 0, 0, 1, 2}},
                                {nullptr, &W, {0, 0, 0, 0, 3, 4, 5}},
                                {&W0, &W, {0, 0, 0, 0, 1, 2, 3, 4, 5}}};
    for (const covariates& c : cases) {
        request r = onecutoff();
        r.beta0 = c.beta0;
        const zelrddat d = !c.W0 && !c.W ? build(r)
                           : !c.W        ? buildW0(r, *c.W0)
                           : !c.W0       ? buildW(r, *c.W, nknots, qflag)
                                         : buildboth(r, *c.W0, *c.W, nknots, qflag);
        const zelrddat e = rdoudataset(c.W0, c.W, r.z, r.tau, r.p, nknots, r.mz, r.mzdel,
                                       r.nminfar, r.nminnear, r.beta0, 0, qflag, false);
        SCOPED_TRACE(std::string("W0 ") + (c.W0 ? "given" : "absent") + ", W " +
                     (c.W ? "given" : "absent"));
        expectsamebutderivatives(e, d);
    }
}

// The bases at the observations are taken in chunks of rows: with more
// observations in a segment than a chunk holds, the rows still equal the
// spline at the segment's evaluation points, cut-off rows included.
TEST(RddataBuilder, ChunkedBasesEqualTheSplineAtAllPoints) {
    const request r = onecutoff(20000);
    const zelrddat d = build(r);
    for (arma::uword j = 0; j < 2; ++j) {
        const zelsplinemakedat sp = makesplinedat_(d.ztauls(j), d.Kls(j), 0, 0, 0);
        arma::mat V, F, V1, F1;
        rdsplitrows(sp.Z, j, 1, V, F);
        rdsplitrows(sp.Z1, j, 1, V1, F1);
        EXPECT_GT(V.n_rows, 4096u);
        EXPECT_TRUE(arma::approx_equal(d.Bls(j), V, "absdiff", 0)) << "segment " << j;
        const arma::uword r0 = j == 0 ? 0 : d.nnf(0), c0 = j == 0 ? 0 : d.Kls(0).n_elem;
        EXPECT_TRUE(arma::approx_equal(d.Bz1.submat(r0, c0, arma::size(V1)), V1, "absdiff", 0));
        EXPECT_TRUE(arma::approx_equal(d.Bzf.submat(j, c0, arma::size(F)), F, "absdiff", 0));
        EXPECT_TRUE(arma::approx_equal(d.Bzf1.submat(j, c0, arma::size(F1)), F1, "absdiff", 0));
    }
}

namespace {

// Block j's prior as the ordinate-root formulas give it: root D of the
// segment's knots, anchor precision N from its basis at the observations,
// covariance Dinv blockdiag(inv(N), I) Dinv' (forward: anchor first).
arma::mat rootcovariance(const zelrddat& d, arma::uword j, bool forward) {
    const zelsplinemakedat sp = makesplinedat_(d.Kls(j), d.Kls(j), 0, 0, 0);
    const arma::mat D = forward ? sp.Dfwd : sp.Dbwd;
    const arma::uword k = D.n_rows, a0 = forward ? 0 : k - 2;
    const arma::mat G = d.Bls(j).t() * d.Bls(j);
    const arma::mat Ninv = arma::inv(arma::mat(G(arma::span(a0, a0 + 1), arma::span(a0, a0 + 1))));
    const arma::mat I = arma::eye(k - 2, k - 2);
    const arma::mat Q = forward ? blockdiag_(Ninv, I) : blockdiag_(I, Ninv);
    const arma::mat E = arma::eye(k, k);
    const auto fast = arma::solve_opts::fast;
    const arma::mat Dinv = forward ? arma::mat(arma::solve(arma::trimatl(D), E, fast))
                                   : arma::mat(arma::solve(arma::trimatu(D), E, fast));
    return Dinv * Q * Dinv.t();
}

}  // namespace

// Running variables in other units and fine far grids: the prior variances
// then grow by orders of magnitude along the knots and the precision D'PD is
// too ill-conditioned to be factored, yet each block's triangular factor
// reproduces the precision and its covariance the root formulas.
TEST(RddataBuilder, PriorsInOtherUnitsAndOnFineGrids) {
    const request base = onecutoff(1300);
    for (double units : {1e-2, 1.0, 1e2, 1e4})
        for (int mz : {6, 20, 30})
            for (int mzdel : {0, 10}) {
                request r = base;
                r.z = base.z * units;
                r.tau = base.tau * units;
                r.mz = {mz, mz};
                r.mzdel = {mzdel, mzdel};
                r.nminfar = {20, 20};
                r.nminnear = {10, 10};
                const std::string label = "units " + std::to_string(units) + ", mz " +
                                          std::to_string(mz) + ", mzdel " + std::to_string(mzdel);
                zelrddat d;
                ASSERT_NO_THROW(d = build(r)) << label;
                bool factorable = true;
                for (arma::uword j = 0; j < 2; ++j) {
                    const bool forward = j == 0;
                    const arma::mat& R = d.cholA0invls(j);
                    const arma::mat& K = d.A0invls(j);
                    EXPECT_TRUE(forward ? R.is_trimatl() : R.is_trimatu()) << label;
                    EXPECT_TRUE(arma::all(R.diag() > 0)) << label;
                    EXPECT_LT(arma::abs(R.t() * R - K).max(), 1e-12 * arma::abs(K).max()) << label;
                    const arma::mat C = rootcovariance(d, j, forward);
                    const arma::vec s = arma::sqrt(C.diag());
                    EXPECT_LT(arma::abs((d.A0ls(j) - C) / (s * s.t())).max(), 1e-8) << label;
                    EXPECT_TRUE(d.A0ls(j).is_finite()) << label;
                    arma::mat U;
                    factorable = factorable && arma::chol(U, K);
                }
                // the largest units and the finest grid: a precision no Cholesky
                // factorisation serves
                if (units == 1e4 && mz == 30) EXPECT_FALSE(factorable) << label;
            }
}

// Requests the data cannot serve are refused before any draw, with the
// setting, its segment or column and its value.
TEST(RddataBuilder, DegenerateRequestsNameTheSetting) {
    const request r = onecutoff(200);
    request m1 = r;
    m1.mz = {1, 3};
    expectmessage([&] { build(m1); }, "mz = 1 in segment 0");
    request d1 = r;
    d1.mzdel = {3, 1};
    expectmessage([&] { build(d1); }, "mzdel = 1 in segment 1");
    request p0 = r;
    p0.p = {0, 0.5};
    expectmessage([&] { build(p0); }, "knots of segment 0 cannot be placed with p = 0");
    rh::set_seed(5);
    const arma::vec w = rh::vec("rnorm(200)");
    request wide = r;
    wide.beta0 = arma::vec(12, arma::fill::zeros);
    expectmessage([&] { buildW0(wide, arma::join_rows(w, w)); },
                  "column 2 of W0 is a linear combination");
    expectmessage([&] { buildW0(wide, arma::join_rows(w, arma::vec(200, arma::fill::zeros))); },
                  "column 2 of W0 is zero");
    const arma::mat constant(200, 1, arma::fill::value(3));
    expectmessage([&] { buildW(wide, constant, {6}, {0}); },
                  "column 1 of W is constant (every value 3)");
    expectmessage([&] { buildW(wide, arma::join_rows(w, 0 * w), {6, 4}, {0, 0}); },
                  "column 2 of W is zero");
    // anchor columns the observations do not tell apart
    const arma::vec t = {1, 2, 3, 4, 5};
    const zelsplinemakedat sp = makesplinedat_(t, t, 0, 0, 0);
    arma::mat V(20, 5, arma::fill::randu);
    V.col(1) = V.col(0);
    expectmessage(
        [&] {
            rdrootprior(V, sp.Dfwd, true, 0, 0, false, "segment 0 (at 1 and 2)", "raise nminfar");
        },
        "do not tell apart the ordinates of the two knots that anchor the prior of segment 0 "
        "(at 1 and 2); raise nminfar");
    request none = r;
    none.nminfar = {0, 0};
    for (int mz = 3; mz <= 7; ++mz) {
        none.mz = {mz, mz};
        EXPECT_NO_THROW(build(none)) << "mz " << mz;
    }
}

// The rank test of the designs: a column is new when its part outside the
// span of the columns before it exceeds a 1e-7th of its length, whatever the
// columns' scales and however the rows are fed.
TEST(RddataDesignRank, NewPartAgainstTheColumnsBefore) {
    rh::set_seed(8);
    const arma::vec a = rh::vec("rnorm(300)"), b = rh::vec("rnorm(300)"), e = rh::vec("rnorm(300)");
    const arma::vec noise = e / arma::norm(e) * arma::norm(a);
    const struct {
        const char* label;
        arma::vec last;
        bool inspan;
    } cases[] = {{"a copy", a, true},
                 {"a combination", 3 * a - 2 * b, true},
                 {"a 1e-10 departure", a + 1e-10 * noise, true},
                 {"a 1e-5 departure", a + 1e-5 * noise, false},
                 {"independent", e, false}};
    for (const auto& c : cases)
        for (double scale : {1.0, 1e-8, 1e8})
            for (arma::uword chunk : {300u, 7u}) {
                const arma::mat X = arma::join_rows(scale * a, b / scale, c.last * scale);
                rdrowfactor f(3, "X");
                for (arma::uword r0 = 0; r0 < X.n_rows; r0 += chunk)
                    f.add(X.rows(r0, std::min<arma::uword>(X.n_rows, r0 + chunk) - 1));
                const std::string label =
                    std::string(c.label) + ", scale " + std::to_string(scale) + ", chunk " +
                    std::to_string(chunk);
                EXPECT_FALSE(f.inspan(0) || f.inspan(1)) << label;
                EXPECT_EQ(f.inspan(2), c.inspan) << label;
            }
}

// A segment's observations must take more distinct values of z than its
// spline has knots, spread so that its basis at them has full column rank.
TEST(RddataBuilder, SegmentsNeedMoreDistinctValuesThanKnots) {
    const rdsegmentsettings s{{0.8, 0.2}, {6, 6}, {3, 3}, {20, 20}, {10, 10}, {0, 0, 0, 0}, 0};
    const arma::vec knots = {-1, -0.6, -0.3, 0};
    const arma::vec four = arma::repmat(arma::vec{-1, -0.7, -0.4, -0.1}, 50, 1);
    expectmessage([&] { rdcheckdistinctvalues(four, knots, basis(four, knots), 0, s); },
                  "the observations of segment 0 take 4 distinct values of z (from -1 to -0.1), "
                  "no more than the 4 knots (from -1 to 0) of its spline");
    expectmessage([&] { rdcheckdistinctvalues(four, knots, basis(four, knots), 0, s); },
                  "give segment 0 fewer knots: lower mz (6) or mzdel (3), raise nminfar (20) or "
                  "nminnear (10), or change p (0.8) for segment 0");
    const arma::vec five = arma::join_cols(four, arma::vec{-0.2});
    EXPECT_NO_THROW(rdcheckdistinctvalues(five, knots, basis(five, knots), 0, s));
    // many values, all in the first knot interval, where the spline is one
    // cubic: its four ordinates and a fifth are not told apart
    const arma::vec first = arma::linspace(-1, -0.9, 40);
    const arma::vec fiveknots = {-1, -0.8, -0.6, -0.3, 0};
    expectmessage([&] { rdcheckdistinctvalues(first, fiveknots, basis(first, fiveknots), 0, s); },
                  "the 40 distinct values of z in segment 0 (from -1 to -0.9) do not tell apart "
                  "the ordinates of its 5 knots");
    EXPECT_NO_THROW(rdcheckdistinctvalues(arma::linspace(-1, 0, 40), fiveknots,
                                          basis(arma::linspace(-1, 0, 40), fiveknots), 0, s));
}

// A refusal names the first five blocks of the combination and counts the
// others, however many columns take part.
TEST(RddataDesignRank, RefusalNamesAHandfulOfColumns) {
    request r = onecutoff(300);
    rh::set_seed(9);
    arma::mat sum = rh::mat("matrix(rnorm(300 * 40), 300, 40)");
    sum = arma::join_rows(sum, arma::sum(sum, 1));
    r.beta0 = arma::zeros(4 + sum.n_cols);
    expectmessage([&] { buildW0(r, sum); },
                  "data set: column 41 of W0 is a linear combination of column 1 of W0, column 2 "
                  "of W0, column 3 of W0, column 4 of W0, column 5 of W0 and 35 more columns, so "
                  "the data cannot tell their coefficients apart; drop it");
    // more columns than observations
    const arma::mat wide = rh::mat("matrix(rnorm(300 * 350), 300, 350)");
    r.beta0 = arma::zeros(4 + wide.n_cols);
    try {
        buildW0(r, wide);
        ADD_FAILURE() << "350 columns of W0 on 300 observations ran";
    } catch (const std::invalid_argument& e) {
        const std::string msg = e.what();
        EXPECT_NE(msg.find("is a linear combination of the splines of segments 0 and 1, column 1 "
                           "of W0, column 2 of W0, column 3 of W0, column 4 of W0 and "),
                  std::string::npos)
            << msg;
        EXPECT_NE(msg.find(" more columns, so the data cannot tell"), std::string::npos) << msg;
    }
}

// The rank tests stop once the rows read prove full rank against every
// column's length over all rows, and give the verdict of all the rows:
// segments of some 15,000 observations, read 4,096 rows at a time.
TEST(RddataDesignRank, EarlyStopGivesTheVerdictOfAllRows) {
    request r = onecutoff(30000);
    r.beta0 = arma::zeros(6);
    rh::set_seed(10);
    const arma::vec w = rh::vec("rnorm(30000)"), late = rh::vec("rnorm(30000)");
    const arma::uvec tail = arma::regspace<arma::uvec>(27000, 29999);
    arma::vec differslate = w;
    differslate(tail) = late(tail);
    // a part outside w in the first row, above the 1e-7th of w's length in
    // the rows of a chunk but not in all rows
    arma::vec differsfirst = w;
    differsfirst(0) += 1.3e-5;
    const struct {
        const char* label;
        arma::vec second;
        bool refused;
    } cases[] = {{"equal to w but in the last rows", differslate, false},
                 {"a copy of w", 2 * w, true},
                 {"w but for its first row", differsfirst, true}};
    for (const auto& c : cases) {
        const arma::mat W0 = arma::join_rows(w, c.second);
        if (c.refused)
            expectmessage([&] { buildW0(r, W0); },
                          "column 2 of W0 is a linear combination of column 1 of W0");
        else
            EXPECT_NO_THROW(buildW0(r, W0)) << c.label;
    }
    // z in the first knot interval, where the spline is one cubic, but for
    // the last observations
    const rdsegmentsettings s{{0.8, 0.2}, {6, 6}, {3, 3}, {20, 20}, {10, 10}, {0, 0, 0, 0}, 0};
    const arma::vec knots = {-1, -0.8, -0.6, -0.3, 0};
    const arma::vec narrow = arma::linspace(-1, -0.9, 20000);
    const arma::vec widens = arma::join_cols(narrow.head(19000), arma::linspace(-0.9, 0, 1000));
    EXPECT_NO_THROW(rdcheckdistinctvalues(widens, knots, basis(widens, knots), 0, s));
    expectmessage([&] { rdcheckdistinctvalues(narrow, knots, basis(narrow, knots), 0, s); },
                  "the 20000 distinct values of z in segment 0 (from -1 to -0.9) do not tell apart "
                  "the ordinates of its 5 knots");
}
