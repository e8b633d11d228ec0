// The Student-t samplers: output lines, the variance store, the degrees of
// freedom refused, and the draws of both reduced runs against a plain run of
// the blocks' steps on the weighted data.
#include "smoothing_testing.h"
#include "blocks/blocks.h"
#include "distributions/distributions.h"
#include "splines/splines.h"

#include <limits>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

// The lines of a run of n0 + m = 15,000 sweeps (lamc = 1).
std::string expectedlines(const zelreg& r, bool announce) {
    // With 14,970 discarded and 30 kept sweeps, sweep 15,000 is the last kept draw, so the
    // progress block must show the final column of each store.
    const arma::uword last = r.beta.n_cols - 1;
    const bool split = r.tau2.n_rows == 2;
    const arma::vec tau2star = arma::mean(r.tau2, 1), lamlast = r.lam.col(last);
    std::ostringstream o;
    o << "this is g15000\n";
    // The row number is appended only with two scales: one row prints "tau2", two rows print
    // "tau20" and "tau21".
    for (arma::uword p = 0; p < r.tau2.n_rows; ++p)
        o << "this is tau2" << (split ? std::to_string(p) : "") << "\n" << r.tau2(p, last) << "\n";
    // lamst = lam * lamc, so with lamc = 1 the same vector is expected under both headings.
    o << "this is lamst1\n" << lamlast.t() << "\n";
    o << "this is lam1\n" << lamlast.t() << "\n";
    o << "****************\n";
    o << "POSTERIOR MEAN\n";
    for (arma::uword p = 0; p < r.tau2.n_rows; ++p)
        o << "tau2" << (split ? std::to_string(p) : "") << "\n" << tau2star(p) << "\n";
    o << "lambast\n" << r.lambda.t() << "\n";
    o << "lambda\n" << r.lambda.t() << "\n";
    o << "****************\n";
    if (announce) o << "starting marginal likelihood calculation by Varnel (1995)\n";
    return o.str();
}

// The unweighted y and X stay fixed, because each weighting starts from them; ys and Xs hold the
// latest weighted copy.
struct plainpart {
    arma::vec y, ys;
    arma::mat X, Xs;
};

// One weighting of every part with the blocks' weight step.
void weigh(std::vector<plainpart>& parts, const arma::vec& beta, const arma::vec& tau2, double nu) {
    // Part 0 draws its weights before part 1; swapping them would change which random numbers each
    // part receives.
    for (std::size_t q = 0; q < parts.size(); ++q) {
        plainpart& p = parts[q];
        const arma::vec w = lamreggen_(p.y, p.y.n_elem, p.X, beta, tau2(q), nu);
        p.ys = p.y % w;
        // The outer product repeats w in each column, so row i of X is multiplied by w(i), just as
        // y(i) is.
        p.Xs = p.X % (w * arma::ones<arma::rowvec>(p.X.n_cols));
    }
}

// Draws beta given the weighted data, choosing the one-scale or two-scale overload by the number
// of parts. With flag 1 the log ordinate at star comes back through ord; callers passing flag 0 do
// not read ord.
arma::vec coefficients(const std::vector<plainpart>& parts, const arma::vec& tau2,
                       const arma::mat& B0inv, const arma::vec& B0invb0, const arma::vec& star,
                       int flag, double& ord) {
    arma::vec b1;
    arma::mat B1, B1inv;
    const int k = B0inv.n_rows;
    if (parts.size() == 1)
        return betareggen_(parts[0].ys, parts[0].y.n_elem, parts[0].Xs, k, tau2(0), B0invb0,
                           B0inv, star, flag, b1, B1, B1inv, ord);
    return betareggen_(parts[0].ys, parts[1].ys, parts[0].Xs, parts[1].Xs, k, tau2(0), tau2(1),
                       B0invb0, B0inv, star, flag, b1, B1, B1inv, ord);
}

