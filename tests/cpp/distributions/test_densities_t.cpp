/*
 * Checks Student t log-densities in a chain of references. The scalar form is first compared with
 * R's dt, and the multivariate form with an R formula built from lgamma and the log determinant.
 * The agreed scalar or single-vector form then becomes the reference for the column, matrix and
 * component forms, so a fault in it would show up in the later tests as well. Wrong sizes are
 * checked through the text of the error raised. The last tests cover very large degrees of
 * freedom, where other formulas take over.
 */
#include "densities_check.h"
#include <cfloat>

using dcheck::contains;
using dcheck::error_of;
using dcheck::expect_close;
using dcheck::expect_same;

namespace {

// Multivariate t log-density with inverse scale P, in R.
double r_mvt(const arma::vec& x, const arma::vec& mu, const arma::mat& P, double nu) {
    // The formula below reads these four names, so they must be assigned before it is evaluated.
    rh::assign("x", x);
    rh::assign("mu", mu);
    rh::assign("P", P);
    rh::assign("nu", nu);
    // P is an inverse scale, so its log determinant enters with a plus sign. R's determinant()
    // returns the modulus on the log scale by default, and drop() turns the 1x1 quadratic form
    // into a number.
    return rh::num(
        "local({ k <- length(x); d <- x - mu; lgamma((nu + k) / 2) - lgamma(nu / 2) - "
        "k / 2 * log(nu * pi) + 0.5 * determinant(P)$modulus - "
        "(nu + k) / 2 * log1p(drop(t(d) %*% P %*% d) / nu) })");
}

// Symmetric and positive definite: the leading minors are 2, 2.91 and 2.251.
const arma::mat P3 = {{2.0, 0.3, -0.4}, {0.3, 1.5, 0.2}, {-0.4, 0.2, 0.9}};

}  // namespace

TEST(DensitiesT, CauchyAtItsCentre) {
    // With nu = 1 the density at the centre is 1/pi, so its log is about -1.1447. The bound allows
    // two units in the last place at that size.
    EXPECT_NEAR(pdft1_(0.0, 0.0, 1.0, 1.0), -std::log(M_PI), 5e-16);
}

TEST(DensitiesT, ScalarMatchesRDtOnGridWithTails) {
    const arma::vec z = {-1e4, -60, -5, -1, 0, 0.3, 2, 25, 1e3};
    for (double nu : {0.5, 1.0, 4.0, 30.0, 200.0})
        for (double s2 : {1.0, 0.04, 25.0}) {
            const double mu = 1.5;
            // The grid is laid out in standard deviations, so the tails are equally far out for
            // each variance: z = 25 with s2 = 0.04 gives x = 1.5 + 25 * 0.2 = 6.5.
            const arma::vec x = mu + z * std::sqrt(s2);
            rh::assign("x", x);
            rh::assign("nu", nu);
            rh::assign("s2", s2);
            // dt is the density of the standardised variable; subtracting log(sqrt(s2)) accounts
            // for the change of scale. The R text repeats 1.5, which must stay equal to mu.
            const arma::vec want = rh::vec("dt((x - 1.5) / sqrt(s2), nu, log = TRUE) - log(sqrt(s2))");
            arma::vec got(x.n_elem), prec(x.n_elem);
            for (arma::uword i = 0; i < x.n_elem; ++i) {
                got(i) = pdft1_(x(i), mu, s2, nu);
                // This form takes a precision, hence 1 / s2.
                prec(i) = pdfmvt1_(x(i), mu, 1 / s2, nu);
            }
            expect_close(got, want, 1e-12, "pdft1_");
            expect_close(prec, got, 1e-13, "scalar pdfmvt1_");
        }
}

TEST(DensitiesT, ColumnFormsEqualTheScalarForm) {
    const arma::vec x = {-40, -2, 0, 0.5, 3, 100}, mu = {0, 1, -1, 0.5, 2, -3};
    const double s2 = 2.25, nu = 3.5;
    arma::vec want(x.n_elem), wantv(x.n_elem), wants(x.n_elem);
    const arma::vec s2v = {1, 0.5, 2, 4, 9, 0.01};
    for (arma::uword i = 0; i < x.n_elem; ++i) {
        want(i) = pdft1_(x(i), mu(i), s2, nu);
        wantv(i) = pdft1_(x(i), 0.7, s2, nu);
        wants(i) = pdft1_(x(i), mu(i), s2v(i), nu);
    }
    // A common variance must reproduce the scalar results without a tolerance; the form with one
    // variance per element is allowed 1e-14.
    expect_same(pdft1vv_(x, mu, s2, nu), want, "pdft1vv_");
    expect_same(pdft1_(x, mu, s2, nu), want, "column pdft1_");
    expect_same(pdft1v_(x, 0.7, s2, nu), wantv, "pdft1v_");
    expect_close(pdft1vvv_(x, mu, s2v, nu), wants, 1e-14, "pdft1vvv_");
    // The expected text names the operation that fails: a short mu stops at x - mu, while a short
    // variance column gets past that and stops at the division.
    EXPECT_TRUE(contains(error_of([&] { pdft1vv_(x, mu.head(3), s2, nu); }), "subtraction"));
    EXPECT_TRUE(contains(error_of([&] { pdft1vvv_(x, mu, s2v.head(2), nu); }), "element-wise division"));
    // A zero or negative variance yields NaN, not an exception.
    EXPECT_TRUE(std::isnan(pdft1_(1.0, 0.0, 0.0, 3.0)));
    EXPECT_TRUE(std::isnan(pdft1_(1.0, 0.0, -1.0, 3.0)));
}

