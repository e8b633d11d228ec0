/*
 * Checks regression coefficient draws in three ways: number for number against the same formulas
 * evaluated in R, against equivalent forms of the update, and by the moments of large samples.
 * problem() builds the data and assigns it in R under matching names, so R expressions work on the
 * numbers given to the C++ calls. An exact comparison seeds the stream, makes the C++ call, then
 * seeds R identically and repeats the draw, which holds only if both sides take the same variates
 * in the same order. Several refusal tests instead compare the next uniform with that of an unused
 * stream, which shows that nothing was drawn before the exception.
 */
#include "blocks/blocks.h"
#include "blocks_testing.h"

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

// Inputs shared by the tests. The prior enters as the precision B0inv and the product B0invb0, not
// as a mean, so changing one without the other silently moves the prior mean. bstar is the point
// at which the log ordinate is evaluated.
struct Problem {
    arma::mat X;
    arma::vec y;
    double s2 = 0.7;
    arma::mat B0inv;
    arma::vec B0invb0;
    arma::vec bstar;
};

// Builds a reproducible problem and leaves copies in R. It reseeds R's stream through design(), so
// a test must set its own seed after this call, not before. k must be at least 2 because an
// off-diagonal prior element is written.
Problem problem(int n = 30, int k = 3) {
    Problem p;
    p.X = bt::design(n, k, 5);
    // The noise continues the stream that design() seeded with 5, so y is as fixed as X. The true
    // coefficients run evenly from 1 to -1, for k = 3 they are 1, 0, -1.
    p.y = p.X * arma::linspace<arma::vec>(1.0, -1.0, k) + rh::vec("rnorm(" + std::to_string(n) + ")");
    p.B0inv = 0.5 * arma::eye(k, k);
    // The off-diagonal 0.1 makes a mix-up of rows, columns or triangular factors visible, and the
    // matrix stays positive definite: the leading 2 x 2 block has determinant 0.25 - 0.01 = 0.24.
    p.B0inv(0, 1) = p.B0inv(1, 0) = 0.1;
    // Equivalent to a prior mean of ones; the moment test relies on this when it passes a vector
    // of ones as b0.
    p.B0invb0 = p.B0inv * arma::vec(k, arma::fill::ones);
    p.bstar = arma::vec(k, arma::fill::value(0.2));
    rh::assign("X", p.X);
    rh::assign("y", p.y);
    rh::assign("s2", p.s2);
    rh::assign("B0inv", p.B0inv);
    rh::assign("B0invb0", p.B0invb0);
    rh::assign("bstar", p.bstar);
    // Log density of a normal with mean m and precision P. With R'R = P, the sum of log(diag(R))
    // is half the log determinant, and the quadratic form is the squared length of R(x - m), so no
    // inverse is needed.
    rh::eval("ldmvn <- function(x, m, P) { R <- chol(P); sum(log(diag(R))) - "
             "length(x)/2*log(2*pi) - sum((R %*% (x - m))^2)/2 }");
    return p;
}

}  // namespace

// The precision form draws b1 + R^-1 z (R'R = B1inv) from k normals of R.
TEST(BlocksCoefficients, PrecisionFormMatchesR) {
    Problem p = problem();
    arma::vec b1;
    arma::mat B1, B1inv;
    // Starts as NaN so that an ordinate the call fails to write cannot pass the comparison below.
    double ord = NAN;
    rh::set_seed(11);
    arma::vec draw = betareggen_(p.y, 30, p.X, 3, p.s2, p.B0invb0, p.B0inv, p.bstar, 1, b1,
                                 B1, B1inv, ord);
    // The seed is set after the deterministic algebra and directly before rnorm(3). backsolve with
    // the upper factor applies R^-1, which gives covariance R^-1 R^-T = P^-1.
    rh::eval("P <- crossprod(X)/s2 + B0inv; b1 <- solve(P, crossprod(X, y)/s2 + B0invb0);"
             "set.seed(11); d <- b1 + backsolve(chol(P), rnorm(3))");
    EXPECT_LT(arma::abs(draw - rh::vec("d")).max(), 1e-10);
    EXPECT_LT(arma::abs(b1 - rh::vec("b1")).max(), 1e-10);
    EXPECT_LT(arma::abs(B1inv - rh::mat("P")).max(), 1e-10);
    EXPECT_LT(arma::abs(B1 - rh::mat("solve(P)")).max(), 1e-10);
    EXPECT_NEAR(ord, rh::num("ldmvn(bstar, b1, P)"), 1e-10);
}

