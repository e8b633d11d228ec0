// Data sets with Gram-matrix priors on the segment ordinates.
#include "expectmessage.h"
#include "harness.h"
#include "requests.h"
#include "rddata/rddata.h"
#include "splines/splines.h"

#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using request = rdrequest;

// gscale has one entry per segment, and the two differ so that scales applied to the wrong segment
// would show up. Everything else, including the prior values that the tests expect, is left as
// rdonecutoff set it.
request onecutoff(int n = 300) {
    request r = rdonecutoff(n, 61);
    r.gscale = {2.0, 0.5};
    return r;
}

// Six distinct values, two for each of the three segments, so that a value placed at the wrong
// coefficient can be recognised.
request twocutoffs() {
    request r = rdtwocutoffs(62);
    r.beta0 = {1, 2, 3, 4, 5, 6};
    return r;
}

// flag goes straight to the builder's final int. The first test passes 7 there and expects the
// same blocks as with 0.
zelrddat valuegram(const request& r, int flag = 0) {
    return makerddatg_(r.z, r.tau, r.p, r.mz, r.mzdel, r.nminfar, r.nminnear, r.beta0, r.gscale,
                       r.quant, flag);
}

// gw0 multiplies the cross-product of the covariate columns in the prior precision, just as gscale
// does for the segments.
zelrddat valuegramW0(const request& r, const arma::mat& W0, double gw0) {
    return makerddat0g_(W0, r.z, r.tau, r.p, r.mz, r.mzdel, r.nminfar, r.nminnear, gw0, r.beta0,
                        r.gscale, r.quant, 0);
}

// A null W0 selects the overload that takes W alone. nknots needs one entry per column of W, and
// gcov is the single scale shared by the whole covariate block.
zelrddat valuegramW(const request& r, const arma::mat* W0, const arma::mat& W,
                    const arma::Col<int>& nknots, double gcov) {
    if (W0)
        return makerddatg_(*W0, W, r.z, r.tau, r.p, nknots, r.mz, r.mzdel, r.nminfar, r.nminnear,
                           gcov, r.beta0, r.gscale, r.quant, 0);
    return makerddatg_(W, r.z, r.tau, r.p, nknots, r.mz, r.mzdel, r.nminfar, r.nminnear, gcov,
                       r.beta0, r.gscale, r.quant, 0);
}

// Offsets of the segment blocks among the coefficients.
std::vector<arma::uword> offsets(const zelrddat& d) {
    // The result has one entry more than there are segments, so segment j covers the half-open
    // range from o[j] to o[j + 1]. Knot vectors of 5 and 4 elements give 0, 5, 9.
    std::vector<arma::uword> o{0};
    for (arma::uword j = 0; j < d.Kls.n_elem; ++j) o.push_back(o.back() + d.Kls(j).n_elem);
    return o;
}

// The range is half-open, from a up to but not including b. It must hold at least one index: the
// type is unsigned, so b = 0 would wrap round in b - 1.
arma::mat block(const arma::mat& M, arma::uword a, arma::uword b) {
    return M(arma::span(a, b - 1), arma::span(a, b - 1));
}

// Segment blocks: precision c_j G_j, covariance inv(G_j) / c_j, G_j the Gram
// matrix of the segment's rows of B.
void expectgramblocks(const zelrddat& d, const arma::mat& B, const arma::vec& c) {
    // The checks build on each other: Gls is compared with a Gram matrix computed here from B,
    // then the two prior matrices are compared with Gls and Ginvls, and last their product with
    // the identity. c needs one entry per segment.
    const std::vector<arma::uword> o = offsets(d);
    const arma::mat BB = B.t() * B;
    for (arma::uword j = 0; j + 1 < o.size(); ++j) {
        const arma::mat G = block(BB, o[j], o[j + 1]);
        const arma::uword k = G.n_rows;
        // The tolerance grows with the largest entry of G, because the rounding error of a
        // cross-product grows with its size.
        EXPECT_LT(arma::abs(d.Gls(j) - G).max(), 1e-12 * (1 + arma::abs(G).max()))
            << "segment " << j;
        EXPECT_LT(arma::abs(block(d.A0inv_, o[j], o[j + 1]) - c(j) * d.Gls(j)).max(),
                  1e-13 * (1 + arma::abs(G).max()));
        EXPECT_LT(arma::abs(block(d.A0_, o[j], o[j + 1]) - d.Ginvls(j) / c(j)).max(),
                  1e-13 * (1 + arma::abs(d.Ginvls(j)).max()));
        // The check before this one compares A0_ with Ginvls only, so a wrong inverse stored in
        // both would pass it. The product exposes that. Its bound is looser because inverting an
        // ill-conditioned Gram matrix loses digits.
        EXPECT_LT(arma::abs(block(d.A0inv_, o[j], o[j + 1]) * block(d.A0_, o[j], o[j + 1]) -
                            arma::eye(k, k))
                      .max(),
                  1e-8);
    }
}

}  // namespace

