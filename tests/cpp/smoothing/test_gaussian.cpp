// The Gaussian samplers: their output lines, the draws against a plain run of
// the blocks' steps, and the side-specific variances.
#include "smoothing_testing.h"
#include "blocks/blocks.h"
#include "distributions/distributions.h"
#include "splines/splines.h"

#include <sstream>
#include <stdexcept>

namespace {

// The lines a run of n0 + m = 10,000 sweeps writes (lamc = 1, so the lamst
// values equal the lam values).
std::string expectedlines(const zelreg& r) {
    const arma::uword last = r.beta.n_cols - 1;
    const bool split = r.s2.n_rows == 2;
    const arma::vec s2star = arma::mean(r.s2, 1), lamlast = r.lam.col(last);
    std::ostringstream o;
    o << "this is g10000\n";
    o << "this is beta1\n" << arma::vec(r.beta.col(last)).t() << "\n";
    for (arma::uword p = 0; p < r.s2.n_rows; ++p)
        o << "this is s2" << (split ? std::to_string(p) : "") << "\n" << r.s2(p, last) << "\n";
    o << "this is lamst1\n" << lamlast.t() << "\n";
    o << "this is lam1\n" << lamlast.t() << "\n";
    o << "****************\n";
    o << "POSTERIOR MEAN\n";
    for (arma::uword p = 0; p < r.s2.n_rows; ++p)
        o << "s2" << (split ? std::to_string(p) : "") << "\n" << s2star(p) << "\n";
    o << "lambast\n" << r.lambda.t() << "\n";
    o << "lambda\n" << r.lambda.t() << "\n";
    o << "****************\n";
    o << "starting marginal likelihood calculation by Varnel (1995)\n";
    return o.str();
}

// The common-variance run step by step with the blocks' routines, which form
// the cross-products in every call.
zelreg plaingauss(const st::design& d, int n0, int m, const st::settings& p) {
    const arma::vec& y = d.y;
    const arma::mat& X = d.X;
    const int n = X.n_rows, k = X.n_cols, L = d.kf.n_elem;
    const double a = p.s2mean * p.s2mean / (p.s2sd * p.s2sd) + 2.0, nu0 = 2 * a,
                 d0 = 2 * (a - 1) * p.s2mean;
    arma::vec a0;
    const arma::vec b0 = paramgv_(p.lam0, p.lamsd, a0), zero(k, arma::fill::zeros);
    arma::vec lamst = p.lam0, lam = p.lam0 / p.lamc, nu1(L), d1(L), b1;
    arma::mat B0inv = makeB0inv_(d.A0inv, lam, d.kf, k, L), B1, B1inv;
    zelreg z = betas2reggen1_(arma::dot(y, y), X.t() * y, n, X.t() * X, k, d.beta0r,
                              B0inv * d.beta0r, B0inv, nu0, d0, zero, 0.0, 0);
    arma::vec beta = z.betadraw;
    double s2 = z.s2draw, ord = 0.0, nu1s = 0.0, d1s = 0.0;
    arma::mat bs(k, m), s2s(1, m), lams(L, m), lamsts(L, m), nu1st(L, m), d1st(L, m);
    for (int g = 0; g < n0 + m; ++g) {
        B0inv = makeB0inv_(d.A0inv, lam, d.kf, k, L);
        beta = betareggen_(y, n, X, k, s2, B0inv * d.beta0r, B0inv, zero, 0, b1, B1, B1inv, ord);
        s2 = s2reggen_(y - X * beta, n, nu0, d0, nu1s, d1s);
        nu1.zeros(); d1.zeros(); lam.zeros();
        lamst = lamstgen_(beta, d.beta0ls, d.cholA0invls, d.kf, a0, b0, L, p.lamc, nu1, d1, lam);
        if (g >= n0) {
            bs.col(g - n0) = beta; s2s(0, g - n0) = s2; lams.col(g - n0) = lam;
            lamsts.col(g - n0) = lamst; nu1st.col(g - n0) = nu1; d1st.col(g - n0) = d1;
        }
    }
    const arma::vec bstar = arma::mean(bs, 1), lamstar = arma::mean(lams, 1),
                    lamststar = arma::mean(lamsts, 1);
    const double s2star = arma::mean(arma::mean(s2s));
    zelreg r;
    r.beta = bs;
    r.s2 = s2s;
    arma::rowvec lp(m, arma::fill::zeros), w;
    for (int j = 0; j < L; ++j) lp += pdfg1r_(lamststar(j), nu1st.row(j) / 2, d1st.row(j) / 2);
    r.pdflam = pdfavg_(lp, w);
    B0inv = makeB0inv_(d.A0inv, lamstar, d.kf, k, L);
    for (int i = 0; i < m; ++i) {
        beta = betareggen_(y, n, X, k, s2, B0inv * d.beta0r, B0inv, bstar, 0, b1, B1, B1inv, ord);
        s2 = s2reggen_(y - X * beta, n, nu0, d0, nu1s, d1s);
        lp(i) = pdfig1_(s2star, nu1s / 2, d1s / 2);
    }
    r.pdfs2 = pdfavg_(lp, w);
    betareggen_(y, n, X, k, s2star, B0inv * d.beta0r, B0inv, bstar, 1, b1, B1, B1inv, r.pdfb);
    r.loglik = likreg_(y, X, bstar, s2star);
    r.priorbeta = pdfmvn1_(bstar, d.beta0r, B0inv);
    r.priors2 = pdfig1_(s2star, nu0 / 2, d0 / 2);
    r.priorlam = 0.0;
    for (int j = 0; j < L; ++j) r.priorlam += pdfg1_(lamststar(j), a0(j) / 2, b0(j) / 2);
    r.logmarg = r.loglik + r.priorbeta + r.priorlam + r.priors2 - (r.pdflam + r.pdfs2 + r.pdfb);
    return r;
}

}  // namespace

