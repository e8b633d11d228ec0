// Multivariate and matrix variates: draw order against R's stream, and moments
// on large samples.
#include "test_variates.h"

#include <stdexcept>

namespace {

// Positive definite, with leading minors 4, 11 and 21.29. It serves as a precision for some
// samplers and as a covariance for others.
const arma::mat P3{{4, 1, 0.5}, {1, 3, 0.2}, {0.5, 0.2, 2}};
const arma::vec mu3{1, -2, 0.5};

// The R expressions refer to P and mu by name, so this must run before they are evaluated.
void assign_inputs() {
    rh::assign("P", P3);
    rh::assign("mu", mu3);
}

// Sample mean and covariance of the columns of draws (one draw per column).
void expect_moments(const arma::mat& draws, const arma::vec& mean, const arma::mat& cov) {
    const double n = draws.n_cols;
    arma::vec m = arma::mean(draws, 1);
    // arma::cov expects one observation per row, hence the transpose.
    arma::mat c = arma::cov(draws.t());
    for (arma::uword i = 0; i < mean.n_elem; ++i) {
        EXPECT_NEAR(m(i), mean(i), 5 * std::sqrt(cov(i, i) / n)) << "mean " << i;
        // For normal data a sample covariance has variance (c_ii c_jj + c_ij^2) / n. Student draws
        // have heavier tails: with 8 degrees of freedom a sample variance has about 3.5 instead of
        // 2 times sigma^4 / n, so six of these units are about 4.5 true standard errors.
        for (arma::uword j = 0; j < mean.n_elem; ++j)
            EXPECT_NEAR(c(i, j), cov(i, j),
                        6 * std::sqrt((cov(i, i) * cov(j, j) + cov(i, j) * cov(i, j)) / n))
                << "covariance " << i << "," << j;
    }
}

}  // namespace