TEST(DensitiesT, ComponentColumnsOnAScalarPoint) {
    const double y = 0.8, mu = -0.2, h = 2.0;
    const arma::rowvec lam = {1.0, 0.25, 3.0};
    // Two entries more than lam has: the length of lam sets the number of components, and the
    // surplus is ignored.
    const arma::vec nu = {2, 5, 30, 99, 99};
    const arma::rowvec mus = {0.0, 1.0, -2.0};
    const arma::vec got = pdfmvt2_(y, mu, h, lam, nu);
    const arma::vec gotr = pdfmvt2r_(y, mus, h, lam, nu);
    ASSERT_EQ(got.n_elem, 3u);
    ASSERT_EQ(gotr.n_elem, 3u);
    for (arma::uword j = 0; j < 3; ++j) {
        // Component j has precision h * lam(j), so the variances here are 0.5, 0.5 / 0.25 = 2 and
        // 0.5 / 3.
        EXPECT_EQ(got(j), pdft1_(y, mu, (1 / h) / lam(j), nu(j)));
        EXPECT_EQ(gotr(j), pdft1_(y, mus(j), (1 / h) / lam(j), nu(j)));
    }
    // Too few nu or mu entries must raise an error, not shorten the result.
    EXPECT_TRUE(contains(error_of([&] { pdfmvt2_(y, mu, h, lam, nu.head(2)); }), "bounds"));
    EXPECT_TRUE(contains(error_of([&] { pdfmvt2r_(y, mus.head(2), h, lam, nu); }), "bounds"));
    EXPECT_EQ(pdfmvt2_(y, mu, h, arma::rowvec(), arma::vec()).n_elem, 0u);
}

TEST(DensitiesT, MultivariateMatchesRFormula) {
    const arma::vec x = {0.5, -1.0, 2.0}, mu = {0.0, 0.3, -0.2};
    for (double nu : {1.0, 4.5, 50.0}) {
        const double want = r_mvt(x, mu, P3, nu);
        EXPECT_NEAR(pdfmvt1_(x, mu, P3, nu), want, 1e-12);
        // Matrix forms, three cases.
        const arma::mat X = arma::join_rows(x, 2 * x, -x), M = arma::join_rows(mu, mu, 3 * mu);
        const arma::vec col = pdfmvt1_(X, M, P3, nu);
        const arma::vec cola = pdfmvt1a_(X, M, P3, nu);
        ASSERT_EQ(col.n_elem, 3u);
        for (arma::uword j = 0; j < 3; ++j) {
            // Column j of X is paired with column j of M. pdfmvt1_ must equal its single-vector
            // form exactly, whereas pdfmvt1a_ may differ by rounding.
            EXPECT_EQ(col(j), pdfmvt1_(arma::vec(X.col(j)), arma::vec(M.col(j)), P3, nu));
            EXPECT_NEAR(cola(j), col(j), 1e-13);
        }
    }
    // k = 1 agrees with the scalar precision form.
    EXPECT_NEAR(pdfmvt1_(arma::vec{1.3}, arma::vec{0.2}, dcheck::m11(2.5), 3.0),
                pdfmvt1_(1.3, 0.2, 2.5, 3.0), 1e-14);
    // With k = 0 the two lgamma terms cancel and the others vanish, leaving a log-density of 0.
    EXPECT_EQ(pdfmvt1_(arma::vec(), arma::vec(), arma::mat(), 3.0), 0.0);
    EXPECT_TRUE(contains(error_of([&] { pdfmvt1_(x, mu.head(2), P3, 3.0); }), "subtraction"));
    EXPECT_TRUE(contains(error_of([&] { pdfmvt1_(x, mu, arma::mat(2, 2, arma::fill::eye), 3.0); }),
                         "matrix multiplication"));
    // -P3 is negative definite; an error is required but its wording is left open.
    EXPECT_FALSE(error_of([&] { pdfmvt1_(x, mu, -P3, 3.0); }).empty());
    EXPECT_EQ(pdfmvt1_(arma::mat(3, 0), arma::mat(3, 0), P3, 3.0).n_elem, 0u);
}