// The cross-product and two-part forms draw b1 + R'z with R'R = B1.
TEST(BlocksCoefficients, CovarianceFormsMatchR) {
    Problem p = problem();
    arma::vec b1;
    arma::mat B1, B1inv;
    double ord = NAN;
    rh::set_seed(12);
    arma::vec draw = betareggen1_(p.X.t() * p.y, 30, p.X.t() * p.X, 3, p.s2, p.B0invb0,
                                  p.B0inv, p.bstar, 1, b1, B1, B1inv, ord);
    // The same posterior as in the precision form, but the normals pass through the transposed
    // Cholesky factor of the covariance. Both factors give the same distribution yet different
    // numbers from the same normals, so this reference cannot be swapped with the backsolve one.
    rh::eval("P <- crossprod(X)/s2 + B0inv; b1 <- solve(P, crossprod(X, y)/s2 + B0invb0);"
             "set.seed(12); d <- b1 + t(chol(solve(P))) %*% rnorm(3)");
    EXPECT_LT(arma::abs(draw - rh::vec("d")).max(), 1e-10);
    EXPECT_NEAR(ord, rh::num("ldmvn(bstar, b1, P)"), 1e-10);

    // Rows 0 to 11 and 12 to 29 split the 30 observations into 12 and 18, the repeat counts used
    // for the weights in R.
    arma::mat X0 = p.X.rows(0, 11), X1 = p.X.rows(12, 29);
    arma::vec y0 = p.y.rows(0, 11), y1 = p.y.rows(12, 29);
    rh::set_seed(13);
    draw = betareggen_(y0, y1, X0, X1, 3, 0.5, 2.0, p.B0invb0, p.B0inv, p.bstar, 1, b1, B1,
                       B1inv, ord);
    // Each observation is weighted by the inverse of its part's variance: 2 for the first 12 and
    // 0.5 for the other 18. Multiplying X by sqrt(w) scales its rows, since R recycles the vector
    // down each column, so crossprod yields X'WX.
    rh::eval("w <- rep(c(1/0.5, 1/2), c(12, 18)); P <- crossprod(X * sqrt(w)) + B0inv;"
             "b1 <- solve(P, crossprod(X, w * y) + B0invb0);"
             "set.seed(13); d <- b1 + t(chol(solve(P))) %*% rnorm(3)");
    EXPECT_LT(arma::abs(draw - rh::vec("d")).max(), 1e-10);
    EXPECT_LT(arma::abs(B1inv - rh::mat("P")).max(), 1e-10);
    EXPECT_NEAR(ord, rh::num("ldmvn(bstar, b1, P)"), 1e-10);
}

// With B0inv = 0 the update is least squares; the cross-product and
// two-part (equal variances) forms give the same moments.
TEST(BlocksCoefficients, LeastSquaresAndEquivalentForms) {
    Problem p = problem();
    arma::mat zero(3, 3, arma::fill::zeros);
    arma::vec zerov(3, arma::fill::zeros);
    arma::vec b1, b1c, b1t;
    arma::mat B1, B1c, B1t;
    // With no prior, s2 cancels from the mean and remains as a factor of the covariance, which is
    // what the two checks below separate.
    arma::mat P = betaregupdate_(p.y, 30, p.X, 3, p.s2, zerov, zero, b1, B1);
    arma::vec ls = arma::solve(p.X, p.y);
    EXPECT_LT(arma::abs(b1 - ls).max(), 1e-10);
    EXPECT_LT(arma::abs(B1 - p.s2 * arma::inv(p.X.t() * p.X)).max(), 1e-10);

    arma::mat Pc = betaregupdate1_(p.X.t() * p.y, 30, p.X.t() * p.X, 3, p.s2, p.B0invb0,
                                   p.B0inv, b1c, B1c);
    // Both parts get the same variance, so their cross-products add up to those of the whole
    // sample wherever the rows are split; here 10 and 20.
    arma::mat Pt = betaregupdate_(arma::vec(p.y.rows(0, 9)), arma::vec(p.y.rows(10, 29)),
                                  arma::mat(p.X.rows(0, 9)), arma::mat(p.X.rows(10, 29)), p.s2,
                                  p.s2, p.B0invb0, p.B0inv, b1t, B1t);
    // P, b1 and B1 are recomputed with the prior, replacing the least-squares values, before they
    // serve as reference for the other two forms.
    P = betaregupdate_(p.y, 30, p.X, 3, p.s2, p.B0invb0, p.B0inv, b1, B1);
    EXPECT_LT(arma::abs(Pc - P).max(), 1e-10);
    EXPECT_LT(arma::abs(Pt - P).max(), 1e-10);
    EXPECT_LT(arma::abs(b1c - b1).max(), 1e-10);
    EXPECT_LT(arma::abs(b1t - b1).max(), 1e-10);
    EXPECT_LT(arma::abs(B1t - B1).max(), 1e-10);
}

