/*
 * Checks log densities of the gamma, inverse gamma, Dirichlet, Wishart and inverse Wishart
 * distributions. The scalar gamma forms are first compared with R over a grid, and the vector, row
 * and matrix overloads are then required to reproduce the scalar values. The Wishart tests build
 * on this: in one dimension they reduce to the gamma forms, and in higher dimensions they are
 * checked against closed forms, R formulae and a change of variables. Size errors are recognised
 * by the operation and dimensions in the message, which fixes the order in which the terms are
 * evaluated.
 */
#include "densities_check.h"

using dcheck::contains;
using dcheck::error_of;
using dcheck::expect_close;
using dcheck::expect_same;

namespace {

// (x, shape, rate or scale) cases, including points far in both tails.
struct GammaGrid {
    // Parallel columns: row i of x, a and b is one case, so the three must keep equal lengths.
    arma::vec x, a, b;
    // Builds 5 * 3 * 8 = 120 rows with x varying fastest. The constructor also assigns x, a and b
    // in R, so creating a grid replaces those R variables.
    GammaGrid() {
        const arma::vec xs = {1e-200, 1e-8, 0.05, 0.7, 1, 3.5, 40, 1e6};
        const arma::vec as = {0.01, 0.5, 1, 2.5, 60};
        const arma::vec bs = {0.1, 1, 7};
        for (double av : as)
            for (double bv : bs)
                for (double xv : xs) {
                    x.insert_rows(x.n_elem, arma::vec{xv});
                    a.insert_rows(a.n_elem, arma::vec{av});
                    b.insert_rows(b.n_elem, arma::vec{bv});
                }
        rh::assign("x", x);
        rh::assign("a", a);
        rh::assign("b", b);
    }
};

template <class F>
arma::vec each(const GammaGrid& g, F f) {
    arma::vec out(g.x.n_elem);
    for (arma::uword i = 0; i < out.n_elem; ++i) out(i) = f(g.x(i), g.a(i), g.b(i));
    return out;
}

// A plain function with a single signature can be passed to each, while the overloaded pdfg1_
// would leave its template argument undeduced.
double pdfg1_s(double x, double a, double b) { return pdfg1_(x, a, b); }
double pdfig1_s(double x, double a, double b) { return pdfig1_(x, a, b); }

}  // namespace

TEST(DensitiesGamma, ClosedFormsAtOne) {
    EXPECT_EQ(pdfg1_(1.0, 1.0, 1.0), -1.0);
    EXPECT_EQ(pdfig1_(1.0, 1.0, 1.0), -1.0);
}

TEST(DensitiesGamma, ScalarFormsMatchRDgamma) {
    GammaGrid g;
    expect_close(each(g, pdfg1_s), rh::vec("dgamma(x, a, rate = b, log = TRUE)"), 1e-12, "gamma");
    // The inverse gamma density at x is the gamma density at 1/x times the Jacobian 1/x^2, which
    // becomes -2 log(x) on the log scale.
    expect_close(each(g, pdfig1_s), rh::vec("dgamma(1 / x, a, rate = b, log = TRUE) - 2 * log(x)"),
                 1e-12, "inverse gamma");
}

TEST(DensitiesGamma, EveryFormEqualsTheScalarForm) {
    GammaGrid g;
    // n = 120 gives r = 30, so the grid reshapes to 30 x 4 without padding or dropped values.
    const arma::uword n = g.x.n_elem, r = n / 4;
    const arma::vec wg = each(g, pdfg1_s), wig = each(g, pdfig1_s);
    // The grid's x is ignored here: these are the values for the overloads that take one scalar
    // point, fixed at 2.5.
    const arma::vec wg2 = each(g, [](double, double a, double b) { return pdfg1_(2.5, a, b); });
    const arma::vec wig2 = each(g, [](double, double a, double b) { return pdfig1_(2.5, a, b); });
    // The stated arma::mat makes the lambda return a finished matrix, not a delayed reshape
    // expression.
    auto M = [r](const arma::vec& v) { return arma::mat(arma::reshape(v, r, 4)); };

    expect_same(pdfg1_(g.x, g.a, g.b), wg, "gamma col col col");
    expect_same(pdfg1_(2.5, g.a, g.b), wg2, "gamma double col col");
    expect_same(pdfg1r_(2.5, g.a.t(), g.b.t()), wg2.t(), "pdfg1r_");
    expect_same(pdfg1_(2.5, M(g.a), M(g.b)), M(wg2), "gamma double mat mat");
    expect_same(pdfg1_(M(g.x), M(g.a), M(g.b)), M(wg), "gamma mat mat mat");

    expect_same(pdfig1vvv_(g.x, g.a, g.b), wig, "pdfig1vvv_");
    expect_same(pdfig1_(2.5, g.a, g.b), wig2, "inverse gamma double col col");
    expect_same(pdfig1r_(2.5, g.a.t(), g.b.t()), wig2.t(), "pdfig1r_");
    expect_same(pdfig1_(2.5, M(g.a), M(g.b)), M(wig2), "inverse gamma double mat mat");
    expect_same(pdfig1_(M(g.x), M(g.a), M(g.b)), M(wig), "inverse gamma mat mat mat");

    // A column point is evaluated in every column of its row.
    const arma::vec p = g.x.head(r);
    arma::mat wantg(r, 4), wantig(r, 4);
    for (arma::uword j = 0; j < 4; ++j)
        for (arma::uword i = 0; i < r; ++i) {
            // The point depends on i alone, while shape and rate vary over both i and j.
            wantg(i, j) = pdfg1_(p(i), M(g.a)(i, j), M(g.b)(i, j));
            wantig(i, j) = pdfig1_(p(i), M(g.a)(i, j), M(g.b)(i, j));
        }
    expect_same(pdfg1_(p, M(g.a), M(g.b)), wantg, "gamma col mat mat");
    expect_same(pdfig1vmm_(p, M(g.a), M(g.b)), wantig, "pdfig1vmm_");
}

