/*
 * Checks multivariate normal log densities parameterised by a precision matrix. The vector form is
 * compared with an R formula and then serves as the reference for the root form, the form with one
 * point per column, and the components whose precision is scaled by lam. The scalar components are
 * compared with pdfnor1_, which takes a variance, so precisions are inverted on the way. The
 * failure tests fix which step reports an error when several sizes disagree.
 */
#include "densities_check.h"

using dcheck::contains;
using dcheck::error_of;
using dcheck::expect_close;
using dcheck::expect_same;

namespace {

// A precision matrix, symmetric and positive definite, as the Cholesky factorisation requires.
const arma::mat P3 = {{2.0, 0.3, -0.4}, {0.3, 1.5, 0.2}, {-0.4, 0.2, 0.9}};

// log N(x; mu, P^-1) in R.
double r_mvn(const arma::vec& x, const arma::vec& mu, const arma::mat& P) {
    rh::assign("x", x);
    rh::assign("mu", mu);
    rh::assign("P", P);
    return rh::num(
        "local({ d <- x - mu; -length(x) / 2 * log(2 * pi) + 0.5 * determinant(P)$modulus - "
        "drop(t(d) %*% P %*% d) / 2 })");
}

}  // namespace

TEST(DensitiesMvn, MatchesRFormulaAndItsRootForm) {
    const arma::vec mu = {0.0, 0.3, -0.2};
    for (const arma::vec& x : {arma::vec{0.5, -1.0, 2.0}, arma::vec{30, -25, 12}, mu}) {
        // The three points are a moderate one, one far out, and the mean itself, where the
        // quadratic form is 0 and just the norming terms remain.
        const double v = pdfmvn1_(x, mu, P3);
        EXPECT_NEAR(v, r_mvn(x, mu, P3), 1e-12 * std::max(1.0, std::abs(v)));
        // This form takes the upper triangular factor of P in place of P, and must give the same
        // bits as factorising inside.
        EXPECT_EQ(pdfmvn1a_(x, mu, arma::chol(P3)), v);
    }
    const arma::vec x = {1, 2, 3};
    EXPECT_NEAR(pdfmvn1_(x, mu, arma::eye(3, 3)),
                -1.5 * 1.8378770664093453 - arma::dot(x - mu, x - mu) / 2, 1e-14);
    // In one dimension the precision 2.5 corresponds to the variance 1 / 2.5 = 0.4.
    EXPECT_NEAR(pdfmvn1_(arma::vec{1.3}, arma::vec{0.2}, dcheck::m11(2.5)),
                pdfnor1_(1.3, 0.2, 1 / 2.5), 1e-14);
    EXPECT_EQ(pdfmvn1_(arma::vec(), arma::vec(), arma::mat()), 0.0);
}

TEST(DensitiesMvn, MatrixFormEqualsVectorFormPerColumn) {
    const arma::mat X = {{0.5, 1, -3}, {-1, 0, 2}, {2, 4, 0.25}};
    const arma::mat M = {{0, 0.1, 0}, {0.3, 0.3, -1}, {-0.2, 5, 0}};
    const arma::vec got = pdfmvn1_(X, M, P3);
    ASSERT_EQ(got.n_elem, 3u);
    // Wrapping the columns in arma::vec selects the vector overload, so the matrix form is not
    // compared with itself.
    for (arma::uword j = 0; j < 3; ++j)
        EXPECT_EQ(got(j), pdfmvn1_(arma::vec(X.col(j)), arma::vec(M.col(j)), P3));
    EXPECT_EQ(pdfmvn1_(arma::mat(3, 0), arma::mat(3, 0), P3).n_elem, 0u);
}

TEST(DensitiesMvn, Failures) {
    const arma::vec x3(3, arma::fill::ones), x2(2, arma::fill::ones);
    EXPECT_TRUE(contains(error_of([&] { pdfmvn1_(x3, x2, P3); }), "subtraction"));
    EXPECT_TRUE(contains(error_of([&] { pdfmvn1_(x3, x3, arma::mat(2, 2, arma::fill::eye)); }),
                         "matrix multiplication"));
    // The factorisation comes first.
    EXPECT_TRUE(contains(error_of([&] { pdfmvn1_(x3, x2, arma::mat(2, 3, arma::fill::ones)); }),
                         "chol"));
    // The matrix is symmetric but has a negative pivot, so the failure comes from the
    // factorisation and not from a size check.
    EXPECT_TRUE(contains(error_of([&] { pdfmvn1_(x3, x3, arma::mat(arma::diagmat(arma::vec{1, -1, 1}))); }),
                         "chol"));
    EXPECT_TRUE(contains(error_of([&] { pdfmvn1_(arma::mat(3, 2), arma::mat(3, 1), P3); }),
                         "subtraction"));
}

TEST(DensitiesMvn, ScalarComponents) {
    const double y = 0.7, mu = -0.4, h = 2.0;
    const arma::rowvec lam = {1, 4, 0.3};
    const arma::rowvec mus = {0, 1, -2};
    const arma::vec got = pdfmvn2_(y, mu, h, lam);
    const arma::vec gotm = pdfmvn2_(y, mus, h, lam);
    ASSERT_EQ(got.n_elem, 3u);
    for (arma::uword j = 0; j < 3; ++j) {
        // Component j has variance 1 / (h * lam(j)); for h = 2 and lam = 4 that is 0.125. The two
        // divisions are written in this order because the comparison is exact and 1 / (h * lam(j))
        // could round differently.
        EXPECT_EQ(got(j), pdfnor1_(y, mu, (1 / h) / lam(j)));
        EXPECT_EQ(gotm(j), pdfnor1_(y, mus(j), (1 / h) / lam(j)));
    }
    rh::assign("lam", arma::vec(lam.t()));
    expect_close(got, rh::vec("dnorm(0.7, -0.4, sqrt(0.5 / lam), log = TRUE)"), 1e-14);
    EXPECT_EQ(pdfmvn2_(y, mu, h, arma::rowvec()).n_elem, 0u);
    // Three weights with two means run past the end of mus.
    EXPECT_TRUE(contains(error_of([&] { pdfmvn2_(y, mus.head(2), h, lam); }), "bounds"));
    // A zero h makes the variance infinite, so the log density is -inf.
    EXPECT_EQ(pdfmvn2_(y, mu, 0.0, lam)(0), R_NegInf);
}

TEST(DensitiesMvn, MultivariateComponents) {
    const arma::vec x = {0.5, -1.0, 2.0}, mu = {0.0, 0.3, -0.2};
    const arma::rowvec lam = {1, 0.2, 6};
    const arma::vec got = pdfmvn2_(x, mu, P3, lam);
    ASSERT_EQ(got.n_elem, 3u);
    // Scaling P by lam(j) adds 1.5 log(lam(j)) in three dimensions and multiplies the quadratic
    // form by lam(j). Computing it from lam(j) * P takes another rounding path, hence a tolerance
    // and not equality.
    for (arma::uword j = 0; j < 3; ++j)
        EXPECT_NEAR(got(j), pdfmvn1_(x, mu, lam(j) * P3), 1e-13);
    EXPECT_NEAR(pdfmvn2_(x, mu, P3, arma::rowvec{1})(0), pdfmvn1_(x, mu, P3), 1e-14);
    EXPECT_EQ(pdfmvn2_(x, mu, P3, arma::rowvec()).n_elem, 0u);
}