// Flag rule: only 1 evaluates; betastar = b1 gives -(k/2)log(2 pi) + logdet/2.
TEST(BlocksCoefficients, OrdinateFlagAndValueAtMean) {
    Problem p = problem();
    arma::vec b1, d1;
    arma::mat B1, B1inv;
    double ord = NAN;
    rh::set_seed(3);
    arma::vec withflag = betareggen_(p.y, 30, p.X, 3, p.s2, p.B0invb0, p.B0inv, p.bstar, 1,
                                     b1, B1, B1inv, ord);
    for (int flag : {0, 2, -1}) {
        double o = NAN;
        // Reset before each call: the ordinate must be written as 0, not merely left alone.
        rh::set_seed(3);
        // Same seed as the run with flag 1, and a tolerance of zero below: evaluating the ordinate
        // must neither consume variates nor alter the draw.
        d1 = betareggen_(p.y, 30, p.X, 3, p.s2, p.B0invb0, p.B0inv, p.bstar, flag, b1, B1,
                         B1inv, o);
        EXPECT_EQ(o, 0.0);
        EXPECT_TRUE(arma::approx_equal(d1, withflag, "absdiff", 0.0));
        o = NAN;
        betareggen1_(p.X.t() * p.y, 30, p.X.t() * p.X, 3, p.s2, p.B0invb0, p.B0inv, p.bstar,
                     flag, b1, B1, B1inv, o);
        EXPECT_EQ(o, 0.0);
        double b = 0, v = 0, h = 0;
        o = NAN;
        // The single-regressor overload takes scalars for the prior and the results; it must
        // follow the same flag rule.
        betareggen_(p.y, 30, arma::vec(p.X.col(1)), 1, p.s2, 0.0, 1.0, 0.3, flag, b, v, h, o);
        EXPECT_EQ(o, 0.0);
    }
    betareggen_(p.y, 30, p.X, 3, p.s2, p.B0invb0, p.B0inv, p.bstar, 1, b1, B1, B1inv, ord);
    double atmean = NAN;
    // Evaluates at the posterior mean from the call above, where the quadratic term vanishes. For
    // k = 3 this leaves -1.5 log(2 pi) plus half the log determinant of B1inv.
    betareggen_(p.y, 30, p.X, 3, p.s2, p.B0invb0, p.B0inv, b1, 1, b1, B1, B1inv, atmean);
    double ld, sign;
    arma::log_det(ld, sign, B1inv);
    EXPECT_NEAR(atmean, -1.5 * std::log(2.0 * M_PI) + ld / 2.0, 1e-10);
}

