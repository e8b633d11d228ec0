/*
 * Checks univariate normal log densities, plain and truncated, against R and across their scalar,
 * column and matrix overloads. Scalar results are checked first and then serve as the reference
 * for the other overloads. The truncated tests place bounds far into the tails, where a
 * probability formed as a plain difference would round to 0 and its log would be infinite. Further
 * tests cover degenerate variances, empty shapes, the order in which size errors appear, and
 * vectors long enough for threaded evaluation, where Student t and gamma forms join in.
 */
#include "densities_check.h"

#include <functional>
#include <vector>

using dcheck::contains;
using dcheck::error_of;
using dcheck::expect_close;
using dcheck::expect_same;

namespace {

// A grid of (x, mu, s2) cases reaching 40 standard deviations out.
struct NormalGrid {
    // Row i of the three columns is one case, so they grow together and keep equal lengths.
    arma::vec x, mu, s2;
    // Gives 3 * 4 * 8 = 96 rows. The values in xs are in standard deviations and are converted to
    // points: m = 7, v = 9 and z = 3 give x = 7 + 3 * 3 = 16.
    NormalGrid() {
        const arma::vec xs = {-40, -9.5, -1, 0, 0.25, 3, 12, 40};
        const arma::vec ms = {0, -2.5, 7};
        const arma::vec vs = {1, 0.01, 9, 1e4};
        for (double m : ms)
            for (double v : vs)
                for (double z : xs) {
                    x.resize(x.n_elem + 1);
                    mu.resize(mu.n_elem + 1);
                    s2.resize(s2.n_elem + 1);
                    x(x.n_elem - 1) = m + z * std::sqrt(v);
                    mu(mu.n_elem - 1) = m;
                    s2(s2.n_elem - 1) = v;
                }
    }
    // Kept apart from the constructor, so a test that needs no R values can build the grid without
    // replacing R variables.
    void to_r() const {
        rh::assign("x", x);
        rh::assign("mu", mu);
        rh::assign("s2", s2);
    }
};

}  // namespace

TEST(DensitiesNormal, StandardNormalAtZeroAndItsForms) {
    // At zero the quadratic term vanishes and -log(2 pi)/2 is left.
    EXPECT_EQ(pdfn1_(0.0), -0.9189385332046727);
    EXPECT_EQ(pdfnor1_(0.0, 0.0, 1.0), -0.9189385332046727);
    const arma::vec v = {-38, -1.5, 0, 2, 37};
    arma::vec want(v.n_elem);
    for (arma::uword i = 0; i < v.n_elem; ++i) want(i) = pdfn1_(v(i));
    rh::assign("v", v);
    expect_close(want, rh::vec("dnorm(v, log = TRUE)"));
    expect_same(pdfn1_(v), want);
    expect_same(pdfn1_(arma::rowvec(v.t())), want.t());
    // Five values joined to themselves make 10, which fill a 5 x 2 matrix with two equal columns.
    const arma::mat V = arma::reshape(arma::vec(arma::join_cols(v, v)), 5, 2);
    expect_same(pdfn1_(V), arma::join_rows(want, want));
}

TEST(DensitiesNormal, ScalarMatchesRDnormOnGridWithTails) {
    NormalGrid g;
    g.to_r();
    const arma::vec want = rh::vec("dnorm(x, mu, sqrt(s2), log = TRUE)");
    arma::vec got(g.x.n_elem);
    for (arma::uword i = 0; i < g.x.n_elem; ++i) got(i) = pdfnor1_(g.x(i), g.mu(i), g.s2(i));
    expect_close(got, want);
    // Against the standard form: pdfn1_(z) - log sd.
    for (arma::uword i = 0; i < g.x.n_elem; ++i) {
        const double sd = std::sqrt(g.s2(i));
        // The allowance is relative to the value, with a small absolute part so that it does not
        // shrink to nothing when the log density is close to 0.
        EXPECT_NEAR(got(i), pdfn1_((g.x(i) - g.mu(i)) / sd) - std::log(sd), 1e-13 * std::abs(got(i)) + 1e-14);
    }
}