// At x = 0 the term (a - 1) log(x) decides: -0.5 * -inf is +inf for shape 0.5, 1 * -inf is -inf
// for shape 2, and 0 * -inf is NaN for shape 1. The inverse gamma gives inf - inf, because its
// power term and b/x both diverge.
TEST(DensitiesGamma, BoundaryPointsAndEmptyInput) {
    EXPECT_EQ(pdfg1_(0.0, 0.5, 1.0), R_PosInf);
    EXPECT_EQ(pdfg1_(0.0, 2.0, 1.0), R_NegInf);
    EXPECT_TRUE(std::isnan(pdfg1_(0.0, 1.0, 1.0)));
    EXPECT_TRUE(std::isnan(pdfig1_(0.0, 2.0, 1.0)));
    EXPECT_TRUE(std::isnan(pdfg1_(-1.0, 2.0, 1.0)));
    EXPECT_EQ(pdfg1_(arma::vec(), arma::vec(), arma::vec()).n_elem, 0u);
    const arma::mat E = pdfig1_(1.0, arma::mat(0, 2), arma::mat(0, 2));
    EXPECT_EQ(E.n_rows, 0u);
    EXPECT_EQ(E.n_cols, 2u);
}

TEST(DensitiesGamma, SizeErrors) {
    const arma::vec a3(3, arma::fill::ones), b4(4, arma::fill::ones);
    const arma::mat A(3, 2, arma::fill::ones);
    const std::string e1 = error_of([&] { pdfg1_(1.0, a3, b4); });
    EXPECT_TRUE(contains(e1, "element-wise multiplication")) << e1;
    EXPECT_TRUE(contains(e1, "3x1 and 4x1")) << e1;
    // The two-element column is spread over the two columns of A before it is used, which is why
    // the message speaks of 2x2 and not 2x1.
    const std::string e2 = error_of([&] { pdfig1vmm_(arma::vec(2, arma::fill::ones), A, A); });
    EXPECT_TRUE(contains(e2, "element-wise division")) << e2;
    EXPECT_TRUE(contains(e2, "3x2 and 2x2")) << e2;
    // With the same sizes the gamma form fails in a product, as it multiplies the rate by x where
    // the inverse gamma divides the scale by it.
    const std::string e3 = error_of([&] { pdfg1_(arma::vec(2, arma::fill::ones), A, A); });
    EXPECT_TRUE(contains(e3, "element-wise multiplication")) << e3;
}

TEST(DensitiesDirichlet, ClosedForms) {
    for (arma::uword K : {2u, 3u, 6u}) {
        // Dividing by the total puts x on the simplex, for example {1/6, 2/6, 3/6} for K = 3. With
        // unit parameters the density there is constant at Gamma(K).
        arma::vec x = arma::regspace(1, K);
        x /= arma::accu(x);
        EXPECT_NEAR(pdfdir_(x, arma::vec(K, arma::fill::ones)), std::lgamma(double(K)), 1e-13);
    }
    // A Dirichlet with two components is a beta distribution in the first one.
    const arma::vec a = {2.5, 0.7};
    for (double x0 : {1e-6, 0.3, 0.9}) {
        rh::assign("x0", x0);
        EXPECT_NEAR(pdfdir_(arma::vec{x0, 1 - x0}, a), rh::num("dbeta(x0, 2.5, 0.7, log = TRUE)"),
                    1e-12);
    }
    // With no parameters their sum is 0, and lgamma(0) = +inf is what remains.
    EXPECT_EQ(pdfdir_(arma::vec(), arma::vec()), R_PosInf);
    const std::string e = error_of([] { pdfdir_(arma::vec(4, arma::fill::ones), arma::vec(3, arma::fill::ones)); });
    EXPECT_TRUE(contains(e, "element-wise multiplication")) << e;
    EXPECT_TRUE(contains(e, "3x1 and 4x1")) << e;
}

