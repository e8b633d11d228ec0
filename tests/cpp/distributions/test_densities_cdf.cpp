/*
 * Compares normal and Student t probabilities and quantiles, and log-gamma values, with what R
 * computes for the same inputs. A test assigns its input columns to R, evaluates an R expression
 * on them and compares the outcome with values built one element at a time. The column and matrix
 * forms are then held to those scalar values, so a failure there points at traversal or shape and
 * not at the formula. Names such as z and p are reused, so a test assigns its own values before
 * evaluating.
 */
#include "densities_check.h"

using dcheck::contains;
using dcheck::error_of;
using dcheck::expect_close;
using dcheck::expect_same;

namespace {

// Near -38.5 the lower tail falls below the smallest double, and at 8.3 the probability rounds to
// 1, so the grid crosses both ends of what a double can hold.
const arma::vec zgrid = {R_NegInf, -40, -38.5, -10, -1.96, -0.3, 0, 0.3, 1, 8.3, 10, 38, 40,
                         R_PosInf, R_NaN};
// -0.1 and 1.5 lie outside [0, 1], where R's quantile functions give NaN with a warning; hence the
// suppressWarnings calls below.
const arma::vec pgrid = {0, 1e-300, 1e-20, 1e-5, 0.025, 0.3, 0.5, 0.8, 0.975, 1 - 1e-12, 1,
                         -0.1, 1.5, R_NaN};
const arma::vec nugrid = {0.5, 1, 3, 30, 1e6};

template <class F>
arma::vec each(const arma::vec& v, F f) {
    arma::vec out(v.n_elem);
    for (arma::uword i = 0; i < v.n_elem; ++i) out(i) = f(v(i));
    return out;
}

// The column and matrix forms give the scalar values in column-major order.
template <class S, class C, class M>
void expect_forms_agree(const arma::vec& v, S scalar, C column, M matrix) {
    const arma::vec want = each(v, scalar);
    expect_same(column(v), want, "column form");
    // Joining v to itself gives 2n elements, so the reshape to n x 2 puts a full copy of v in each
    // column.
    const arma::mat V = arma::reshape(arma::join_cols(v, v), v.n_elem, 2);
    expect_same(matrix(V), arma::reshape(arma::join_cols(want, want), v.n_elem, 2),
                "matrix form");
    EXPECT_EQ(column(arma::vec()).n_elem, 0u);
    // A matrix without rows must keep its 4 columns; a default 0 x 0 result would fail here.
    const arma::mat E = matrix(arma::mat(0, 4));
    EXPECT_EQ(E.n_rows, 0u);
    EXPECT_EQ(E.n_cols, 4u);
}

}  // namespace

TEST(DensitiesCdf, NormalEqualsRExactly) {
    rh::assign("z", zgrid);
    rh::assign("p", pgrid);
    expect_same(each(zgrid, [](double v) { return cdfn_(v); }), rh::vec("pnorm(z)"));
    expect_same(each(pgrid, [](double v) { return cdfninv_(v); }),
                rh::vec("suppressWarnings(qnorm(p))"));
    EXPECT_EQ(cdfn_(0.0), 0.5);
    EXPECT_EQ(cdfninv_(0.5), 0.0);
    EXPECT_EQ(cdfn_(R_PosInf), 1.0);
    EXPECT_EQ(cdfn_(R_NegInf), 0.0);
    EXPECT_TRUE(std::isnan(cdfn_(R_NaN)));
}

TEST(DensitiesCdf, StudentTEqualsRExactly) {
    rh::assign("z", zgrid);
    rh::assign("p", pgrid);
    for (double nu : nugrid) {
        rh::assign("nu", nu);
        expect_same(each(zgrid, [nu](double v) { return cdft_(v, nu); }), rh::vec("pt(z, nu)"));
        expect_same(each(pgrid, [nu](double v) { return cdftinv_(v, nu); }),
                    rh::vec("suppressWarnings(qt(p, nu))"));
        EXPECT_EQ(cdft_(0.0, nu), 0.5);
        EXPECT_NEAR(cdftinv_(0.5, nu), 0.0, 1e-15);  // R's qt leaves the last bits for some nu
    }
}

