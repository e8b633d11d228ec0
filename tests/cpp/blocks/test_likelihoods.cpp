/*
 * Checks the regression log-likelihoods against closed forms, R's density functions and identities
 * that link one member to another. A shared generator simulates one data set, keeps it on the C++
 * side and assigns the same numbers to variables in R, so the expression strings evaluated later
 * see identical inputs. A test that compares with R must therefore build its data first, because
 * those strings read whatever the R variables hold at that moment. Later tests cover linear
 * predictors far in the tails, gradients with inverse negated Hessians, and refusals of mismatched
 * sizes.
 */
#include "blocks/blocks.h"
#include "blocks_testing.h"

#include <cmath>

namespace {

struct Data {
    arma::mat X;
    arma::vec beta = {0.4, -0.8, 0.3};
    arma::vec y, yb, counts, offset;
};

// The three outcomes are drawn in R one after another from a single random stream, so reordering
// these lines changes the simulated data. The variables eta and n stay behind in R for the tests
// to use.
Data data(int n = 40) {
    Data d;
    d.X = bt::design(n, 3, 2);
    rh::assign("X", d.X);
    rh::assign("beta", d.beta);
    rh::eval("eta <- drop(X %*% beta); n <- nrow(X)");
    d.y = rh::vec("eta + rnorm(n)");
    d.yb = rh::vec("as.numeric(runif(n) < pnorm(eta))");
    d.counts = rh::vec("as.numeric(rpois(n, exp(eta + 0.2)))");
    // Repeats the 0.2 inside the Poisson rate above and in the R strings of the tests; all of them
    // have to change together.
    d.offset = arma::vec(n, arma::fill::value(0.2));
    rh::assign("y", d.y);
    rh::assign("yb", d.yb);
    rh::assign("yc", d.counts);
    return d;
}

}  // namespace

TEST(BlocksLikelihoods, ClosedForms) {
    Data d = data();
    const double n = 40;
    // Using the fit as the outcome makes every residual zero, so only the normalising constant is
    // left: -0.5 log(2 pi) = -0.9189 per row at unit variance, about -36.76 over 40 rows.
    arma::vec fit = d.X * d.beta;
    EXPECT_NEAR(likreg_(fit, d.X, d.beta, 1.0), -n * 0.9189385332046727, 1e-10);
    // A zero beta gives success probability pnorm(0) = 0.5 in every row, so the total is 40
    // log(0.5), about -27.73, whatever yb holds.
    EXPECT_NEAR(likbinprob_(d.yb, d.X, arma::vec(3, arma::fill::zeros)), n * std::log(0.5),
                1e-10);
    arma::mat zeroX(40, 3, arma::fill::zeros);
    arma::vec zeros(40, arma::fill::zeros);
    // Zero regressors and offsets give rate exp(0) = 1, hence -1 per row. Since log(0!) = 0, the
    // form that drops the factorial term has the same value here.
    EXPECT_NEAR(likpoiss_(zeros, zeroX, zeros, d.beta), -n, 1e-12);
    EXPECT_NEAR(likpoissnc_(zeros, zeroX, zeros, d.beta), -n, 1e-12);
}