TEST(DensitiesNormal, EveryFormEqualsTheScalarForm) {
    NormalGrid g;
    const arma::uword n = g.x.n_elem;
    // The three references differ in what varies: everything, everything but the variance, and
    // everything but the point.
    arma::vec scalar(n), common(n), atpoint(n);
    for (arma::uword i = 0; i < n; ++i) {
        scalar(i) = pdfnor1_(g.x(i), g.mu(i), g.s2(i));
        common(i) = pdfnor1_(g.x(i), g.mu(i), 2.5);
        atpoint(i) = pdfnor1_(1.5, g.mu(i), g.s2(i));
    }
    expect_same(pdfnor1_(g.x, g.mu, g.s2), scalar, "col col col");
    expect_same(pdfnor1_(g.x, g.mu, 2.5), common, "col col double");
    expect_same(pdfnor1_(1.5, g.mu, g.s2), atpoint, "double col col");
    // The 96 cases split into two columns of 48, so the matrices hold the same cases in
    // column-major order and the expected values can be reshaped alike.
    const arma::mat X = arma::reshape(g.x, n / 2, 2), M = arma::reshape(g.mu, n / 2, 2),
                    S2 = arma::reshape(g.s2, n / 2, 2);
    expect_same(pdfnor1_(X, M, S2), arma::reshape(scalar, n / 2, 2), "mat mat mat");
    expect_same(pdfnor1_(X, M, 2.5), arma::reshape(common, n / 2, 2), "mat mat double");

    // A column beside a matrix is repeated in every column.
    const arma::vec c = M.col(0);
    const arma::vec p = X.col(1);
    arma::mat wantXc(n / 2, 2), wantpM(n / 2, 2), wantpM2(n / 2, 2);
    for (arma::uword j = 0; j < 2; ++j)
        for (arma::uword i = 0; i < n / 2; ++i) {
            // The mean or the point is indexed by row alone where the overload takes a column in
            // its place.
            wantXc(i, j) = pdfnor1_(X(i, j), c(i), 2.5);
            wantpM(i, j) = pdfnor1_(p(i), M(i, j), S2(i, j));
            wantpM2(i, j) = pdfnor1_(p(i), M(i, j), 2.5);
        }
    expect_same(pdfnor1_(X, c, 2.5), wantXc, "mat col double");
    expect_same(pdfnor1_(p, M, S2), wantpM, "col mat mat");
    expect_same(pdfnor1_(p, M, 2.5), wantpM2, "col mat double");
}

// pdfnor11_ takes the precision h where pdfnor1_ takes the variance 1 / h. For h = 40 the variance
// is 0.025, and the two routes may round differently, so a relative tolerance is used.
TEST(DensitiesNormal, PrecisionFormAgreesWithVarianceForm) {
    const arma::vec x = {-30, -1, 0, 2, 25}, mu = {0, 1, -1, 2, 3};
    for (double h : {0.01, 1.0, 40.0}) {
        arma::vec want(x.n_elem);
        for (arma::uword i = 0; i < x.n_elem; ++i) want(i) = pdfnor1_(x(i), mu(i), 1 / h);
        expect_close(pdfnor11_(x, mu, h), want, 1e-14);
    }
    EXPECT_TRUE(contains(error_of([&] { pdfnor11_(x, arma::vec(2, arma::fill::zeros), 1.0); }),
                         "subtraction"));
}

// For a zero variance, -log(0)/2 is +inf and the quadratic term is -inf, or 0/0 at the mean;
// either way the sum is NaN. A negative variance gives NaN through the log. With an infinite
// variance the quadratic term is 0 and -log(inf)/2 gives -inf.
TEST(DensitiesNormal, DegenerateVariancesAndEmptyInput) {
    EXPECT_TRUE(std::isnan(pdfnor1_(1.0, 0.0, 0.0)));
    EXPECT_TRUE(std::isnan(pdfnor1_(0.0, 0.0, 0.0)));
    EXPECT_TRUE(std::isnan(pdfnor1_(0.0, 0.0, -1.0)));
    EXPECT_EQ(pdfnor1_(1.0, 0.0, R_PosInf), R_NegInf);
    EXPECT_EQ(pdfnor1_(arma::vec(), arma::vec(), arma::vec()).n_elem, 0u);
    const arma::mat E = pdfnor1_(arma::mat(0, 3), arma::mat(0, 3), 1.0);
    EXPECT_EQ(E.n_rows, 0u);
    EXPECT_EQ(E.n_cols, 3u);
}