// A run that crosses the progress interval writes one progress block, the
// posterior means and the closing line, exactly.
TEST(SmoothingGaussian, OutputLinesExactly) {
    const st::design d = st::makedesign(11, 60);
    for (st::sampler s : {st::sampler::gauss, st::sampler::gauss1}) {
        std::string out;
        const zelreg r = st::quietrun(s, d, 12, 9970, 30, st::settings(), &out);
        EXPECT_EQ(out, expectedlines(r)) << st::name(s);
    }
}

TEST(SmoothingGaussian, ShortRunWritesOnlyPosteriorMeans) {
    const st::design d = st::makedesign(13, 80);
    std::string out;
    st::quietrun(st::sampler::gauss, d, 14, 10, 40, st::settings(), &out);
    EXPECT_EQ(out.rfind("POSTERIOR MEAN\n", 0), 0u);
    EXPECT_EQ(out.find("this is g"), std::string::npos);
}

// Forming the cross-products once keeps the draws, the ordinates and the
// generator's stream of the plain run (reduced run from the last main-run
// variance; the ordinate call's draw consumed and discarded).
TEST(SmoothingGaussian, EqualsPlainRunOfTheSteps) {
    const st::design d = st::makedesign(15, 100);
    st::settings p;
    p.lamc = {2.0, 0.5};
    const zelreg ours = st::quietrun(st::sampler::gauss, d, 16, 5, 30, p);
    const double u1 = rh::num("runif(1)");
    rh::set_seed(16);
    const zelreg plain = plaingauss(d, 5, 30, p);
    EXPECT_EQ(u1, rh::num("runif(1)"));
    EXPECT_LT(arma::abs(ours.beta - plain.beta).max(), 1e-9);
    EXPECT_LT(arma::abs(ours.s2 - plain.s2).max(), 1e-9);
    EXPECT_NEAR(ours.pdflam, plain.pdflam, 1e-8);
    EXPECT_NEAR(ours.pdfs2, plain.pdfs2, 1e-8);
    EXPECT_NEAR(ours.pdfb, plain.pdfb, 1e-8);
    EXPECT_NEAR(ours.loglik, plain.loglik, 1e-8);
    EXPECT_NEAR(ours.priorbeta, plain.priorbeta, 1e-8);
    EXPECT_NEAR(ours.logmarg, plain.logmarg, 1e-7);
}