// Every member against R's densities, in one table.
TEST(BlocksLikelihoods, MembersMatchR) {
    Data d = data();
    // A different variance in each row, so pairing a variance with the wrong row would change the
    // sum.
    arma::vec s2v = arma::linspace<arma::vec>(0.5, 2.0, 40);
    rh::assign("s2v", s2v);
    // Pairs a computed value with the R expression that must reproduce it. likreg1_ takes a
    // precision, so its 2.0 matches variance 0.5 in R; the t rows subtract log(sqrt(s2)) because
    // dt is the density of the standardised residual; likpoissnc_ omits the log-factorial of the
    // counts.
    struct Case {
        const char* name;
        double value;
        const char* r;
    } cases[] = {
        {"likreg_", likreg_(d.y, d.X, d.beta, 1.7), "sum(dnorm(y, eta, sqrt(1.7), log = TRUE))"},
        {"likreg1_", likreg1_(d.y, d.X, d.beta, 2.0), "sum(dnorm(y, eta, sqrt(0.5), log = TRUE))"},
        {"likregv_", likregv_(d.y, d.X, d.beta, s2v), "sum(dnorm(y, eta, sqrt(s2v), log = TRUE))"},
        {"likregt_", likregt_(d.y, d.X, d.beta, 1.7, 4.0),
         "sum(dt((y - eta)/sqrt(1.7), 4, log = TRUE) - log(sqrt(1.7)))"},
        {"likregtv_", likregtv_(d.y, d.X, d.beta, s2v, 4.0),
         "sum(dt((y - eta)/sqrt(s2v), 4, log = TRUE) - log(sqrt(s2v)))"},
        {"likbinprob_", likbinprob_(d.yb, d.X, d.beta),
         "sum(dbinom(yb, 1, pnorm(eta), log = TRUE))"},
        {"likbinregt_", likbinregt_(d.yb, d.X, d.beta, 3.0),
         "sum(dbinom(yb, 1, pt(eta, 3), log = TRUE))"},
        {"likbinprobl_", likbinprobl_(d.yb, d.X, d.beta),
         "sum(dbinom(yb, 1, plogis(eta), log = TRUE))"},
        {"likpoiss_", likpoiss_(d.counts, d.X, d.offset, d.beta),
         "sum(dpois(yc, exp(eta + 0.2), log = TRUE))"},
        {"likpoissnc_", likpoissnc_(d.counts, d.X, d.offset, d.beta),
         "sum(yc * (eta + 0.2) - exp(eta + 0.2))"},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.value, rh::num(c.r), 1e-8) << c.name;
}

TEST(BlocksLikelihoods, TwoPartFormsEqualStackedWithEqualVariances) {
    Data d = data();
    // Row ranges include both ends, so the parts hold 15 and 25 rows and together cover all 40.
    arma::vec y0 = d.y.rows(0, 14), y1 = d.y.rows(15, 39);
    arma::mat X0 = d.X.rows(0, 14), X1 = d.X.rows(15, 39);
    EXPECT_NEAR(likreg_(y0, y1, X0, X1, d.beta, 1.3, 1.3), likreg_(d.y, d.X, d.beta, 1.3),
                1e-10);
    EXPECT_NEAR(likregt_(y0, y1, X0, X1, d.beta, 1.3, 1.3, 5.0),
                likregt_(d.y, d.X, d.beta, 1.3, 5.0), 1e-10);
    // Unequal variances show which part each one belongs to: 1.3 goes with the first 15 rows and
    // 0.4 with the rest.
    EXPECT_NEAR(likreg_(y0, y1, X0, X1, d.beta, 1.3, 0.4),
                likreg_(y0, X0, d.beta, 1.3) + likreg_(y1, X1, d.beta, 0.4), 1e-10);
    // Large nu: the t link approaches the probit.
    EXPECT_NEAR(likbinregt_(d.yb, d.X, d.beta, 1e6), likbinprob_(d.yb, d.X, d.beta), 1e-3);
}

// The logit log-likelihood stays finite where exp(eta) overflows.
TEST(BlocksLikelihoods, LogitIsStableForLargePredictors) {
    arma::mat X(4, 1, arma::fill::ones);
    arma::vec y = {1.0, 0.0, 1.0, 0.0};
    arma::vec beta = {800.0};
    // Flips the sign of the last two rows, so each outcome meets both a large positive and a large
    // negative predictor.
    X(2, 0) = X(3, 0) = -1.0;
    // eta = 800, 800, -800, -800: log-likelihood 0 - 800 - 800 + 0.
    EXPECT_NEAR(likbinprobl_(y, X, beta), -1600.0, 1e-9);
    EXPECT_ANY_THROW(likbinprobl_(arma::vec(3), X, beta));
}