// With one regressor the posterior is scalar, so R's dnorm and a single rnorm serve as reference.
// Bad input is then tried: a negative posterior variance, which must be refused before drawing,
// and a regressor whose length differs from y.
TEST(BlocksCoefficients, SingleRegressorMatchesRAndRefusesBadVariance) {
    Problem p = problem();
    arma::vec x = p.X.col(1);
    double b1 = 0, B1 = 0, B1inv = 0, ord = NAN;
    rh::set_seed(21);
    double draw = betareggen_(p.y, 30, x, 1, p.s2, 0.2, 0.5, 0.4, 1, b1, B1, B1inv, ord);
    // Column 2 in R is col(1) in C++. The value 0.2 is the prior precision times the prior mean,
    // so it is added to the cross-product as it stands.
    rh::eval("x <- X[, 2]; P <- sum(x^2)/s2 + 0.5; V <- 1/P; b <- (sum(x*y)/s2 + 0.2) * V;"
             "set.seed(21); d <- rnorm(1) * sqrt(V) + b");
    EXPECT_NEAR(draw, rh::num("d"), 1e-12);
    EXPECT_NEAR(B1inv, rh::num("P"), 1e-12);
    EXPECT_NEAR(ord, rh::num("dnorm(0.4, b, sqrt(V), log = TRUE)"), 1e-12);
    // A negative prior precision outweighing the data gives a negative B1.
    double after = bt::next_uniform_after(4, [&] {
        // The data contribute x'x/0.7, some tens for 30 standard normal values, so a prior
        // precision of -1e6 decides the sign.
        EXPECT_THROW(betareggen_(p.y, 30, x, 1, p.s2, 0.0, -1e6, 0.0, 0, b1, B1, B1inv, ord),
                     std::invalid_argument);
    });
    // Evaluating NULL draws nothing, so equality means the refused call left the stream at its
    // seeded start.
    EXPECT_EQ(after, bt::next_uniform_after_r(4, "NULL"));
    EXPECT_THROW(betareggen_(p.y, 30, arma::vec(5, arma::fill::ones), 1, p.s2, 0.0, 1.0, 0.0,
                             0, b1, B1, B1inv, ord),
                 std::logic_error);
}

// Inputs that cannot form a valid system must raise some exception; the type is left open. In
// turn: a 2 x 2 prior for three coefficients, 10 responses for 30 rows, a prior that makes the
// posterior precision indefinite, and a count of 4 for a 3 x 3 system.
TEST(BlocksCoefficients, SizeAndDefinitenessErrors) {
    Problem p = problem();
    arma::vec b1;
    arma::mat B1, B1inv;
    double ord = 0;
    EXPECT_ANY_THROW(betareggen_(p.y, 30, p.X, 3, p.s2, p.B0invb0, arma::mat(2, 2), p.bstar,
                                 0, b1, B1, B1inv, ord));
    EXPECT_ANY_THROW(betareggen_(arma::vec(p.y.rows(0, 9)), 30, p.X, 3, p.s2, p.B0invb0,
                                 p.B0inv, p.bstar, 0, b1, B1, B1inv, ord));
    EXPECT_ANY_THROW(betareggen_(p.y, 30, p.X, 3, p.s2, p.B0invb0, -1e6 * p.B0inv, p.bstar,
                                 0, b1, B1, B1inv, ord));
    EXPECT_ANY_THROW(betareggen1_(p.X.t() * p.y, 30, p.X.t() * p.X, 4, p.s2, p.B0invb0,
                                  p.B0inv, p.bstar, 0, b1, B1, B1inv, ord));
}

// The covariance forms refuse a coefficient count k other than the size of
// the system before drawing: the stream is left where it was.
TEST(BlocksCoefficients, CovarianceFormsRefuseAWrongCount) {
    Problem p = problem();
    arma::vec b1;
    arma::mat B1, B1inv;
    double ord = 0;
    const arma::mat X0 = p.X.rows(0, 11), X1 = p.X.rows(12, 29);
    const arma::vec y0 = p.y.rows(0, 11), y1 = p.y.rows(12, 29);
    // Each case pairs a wrong count with the call that receives it and the full expected message.
    // The lambdas capture the locals by reference, so they must run within this test. The count -1
    // also checks that a negative value is reported as given and not wrapped to a large unsigned
    // number.
    const struct {
        int k;
        std::function<void(int)> call;
        std::string message;
    } cases[] = {
        {4,
         [&](int k) {
             betareggen1_(p.X.t() * p.y, 30, p.X.t() * p.X, k, p.s2, p.B0invb0, p.B0inv,
                          p.bstar, 0, b1, B1, B1inv, ord);
         },
         "betareggen1_: k must equal the number of coefficients (3), got 4"},
        {2,
         [&](int k) {
             betareggen_(y0, y1, X0, X1, k, 0.5, 2.0, p.B0invb0, p.B0inv, p.bstar, 0, b1, B1,
                         B1inv, ord);
         },
         "betareggen_: k must equal the number of coefficients (3), got 2"},
        {-1,
         [&](int k) {
             betareggen1_(p.X.t() * p.y, 30, p.X.t() * p.X, k, p.s2, p.B0invb0, p.B0inv,
                          p.bstar, 0, b1, B1, B1inv, ord);
         },
         "betareggen1_: k must equal the number of coefficients (3), got -1"},
    };
    for (const auto& c : cases) {
        const double next = bt::next_uniform_after(5, [&] {
            try {
                c.call(c.k);
                // Reached when the call returns normally; without it a missing refusal could go
                // unnoticed at this point.
                ADD_FAILURE() << "no error for k = " << c.k;
            } catch (const std::invalid_argument& e) {
                EXPECT_EQ(std::string(e.what()), c.message);
            }
        });
        // The empty function gives the first uniform after seed 5, so exact equality shows that no
        // variate was consumed.
        EXPECT_EQ(next, bt::next_uniform_after(5, [] {}));
    }
}

