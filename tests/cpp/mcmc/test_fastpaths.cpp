// The fast paths of a sweep equal the straightforward computation: the
// weighted cross-products over the design's groups of non-zero columns, and
// the residual sum of squares from the cross-products.
#include "../smoothing/smoothing_testing.h"
#include "blocks/blocks.h"
#include "mcmc/mcmc.h"

#include <cmath>
#include <string>
#include <type_traits>

// A part reads its design and never writes it.
static_assert(std::is_const<decltype(sampling::datapart::X)>::value, "a part's X is read only");

namespace {

// Two cut-offs (three segments of four ordinates each, zero outside the
// row's segment) and two covariates, one of them a dummy (exact zeros), with
// the rows in random order so that the segments' rows interleave.
arma::mat cutoffsdesign(int n) {
    rh::eval("z <- runif(" + std::to_string(n) + ", -1, 1)");
    const arma::vec z = rh::vec("z");
    const arma::vec u = rh::vec("rnorm(length(z))");
    const arma::vec dummy = rh::vec("as.numeric(runif(length(z)) < 0.4)");
    arma::mat X(n, 14, arma::fill::zeros);
    for (int i = 0; i < n; ++i) {
        const int s = z(i) < -0.3 ? 0 : (z(i) < 0.4 ? 1 : 2);
        for (int j = 0; j < 4; ++j) X(i, 4 * s + j) = std::pow(z(i) + 1.5, j) + 0.1 * j;
        X(i, 12) = u(i);
        X(i, 13) = dummy(i);
    }
    return X;
}

double relerror(const arma::mat& a, const arma::mat& b) {
    return arma::abs(a - b).max() / std::max(1.0, arma::abs(b).max());
}

}  // namespace

// One group a segment and dummy value; the cross-products equal those of the
// weighted copy; a design of many patterns falls back to one group; no rows.
TEST(McmcFastPaths, BandsEqualWeightedCopy) {
    rh::set_seed(31);
    struct sample {
        arma::mat X;
        std::size_t groups;
    };
    const arma::mat sparse = arma::mat(rh::mat("matrix(rnorm(700 * 9), 700)")) %
                             arma::mat(rh::mat("matrix(runif(700 * 9) < 0.5, 700)"));
    const sample cases[] = {{cutoffsdesign(300), 6}, {sparse, 1}, {arma::mat(0, 5), 0}};
    for (const sample& c : cases) {
        const arma::uword n = c.X.n_rows;
        const arma::vec y = rh::vec("rnorm(" + std::to_string(n) + ")");
        const arma::vec w = rh::vec("sqrt(rchisq(" + std::to_string(n) + ", 5))");
        const sampling::rowbands b = sampling::findbands(c.X);
        ASSERT_EQ(b.rows.size(), c.groups) << n;
        arma::uword covered = 0;
        for (std::size_t g = 0; g < b.rows.size(); ++g) {
            covered += b.rows[g].n_elem;
            // Outside its columns a group's rows are zero.
            arma::mat outside = c.X.rows(b.rows[g]);
            outside.cols(b.cols[g]).zeros();
            EXPECT_EQ(arma::abs(outside).max(), 0.0);
        }
        EXPECT_EQ(covered, n);
        const sampling::cross fast = sampling::crossprod(b, c.X, y, w);
        const arma::mat Xs = c.X.each_col() % w;
        const arma::vec ys = y % w;
        EXPECT_LT(relerror(fast.XtX, Xs.t() * Xs), 1e-10) << n;
        EXPECT_LT(relerror(fast.Xty, Xs.t() * ys), 1e-10) << n;
        EXPECT_NEAR(fast.yty, arma::dot(ys, ys), 1e-10 * std::max(1.0, fast.yty)) << n;
        EXPECT_TRUE(fast.XtX.is_symmetric()) << n;
    }
}