TEST(DensitiesNormal, SizeErrorsNameTheFirstFailingOperation) {
    const arma::vec x3(3, arma::fill::ones), x2(2, arma::fill::ones);
    // The call is stored and run later inside error_of, so building the table throws nothing. It
    // captures its matrices by reference, and they must outlive the table.
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* op;
    };
    const arma::mat X(3, 2, arma::fill::ones);
    // The point minus the mean is formed before the division by the variance. When both steps have
    // wrong sizes, as with x of 2, mu of 3 and s2 of 2, the subtraction is the one reported.
    const std::vector<Case> cases = {
        {"mat col: mu too short", [&] { pdfnor1_(X, x2, 1.0); }, "subtraction"},
        {"col: s2 too short", [&] { pdfnor1_(x3, x3, x2); }, "element-wise division"},
        {"col: x too short first", [&] { pdfnor1_(x2, x3, x2); }, "subtraction"},
        {"double col col", [&] { pdfnor1_(1.0, x3, x2); }, "element-wise division"},
        {"truncated bound", [&] { pdfnor1an_(x3, x3, x3, x2); }, "subtraction"},
    };
    for (const Case& c : cases) EXPECT_TRUE(contains(error_of(c.call), c.op)) << c.name;
}

// The truncated forms against R's own pnorm, far into the tails where
// 1 - Phi and Phi round to 0 or 1.
TEST(DensitiesNormal, TruncatedBelowMatchesRFarInTheTail) {
    // Bounds in standard deviations from the mean. From about 8.3 upwards the rounded probability
    // is 1, so log(1 - Phi) would be log(0), although the true log tail is finite: near 60 it is
    // about -1805.
    const arma::vec za = {-40, -3, -0.5, 0, 1, 8.3, 9, 15, 30, 38, 60};
    for (double mu : {0.0, 3.0}) {
        for (double s2 : {1.0, 0.25}) {
            const double sd = std::sqrt(s2);
            const arma::vec a = mu + za * sd;
            // The point lies a tenth of a standard deviation inside the bound, so the density and
            // the tail probability are of similar size on the log scale and largely cancel.
            const arma::vec x = a + 0.1 * sd;
            rh::assign("a", a);
            rh::assign("x", x);
            rh::assign("mu", mu);
            rh::assign("sd", sd);
            // R computes the upper tail directly on the log scale, so this reference does not pass
            // through 1 - Phi or underflow.
            const arma::vec want = rh::vec(
                "dnorm(x, mu, sd, log = TRUE) - pnorm(a, mu, sd, lower.tail = FALSE, log.p = TRUE)");
            arma::vec got(a.n_elem);
            for (arma::uword i = 0; i < a.n_elem; ++i) {
                got(i) = pdfnor1an_(x(i), mu, s2, a(i));
                EXPECT_TRUE(std::isfinite(got(i))) << "za " << za(i);
            }
            expect_close(got, want, 1e-12);
            const arma::vec m(a.n_elem, arma::fill::value(mu)), v(a.n_elem, arma::fill::value(s2));
            expect_same(pdfnor1an_(x, m, v, a), got, "column form");
            // The inputs become matrices with one column, which lets the scalar results serve as
            // the expected matrix.
            expect_same(pdfnor1an_(arma::mat(x), arma::mat(m), arma::mat(v), arma::mat(a)), got,
                        "matrix form");
        }
    }
}