// The R text fixes the order of the draws. The Wishart factor is filled row by row in its lower
// triangle, with chi-squares on the diagonal whose degrees of freedom fall by one per row: 6, 5,
// 4. The inverse Wishart inverts its scale, draws the same way and inverts the result. A zero
// Dirichlet parameter gives 0 without drawing a gamma variate.
TEST(VariatesMultivariate, DrawOrderEqualsR) {
    assign_inputs();
    struct Case {
        const char* name;
        std::function<arma::mat()> draw;
        const char* r;
    };
    // rndmvn1_ and rndmvt1_ take a precision: with P = R'R, solving R x = z gives covariance
    // inverse(P), so precision 4 means z / 2. rndmvn_ and rndmvt_ take a covariance and multiply
    // by R', so variance 9 means 3 z. The Student forms draw the normals first and the chi-square
    // after them, and the chi-square is drawn even when the dimension is zero.
    const std::vector<Case> cases = {
        {"rndmvn1_", [] { return arma::mat(rndmvn1_(mu3, P3)); },
         "mu + backsolve(chol(P), rnorm(3))"},
        {"rndmvn1_ scalar", [] { return arma::mat(rndmvn1_(arma::vec{2}, vt::scalar(4))); },
         "2 + rnorm(1) / 2"},
        {"rndmvt1_", [] { return arma::mat(rndmvt1_(5.0, mu3, P3)); },
         "{x <- backsolve(chol(P), rnorm(3)); s <- sqrt(rchisq(1, 5) / 5); x / s + mu}"},
        {"rndmvn_", [] { return arma::mat(rndmvn_(mu3, P3)); }, "mu + t(chol(P)) %*% rnorm(3)"},
        {"rndmvn_ scalar", [] { return arma::mat(rndmvn_(arma::vec{2}, vt::scalar(9))); },
         "2 + 3 * rnorm(1)"},
        {"rndmvt_", [] { return arma::mat(rndmvt_(4.0, mu3, P3)); },
         "{y <- t(chol(P)) %*% rnorm(3); s <- sqrt(rchisq(1, 4) / 4); y / s + mu}"},
        {"rndmvn1_ empty", [] { return arma::mat(rndmvn1_(arma::vec(), arma::mat())); },
         "numeric(0)"},
        {"rndmvt_ empty", [] { return arma::mat(rndmvt_(3.0, arma::vec(), arma::mat())); },
         "{rchisq(1, 3); numeric(0)}"},
        {"rmatn_",
         [] {
             // The 2x2 matrix is the row covariance and multiplies from the left, P3 is the column
             // covariance and multiplies from the right. The normals fill Z by column.
             return rmatn_(arma::mat{{1, 2, 3}, {4, 5, 6}}, arma::mat{{2, 0.5}, {0.5, 1}}, P3, 2, 3);
         },
         "{Z <- matrix(rnorm(6), 2, 3); U <- matrix(c(2, 0.5, 0.5, 1), 2);"
         " matrix(1:6, 2, byrow = TRUE) + t(chol(U)) %*% Z %*% chol(P)}"},
        {"rmatn_ 1x1", [] { return rmatn_(vt::scalar(1), vt::scalar(4), vt::scalar(9), 1, 1); },
         "1 + 2 * rnorm(1) * 3"},
        {"rndw_ p = 3", [] { return rndw_(6.0, P3); },
         "{A <- matrix(0, 3, 3); A[1, 1] <- sqrt(rchisq(1, 6)); A[2, 1] <- rnorm(1);"
         " A[2, 2] <- sqrt(rchisq(1, 5)); A[3, 1] <- rnorm(1); A[3, 2] <- rnorm(1);"
         " A[3, 3] <- sqrt(rchisq(1, 4)); R <- chol(P); t(R) %*% A %*% t(A) %*% R}"},
        {"rndw_ p = 1", [] { return rndw_(3.0, vt::scalar(2)); }, "2 * rchisq(1, 3)"},
        {"rndw_ empty", [] { return rndw_(3.0, arma::mat()); }, "matrix(numeric(0), 0, 0)"},
        {"rndiw_", [] { return rndiw_(7.0, P3); },
         "{S <- solve(P); A <- matrix(0, 3, 3); A[1, 1] <- sqrt(rchisq(1, 7)); A[2, 1] <- rnorm(1);"
         " A[2, 2] <- sqrt(rchisq(1, 6)); A[3, 1] <- rnorm(1); A[3, 2] <- rnorm(1);"
         " A[3, 3] <- sqrt(rchisq(1, 5)); R <- chol(S); solve(t(R) %*% A %*% t(A) %*% R)}"},
        {"randiric_", [] { return arma::mat(randiric_(arma::vec{0, 2, 3})); },
         "{g <- c(0, rgamma(1, 2), rgamma(1, 3)); g / sum(g)}"},
        {"rndiric_", [] { return arma::mat(rndiric_(arma::vec{0, 2, 3})); },
         "{g <- c(0, rgamma(1, 2), rgamma(1, 3)); g / sum(g)}"},
    };
    int seed = 90;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Factorisations may round differently from R, so values get a relative tolerance; the
        // stream position must still match exactly.
        vt::expect_stream(seed++, c.draw, c.r, 1e-10);
    }
}

// Each R expression lists the draws made before the exception, so the stream must be left exactly
// there. The 2x2 matrix has determinant 1 - 4 = -3 and cannot be factorised, yet its two
// chi-squares and one normal have already been used.
TEST(VariatesMultivariate, FailuresLeaveTheScopesClosed) {
    assign_inputs();
    // A precision of the wrong size fails in the solve after the normals.
    vt::expect_refused<std::logic_error>(
        3, [] { rndmvn1_(arma::vec{1, 2}, P3); }, "rnorm(2)");
    // Not positive definite: refused before any draw.
    vt::expect_refused<std::runtime_error>(
        3, [] { rndmvn1_(mu3, arma::mat{{1, 2, 0}, {2, 1, 0}, {0, 0, 1}}); }, "numeric(0)");
    // Wishart: the scale is factorised after all draws.
    vt::expect_refused<std::runtime_error>(
        3, [] { rndw_(5.0, arma::mat{{1, 2}, {2, 1}}); }, "{rchisq(1, 5); rnorm(1); rchisq(1, 4)}");
    // The negative row count is refused before anything is drawn.
    vt::expect_refused<std::invalid_argument>(3, [] { rmatn_(arma::mat(), arma::mat(), arma::mat(), -1, 2); },
                                              "numeric(0)");
}