// Joint draw: gamma first, then k normals; ordinates of the conjugate posterior.
TEST(BlocksCoefficients, JointDrawMatchesR) {
    Problem p = problem();
    arma::vec b0 = {1.0, 0.5, -0.5};
    rh::assign("b0", b0);
    rh::set_seed(31);
    zelreg r = betas2reggen1_(arma::dot(p.y, p.y), p.X.t() * p.y, 30, p.X.t() * p.X, 3, b0,
                              p.B0inv * b0, p.B0inv, 5.0, 3.0, p.bstar, 0.9, 1);
    // Here nu1 = 30 + 5 = 35, and d1 adds the prior scale, y'y and the prior quadratic form, less
    // the posterior one. rgamma has unit rate, so dividing by d1/2 and inverting gives the
    // inverse-gamma variance. The gamma must precede the normals, which are scaled by sqrt(s2).
    rh::eval("P <- crossprod(X) + B0inv; b1 <- solve(P, crossprod(X, y) + B0inv %*% b0);"
             "nu1 <- 30 + 5; d1 <- 3 + sum(y^2) + c(t(b0) %*% B0inv %*% b0 - t(b1) %*% P %*% b1);"
             "set.seed(31); s2 <- 1/(rgamma(1, nu1/2)/(d1/2));"
             "beta <- b1 + t(chol(solve(P))) %*% rnorm(3) * sqrt(s2)");
    EXPECT_NEAR(r.s2draw, rh::num("s2"), 1e-10);
    EXPECT_LT(arma::abs(r.betadraw - rh::vec("beta")).max(), 1e-10);
    EXPECT_NEAR(r.pdfs2cond,
                rh::num("(nu1/2)*log(d1/2) - lgamma(nu1/2) - (nu1/2+1)*log(0.9) - d1/2/0.9"),
                1e-9);
    // Given a variance of 0.9 the coefficients have covariance 0.9 P^-1, hence the precision
    // P/0.9.
    EXPECT_NEAR(r.pdfbcond, rh::num("ldmvn(bstar, b1, P/0.9)"), 1e-9);

    zelreg quiet = betas2reggen1_(arma::dot(p.y, p.y), p.X.t() * p.y, 30, p.X.t() * p.X, 3,
                                  b0, p.B0inv * b0, p.B0inv, 5.0, 3.0, p.bstar, 0.9, 0);
    EXPECT_EQ(quiet.pdfbcond, 0.0);
    EXPECT_EQ(quiet.pdfs2cond, 0.0);
    // R_IsNA accepts R's NA but not an ordinary NaN, so the field has to be set to NA
    // deliberately.
    EXPECT_TRUE(R_IsNA(quiet.loglik));
}