TEST(BlocksLikelihoods, GradientsAndInverseNegatedHessians) {
    // The counts are redrawn in R below, so d.counts no longer matches yc; the calls read yc back
    // from R instead.
    Data d = data(200);
    rh::eval("yc <- rpois(n, exp(eta + 0.2)); fit <- glm(yc ~ X - 1 + offset(rep(0.2, n)), "
             "family = poisson); bp <- coef(fit); Vp <- vcov(fit);"
             "ybl <- as.numeric(runif(n) < plogis(eta)); fl <- glm(ybl ~ X - 1, family = binomial);"
             "bl <- coef(fl); Vl <- vcov(fl)");
    arma::mat V;
    arma::vec g = likpoissgradhess_(rh::vec("yc"), d.X, arma::vec(200, arma::fill::value(0.2)),
                                    rh::vec("bp"), V);
    // The score vanishes at the glm estimate only up to the convergence tolerance of glm, which is
    // why these bounds are looser than elsewhere.
    EXPECT_LT(arma::abs(g).max(), 1e-5);
    EXPECT_LT(arma::abs(V - rh::mat("Vp")).max(), 1e-6);
    // The logit link is canonical, so the information behind vcov equals the negated Hessian and
    // its inverse can be compared with V directly.
    g = likbinproblgradhess_(rh::vec("ybl"), d.X, rh::vec("bl"), V);
    EXPECT_LT(arma::abs(g).max(), 1e-5);
    EXPECT_LT(arma::abs(V - rh::mat("Vl")).max(), 1e-5);
    // Away from the mode: the score X'(y - mu).
    g = likpoissgradhess_(rh::vec("yc"), d.X, arma::vec(200, arma::fill::value(0.2)), d.beta * 0.5,
                          V);
    EXPECT_LT(arma::abs(g - rh::vec("crossprod(X, yc - exp(drop(X %*% (beta/2)) + 0.2))")).max(),
              1e-8);
}

TEST(BlocksLikelihoods, SizeMismatchesRaise) {
    Data d = data();
    arma::vec shorty = d.y.rows(0, 9);
    EXPECT_ANY_THROW(likreg_(shorty, d.X, d.beta, 1.0));
    // Two coefficients against three columns of X.
    EXPECT_ANY_THROW(likregt_(d.y, d.X, arma::vec(2), 1.0, 3.0));
    EXPECT_ANY_THROW(likbinprob_(shorty, d.X, d.beta));
    EXPECT_ANY_THROW(likpoiss_(d.counts, d.X, arma::vec(3), d.beta));
}

// Linear predictors 40 standard deviations on the wrong side of the outcomes
// give the finite log-likelihoods of R's log-scale distribution functions.
TEST(BlocksLikelihoods, BinaryLikelihoodsFiniteFarInTheTails) {
    // With beta = (0, 80) the predictors are 80, -80, 40 and -40. The first two rows contradict
    // their outcomes and the last two agree with them.
    const arma::mat X = arma::join_rows(arma::ones<arma::vec>(4), arma::vec{1.0, -1.0, 0.5, -0.5});
    const arma::vec y = {0.0, 1.0, 1.0, 0.0}, beta = {0.0, 80.0};
    rh::assign("Xf", X);
    rh::assign("yf", y);
    // sf recodes the outcomes as -1 and 1. By symmetry each row's log probability is then log F(sf
    // * ef), taken directly on the log scale so that it cannot underflow.
    rh::eval("ef <- drop(Xf %*% c(0, 80)); sf <- 2 * yf - 1");
    const double probit = likbinprob_(y, X, beta), tlink = likbinregt_(y, X, beta, 1e6);
    EXPECT_NEAR(probit, rh::num("sum(pnorm(sf * ef, log.p = TRUE))"), 1e-9 * std::abs(probit));
    EXPECT_NEAR(tlink, rh::num("sum(pt(sf * ef, 1e6, log.p = TRUE))"), 1e-9 * std::abs(tlink));
    // The two contradicting rows contribute about -3205 each, so the finite total lies near -6411.
    EXPECT_TRUE(std::isfinite(probit) && probit < -3000.0);
    EXPECT_NEAR(likbinregt_(y, X, beta, 3.0), rh::num("sum(pt(sf * ef, 3, log.p = TRUE))"), 1e-9);
}