TEST(VariatesMultivariate, NormalAndStudentMoments) {
    const int n = 20000;
    arma::mat a(3, n), b(3, n), c(3, n), d(3, n);
    rh::set_seed(101);
    {
        // One scope spans the loop, and the draws inside it continue a single stream.
        rng::Scope outer;
        for (int i = 0; i < n; ++i) {
            a.col(i) = rndmvn1_(mu3, P3);
            b.col(i) = rndmvn_(mu3, P3);
            c.col(i) = rndmvt1_(8.0, mu3, P3);
            d.col(i) = rndmvt_(8.0, mu3, P3);
        }
    }
    // The two samplers that take a precision have the inverse of P3 as their covariance or scale.
    const arma::mat S = arma::inv_sympd(P3);
    expect_moments(a, mu3, S);
    expect_moments(b, mu3, P3);
    // A Student vector has covariance nu / (nu - 2) times its scale matrix, here 8 / 6. The
    // covariance bounds also rely on finite fourth moments, which need nu above 4.
    expect_moments(c, mu3, 8.0 / 6.0 * S);
    expect_moments(d, mu3, 8.0 / 6.0 * P3);
}

TEST(VariatesMultivariate, MatrixNormalMoments) {
    // vec(X) has covariance V (x) U.
    const arma::mat M{{1, 2}, {3, 4}, {5, 6}};
    // U holds the covariance between rows and V the one between columns, so their sizes are 3 and
    // 2.
    const arma::mat U{{2, 0.5, 0}, {0.5, 1, 0.3}, {0, 0.3, 1.5}};
    const arma::mat V{{1, -0.4}, {-0.4, 2}};
    const int n = 20000;
    arma::mat draws(6, n);
    rh::set_seed(102);
    {
        rng::Scope outer;
        for (int i = 0; i < n; ++i) draws.col(i) = arma::vectorise(rmatn_(M, U, V, 3, 2));
    }
    // vectorise stacks columns, which is why V comes first in the product. The first entries of
    // the two columns, positions 0 and 3, have covariance V(0,1) * U(0,0) = -0.4 * 2 = -0.8.
    expect_moments(draws, arma::vectorise(M), arma::kron(V, U));
}

TEST(VariatesMultivariate, WishartAndDirichletMeans) {
    const arma::mat S{{2, 0.5, 0.2}, {0.5, 1, 0.1}, {0.2, 0.1, 0.5}};
    const double nu = 9;
    const int n = 10000;
    arma::mat W(3, 3, arma::fill::zeros), IW(3, 3, arma::fill::zeros);
    arma::mat D(3, n);
    const arma::vec alpha{1.5, 3, 0.5};
    rh::set_seed(103);
    {
        rng::Scope outer;
        for (int i = 0; i < n; ++i) {
            W += rndw_(nu, S);
            IW += rndiw_(nu, S);
            D.col(i) = rndiric_(alpha);
        }
    }
    W /= n;
    IW /= n;
    // Var W_ij = nu (S_ij^2 + S_ii S_jj).
    for (arma::uword i = 0; i < 3; ++i)
        for (arma::uword j = 0; j < 3; ++j)
            EXPECT_NEAR(W(i, j), nu * S(i, j),
                        5 * std::sqrt(nu * (S(i, j) * S(i, j) + S(i, i) * S(j, j)) / n));
    // The inverse Wishart mean is S / (nu - p - 1), here S / 5, and exists only for nu above p + 1
    // = 4. The bound is a fixed one on the largest deviation.
    EXPECT_LT(arma::abs(IW - S / (nu - 3 - 1)).max(), 0.04);
    const double a0 = arma::accu(alpha);
    // Dirichlet covariance with a0 = 5: the first variance is (1.5 * 5 - 1.5^2) / (25 * 6) =
    // 0.035.
    arma::mat cov = (arma::diagmat(alpha) * a0 - alpha * alpha.t()) / (a0 * a0 * (a0 + 1));
    // The components add up to 1, so the third follows from the other two and is left out.
    expect_moments(D.rows(0, 1), alpha.rows(0, 1) / a0, cov.submat(0, 0, 1, 1));
}