// With B0inv = 0, b0 = 0, d0 = 0 the scale d1 is the least-squares residual
// sum of squares; a non-positive d1 is refused before anything is drawn.
TEST(BlocksCoefficients, JointDrawLeastSquaresAndRefusal) {
    Problem p = problem();
    arma::mat zero(3, 3, arma::fill::zeros);
    arma::vec zv(3, arma::fill::zeros);
    zelreg r = betas2reggen1_(arma::dot(p.y, p.y), p.X.t() * p.y, 30, p.X.t() * p.X, 3, zv, zv,
                              zero, 0.0, 0.0, zv, 1.3, 1);
    rh::eval("rss <- sum(lm.fit(X, y)$residuals^2)");
    // With nu0 = 0 the degrees of freedom are 30, so the inverse-gamma shape is 15 and the power
    // of 1.3 is 15 + 1 = 16.
    EXPECT_NEAR(r.pdfs2cond,
                rh::num("15*log(rss/2) - lgamma(15) - 16*log(1.3) - rss/2/1.3"), 1e-8);
    double after = bt::next_uniform_after(8, [&] {
        // The residual sum of squares is far too small to offset a d0 of -1e6, so d1 is negative.
        EXPECT_THROW(betas2reggen1_(arma::dot(p.y, p.y), p.X.t() * p.y, 30, p.X.t() * p.X, 3,
                                    zv, zv, zero, 0.0, -1e6, zv, 1.0, 0),
                     std::invalid_argument);
    });
    EXPECT_EQ(after, bt::next_uniform_after_r(8, "NULL"));
}

// A prior precision B0inv = R0'R0 whose second-difference rows carry a weight
// of 1e7 (as the knot spacings of a running variable of tiny span do), and y
// built so that the posterior mean is b0 + w with w exact in binary:
// y = X (b0 + w) + e + u with X'e = 0 and X'u = B0inv w, so that
// d1 = d0 + |e + u|^2 + w'B0inv w exactly.  The direct form
// d0 + y'y + b0'B0inv b0 - b1'B1inv b1 subtracts quadratic forms of 6e13
// through a b1 of the explicit inverse and came out as 7e8.  The scale in use
// is read off the variance draw: d1 = 2 G s2, G the gamma variate of R's stream.
TEST(BlocksCoefficients, JointDrawScaleCannotCancel) {
    const int n = 300, k = 8;
    rh::set_seed(7);
    // R0 has 2 + 6 = 8 rows for 8 coefficients: the first two pin the level and slope that second
    // differences leave free, so B0inv is invertible. The qr residual e gives X'e = 0 and the
    // solve gives X'u = v = B0inv w. Hence X'y + B0inv b0 = (X'X + B0inv)(b0 + w), which makes b0
    // + w the posterior mean.
    rh::eval("n <- 300; k <- 8; X <- abs(matrix(rnorm(n * k), n)); R0 <- rbind(cbind(diag(16, "
             "2), matrix(0, 2, k - 2)), 1e7 * diff(diag(k), differences = 2)); B0inv <- "
             "crossprod(R0); b0 <- c(0.4, 0.5, rep(0, k - 2)); w <- 2^-46 * c(3, -1, 4, 1, -5, "
             "9, -2, 6); v <- drop(B0inv %*% w); e <- qr.resid(qr(X), rnorm(n, sd = 0.3)); "
             "u <- drop(X %*% solve(crossprod(X), v)); y <- drop(X %*% (b0 + w)) + e + u; "
             "d1 <- 3 + sum((e + u)^2) + sum(w * v)");
    const arma::mat X = rh::mat("X"), B0inv = rh::mat("B0inv");
    const arma::vec y = rh::vec("y"), b0 = rh::vec("b0");
    rh::set_seed(9);
    // With flag 0 the ordinates are not evaluated, so the zero vector and the 0.0 given for their
    // evaluation points have no bearing on the variance draw.
    const zelreg r = betas2reggen1_(arma::dot(y, y), X.t() * y, n, X.t() * X, k, b0, B0inv * b0,
                                    B0inv, 5.0, 3.0, arma::vec(k, arma::fill::zeros), 0.0, 0);
    rh::set_seed(9);
    // Reseeding with 9 reproduces the gamma variate, which works because it is the first thing the
    // joint draw takes. Its shape is 305/2 = 152.5, and s2 = (d1/2)/G is solved for d1.
    const double d1 = 2.0 * rh::num("rgamma(1, (300 + 5) / 2)") * r.s2draw;
    EXPECT_NEAR(d1 / rh::num("d1"), 1.0, 1e-8);
}