// Both variances start at the joint start draw's variance: the first sweep
// is the two-part coefficient draw with s20 = s21, then s20, then s21.
TEST(SmoothingGaussian, SideVariancesStartEqual) {
    const st::design d = st::makedesign(17, 100);
    const st::settings p;
    const zelreg ours = st::quietrun(st::sampler::gauss1, d, 18, 0, 25, p);
    ASSERT_EQ(ours.s2.n_rows, 2u);

    const int n = d.X.n_rows, k = d.X.n_cols, L = 2, cut = d.nsplit;
    const double a = p.s2mean * p.s2mean / (p.s2sd * p.s2sd) + 2.0, nu0 = 2 * a,
                 d0 = 2 * (a - 1) * p.s2mean;
    const arma::mat B0inv = makeB0inv_(d.A0inv, p.lam0 / p.lamc, d.kf, k, L);
    const arma::vec zero(k, arma::fill::zeros);
    rh::set_seed(18);
    const zelreg z = betas2reggen1_(arma::dot(d.y, d.y), d.X.t() * d.y, n, d.X.t() * d.X, k,
                                    d.beta0r, B0inv * d.beta0r, B0inv, nu0, d0, zero, 0.0, 0);
    const arma::vec y0 = d.y.head(cut), y1 = d.y.tail(n - cut);
    const arma::mat X0 = d.X.head_rows(cut), X1 = d.X.tail_rows(n - cut);
    arma::vec b1;
    arma::mat B1, B1inv;
    double ord = 0.0, nu1 = 0.0, d1 = 0.0;
    const arma::vec beta = betareggen_(y0, y1, X0, X1, k, z.s2draw, z.s2draw, B0inv * d.beta0r,
                                       B0inv, zero, 0, b1, B1, B1inv, ord);
    const double s20 = s2reggen_(y0 - X0 * beta, cut, nu0, d0, nu1, d1);
    const double s21 = s2reggen_(y1 - X1 * beta, n - cut, nu0, d0, nu1, d1);
    EXPECT_LT(arma::abs(ours.beta.col(0) - beta).max(), 1e-10);
    EXPECT_NEAR(ours.s2(0, 0), s20, 1e-10);
    EXPECT_NEAR(ours.s2(1, 0), s21, 1e-10);
    EXPECT_NE(ours.s2(0, 0), ours.s2(1, 0));
}

// A split that leaves a part empty is refused before any draw and any line;
// one observation in either part is a valid split.
TEST(SmoothingSplit, OutOfRangeRefusedBeforeTheFirstSweep) {
    const st::design d = st::makedesign(19, 60);
    const int n = d.y.n_elem;
    rh::set_seed(20);
    const double fresh = rh::num("runif(1)");
    for (st::sampler s : {st::sampler::gauss1, st::sampler::t1}) {
        for (int nsplit : {0, -1, n, n + 3}) {
            st::settings p;
            p.nsplit = nsplit;
            rh::set_seed(20);
            bool refused = false;
            const std::string out = rh::capture_stdout([&] {
                try {
                    st::run(s, d, 0, 25, p);
                } catch (const std::invalid_argument&) {
                    refused = true;
                }
            });
            EXPECT_TRUE(refused) << st::name(s) << " " << nsplit;
            EXPECT_EQ(out, "");
            EXPECT_EQ(rh::num("runif(1)"), fresh) << st::name(s) << " " << nsplit;
        }
        for (int nsplit : {1, n - 1}) {
            st::settings p;
            p.nsplit = nsplit;
            const zelreg r = st::quietrun(s, d, 21, 0, 25, p);
            EXPECT_EQ(r.s2.n_rows, 2u);
            EXPECT_TRUE(std::isfinite(r.logmarg)) << st::name(s) << " " << nsplit;
        }
    }
}