// The lambdas pick the overload by their argument type, because an overloaded name alone cannot be
// deduced as a template argument.
TEST(DensitiesCdf, ColumnAndMatrixFormsAgreeWithScalar) {
    expect_forms_agree(
        zgrid, [](double v) { return cdfn_(v); }, [](arma::vec v) { return cdfnv_(v); },
        [](arma::mat V) { return cdfn_(V); });
    expect_forms_agree(
        pgrid, [](double v) { return cdfninv_(v); }, [](arma::vec v) { return cdfninv_(v); },
        [](arma::mat V) { return cdfninv_(V); });
    expect_forms_agree(
        zgrid, [](double v) { return cdft_(v, 2.5); }, [](arma::vec v) { return cdftv_(v, 2.5); },
        [](arma::mat V) { return cdft_(V, 2.5); });
    expect_forms_agree(
        pgrid, [](double v) { return cdftinv_(v, 2.5); },
        [](arma::vec v) { return cdftinv_(v, 2.5); }, [](arma::mat V) { return cdftinv_(V, 2.5); });
}

TEST(DensitiesLgamma, EqualsRExactly) {
    // 0 and -3 are poles, and -0.5 tests the logarithm of the absolute value, since Gamma(-0.5) is
    // negative.
    const arma::vec x = {1e-300, 1e-8, 0.5, 1, 1.5, 2, 3.7, 10, 171.5, 1e6, 1e300, -0.5, -2.5,
                         0, -3, R_PosInf, R_NaN};
    rh::assign("x", x);
    const arma::vec want = rh::vec("suppressWarnings(lgamma(x))");
    expect_same(each(x, [](double v) { return lngamma_(v); }), want);
    expect_same(lngammav_(x), want);
    // x has 17 values; the first 16 fill a 4 x 4 matrix and leave out the trailing NaN.
    const arma::mat X = arma::reshape(x.head(16), 4, 4);
    expect_same(lngamma_(X), arma::reshape(want.head(16), 4, 4));
    EXPECT_EQ(lngamma_(1.0), 0.0);
    EXPECT_EQ(lngamma_(2.0), 0.0);
    EXPECT_NEAR(lngamma_(0.5), std::log(M_PI) / 2, 4e-16);
}

TEST(DensitiesLgamma, SumsAndEmptyShapes) {
    const arma::vec x = {0.5, 2.5, 7, 30, 0.01};
    EXPECT_EQ(lngammap_(x), arma::accu(lngammav_(x)));
    rh::assign("x", x);
    EXPECT_NEAR(lngammap_(x), rh::num("sum(lgamma(x))"), 1e-13);
    EXPECT_EQ(lngammav_(arma::vec()).n_elem, 0u);
    EXPECT_EQ(lngammap_(arma::vec()), 0.0);
    for (const arma::mat& E : {arma::mat(0, 3), arma::mat(2, 0)}) {
        const arma::mat G = lngamma_(E);
        EXPECT_EQ(G.n_rows, E.n_rows);
        EXPECT_EQ(G.n_cols, E.n_cols);
    }
}

// In dimension p the value is p(p - 1)/4 log(pi) plus the sum of lngamma_(a - j/2) for j = 0 to p
// - 1. For p = 3 that gives the factor 1.5 and the arguments a, a - 0.5 and a - 1.
TEST(DensitiesLgamma, MultivariateLogGamma) {
    const double lpi = std::log(M_PI);
    for (double a : {1.75, 2.5, 13.25}) {
        EXPECT_EQ(lnmgamma_(1, a), lngamma_(a));
        EXPECT_EQ(lnmgamma_(0, a), 0.0);
        EXPECT_NEAR(lnmgamma_(2, a), lngamma_(a) + lngamma_(a - 0.5) + 0.5 * lpi, 1e-13);
        EXPECT_NEAR(lnmgamma_(3, a),
                    lngamma_(a) + lngamma_(((a - 1) - a) / 2 + a) + lngamma_(a - 1) + 1.5 * lpi,
                    1e-13);
        rh::assign("a", a);
        // Dimension 5 lowers the argument by up to 2, so 2 is added first: with a = 1.75 the last
        // term is lgamma(1.75) and not lgamma(-0.25).
        EXPECT_NEAR(lnmgamma_(5, a + 2), rh::num("5 * 4 / 4 * log(pi) + sum(lgamma(a + 2 - (0:4) / 2))"),
                    1e-12);
    }
    EXPECT_THROW(lnmgamma_(-1, 2.0), std::invalid_argument);
}