// Large samples: each coefficient draw has the mean and covariance of its
// full conditional; the joint draw has the inverse-gamma moments.
TEST(BlocksCoefficients, DrawMomentsMatchFullConditionals) {
    Problem p = problem(20, 2);
    const int G = 20000;
    arma::vec b1;
    arma::mat B1, B1inv;
    double ord;
    // One draw per column, the layout that sample_mean and sample_cov expect.
    arma::mat prec(2, G), cross(2, G), two(2, G), joint(2, G);
    arma::rowvec s2s(G);
    rh::set_seed(41);
    arma::mat XtX = p.X.t() * p.X;
    arma::vec Xty = p.X.t() * p.y;
    for (int g = 0; g < G; ++g) {
        prec.col(g) = betareggen_(p.y, 20, p.X, 2, p.s2, p.B0invb0, p.B0inv, p.bstar, 0, b1,
                                  B1, B1inv, ord);
        cross.col(g) = betareggen1_(Xty, 20, XtX, 2, p.s2, p.B0invb0, p.B0inv, p.bstar, 0, b1,
                                    B1, B1inv, ord);
        // Equal variances in both halves give this form the same posterior as the two above, so
        // all three can share one reference.
        two.col(g) = betareggen_(arma::vec(p.y.rows(0, 9)), arma::vec(p.y.rows(10, 19)),
                                 arma::mat(p.X.rows(0, 9)), arma::mat(p.X.rows(10, 19)), 2,
                                 p.s2, p.s2, p.B0invb0, p.B0inv, p.bstar, 0, b1, B1, B1inv,
                                 ord);
        // The prior mean of ones agrees with B0invb0. This draw does not use p.s2; it generates
        // its own variance.
        zelreg r = betas2reggen1_(arma::dot(p.y, p.y), Xty, 20, XtX, 2, arma::vec(2, arma::fill::ones),
                                  p.B0invb0, p.B0inv, 4.0, 2.0, p.bstar, 1.0, 0);
        joint.col(g) = r.betadraw;
        s2s(g) = r.s2draw;
    }
    // Deterministic update supplying the exact mean b1 and covariance B1 that the samples are
    // measured against.
    betaregupdate_(p.y, 20, p.X, 2, p.s2, p.B0invb0, p.B0inv, b1, B1);
    for (const arma::mat* d : {&prec, &cross, &two}) {
        arma::vec se = arma::sqrt(B1.diag() / G);
        // Each coefficient's error is measured in its own standard error, sqrt(B1(j,j)/20000), and
        // must stay below four of them.
        EXPECT_LT(arma::max(arma::abs(bt::sample_mean(*d) - b1) / se), 4.0);
        EXPECT_LT(arma::abs(bt::sample_cov(*d) - B1).max(), 0.05 * arma::abs(B1).max());
    }
    // Joint draw: s2 ~ IG(nu1/2, d1/2), beta | s2 ~ N(bj, s2 Bj).
    arma::mat Pj = XtX + p.B0inv;
    arma::vec bj = arma::solve(Pj, Xty + p.B0invb0);
    const double nu1 = 24.0;
    // The middle term is the prior quadratic form at a mean of ones, the sum of the elements of
    // B0inv: 0.5 + 0.5 + 0.1 + 0.1 = 1.2. The 24 above is the prior's 4 plus 20 observations.
    const double d1 = 2.0 + arma::dot(p.y, p.y) +
                      arma::as_scalar(arma::ones(1, 2) * p.B0inv * arma::ones(2, 1)) -
                      arma::as_scalar(bj.t() * Pj * bj);
    const double a = nu1 / 2.0, b = d1 / 2.0;
    // Inverse-gamma moments, which need a > 2 for the variance. Here a = 12, so the mean is b/11
    // and the variance b^2/(121 * 10) = b^2/1210.
    const double mean = b / (a - 1.0), var = b * b / ((a - 1.0) * (a - 1.0) * (a - 2.0));
    EXPECT_NEAR(arma::mean(s2s), mean, 4.0 * std::sqrt(var / G));
    EXPECT_NEAR(arma::var(s2s), var, 0.1 * var);
    // The conditional mean bj does not depend on s2, so the marginal covariance of the joint draws
    // is E[s2] times Pj^-1. That is why the mean of s2 takes the place of a fixed variance here
    // and in the covariance check.
    EXPECT_LT(arma::max(arma::abs(bt::sample_mean(joint) - bj) /
                        arma::sqrt(mean * arma::inv(Pj).eval().diag() / G)),
              4.0);
    EXPECT_LT(arma::abs(bt::sample_cov(joint) - mean * arma::inv(Pj)).max(),
              0.06 * mean * arma::abs(arma::inv(Pj)).max());
}