// Scale draws of every part; returns the sum of their ordinates at star.
double scales(const std::vector<plainpart>& parts, const arma::vec& beta, double nu0, double d0,
              arma::vec& tau2, const arma::vec& star) {
    // nu1 and d1 are refilled by each part's draw, so the ordinate must be taken before the next
    // part overwrites them. An empty star skips the ordinates and the sum stays 0.
    double sum = 0.0, nu1 = 0.0, d1 = 0.0;
    for (std::size_t q = 0; q < parts.size(); ++q) {
        const plainpart& p = parts[q];
        tau2(q) = s2reggen_(p.ys - p.Xs * beta, p.y.n_elem, nu0, d0, nu1, d1);
        if (!star.is_empty()) sum += pdfig1_(star(q), nu1 / 2, d1 / 2);
    }
    return sum;
}

// The Student-t run step by step with the blocks' routines on the weighted
// data (nsplit 0: one scale).
zelreg plaint(const st::design& d, int nsplit, int n0, int m, const st::settings& p) {
    const arma::vec& y = d.y;
    const arma::mat& X = d.X;
    const int n = X.n_rows, k = X.n_cols, L = d.kf.n_elem;
    // Turns the prior mean and standard deviation of the scale into inverse gamma parameters with
    // shape nu0/2 and rate d0/2. Mean 1 and sd 1 give a = 3, nu0 = 6, d0 = 4, hence mean 2/(3 - 1)
    // = 1 and variance 4/(4 * 1) = 1.
    const double a = p.s2mean * p.s2mean / (p.s2sd * p.s2sd) + 2.0, nu0 = 2 * a,
                 d0 = 2 * (a - 1) * p.s2mean, nu = p.nu;
    arma::vec a0;
    const arma::vec b0 = paramgv_(p.lam0, p.lamsd, a0), zero(k, arma::fill::zeros), none;
    arma::vec lamst = p.lam0, lam = p.lam0 / p.lamc, nu1(L), d1(L);
    arma::mat B0inv = makeB0inv_(d.A0inv, lam, d.kf, k, L);
    // The joint start draw supplies the first beta and one scale; it comes before any weights, so
    // it also fixes where the sweeps begin in the random stream.
    const zelreg z = betas2reggen1_(arma::dot(y, y), X.t() * y, n, X.t() * X, k, d.beta0r,
                                    B0inv * d.beta0r, B0inv, nu0, d0, zero, 0.0, 0);
    std::vector<plainpart> parts(nsplit == 0 ? 1 : 2);
    if (nsplit == 0) {
        parts[0].y = y;
        parts[0].X = X;
    } else {
        parts[0].y = y.head(nsplit);
        parts[0].X = X.head_rows(nsplit);
        parts[1].y = y.tail(n - nsplit);
        parts[1].X = X.tail_rows(n - nsplit);
    }
    arma::vec beta = z.betadraw, tau2(parts.size());
    // Both parts start from the same scale and separate only at their first scale draws.
    tau2.fill(z.s2draw);
    double ord = 0.0;
    arma::mat bs(k, m), t2s(parts.size(), m), lams(L, m), lamsts(L, m), nu1st(L, m), d1st(L, m);
    // The order within a sweep is weights, beta, scales, smoothness, each step using the newest
    // values. Reordering would consume the random stream differently and break the comparison.
    for (int g = 0; g < n0 + m; ++g) {
        weigh(parts, beta, tau2, nu);
        B0inv = makeB0inv_(d.A0inv, lam, d.kf, k, L);
        beta = coefficients(parts, tau2, B0inv, B0inv * d.beta0r, zero, 0, ord);
        scales(parts, beta, nu0, d0, tau2, none);
        // Clearing lam is possible only here, after B0inv has been built from the previous sweep's
        // value.
        nu1.zeros(); d1.zeros(); lam.zeros();
        lamst = lamstgen_(beta, d.beta0ls, d.cholA0invls, d.kf, a0, b0, L, p.lamc, nu1, d1, lam);
        // With n0 = 4 and m = 30, sweep 4 fills column 0 and sweep 33 fills column 29.
        if (g >= n0) {
            bs.col(g - n0) = beta; t2s.col(g - n0) = tau2; lams.col(g - n0) = lam;
            lamsts.col(g - n0) = lamst; nu1st.col(g - n0) = nu1; d1st.col(g - n0) = d1;
        }
    }
    const arma::vec bstar = arma::mean(bs, 1), t2star = arma::mean(t2s, 1),
                    lamstar = arma::mean(lams, 1), lamststar = arma::mean(lamsts, 1);
    zelreg r;
    r.beta = bs;
    r.tau2 = t2s;
    arma::rowvec lp(m, arma::fill::zeros), w;
    // Summing over blocks makes entry g of lp the joint log density of the smoothness parameters
    // at lamststar given draw g; pdfavg_ then reduces the m entries to one log ordinate.
    for (int j = 0; j < L; ++j) lp += pdfg1r_(lamststar(j), nu1st.row(j) / 2, d1st.row(j) / 2);
    r.pdflam = pdfavg_(lp, w);
    // Both reduced runs hold the smoothness at lamstar, so this precision is built once and no
    // further lamst is drawn.
    B0inv = makeB0inv_(d.A0inv, lamstar, d.kf, k, L);
    const arma::vec B0invb0 = B0inv * d.beta0r;
    // Reduced run 1 still draws weights, beta and scales; lp(i) receives the scales' log ordinate
    // at t2star, summed over the parts.
    for (int i = 0; i < m; ++i) {
        weigh(parts, beta, tau2, nu);
        beta = coefficients(parts, tau2, B0inv, B0invb0, bstar, 0, ord);
        lp(i) = scales(parts, beta, nu0, d0, tau2, t2star);
    }
    r.pdftau2 = pdfavg_(lp, w);
    // Reduced run 2 also fixes the scales at t2star, leaving only weights and beta to draw. Flag 1
    // writes the log ordinate at bstar straight into lp(i).
    for (int i = 0; i < m; ++i) {
        weigh(parts, beta, t2star, nu);
        beta = coefficients(parts, t2star, B0inv, B0invb0, bstar, 1, lp(i));
    }
    r.pdfb = pdfavg_(lp, w);
    r.loglik = nsplit == 0 ? likregt_(y, X, bstar, t2star(0), nu)
                           : likregt_(parts[0].y, parts[1].y, parts[0].X, parts[1].X, bstar,
                                      t2star(0), t2star(1), nu);
    r.priorbeta = pdfmvn1_(bstar, d.beta0r, B0inv);
    r.priortau2 = 0.0;
    // Each scale has the same prior, so two scales contribute two terms.
    for (arma::uword q = 0; q < t2star.n_elem; ++q) r.priortau2 += pdfig1_(t2star(q), nu0 / 2, d0 / 2);
    r.priorlam = 0.0;
    for (int j = 0; j < L; ++j) r.priorlam += pdfg1_(lamststar(j), a0(j) / 2, b0(j) / 2);
    // The subtracted ordinates factor the posterior as smoothness, then scales given smoothness,
    // then beta given both, which is why each reduced run fixes one more group.
    r.logmarg = r.loglik + r.priorbeta + r.priorlam + r.priortau2 - (r.pdflam + r.pdftau2 + r.pdfb);
    return r;
}

}  // namespace