TEST(DensitiesT, MultivariateComponents) {
    const arma::vec y = {0.5, -1.0, 2.0}, mu = {0.0, 0.3, -0.2};
    const arma::rowvec lam = {1.0, 0.3, 4.0};
    const arma::vec nu = {3, 8, 1.5};
    const arma::vec got = pdfmvt2_(y, mu, P3, lam, nu);
    ASSERT_EQ(got.n_elem, 3u);
    for (arma::uword j = 0; j < 3; ++j)
        EXPECT_NEAR(got(j), pdfmvt1_(y, mu, lam(j) * P3, nu(j)), 1e-13);
    // A short nu is caught here by a vector operation, not by an element access as in the
    // scalar-point form.
    EXPECT_TRUE(contains(error_of([&] { pdfmvt2_(y, mu, P3, lam, nu.head(2)); }),
                         "element-wise division"));
}

// The large-nu forms take over at tdist::largedf: there the direct formula,
// still accurate, and the asymptotic series agree; just below it the direct
// formula is used as before.
TEST(DensitiesT, LargeDegreesOfFreedomFormsAgreeAtTheSwitch) {
    // The largest double below the switch, so the two sides differ by one rounding step and any
    // visible jump comes from the change of formula.
    const double v = tdist::largedf, below = std::nextafter(v, 0.0);
    const auto ratio = [](double x) { return lngamma_((1 + x) * 0.5) - lngamma_(0.5 * x); };
    const auto lnconst = [&](double x) { return ratio(x) - std::log(x * M_PI) * 0.5; };
    EXPECT_NEAR(tdist::halfgammaratio(v) / ratio(v), 1.0, 1e-12);
    EXPECT_NEAR(tdist::lnconst(v) / lnconst(v), 1.0, 1e-12);
    // Below the switch the results must be identical to the direct formula, not merely close.
    EXPECT_EQ(tdist::halfgammaratio(below), ratio(below));
    EXPECT_EQ(tdist::lnconst(below), lnconst(below));
    const double x = 1.7, mu = 0.2, s2 = 0.8;
    EXPECT_NEAR(pdft1_(x, mu, s2, v) / pdft1_(x, mu, s2, below), 1.0, 1e-12);
}

// For large nu, log t = log N(x; mu, s2) + (q^2 - 2q - 1)/(4 nu) + O(q^3/nu^2),
// q = (x - mu)^2/s2; the direct formula lost up to 1e-4 at nu = 1e12 and gave
// NaN at the largest double.
TEST(DensitiesT, LargeDegreesOfFreedomApproachTheNormal) {
    const double mu = 0.4;
    for (double nu : {1e10, 1e12, 1e13, 1e15, 1e16, 1e20, 1e100, 1e300, DBL_MAX})
        for (double s2 : {0.04, 1.0, 25.0})
            for (double z : {0.0, 0.3, -2.0, 25.0}) {
                const double x = mu + z * std::sqrt(s2), q = z * z;
                // The correction term matters at the low end: z = 25 gives q = 625, and at nu =
                // 1e10 the term is about 9.7e-6, far above the bound of 6.3e-9. At DBL_MAX the
                // product 4 * nu overflows to infinity and the term becomes 0.
                const double want = -0.5 * std::log(2 * M_PI * s2) - 0.5 * q +
                                    (q * q - 2 * q - 1) / (4 * nu);
                const std::string info = "nu " + std::to_string(nu) + ", s2 " +
                                         std::to_string(s2) + ", z " + std::to_string(z);
                EXPECT_NEAR(pdft1_(x, mu, s2, nu), want, 1e-11 * (1 + q)) << info;
                EXPECT_NEAR(pdfmvt1_(x, mu, 1 / s2, nu), want, 1e-11 * (1 + q)) << info;
            }
}

TEST(DensitiesT, LargeDegreesOfFreedomColumnFormsEqualTheScalarForm) {
    const arma::vec x = {-40, -2, 0, 0.5, 3, 100}, mu = {0, 1, -1, 0.5, 2, -3};
    const arma::vec s2v = {1, 0.5, 2, 4, 9, 0.01};
    const double s2 = 2.25;
    for (double nu : {tdist::largedf, 1e14, 1e300, DBL_MAX}) {
        arma::vec want(x.n_elem), wants(x.n_elem);
        for (arma::uword i = 0; i < x.n_elem; ++i) {
            want(i) = pdft1_(x(i), mu(i), s2, nu);
            wants(i) = pdft1_(x(i), mu(i), s2v(i), nu);
        }
        // The scalar results serve as the reference, so they must be finite before the column
        // forms are compared with them.
        ASSERT_TRUE(want.is_finite());
        expect_same(pdft1_(x, mu, s2, nu), want, "column pdft1_");
        expect_close(pdft1vvv_(x, mu, s2v, nu), wants, 1e-14, "pdft1vvv_");
    }
}