// Compares the Gram-prior data set with the one from makerddatOU_ on the same request. Knots,
// bases and sorted data must agree bit for bit, which is why the tolerance is 0; just the prior
// differs.
TEST(RddataGramPrior, ValueGramOneCutoff) {
    const request r = onecutoff();
    const zelrddat d = valuegram(r);
    ASSERT_EQ(d.Kls.n_elem, 2u);
    const arma::uword k0 = d.Kls(0).n_elem, k1 = d.Kls(1).n_elem;
    // the segments of the main builder, with quantile-free knots alike
    const zelrddat main =
        makerddatOU_(r.z, r.tau, r.p, r.mz, r.mzdel, r.nminfar, r.nminnear, r.beta0, 0);
    for (arma::uword j = 0; j < 2; ++j)
        EXPECT_TRUE(arma::approx_equal(d.Kls(j), main.Kls(j), "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(d.Bz, main.Bz, "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(d.Bzf, main.Bzf, "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(d.Bz1, main.Bz1, "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(d.Bzf1, main.Bzf1, "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(d.AinvC, main.AinvC, "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(d.del, main.del, "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(d.x, main.x, "absdiff", 0));
    EXPECT_EQ(d.Bzf.n_rows, 2u);
    // the given values untransformed: first two of segment 0, last two of segment 1
    arma::vec want(k0 + k1, arma::fill::zeros);
    // Four given values sit at the two outer ends of the stacked coefficients, and the entries
    // between them have prior mean 0. Segment 1 starts at k0, so its last two entries are k0 + k1
    // - 2 and k0 + k1 - 1.
    want(0) = 0.5;
    want(1) = -0.25;
    want(k0 + k1 - 2) = 1.5;
    want(k0 + k1 - 1) = 2.0;
    EXPECT_TRUE(arma::approx_equal(arma::vec(d.beta0r_), want, "absdiff", 0));
    expectgramblocks(d, d.Bz, r.gscale);
    // members this data set does not carry
    EXPECT_EQ(d.Bz2.n_elem, 0u);
    EXPECT_EQ(d.ztauls.n_elem, 0u);
    EXPECT_EQ(d.nnf.n_elem, 0u);
    EXPECT_EQ(d.kf.n_elem, 0u);
    EXPECT_EQ(d.beta0ls.n_elem, 0u);
    EXPECT_EQ(d.Bw.n_elem, 0u);
    EXPECT_EQ(d.W0.n_elem, 0u);

    // scaling a segment's scale by 2 doubles its precision block and halves
    // its covariance block; the Gram matrices stay; the final int is not read
    request twice = r;
    // The scale of segment 1 goes from 0.5 to 1, while segment 0 keeps 2.0.
    twice.gscale(1) *= 2;
    const zelrddat t = valuegram(twice, 7);
    const arma::uword a = k0, b = k0 + k1;
    EXPECT_LT(arma::abs(block(t.A0inv_, a, b) - 2 * block(d.A0inv_, a, b)).max(), 1e-10);
    EXPECT_LT(arma::abs(block(t.A0_, a, b) - 0.5 * block(d.A0_, a, b)).max(), 1e-10);
    // Segment 0 must not move at all, hence the exact comparison; a change here would mean that
    // the scale leaks across segments.
    EXPECT_TRUE(arma::approx_equal(block(t.A0inv_, 0, a), block(d.A0inv_, 0, a), "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(t.Gls(1), d.Gls(1), "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(t.Ginvls(1), d.Ginvls(1), "absdiff", 0));
}

TEST(RddataGramPrior, QuantileKnotsAndTwoCutoffs) {
    request r = onecutoff();
    r.quant = 1;
    // With quantile knots mz gives the number of knots per segment directly: 5 in segment 0 and 4
    // in segment 1.
    r.mz = {5, 4};
    r.mzdel = arma::Col<int>();  // not read with quantile knots
    const zelrddat q = valuegram(r);
    const arma::vec z0 = q.zls(0), z1 = q.zls(1);
    // The last argument of seqa1q_ tells on which side the cut-off 0.0 lies. With 0 it becomes the
    // last of the 5 knots, with 1 the first of the 4, as the checks on the end knots confirm.
    EXPECT_TRUE(arma::approx_equal(q.Kls(0), seqa1q_(z0, 0.0, 5, 0), "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(q.Kls(1), seqa1q_(z1, 0.0, 4, 1), "absdiff", 0));
    EXPECT_EQ(q.Kls(0).n_elem, 5u);
    EXPECT_EQ(q.Kls(0)(4), 0.0);
    EXPECT_EQ(q.Kls(1)(0), 0.0);

    // with two cut-offs the middle segment's knots are closed at its upper
    // cut-off, so that both of its cut-off rows are proper basis rows
    const request t = twocutoffs();
    const zelrddat d = valuegram(t);
    // Each cut-off contributes two rows, one from the segment on either side, so two cut-offs give
    // four.
    ASSERT_EQ(d.Bzf.n_rows, 4u);
    EXPECT_EQ(d.Kls(1)(0), 0.0);
    EXPECT_EQ(d.Kls(1)(d.Kls(1).n_elem - 1), 1.0);
    // Equal ordinates describe a constant function, which the spline reproduces, so the weights in
    // a proper basis row add up to 1.
    EXPECT_LT(arma::abs(arma::sum(d.Bzf, 1) - 1).max(), 1e-12);
    const zelrddat main =
        makerddatOU_(t.z, t.tau, t.p, t.mz, t.mzdel, t.nminfar, t.nminnear, t.beta0, 0);
    EXPECT_TRUE(arma::approx_equal(d.Bzf, main.Bzf, "absdiff", 0));
    const std::vector<arma::uword> o = offsets(d);
    // o[2] is the end of the middle segment and o[3] the end of the last. The values 1 and 2
    // therefore open segment 0, 3 and 4 close the middle segment, and 6 closes the last one.
    const arma::vec m = d.beta0r_;
    EXPECT_EQ(m(0), 1);
    EXPECT_EQ(m(1), 2);
    EXPECT_EQ(m(o[2] - 2), 3);
    EXPECT_EQ(m(o[2] - 1), 4);
    EXPECT_EQ(m(o[3] - 1), 6);
    // 21 is 1 + 2 + 3 + 4 + 5 + 6. The five entries checked above account for 16, which leaves 5
    // in total for all the others.
    EXPECT_EQ(arma::accu(arma::abs(m)), 21.0);
    expectgramblocks(d, d.Bz, t.gscale);
}

TEST(RddataGramPrior, CovariateBlocks) {
    const request r = onecutoff();
    rh::set_seed(63);
    // 600 draws in two columns make 300 rows, the default sample size of onecutoff. The covariates
    // must have one row per observation.
    const arma::mat W0 = rh::mat("matrix(rnorm(600), ncol = 2)");
    const arma::mat W = rh::mat("cbind(rnorm(300), runif(300))");
    const arma::Col<int> nknots = {4, 5};
    // The data set without covariates is the reference: adding a covariate block must leave the
    // leading k coefficients and their prior as they are here.
    const zelrddat plain = valuegram(r);
    const arma::uword k = plain.Bz.n_cols;

    // Pairs a finished data set with the scale its covariate block was built with, so that one
    // loop can check all the forms.
    struct form {
        const char* what;
        zelrddat d;
        double scale;
    };
    const std::vector<form> table = {
        {"W0 alone", valuegramW0(r, W0, 3.0), 3.0},
        {"W0 and W", valuegramW(r, &W0, W, nknots, 0.25), 0.25},
        {"W alone", valuegramW(r, nullptr, W, nknots, 4.0), 4.0},
    };
    for (const form& f : table) {
        SCOPED_TRACE(f.what);
        const zelrddat& d = f.d;
        const arma::uword p = d.Bw.n_cols;
        // the covariate block comes last with mean 0: beta0r_ has the order of A0_
        ASSERT_EQ(d.A0_.n_rows, k + p);
        ASSERT_EQ(d.beta0r_.n_rows, k + p);
        EXPECT_TRUE(arma::approx_equal(d.beta0r_.rows(0, k - 1), plain.beta0r_, "absdiff", 0));
        EXPECT_EQ(arma::abs(d.beta0r_.rows(k, k + p - 1)).max(), 0.0);
        // This is the expected precision of the covariate block, recomputed from the stored
        // columns. The covariance is then checked through its product with P, which avoids
        // inverting P here.
        const arma::mat P = f.scale * d.Bw.t() * d.Bw;
        EXPECT_LT(arma::abs(block(d.A0inv_, k, k + p) - P).max(), 1e-10 * arma::abs(P).max());
        EXPECT_LT(arma::abs(block(d.A0_, k, k + p) * P - arma::eye(p, p)).max(), 1e-8);
        EXPECT_TRUE(arma::approx_equal(block(d.A0inv_, 0, k), plain.A0inv_, "absdiff", 0));
        EXPECT_EQ(d.Bw.n_rows, r.z.n_elem);
    }
    // W0 alone: Bw and W0 are the regrouped W0
    const zelrddat& w0 = table[0].d;
    EXPECT_TRUE(arma::approx_equal(w0.Bw, w0.W0, "absdiff", 0));
    // row runs on across both segments, while indls gives each observation's position in the
    // input. Row after row, the stored W0 must match the input row of the same observation.
    arma::uword row = 0;
    for (arma::uword j = 0; j < 2; ++j)
        for (unsigned int i : w0.indls(j)) EXPECT_EQ(w0.W0(row++, 1), W0(i, 1));
    // with W: [W0, column 0 itself, column 1 as a spline on the walk without minimum count]
    const zelrddat& both = table[1].d;
    // Two columns come from W0, one from column 0 of W, and four from column 1, whose 5 knots
    // yield one column fewer than knots.
    ASSERT_EQ(both.Bw.n_cols, 2u + 1u + 4u);
    EXPECT_TRUE(arma::approx_equal(both.Bw.cols(0, 1), both.W0, "absdiff", 0));
    EXPECT_TRUE(
        arma::approx_equal(arma::vec(both.Bw.col(2)), arma::vec(both.W.col(0)), "absdiff", 0));
    const arma::vec x = both.W.col(1);
    const arma::vec knots = seqa1mixed0_(x, x.min(), x.max(), 5, 0);
    EXPECT_TRUE(
        arma::approx_equal(both.Bw.cols(3, 6), makesplinedat_(x, knots, 1, 0, 1).Z, "absdiff", 0));
    EXPECT_EQ(both.Kls.n_elem, 2u);
    const zelrddat& justW = table[2].d;
    EXPECT_EQ(justW.W0.n_elem, 0u);
    // Columns 2 to 6 of the combined block are those made from W, so the presence of W0 must not
    // influence them.
    EXPECT_TRUE(arma::approx_equal(justW.Bw, both.Bw.cols(2, 6), "absdiff", 0));
}

TEST(RddataGramPrior, SecondDerivativeGramIsRefusedAsSingular) {
    // V2'V2 vanishes on ordinates along a straight line: every D2 form is
    // refused at segment 0, whatever the sample size or the knots
    for (int n : {40, 300, 3000}) {
        SCOPED_TRACE(n);
        request r = onecutoff(n);
        rh::set_seed(64);
        const arma::mat W0 = rh::mat("matrix(rnorm(" + std::to_string(2 * n) + "), ncol = 2)");
        const arma::mat W = rh::mat("matrix(rnorm(" + std::to_string(n) + "), ncol = 1)");
        const arma::Col<int> nknots = {4};
        // The lambdas capture the loop's locals by reference, which holds because they run before
        // the iteration ends. The next to last argument alternates between 0 and 1 to cover both
        // kinds of knots.
        const std::vector<std::function<void()>> forms = {
            [&] {
                makerddatD2_(r.z, r.tau, r.p, r.mz, r.mzdel, r.nminfar, r.nminnear, r.beta0,
                             r.gscale, 0, 0);
            },
            [&] {
                makerddat0D2_(W0, r.z, r.tau, r.p, r.mz, r.mzdel, r.nminfar, r.nminnear, 1.0,
                              r.beta0, r.gscale, 1, 0);
            },
            [&] {
                makerddatD2_(W0, W, r.z, r.tau, r.p, nknots, r.mz, r.mzdel, r.nminfar, r.nminnear,
                             1.0, r.beta0, r.gscale, 0, 0);
            },
            [&] {
                makerddatD2_(W, r.z, r.tau, r.p, nknots, r.mz, r.mzdel, r.nminfar, r.nminnear, 1.0,
                             r.beta0, r.gscale, 1, 0);
            },
        };
        for (const auto& f : forms)
            expectmessage(
                f, "cross-product of segment 0's basis rows is singular or numerically singular");
    }
    // the second-derivative rows themselves annihilate a straight line
    const request r = onecutoff();
    const zelrddat d = valuegram(r);
    const zelsplinemakedat s = makesplinedat_(d.zls(0), d.Kls(0), 0, 0, 0);
    // The ordinates 1 + 2x at the knots are not all zero, yet their second derivatives vanish.
    // Such a vector lies in the null space of the cross-product, which therefore has no inverse.
    EXPECT_LT(arma::abs(s.Z2 * (1 + 2 * d.Kls(0))).max(), 1e-9);
}

TEST(RddataGramPrior, Refusals) {
    const request r = onecutoff(200);
    const arma::mat W0(200, 2, arma::fill::randn);
    const double inf = std::numeric_limits<double>::infinity(),
                 nan = std::numeric_limits<double>::quiet_NaN();
    // NaN needs its own case because every ordered comparison with it is false, so a plain test
    // for bad <= 0 would let it through.
    for (double bad : {0.0, -1.0, inf, nan}) {
        SCOPED_TRACE(bad);
        // The bad segment scale goes into a copy. r keeps valid scales, so the two covariate calls
        // below can fail only on their own scale.
        request s = r;
        s.gscale(1) = bad;
        expectmessage([&] { valuegram(s); }, "gscale(1) must be a positive finite number");
        expectmessage([&] { valuegramW0(r, W0, bad); }, "gscalew0 must be");
        expectmessage(
            [&] {
                valuegramW(r, nullptr, W0, arma::Col<int>{4, 4}, bad);
            },
            "gcov must be");
    }
    // a segment with fewer observations than knots (whose value Gram matrix
    // would be singular) is refused before any basis is built
    request sparse = r;
    // Segment 0 keeps its observations and segment 1 gets just three, fewer than the 6 knots that
    // mz asks of it.
    sparse.z = arma::join_cols(r.z.elem(arma::find(r.z < 0)), arma::vec{0.1, 0.5, 0.9});
    sparse.mz = {3, 6};
    sparse.nminfar = {1, 0};
    sparse.p = {0.5, 0.0};
    expectmessage([&] { valuegram(sparse); },
                  "mz asks for 6 knots in segment 1, which holds only 3 observations");
    // collinear covariates
    arma::mat collinear = W0;
    // With the second column twice the first, the cross-product is a times the matrix with rows
    // (1, 2) and (2, 4), whose determinant is 0.
    collinear.col(1) = 2 * W0.col(0);
    expectmessage([&] { valuegramW0(r, collinear, 1.0); }, "cross-product of the covariates");
    request shortscale = r;
    shortscale.gscale = {1};
    expectmessage([&] { valuegram(shortscale); }, "gscale needs one entry per segment");
    // W0 serves as W here and has two columns, so a single knot count is one too few.
    expectmessage([&] { valuegramW(r, nullptr, W0, arma::Col<int>{4}, 1.0); }, "nknots");
    expectmessage([&] { valuegramW(r, nullptr, arma::mat(200, 0), arma::Col<int>(), 1.0); },
                  "covariate block has no columns");
}