// e'e from the cross-products equals the residuals' sum of squares, weighted
// or not, on a loose fit, a tight one that still uses the cross-products
// (e'e about 1e-2 of y'y), and one so tight that the residuals are formed.
TEST(McmcFastPaths, SsrEqualsResiduals) {
    rh::set_seed(32);
    const arma::mat X = cutoffsdesign(240);
    const arma::vec beta = rh::vec("rnorm(14)");
    const arma::vec noise = rh::vec("rnorm(240)");
    const arma::vec w = rh::vec("sqrt(rchisq(240, 4))");
    const arma::vec fit = X * beta;
    const double scale = std::sqrt(arma::dot(fit, fit) / 240.0);
    for (double sd : {1.0, 0.1, 1e-9}) {
        const arma::vec y = fit + sd * scale * noise;
        for (bool weighted : {false, true}) {
            std::vector<sampling::datapart> parts = sampling::makeparts(y, X);
            sampling::datapart& p = parts[0];
            if (weighted) {
                p.w = w;
                p.c = sampling::crossprod(p.bands, p.X, p.y, p.w);
            }
            arma::vec e = y - X * beta;
            if (weighted) e %= w;
            const double exact = arma::dot(e, e);
            EXPECT_NEAR(sampling::ssr(p, beta), exact, 1e-10 * exact) << sd << " " << weighted;
        }
    }
}

// The variance step from the cross-products draws what the blocks' variance
// draw gives on the residuals, with the same stream, on a tight fit.
TEST(McmcFastPaths, ScaleStepEqualsResidualPath) {
    const st::design d = st::makedesign(33, 400);
    const arma::vec beta = arma::solve(d.X, d.truth);
    for (double sd : {0.05, 1e-4}) {
        const arma::vec y = d.X * beta + sd * rh::vec("rnorm(400)");
        const std::vector<sampling::datapart> parts = sampling::makeparts(y, d.X, d.nsplit);
        const arma::vec one = {1.0, 1.0};
        sampling::frame f(sampling::settings(
            "test", {d.beta0r, d.beta0ls, d.A0inv, d.cholA0invls, d.kf, one, one, one}, 1e-8,
            1e-8, 0, 21, 2, {sampling::ordinate::smoothness, sampling::ordinate::scale}));
        arma::vec s2(2);
        rh::set_seed(34);
        sampling::scalestep(parts, beta, f, s2, false, arma::vec());
        rh::set_seed(34);
        double nu1 = 0.0, d1 = 0.0;
        for (std::size_t p = 0; p < 2; ++p) {
            const double direct =
                s2reggen_(arma::vec(parts[p].y - parts[p].X * beta),
                          static_cast<int>(parts[p].y.n_elem), f.nu0, f.d0, nu1, d1);
            EXPECT_NEAR(s2(p), direct, 1e-10 * direct) << sd;
        }
    }
}