TEST(DensitiesNormal, TruncatedAboveMatchesRFarInTheTail) {
    // The mirror image of the test above: the far bounds are now negative, where the probability
    // below b underflows, as at -60.
    const arma::vec zb = {-60, -38, -30, -9, -1, 0, 0.5, 3, 40};
    // The R expression below repeats these numbers as literals, -1 and 2, so a change here has to
    // be made there as well.
    const double mu = -1.0, s2 = 4.0, sd = 2.0;
    const arma::vec b = mu + zb * sd;
    const arma::vec x = b - 0.3;
    rh::assign("b", b);
    rh::assign("x", x);
    const arma::vec want =
        rh::vec("dnorm(x, -1, 2, log = TRUE) - pnorm(b, -1, 2, log.p = TRUE)");
    arma::vec got(b.n_elem);
    for (arma::uword i = 0; i < b.n_elem; ++i) got(i) = pdfnor1na_(x(i), mu, s2, b(i));
    expect_close(got, want, 1e-12);
    EXPECT_TRUE(got.is_finite());
    const arma::vec m(b.n_elem, arma::fill::value(mu)), v(b.n_elem, arma::fill::value(s2));
    expect_same(pdfnor1na_(x, m, v, b), got, "column form");
    expect_same(pdfnor1na_(arma::mat(x), arma::mat(m), arma::mat(v), arma::mat(b)), got,
                "matrix form");
}

TEST(DensitiesNormal, TruncatedIntervalMatchesRInTheCentreAndTails) {
    // (za, zb) in standard units: central, one-sided, and narrow intervals far
    // out on either side where Phi(b) - Phi(a) cancels to 0.
    const arma::mat Z = {{-1, 1}, {-3, 0.5}, {0, 2}, {-40, 40}, {1, 1.5}, {8.5, 9},
                         {9, 10}, {20, 20.5}, {30, 35}, {-10, -9}, {-25, -24.9}, {-35, -1}};
    // The mean 2 and sd 0.9 also appear as literals in the R expression. Its test a > 2 asks on
    // which side of the mean the interval starts.
    const double mu = 2.0, s2 = 0.81, sd = 0.9;
    const arma::vec a = mu + Z.col(0) * sd, b = mu + Z.col(1) * sd;
    // The midpoint lies inside the interval in every case, including the narrow one from -25 to
    // -24.9.
    const arma::vec x = (a + b) / 2;
    rh::assign("a", a);
    rh::assign("b", b);
    rh::assign("x", x);
    // The probability from the tail in which the interval lies (no cancellation).
    const arma::vec want = rh::vec(
        "dnorm(x, 2, 0.9, log = TRUE) - log(ifelse(a > 2, "
        "pnorm(a, 2, 0.9, lower.tail = FALSE) - pnorm(b, 2, 0.9, lower.tail = FALSE), "
        "pnorm(b, 2, 0.9) - pnorm(a, 2, 0.9)))");
    arma::vec got(a.n_elem);
    for (arma::uword i = 0; i < a.n_elem; ++i) got(i) = pdfnor1ab_(x(i), mu, s2, a(i), b(i));
    expect_close(got, want, 1e-12);
    // A cancelled probability would show up as +inf; this states the requirement apart from the
    // comparison with R.
    EXPECT_TRUE(got.is_finite());
    const arma::vec m(a.n_elem, arma::fill::value(mu)), v(a.n_elem, arma::fill::value(s2));
    expect_same(pdfnor1ab_(x, m, v, a, b), got, "column form");
    expect_same(pdfnor1ab_(arma::mat(x), arma::mat(m), arma::mat(v), arma::mat(a), arma::mat(b)),
                got, "matrix form");
}