// One progress block at 15,000 sweeps; "tau20" before "tau21"; only the
// common-scale sampler announces the marginal-likelihood calculation.
TEST(SmoothingStudent, OutputLinesExactly) {
    const st::design d = st::makedesign(31, 60);
    for (st::sampler s : {st::sampler::t, st::sampler::t1}) {
        std::string out;
        const zelreg r = st::quietrun(s, d, 32, 14970, 30, st::settings(), &out);
        EXPECT_EQ(out, expectedlines(r, s == st::sampler::t)) << st::name(s);
    }
}

// The weighted cross-products formed in one pass keep the draws of the plain
// run, and both reduced runs continue the chain: reduced run 1 from the last
// main-run beta and scales, reduced run 2 from the last beta of reduced run 1.
TEST(SmoothingStudent, EqualsPlainRunOfTheSteps) {
    const st::design d = st::makedesign(33, 90, "t4");
    st::settings p;
    // Values other than 1 keep lam and lamst apart, so using one in place of the other changes the
    // results.
    p.lamc = {0.5, 3.0};
    p.nu = 5.0;
    for (st::sampler s : {st::sampler::t, st::sampler::t1}) {
        const zelreg ours = st::quietrun(s, d, 34, 4, 30, p);
        // The next uniform after each run matches only if both left the generator in the same
        // state; it has to be read before reseeding.
        const double u1 = rh::num("runif(1)");
        rh::set_seed(34);
        const zelreg plain = plaint(d, s == st::sampler::t ? 0 : d.nsplit, 4, 30, p);
        EXPECT_EQ(u1, rh::num("runif(1)")) << st::name(s);
        // A tolerance is needed because cross-products summed in a different order round
        // differently.
        EXPECT_LT(arma::abs(ours.beta - plain.beta).max(), 1e-9) << st::name(s);
        EXPECT_LT(arma::abs(ours.tau2 - plain.tau2).max(), 1e-9) << st::name(s);
        EXPECT_NEAR(ours.pdflam, plain.pdflam, 1e-8) << st::name(s);
        EXPECT_NEAR(ours.pdftau2, plain.pdftau2, 1e-8) << st::name(s);
        EXPECT_NEAR(ours.pdfb, plain.pdfb, 1e-8) << st::name(s);
        EXPECT_NEAR(ours.loglik, plain.loglik, 1e-8) << st::name(s);
        EXPECT_NEAR(ours.priortau2, plain.priortau2, 1e-8) << st::name(s);
        EXPECT_NEAR(ours.logmarg, plain.logmarg, 1e-7) << st::name(s);
        EXPECT_TRUE(R_IsNA(ours.priors2) && R_IsNA(ours.pdfs2)) << st::name(s);
    }
}

