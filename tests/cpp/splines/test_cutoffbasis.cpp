// Basis data across a single cut-off (covariate blocks) and the cell-design
// g-prior builder.
#include "harness.h"
#include "splines/splines.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Observations left (z0) and right (z1) of the cutoff tau, with the knot counts m for the left and
// right walks. The two sides share the knot at tau, which is why the right walk is asked for m(1)
// + 1 points.
struct sides {
    arma::vec z0, z1;
    double tau = 0;
    arma::Col<int> m = {5, 4};
};

// Reseeds, so a given pair of sizes reproduces the same sample. The sides differ in length and
// range, (-1, 0) against (0, 2), so mixing them up would change the results.
sides draw(int nL = 150, int nR = 120) {
    rh::set_seed(51);
    sides s;
    s.z0 = rh::vec("runif(" + std::to_string(nL) + ", -1, 0)");
    s.z1 = rh::vec("runif(" + std::to_string(nR) + ", 0, 2)");
    return s;
}

// Message of the exception f throws ("" when it throws none).
std::string thrown(const std::function<void()>& f) {
    // An exception not derived from std::exception passes through and fails the calling test. An
    // empty message cannot be told from no exception, so callers search for a non-empty fragment.
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Checks block b by itself: A0ls(b) inverts the precision, the factor reproduces it as R'R, and
// design width and prior mean length both equal kf(b). The factor's bound scales with the largest
// precision entry.
void expectproperblock(const zelreg& r, arma::uword b) {
    const arma::mat& K = r.A0invls(b);
    const arma::mat& R = r.cholA0invls(b);
    EXPECT_LT(arma::abs(r.A0ls(b) * K - arma::eye(K.n_rows, K.n_rows)).max(), 1e-7)
        << "block " << b;
    EXPECT_LT(arma::abs(R.t() * R - K).max(), 1e-8 * (1 + arma::abs(K).max())) << "block " << b;
    // upper, or lower for a forward ordinate-root block; a positive diagonal
    EXPECT_TRUE(R.is_trimatu() || R.is_trimatl());
    EXPECT_TRUE(arma::all(R.diag() > 0));
    EXPECT_EQ(r.Xls(b).n_cols, arma::uword(r.kf(b)));
    EXPECT_EQ(r.beta0ls(b).n_elem, arma::uword(r.kf(b)));
}

// Rebuilds the joined design, mean, covariance and precision from the blocks in order and compares
// them with tolerance 0, since joining only copies numbers. The covariance is joined from the
// block covariances, so no second inversion may slip in.
void expectjoined(const zelreg& r) {
    arma::mat X, A0, A0inv;
    arma::vec b;
    for (arma::uword k = 0; k < r.kf.n_elem; ++k) {
        expectproperblock(r, k);
        X = arma::join_rows(X, r.Xls(k));
        b = arma::join_cols(b, r.beta0ls(k));
        // The first block is assigned directly because A0 is still empty. join_rows and join_cols
        // above accept an empty start, so X and b need no such case.
        A0 = k == 0 ? r.A0ls(k) : blockdiag_(A0, r.A0ls(k));
        A0inv = k == 0 ? r.A0invls(k) : blockdiag_(A0inv, r.A0invls(k));
    }
    EXPECT_TRUE(arma::approx_equal(r.X, X, "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(r.beta0r_, b, "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(r.A0_, A0, "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(r.A0inv_, A0inv, "absdiff", 0));
}

}  // namespace

TEST(SplinesAcrossCutoff, JoinedKnotsAndBasis) {
    const sides s = draw();
    const zelreg r = makebasisdatOUrddna_(s.z0, s.z1, s.tau, s.m, arma::vec{0.5, -1.0});
    ASSERT_EQ(r.kf.n_elem, 1u);
    ASSERT_EQ(r.Kls.n_elem, 1u);
    const arma::vec& K = r.Kls(0);
    // the left walk ends at tau and the right walk of m(1) + 1 points starts there
    const arma::vec left = seqa1mixed0_(s.z0, s.z0.min(), s.tau, s.m(0), 1);
    const arma::vec right = seqa1mixed0_(s.z1, s.tau, s.z1.max(), s.m(1) + 1, 1);
    // Must stop the test on failure: the comparison below removes the first point of the right
    // walk, which is correct only if that point is tau.
    ASSERT_EQ(right(0), s.tau);
    EXPECT_TRUE(arma::approx_equal(
        K, arma::vec(arma::join_cols(left, right.rows(1, right.n_elem - 1))), "absdiff", 0));
    // tau must appear exactly once. A repeated knot would create an interval of width zero, and
    // the spline formulas divide by the widths.
    EXPECT_EQ(arma::accu(K == s.tau), 1u);
    EXPECT_EQ(K(0), s.z0.min());
    EXPECT_EQ(K(K.n_elem - 1), s.z1.max());
    EXPECT_EQ(r.kf(0), int(K.n_elem));
    // rows: z0 first, then z1, no row for tau; a straight line is reproduced
    ASSERT_EQ(r.X.n_rows, s.z0.n_elem + s.z1.n_elem);
    const arma::vec z = arma::join_cols(s.z0, s.z1);
    // The unreduced basis takes curve values at the knots as coefficients. Setting them to 2 - 3K
    // must return 2 - 3z in each row, for instance 2 at the knot 0. Rows in another order than z
    // would miss the line.
    EXPECT_LT(arma::abs(r.X * (2 - 3 * K) - (2 - 3 * z)).max(), 1e-10);
    // prior: D g has mean (a, b, 0, ...), the first two with covariance
    // the 2 x 2 block of (V'V / n)^-1, the rest independent unit variances
    const zelsplinemakedat sp = makesplinedat_(z, K, 0, 0, 0);
    const arma::uword k = K.n_elem;
    arma::vec e(k, arma::fill::zeros);
    e(0) = 0.5;
    e(1) = -1.0;
    // The prior values are not the first two coefficients. They are the first two entries of D g,
    // so the mean solves D g = (0.5, -1, 0, ...) and its coefficients depend on the knots.
    EXPECT_LT(arma::abs(sp.Dfwd * r.beta0r_ - e).max(), 1e-10);
    // If g has covariance A0, then D g has covariance D A0 D'. Working in these coordinates lets
    // the two parts of the prior be compared separately.
    const arma::mat U = sp.Dfwd * r.A0_ * sp.Dfwd.t();
    const arma::mat N = arma::inv(arma::mat(r.X.t() * r.X / double(z.n_elem)));
    EXPECT_LT(
        arma::abs(U(arma::span(0, 1), arma::span(0, 1)) - N(arma::span(0, 1), arma::span(0, 1)))
            .max(),
        1e-8 * (1 + arma::abs(N).max()));
    EXPECT_LT(
        arma::abs(U(arma::span(2, k - 1), arma::span(2, k - 1)) - arma::eye(k - 2, k - 2)).max(),
        1e-8);
    expectjoined(r);
}

TEST(SplinesAcrossCutoff, CovariateBlocksOfTheOverloads) {
    const sides s = draw();
    const arma::uword n = s.z0.n_elem + s.z1.n_elem;
    rh::set_seed(52);
    const arma::mat W0 = rh::mat("matrix(rnorm(" + std::to_string(2 * n) + "), ncol = 2)");
    const arma::mat W =
        rh::mat("cbind(rnorm(" + std::to_string(n) + "), runif(" + std::to_string(n) + "))");
    // A count of 4 keeps column 0 linear with one coefficient, and 5 makes column 1 a spline with
    // 5 - 1 = 4. Flag 1 asks for quantile knots in column 1.
    const arma::Col<int> nknots = {4, 5}, qflag = {0, 1};
    // The values after the first two are distinct, so the position where each one lands shows how
    // the blocks consume the vector.
    const arma::vec b0 = {0.5, -1, 7, 8, 9, 10, 11};
    // The build without covariates is the reference for block 0. Adding covariates must leave its
    // knots, basis and precision exactly unchanged.
    const zelreg spline = makebasisdatOUrddna_(s.z0, s.z1, s.tau, s.m, b0);
    const int k0 = spline.kf(0);

    // One table row: a builder that takes the prior values as its argument, so it can be rerun
    // with a longer vector, the expected block widths, and the expected length of Kls.
    struct overload {
        const char* what;
        std::function<zelreg(const arma::vec&)> build;
        std::vector<int> kf;
        arma::uword nknotvectors;
    };
    // Kls holds the cutoff spline's knots first and then one entry per column of W treated by
    // columns. W0, or a W taken as one linear block, adds a block but no entry. The lambdas
    // capture by reference, so the table must not outlive the locals of this test.
    const std::vector<overload> table = {
        {"W0 and W",
         [&](const arma::vec& b) {
             return makebasisdatOUrddna_(s.z0, s.z1, s.tau, W0, W, s.m, nknots, qflag, b);
         },
         {k0, 2, 1, 4},
         3},
        {"W by columns",
         [&](const arma::vec& b) {
             return makebasisdatOUrddna_(s.z0, s.z1, s.tau, W, s.m, nknots, qflag, b);
         },
         {k0, 1, 4},
         3},
        {"W as one linear block",
         [&](const arma::vec& b) { return makebasisdatOUrddna_(s.z0, s.z1, s.tau, W, s.m, b); },
         {k0, 2},
         1},
        {"no covariates",
         [&](const arma::vec& b) { return makebasisdatOUrddna_(s.z0, s.z1, s.tau, s.m, b); },
         {k0},
         1},
    };
    for (const overload& o : table) {
        SCOPED_TRACE(o.what);
        const zelreg r = o.build(b0);
        // Stops this test before kf is indexed with the expected number of blocks.
        ASSERT_EQ(r.kf.n_elem, o.kf.size());
        for (arma::uword b = 0; b < o.kf.size(); ++b) EXPECT_EQ(r.kf(b), o.kf[b]) << "block " << b;
        ASSERT_EQ(r.Kls.n_elem, o.nknotvectors);
        EXPECT_TRUE(arma::approx_equal(r.Kls(0), spline.Kls(0), "absdiff", 0));
        EXPECT_TRUE(arma::approx_equal(r.Xls(0), spline.X, "absdiff", 0));
        EXPECT_TRUE(arma::approx_equal(r.A0invls(0), spline.A0inv_, "absdiff", 0));
        expectjoined(r);
        // values after the last one consumed change nothing
        const zelreg longer = o.build(arma::join_cols(b0, arma::vec{99, 98}));
        EXPECT_TRUE(arma::approx_equal(longer.beta0r_, r.beta0r_, "absdiff", 0));
        EXPECT_TRUE(arma::approx_equal(longer.A0_, r.A0_, "absdiff", 0));
    }

    // fullest: W0 block from b0(2), column 0 linear from b0(4), column 1 a
    // spline on quantile knots (minimum and maximum included) from b0(5)
    const zelreg full = table[0].build(b0);
    EXPECT_TRUE(arma::approx_equal(full.beta0ls(1), arma::vec{7, 8}, "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(full.A0invls(1), W0.t() * W0 / double(n), "absdiff", 1e-12));
    EXPECT_DOUBLE_EQ(full.beta0ls(2)(0), 9);
    EXPECT_NEAR(arma::as_scalar(full.A0invls(2)), arma::dot(W.col(0), W.col(0)) / double(n), 1e-12);
    // With W0 present, Kls runs one behind the blocks: Kls(1) belongs to column 0, which is block
    // 2, and Kls(2) to column 1, which is block 3.
    EXPECT_EQ(full.Kls(1).n_elem, 0u);
    rh::assign("w", arma::vec(W.col(1)));
    EXPECT_TRUE(arma::approx_equal(full.Kls(2), rh::vec("quantile(w, seq(0, 1, length.out = 5))"),
                                   "absdiff", 1e-14));
    EXPECT_EQ(full.Kls(2)(0), W.col(1).min());
    EXPECT_EQ(full.Kls(2)(4), W.col(1).max());
    const zelsplinemakedat sw = makesplinedat_(W.col(1), full.Kls(2), 1, 0, 1);
    EXPECT_TRUE(arma::approx_equal(full.Xls(3), sw.Z, "absdiff", 0));
    // The covariate spline follows the same rule as the cutoff spline: its two prior values are
    // the leading entries of D g and the other entries are 0. With 5 knots the reduced block has 4
    // coefficients.
    EXPECT_LT(arma::abs(sw.Dfwd * full.beta0ls(3) - arma::vec{10, 11, 0, 0}).max(), 1e-10);

    // without W0 the first column's value is b0(2); the whole-W block's mean is b0(2..3)
    const zelreg cols = table[1].build(b0);
    EXPECT_DOUBLE_EQ(cols.beta0ls(1)(0), 7);
    const zelreg whole = table[2].build(b0);
    EXPECT_TRUE(arma::approx_equal(whole.beta0ls(1), arma::vec{7, 8}, "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(whole.A0invls(1), W.t() * W / double(n), "absdiff", 1e-12));

    // W without columns gives the blocks before it only
    const zelreg empty = makebasisdatOUrddna_(s.z0, s.z1, s.tau, W0, arma::mat(n, 0), s.m,
                                              arma::Col<int>(), arma::Col<int>(), b0);
    ASSERT_EQ(empty.kf.n_elem, 2u);
    EXPECT_EQ(empty.Kls.n_elem, 1u);
    EXPECT_TRUE(
        arma::approx_equal(empty.A0inv_, blockdiag_(spline.A0inv_, full.A0invls(1)), "absdiff", 0));
}

TEST(SplinesAcrossCutoff, Refusals) {
    // 40 + 30 observations make 70 rows. W below matches this, and the 69-row matrix misses it by
    // one.
    const sides s = draw(40, 30);
    // Long enough for the cases that pass it, so a refusal there comes from the argument under
    // test and not from missing prior values.
    const arma::vec b0 = {0, 0, 0, 0, 0};
    const arma::mat W(70, 1, arma::fill::randn);
    // The third member is a fragment of the expected message. Checking it keeps a case from
    // passing because some other argument was refused.
    const struct {
        const char* what;
        std::function<void()> f;
        const char* says;
    } table[] = {
        {"m too short", [&] { makebasisdatOUrddna_(s.z0, s.z1, s.tau, arma::Col<int>{5}, b0); },
         "m needs"},
        {"no left observation", [&] { makebasisdatOUrddna_(arma::vec(), s.z1, s.tau, s.m, b0); },
         "both sides"},
        {"b0 too short", [&] { makebasisdatOUrddna_(s.z0, s.z1, s.tau, s.m, arma::vec{1}); },
         "prior values"},
        {"W rows", [&] { makebasisdatOUrddna_(s.z0, s.z1, s.tau, arma::mat(69, 1), s.m, b0); },
         "W has 69 rows"},
        {"nknots too short",
         [&] {
             makebasisdatOUrddna_(s.z0, s.z1, s.tau, W, s.m, arma::Col<int>(), arma::Col<int>(),
                                  b0);
         },
         "nknots"},
        {"no value for a linear column",
         [&] {
             // The two values go to the cutoff spline. The linear column, chosen by the count of
             // 3, then has no third value to take.
             makebasisdatOUrddna_(s.z0, s.z1, s.tau, W, s.m, arma::Col<int>{3}, arma::Col<int>{0},
                                  arma::vec{0, 0});
         },
         "prior values"},
    };
    // A builder that does not throw yields "", where no fragment is found, so it fails too. The
    // streamed text is evaluated only on failure, so the builder then runs a second time for the
    // message.
    for (const auto& c : table)
        EXPECT_NE(thrown(c.f).find(c.says), std::string::npos) << c.what << ": " << thrown(c.f);
}

namespace {

// Two designs and the observations for the 2 x 2 cells, indexed (side, group) as filled by
// drawcells. For a given cell the rows of A and B match the length of z.
struct cells {
    arma::field<arma::mat> A, B;
    arma::field<arma::vec> z;
};

cells drawcells() {
    rh::set_seed(53);
    cells c;
    c.A.set_size(2, 2);
    c.B.set_size(2, 2);
    c.z.set_size(2, 2);
    // The four sizes differ, so a swapped cell changes the row blocks. They sum to 60 + 50 + 70 +
    // 40 = 220.
    const int sizes[2][2] = {{60, 50}, {70, 40}};  // [side][group]
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            const std::string nij = std::to_string(sizes[i][j]);
            c.z(i, j) = rh::vec(i == 0 ? "runif(" + nij + ", -1, 0)" : "runif(" + nij + ", 0, 1)");
            // An intercept and three normal columns give the four columns the builder insists on.
            // z, A and B come from one stream, so their order fixes the data.
            c.A(i, j) = rh::mat("cbind(1, matrix(rnorm(3 * " + nij + "), ncol = 3))");
            c.B(i, j) = rh::mat("cbind(1, matrix(rnorm(3 * " + nij + "), ncol = 3))");
        }
    return c;
}

// The default b0 holds four means for the cell design and two leading values for the spline. The
// cutoff is 0, which matches the ranges drawn for the two sides.
zelreg buildcells(const cells& c, const arma::vec& b0 = {1, 2, 3, 4, 0.5, -0.5}) {
    return makebasisdatgpriorrddcna_(c.A, c.B, c.z, 0.0, arma::Col<int>{4, 4}, b0);
}

}  // namespace

TEST(SplinesCellDesign, LayoutAndGPriors) {
    const cells c = drawcells();
    const zelreg r = buildcells(c);
    const arma::uword n = 220;
    ASSERT_EQ(r.kf.n_elem, 2u);
    EXPECT_EQ(r.kf(0), 4);
    const arma::vec& K = r.Kls(0);
    EXPECT_EQ(arma::accu(K == 0.0), 1u);
    // The spline enters in reduced form, with one column fewer than its knots, since the cell
    // designs already carry an intercept.
    EXPECT_EQ(r.kf(1), int(K.n_elem) - 1);
    // This builder leaves X empty. The full designs are XA and XB, which share the spline columns
    // held in W.
    EXPECT_EQ(r.X.n_elem, 0u);
    // rows in cell order (0,0), (1,0), (0,1), (1,1)
    const arma::vec zcellorder = arma::join_cols(arma::join_cols(c.z(0, 0), c.z(1, 0)),
                                                 arma::join_cols(c.z(0, 1), c.z(1, 1)));
    const zelsplinemakedat sp = makesplinedat_(zcellorder, K, 1, 0, 1);
    EXPECT_TRUE(arma::approx_equal(r.W, sp.Z, "absdiff", 1e-14));
    // The first design takes A in cells (0,0) and (1,1) and B in the other two, while the second
    // takes B throughout. XA and XB can therefore differ only in rows 0-59 and 180-219.
    const arma::mat first = arma::join_cols(arma::join_cols(c.A(0, 0), c.B(1, 0)),
                                            arma::join_cols(c.B(0, 1), c.A(1, 1)));
    const arma::mat second = arma::join_cols(arma::join_cols(c.B(0, 0), c.B(1, 0)),
                                             arma::join_cols(c.B(0, 1), c.B(1, 1)));
    EXPECT_TRUE(arma::approx_equal(r.XA, arma::join_rows(first, r.W), "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(r.XB, arma::join_rows(second, r.W), "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(r.Xls(0), first, "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(r.XAls(1, 0), r.XA.rows(60, 129), "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(r.XBls(0, 1), r.XB.rows(130, 179), "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(r.XAls(1, 1), r.XA.rows(180, 219), "absdiff", 0));
    // g-priors from the first design and the spline, divisor n; XB enters none
    const arma::mat G0 = first.t() * first / double(n), G1 = r.W.t() * r.W / double(n);
    EXPECT_LT(arma::abs(r.A0inv_ - blockdiag_(G0, G1)).max(), 1e-12);
    EXPECT_LT(arma::abs(r.A0_ * r.A0inv_ - arma::eye(4 + r.kf(1), 4 + r.kf(1))).max(), 1e-8);
    // spline mean: D g starts with b0(4), b0(5), then zeros
    arma::vec e(r.kf(1), arma::fill::zeros);
    e(0) = 0.5;
    e(1) = -0.5;
    EXPECT_TRUE(arma::approx_equal(r.beta0ls(0), arma::vec{1, 2, 3, 4}, "absdiff", 0));
    EXPECT_LT(arma::abs(sp.Dfwd * r.beta0ls(1) - e).max(), 1e-10);
    for (arma::uword b = 0; b < 2; ++b) expectproperblock(r, b);

    // the off-diagonal cells of Acells and values after b0(5) are not read
    cells other = c;
    other.A(1, 0).fill(7);
    // A 3 x 2 matrix fits neither the 50 rows of that cell nor the required four columns. The
    // build still succeeds, so the cell is not even checked for shape.
    other.A(0, 1) = arma::mat(3, 2);
    const zelreg same = buildcells(other, {1, 2, 3, 4, 0.5, -0.5, 9, 9});
    EXPECT_TRUE(arma::approx_equal(same.XA, r.XA, "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(same.A0_, r.A0_, "absdiff", 0));
    EXPECT_TRUE(arma::approx_equal(same.beta0r_, r.beta0r_, "absdiff", 0));
}

TEST(SplinesCellDesign, RefusesCellDesignsWithoutFourColumns) {
    const cells c = drawcells();
    for (arma::uword cols : {3u, 5u}) {
        cells wide = c;
        // The 40 rows fit cell (1,1), so the column count is the only thing wrong. Both 3 and 5
        // are tried because the builder wants exactly four, not at least four.
        wide.A(1, 1) = arma::mat(40, cols, arma::fill::randn);
        EXPECT_NE(thrown([&] {
                      buildcells(wide);
                  }).find("Acells(1,1) has " + std::to_string(cols) + " columns; exactly 4"),
                  std::string::npos);
        cells wideb = c;
        wideb.B(0, 1) = arma::mat(50, cols, arma::fill::randn);
        EXPECT_NE(thrown([&] { buildcells(wideb); }).find("Bcells(0,1)"), std::string::npos);
    }
    cells empty = c;
    // Empties z for one cell while its designs keep their rows. The message must name the cell, so
    // the missing observations are reported and not a row mismatch.
    empty.z(1, 0).reset();
    EXPECT_NE(thrown([&] { buildcells(empty); }).find("zcells(1,0) holds no observation"),
              std::string::npos);
    EXPECT_NE(thrown([&] {
                  // Six values are needed, four for the cell design and two for the spline, so
                  // five is one short.
                  buildcells(c, {1, 2, 3, 4, 5});
              }).find("prior values"),
              std::string::npos);
}