// Infinite bounds leave probability 1, whose log is 0, so the plain density must come back bit for
// bit. A bound at the mean leaves probability 0.5, and dividing by it adds log(2).
TEST(DensitiesNormal, TruncatedIdentities) {
    const double inf = R_PosInf;
    for (double x : {-3.0, 0.2, 5.0}) {
        const double p = pdfnor1_(x, 0.5, 2.0);
        EXPECT_EQ(pdfnor1ab_(x, 0.5, 2.0, -inf, inf), p);
        EXPECT_EQ(pdfnor1na_(x, 0.5, 2.0, inf), p);
        EXPECT_EQ(pdfnor1an_(x, 0.5, 2.0, -inf), p);
        const double half = pdfnor1_(x, 0.0, 1.0) + std::log(2.0);
        EXPECT_EQ(pdfnor1na_(x, 0.0, 1.0, 0.0), half);
        EXPECT_EQ(pdfnor1an_(x, 0.0, 1.0, 0.0), half);
    }
    // The point is not compared with the bounds.
    EXPECT_NEAR(pdfnor1ab_(3.0, 0.0, 1.0, -1.0, 1.0),
                pdfnor1_(3.0, 0.0, 1.0) - std::log(cdfn_(1.0) - cdfn_(-1.0)), 1e-14);
    // Probability 0: +inf; reversed interval: NaN.
    EXPECT_EQ(pdfnor1ab_(0.0, 0.0, 1.0, 1.0, 1.0), inf);
    // Repeats the empty interval at 50, where both probabilities are rounded to the end of their
    // range, and then at the infinities.
    EXPECT_EQ(pdfnor1ab_(0.0, 0.0, 1.0, 50.0, 50.0), inf);
    EXPECT_EQ(pdfnor1ab_(0.0, 0.0, 1.0, -inf, -inf), inf);
    EXPECT_EQ(pdfnor1ab_(0.0, 0.0, 1.0, inf, inf), inf);
    EXPECT_TRUE(std::isnan(pdfnor1ab_(0.0, 0.0, 1.0, 1.0, -1.0)));
    // The same reversal far out, where the probability has to come from the upper tails: the tail
    // beyond 9 is smaller than the one beyond 8, so an interval from 9 to 8 has negative mass and
    // its log is NaN.
    EXPECT_TRUE(std::isnan(pdfnor1ab_(0.0, 0.0, 1.0, 9.0, 8.0)));
    // An infinite lower bound leaves no mass above it, and minus the log of 0 is +inf; the next
    // line is the mirror case.
    EXPECT_EQ(pdfnor1an_(0.0, 0.0, 1.0, inf), inf);
    EXPECT_EQ(pdfnor1na_(0.0, 0.0, 1.0, -inf), inf);
    EXPECT_TRUE(std::isnan(pdfnor1an_(0.0, 0.0, 1.0, R_NaN)));
}

// From 240 elements Armadillo evaluates log and sqrt on several threads; the
// values stay those of the scalar forms.
TEST(DensitiesNormal, LongVectorsEqualTheScalarForms) {
    // 1500 is well above the threading threshold, so the whole-vector calls below take the
    // threaded path where it is enabled, while the scalar calls in the loop do not.
    const arma::uword n = 1500;
    // Keeping s2 positive, from 0.05 to 30, lets it serve as variance, as gamma point and, after
    // scaling or shifting, as rate and shape. The bound a lies 1 below x throughout, so the points
    // stay inside the truncated range.
    const arma::vec x = arma::linspace(-60, 60, n), mu = arma::linspace(-1, 2, n),
                    s2 = arma::linspace(0.05, 30, n), a = x - 1;
    arma::vec nor(n), tr(n), t(n), g(n), ig(n);
    for (arma::uword i = 0; i < n; ++i) {
        nor(i) = pdfnor1_(x(i), mu(i), s2(i));
        tr(i) = pdfnor1an_(x(i), mu(i), s2(i), a(i));
        t(i) = pdft1_(x(i), mu(i), 2.5, 3.5);
        g(i) = pdfg1_(s2(i), s2(i) + 1, 2 * s2(i));
        ig(i) = pdfig1_(s2(i), s2(i) + 1, 2 * s2(i));
    }
    expect_same(pdfnor1_(x, mu, s2), nor, "pdfnor1_");
    expect_same(pdfnor1an_(x, mu, s2, a), tr, "pdfnor1an_");
    expect_same(pdft1_(x, mu, 2.5, 3.5), t, "pdft1_");
    // The sums and products are wrapped in arma::vec so that the column overload receives real
    // columns and not unevaluated expressions.
    expect_same(pdfg1_(s2, arma::vec(s2 + 1), arma::vec(2 * s2)), g, "pdfg1_");
    expect_same(pdfig1vvv_(s2, arma::vec(s2 + 1), arma::vec(2 * s2)), ig, "pdfig1vvv_");
}