// A 1 x 1 Wishart with nu degrees of freedom and inverse scale a is a gamma with shape nu/2 and
// rate a/2. The equality is exact, so the one-dimensional case must give the very same bits as the
// gamma code.
TEST(DensitiesWishart, OneDimensionIsTheGammaOrInverseGamma) {
    for (double nu : {1.0, 4.5}) {
        const arma::mat w = dcheck::m11(2.3), a = dcheck::m11(0.6);
        EXPECT_EQ(pdfwish1_(w, a, nu), pdfg1_(2.3, nu / 2, 0.6 / 2));
        EXPECT_EQ(pdfiwish1_(w, a, nu), pdfig1_(2.3, nu / 2, 0.6 / 2));
    }
    EXPECT_EQ(pdfwish1_(arma::mat(), arma::mat(), 3.0), 0.0);
    EXPECT_TRUE(contains(error_of([] { pdfwish1_(arma::mat(1, 1), arma::mat(1, 0), 3.0); }),
                         "bounds"));
}

TEST(DensitiesWishart, IdentityClosedForm) {
    for (int p : {2, 3, 5}) {
        const arma::mat I(p, p, arma::fill::eye);
        // Taking nu above p - 1 keeps every log-gamma argument positive. With both matrices the
        // identity, the log determinants are 0 and the trace term is p/2.
        const double nu = p + 2.5;
        EXPECT_NEAR(pdfwish1_(I, I, nu),
                    -(p * nu / 2) * std::log(2.0) - lnmgamma_(p, nu / 2) - p / 2.0, 1e-12);
    }
}

TEST(DensitiesWishart, GeneralMatricesMatchRFormulae) {
    const arma::mat W = {{2.0, 0.5, 0.1}, {0.5, 1.2, -0.3}, {0.1, -0.3, 0.8}};
    const arma::mat A = {{1.1, -0.2, 0.0}, {-0.2, 0.7, 0.25}, {0.0, 0.25, 1.9}};
    const double nu = 6.5;
    rh::assign("W", W);
    rh::assign("A", A);
    rh::assign("nu", nu);
    // The norming terms shared by both densities. The text is an unfinished R expression: each use
    // wraps it in local({ ... }) and appends the determinant and trace terms. R's determinant
    // returns the log modulus by default.
    const std::string common =
        "p <- 3; -(p * nu / 2) * log(2) - (p * (p - 1) / 4 * log(pi) + sum(lgamma(nu / 2 - (0:(p - 1)) / 2))) + "
        "nu / 2 * determinant(A)$modulus";
    EXPECT_NEAR(pdfwish1_(W, A, nu),
                rh::num("local({" + common +
                        " + (nu - p - 1) / 2 * determinant(W)$modulus - sum(diag(W %*% A)) / 2 })"),
                1e-12);
    EXPECT_NEAR(pdfiwish1_(W, A, nu),
                rh::num("local({" + common +
                        " - (nu + p + 1) / 2 * determinant(W)$modulus - sum(diag(solve(W) %*% A)) / 2 })"),
                1e-12);
    // If W is Wishart with inverse scale A, inv(W) is inverse Wishart with
    // scale A, with the Jacobian |W|^(p + 1).
    double sign;
    double lw;
    arma::log_det(lw, sign, W);
    // With p = 3 and nu = 6.5 the inverse Wishart has the exponent -(6.5 + 4)/2 = -5.25. At inv(W)
    // the log determinant changes sign, giving 5.25 lw against 1.25 lw in the Wishart, so the
    // difference is 4 lw.
    EXPECT_NEAR(pdfiwish1_(arma::inv(W), A, nu), pdfwish1_(W, A, nu) + 4 * lw, 1e-12);
    EXPECT_TRUE(contains(error_of([&] { pdfwish1_(W, arma::mat(2, 2, arma::fill::eye), nu); }),
                         "matrix multiplication"));
    // Negating a positive definite matrix makes it negative definite, and this must raise an error
    // instead of returning a number.
    EXPECT_FALSE(error_of([&] { pdfwish1_(W, -A, nu); }).empty());
    EXPECT_FALSE(error_of([&] { pdfiwish1_(-W, A, nu); }).empty());
}