// The Student-t weights and weighted cross-products of one pass equal the
// blocks' weight draw followed by the cross-products of the weighted copy,
// with the same stream: given beta (residuals formed from each group's own
// columns) and given the residuals; on the two-cut-off design with
// covariates (rows interleaved), on a design of many patterns (one group),
// on a part without groups, and on two parts drawn in order.
TEST(McmcFastPaths, StudentPassEqualsWeightedCopy) {
    rh::set_seed(35);
    const arma::mat sparse = arma::mat(rh::mat("matrix(rnorm(500 * 9), 500)")) %
                             arma::mat(rh::mat("matrix(runif(500 * 9) < 0.5, 500)"));
    const arma::mat designs[] = {cutoffsdesign(300), sparse};
    const double tau2 = 0.7, nu = 4.5;
    for (const arma::mat& X : designs) {
        const arma::uword n = X.n_rows;
        const arma::vec beta = rh::vec("rnorm(" + std::to_string(X.n_cols) + ")");
        const arma::vec y = X * beta + rh::vec("rt(" + std::to_string(n) + ", 3)");
        for (int nsplit : {0, 120}) {
            for (bool givenbeta : {true, false}) {
                for (bool grouped : {true, false}) {
                    std::vector<sampling::datapart> parts =
                        nsplit == 0 ? sampling::makeparts(y, X)
                                    : sampling::makeparts(y, X, nsplit);
                    rh::set_seed(36);
                    for (sampling::datapart& p : parts) {
                        if (!grouped) p.bands = sampling::rowbands();
                        if (givenbeta)
                            sampling::weighpartat(p, beta, tau2, nu);
                        else
                            sampling::weighpart(p, arma::vec(p.y - p.X * beta), tau2, nu);
                    }
                    const double next = rh::num("runif(1)");
                    rh::set_seed(36);
                    const std::string what = std::to_string(n) + " " + std::to_string(nsplit) +
                                             (givenbeta ? " beta" : " e") +
                                             (grouped ? " grouped" : " whole");
                    for (const sampling::datapart& p : parts) {
                        const arma::uword np = p.y.n_elem;
                        const arma::vec w = lamreggen_(p.y, np, p.X, beta, tau2, nu);
                        EXPECT_LT(arma::abs(p.w - w).max(), 1e-14) << what;
                        const arma::mat Xs = p.X.each_col() % w;
                        const arma::vec ys = p.y % w;
                        EXPECT_LT(relerror(p.c.XtX, Xs.t() * Xs), 1e-10) << what;
                        EXPECT_LT(relerror(p.c.Xty, Xs.t() * ys), 1e-10) << what;
                        EXPECT_NEAR(p.c.yty, arma::dot(ys, ys), 1e-10 * arma::dot(ys, ys))
                            << what;
                        EXPECT_TRUE(p.c.XtX.is_symmetric()) << what;
                    }
                    EXPECT_EQ(rh::num("runif(1)"), next) << what;
                }
            }
        }
    }
}

// A residual vector or a beta of the wrong length is refused, naming what
// was received.
TEST(McmcFastPaths, StudentPassRefusesWrongLengths) {
    rh::set_seed(37);
    const arma::mat X = cutoffsdesign(40);
    std::vector<sampling::datapart> parts =
        sampling::makeparts(arma::vec(40, arma::fill::ones), X);
    try {
        sampling::weighpart(parts[0], arma::vec(39, arma::fill::zeros), 1.0, 5.0);
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("e has 39 rows, the part 40"), std::string::npos)
            << e.what();
    }
    try {
        sampling::weighpartat(parts[0], arma::vec(13, arma::fill::zeros), 1.0, 5.0);
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("beta has 13 rows, the part's X 14 columns"),
                  std::string::npos)
            << e.what();
    }
}

// The fitted values from each group's columns equal X beta: on the
// two-cut-off design with covariates (rows interleaved), on a design of many
// patterns (one group), on a part without groups and on no rows; a beta of
// the wrong length is refused.
TEST(McmcFastPaths, FittedValuesEqualXBeta) {
    rh::set_seed(38);
    const arma::mat sparse = arma::mat(rh::mat("matrix(rnorm(500 * 9), 500)")) %
                             arma::mat(rh::mat("matrix(runif(500 * 9) < 0.5, 500)"));
    const arma::mat designs[] = {cutoffsdesign(300), sparse, arma::mat(0, 5)};
    for (const arma::mat& X : designs) {
        const arma::vec beta = rh::vec("rnorm(" + std::to_string(X.n_cols) + ")");
        for (bool grouped : {true, false}) {
            std::vector<sampling::datapart> parts =
                sampling::makeparts(arma::vec(X.n_rows, arma::fill::zeros), X);
            if (!grouped) parts[0].bands = sampling::rowbands();
            arma::vec m(3, arma::fill::value(7.0));  // storage of another size
            sampling::fitted(parts[0], beta, m);
            ASSERT_EQ(m.n_elem, X.n_rows);
            if (X.n_rows > 0)
                EXPECT_LE(relerror(m, X * beta), 1e-12) << X.n_rows << " " << grouped;
        }
    }
    std::vector<sampling::datapart> parts = sampling::makeparts(arma::vec(300), designs[0]);
    arma::vec m;
    EXPECT_THROW(sampling::fitted(parts[0], arma::vec(13), m), std::invalid_argument);
}