// The s2 store holds tau2 nu/(nu - 2) row by row; where the variance does not
// exist (nu <= 2) it holds +Inf; nu <= 0 is refused before any draw.
TEST(SmoothingStudent, VarianceStoreAndDegreesOfFreedom) {
    const st::design d = st::makedesign(35, 60, "t4");
    for (st::sampler s : {st::sampler::t, st::sampler::t1}) {
        // The factor nu/(nu - 2) is 2 for nu = 4 and about 1.364 for nu = 7.5.
        for (double nu : {4.0, 7.5}) {
            st::settings p;
            p.nu = nu;
            const zelreg r = st::quietrun(s, d, 36, 0, 25, p);
            ASSERT_EQ(r.s2.n_rows, s == st::sampler::t ? 1u : 2u);
            EXPECT_TRUE(arma::approx_equal(r.s2, r.tau2 * nu / (nu - 2.0), "reldiff", 1e-15));
        }
        st::settings heavy;
        // At nu = 1.5 the factor would be 1.5/(-0.5) = -3, a negative variance, so infinity is
        // expected while tau2 itself stays finite.
        heavy.nu = 1.5;
        const zelreg r = st::quietrun(s, d, 37, 0, 25, heavy);
        EXPECT_TRUE(arma::all(arma::vectorise(r.s2) == std::numeric_limits<double>::infinity()));
        EXPECT_TRUE(r.tau2.is_finite());
        // NA_REAL is a NaN, for which nu <= 0 is false, so it exercises a different condition from
        // 0 and -2.
        for (double nu : {0.0, -2.0, NA_REAL}) {
            st::settings bad;
            bad.nu = nu;
            rh::set_seed(38);
            // Records the first uniform after seed 38; getting it again after the refused call
            // shows that no random number was consumed.
            const double fresh = rh::num("runif(1)");
            rh::set_seed(38);
            EXPECT_THROW(st::run(s, d, 0, 25, bad), std::invalid_argument) << nu;
            EXPECT_EQ(rh::num("runif(1)"), fresh);
        }
    }
}
