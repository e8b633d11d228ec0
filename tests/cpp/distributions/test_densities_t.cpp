#include "densities_check.h"

using dcheck::contains;
using dcheck::error_of;
using dcheck::expect_close;
using dcheck::expect_same;

namespace {

// Multivariate t log-density with inverse scale P, in R.
double r_mvt(const arma::vec& x, const arma::vec& mu, const arma::mat& P, double nu) {
    rh::assign("x", x);
    rh::assign("mu", mu);
    rh::assign("P", P);
    rh::assign("nu", nu);
    return rh::num(
        "local({ k <- length(x); d <- x - mu; lgamma((nu + k) / 2) - lgamma(nu / 2) - "
        "k / 2 * log(nu * pi) + 0.5 * determinant(P)$modulus - "
        "(nu + k) / 2 * log1p(drop(t(d) %*% P %*% d) / nu) })");
}

const arma::mat P3 = {{2.0, 0.3, -0.4}, {0.3, 1.5, 0.2}, {-0.4, 0.2, 0.9}};

}  // namespace

TEST(DensitiesT, CauchyAtItsCentre) {
    EXPECT_NEAR(pdft1_(0.0, 0.0, 1.0, 1.0), -std::log(M_PI), 5e-16);
}

TEST(DensitiesT, ScalarMatchesRDtOnGridWithTails) {
    const arma::vec z = {-1e4, -60, -5, -1, 0, 0.3, 2, 25, 1e3};
    for (double nu : {0.5, 1.0, 4.0, 30.0, 200.0})
        for (double s2 : {1.0, 0.04, 25.0}) {
            const double mu = 1.5;
            const arma::vec x = mu + z * std::sqrt(s2);
            rh::assign("x", x);
            rh::assign("nu", nu);
            rh::assign("s2", s2);
            const arma::vec want = rh::vec("dt((x - 1.5) / sqrt(s2), nu, log = TRUE) - log(sqrt(s2))");
            arma::vec got(x.n_elem), prec(x.n_elem);
            for (arma::uword i = 0; i < x.n_elem; ++i) {
                got(i) = pdft1_(x(i), mu, s2, nu);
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
    expect_same(pdft1vv_(x, mu, s2, nu), want, "pdft1vv_");
    expect_same(pdft1_(x, mu, s2, nu), want, "column pdft1_");
    expect_same(pdft1v_(x, 0.7, s2, nu), wantv, "pdft1v_");
    expect_close(pdft1vvv_(x, mu, s2v, nu), wants, 1e-14, "pdft1vvv_");
    EXPECT_TRUE(contains(error_of([&] { pdft1vv_(x, mu.head(3), s2, nu); }), "subtraction"));
    EXPECT_TRUE(contains(error_of([&] { pdft1vvv_(x, mu, s2v.head(2), nu); }), "element-wise division"));
    EXPECT_TRUE(std::isnan(pdft1_(1.0, 0.0, 0.0, 3.0)));
    EXPECT_TRUE(std::isnan(pdft1_(1.0, 0.0, -1.0, 3.0)));
}

TEST(DensitiesT, ComponentColumnsOnAScalarPoint) {
    const double y = 0.8, mu = -0.2, h = 2.0;
    const arma::rowvec lam = {1.0, 0.25, 3.0};
    const arma::vec nu = {2, 5, 30, 99, 99};
    const arma::rowvec mus = {0.0, 1.0, -2.0};
    const arma::vec got = pdfmvt2_(y, mu, h, lam, nu);
    const arma::vec gotr = pdfmvt2r_(y, mus, h, lam, nu);
    ASSERT_EQ(got.n_elem, 3u);
    ASSERT_EQ(gotr.n_elem, 3u);
    for (arma::uword j = 0; j < 3; ++j) {
        EXPECT_EQ(got(j), pdft1_(y, mu, (1 / h) / lam(j), nu(j)));
        EXPECT_EQ(gotr(j), pdft1_(y, mus(j), (1 / h) / lam(j), nu(j)));
    }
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
            EXPECT_EQ(col(j), pdfmvt1_(arma::vec(X.col(j)), arma::vec(M.col(j)), P3, nu));
            EXPECT_NEAR(cola(j), col(j), 1e-13);
        }
    }
    // k = 1 agrees with the scalar precision form.
    EXPECT_NEAR(pdfmvt1_(arma::vec{1.3}, arma::vec{0.2}, dcheck::m11(2.5), 3.0),
                pdfmvt1_(1.3, 0.2, 2.5, 3.0), 1e-14);
    EXPECT_EQ(pdfmvt1_(arma::vec(), arma::vec(), arma::mat(), 3.0), 0.0);
    EXPECT_TRUE(contains(error_of([&] { pdfmvt1_(x, mu.head(2), P3, 3.0); }), "subtraction"));
    EXPECT_TRUE(contains(error_of([&] { pdfmvt1_(x, mu, arma::mat(2, 2, arma::fill::eye), 3.0); }),
                         "matrix multiplication"));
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
    EXPECT_TRUE(contains(error_of([&] { pdfmvt2_(y, mu, P3, lam, nu.head(2)); }),
                         "element-wise division"));
}
