/*
 * Compares wrappers around R's statistics with the same R functions evaluated directly. Data are
 * created under a global R name and fetched into C++, so both sides work on identical values. The
 * internal header gives access to rexchange::callr, which takes a package name, a function name
 * and an argument list and is tested for failed lookups at the end. One test masks R functions and
 * detaches packages, and has to restore them for those that follow.
 */
#include "harness.h"
#include "rexchange/internal.h"

namespace {

std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

bool same(const arma::mat& a, const arma::mat& b, double tol = 1e-12) {
    return a.n_rows == b.n_rows && a.n_cols == b.n_cols && arma::approx_equal(a, b, "absdiff", tol);
}

}  // namespace

TEST(RexchangeRStats, QuantilesEqualRs) {
    rh::set_seed(5);
    arma::vec x = rh::vec("x <- rnorm(57)");
    // The probabilities are deliberately unsorted: results must follow the order given, median
    // first.
    arma::vec p = {0.5, 0.025, 0.975};
    rh::assign("p", p);
    EXPECT_DOUBLE_EQ(quantiles_(x, 0.3), rh::num("quantile(x, 0.3)"));
    EXPECT_TRUE(same(quantile_(x, p), rh::vec("unname(quantile(x, p))")));
    arma::mat X = rh::mat("X <- matrix(rnorm(40), 10)");
    arma::mat Q = quantilem_(X, p);
    // apply puts the probabilities in rows, so the transpose is needed to match one row per column
    // of X.
    EXPECT_TRUE(same(Q, rh::mat("unname(t(apply(X, 2, quantile, probs = p)))")));
    EXPECT_EQ(quantilem_(arma::mat(5, 0), p).n_rows, 0u);
    EXPECT_EQ(quantilem_(arma::mat(5, 0), p).n_cols, 3u);
}

TEST(RexchangeRStats, MissingValues) {
    arma::vec x = {1, 2, NA_REAL, 10};
    // quantile_ drops the NA, leaving 1, 2, 10 with median 2.
    EXPECT_TRUE(same(quantile_(x, arma::vec{0.5}), arma::vec{2}));
    // quantiles_ does not drop it, and R's own error comes through. rfind with position 0 tests
    // that the message starts with the prefix.
    EXPECT_EQ(failure([&] { quantiles_(x, 0.5); }).rfind("Evaluation error: ", 0), 0u);
    // The mean is over the three values present: (1 + 2 + 10) / 3.
    EXPECT_DOUBLE_EQ(meancna_(x), 13.0 / 3.0);
    EXPECT_DOUBLE_EQ(sdcna_(x), rh::num("sd(c(1, 2, 10))"));
    arma::mat X = arma::join_rows(x, 2 * x);
    EXPECT_TRUE(same(meanmatcna_(X), arma::vec{13.0 / 3.0, 26.0 / 3.0}));
    EXPECT_TRUE(same(sdmatcna_(X), rh::vec("c(sd(c(1, 2, 10)), sd(c(2, 4, 20)))")));
    EXPECT_EQ(meanmatcna_(arma::mat(3, 0)).n_elem, 0u);
}

TEST(RexchangeRStats, EvaluationErrorsCarryRsMessage) {
    std::string m = failure([] { quantile_(arma::vec{1, 2, 3}, arma::vec{1.5}); });
    EXPECT_EQ(m.rfind("Evaluation error: ", 0), 0u) << m;
    EXPECT_NE(m.find("probs"), std::string::npos) << m;
    EXPECT_EQ(m.back(), '.');
}

TEST(RexchangeRStats, QuantileGrid) {
    arma::vec x = arma::linspace(0, 1, 21);
    rh::assign("x", x);
    arma::mat G3 = quantile0_(x, 3);
    // The grid is 0, then points spread from 0.1 to 0.9, then 1. With n = 3 there is one inner
    // point, and it is 0.9.
    EXPECT_TRUE(same(G3.col(0), arma::vec{0, 0.9, 1}));
    arma::mat G11 = quantile0_(x, 11);
    // With n = 11 the nine inner points are 0.1 apart.
    EXPECT_TRUE(same(G11.col(0), arma::regspace(0, 10) / 10.0, 1e-15));
    EXPECT_TRUE(same(G11.col(1), rh::vec("unname(quantile(x, c(0, seq(0.1, 0.9, length.out = 9), 1)))")));
    // n = 2 would leave no inner point and is refused.
    EXPECT_NE(failure([&] { quantile0_(x, 2); }), "");
    EXPECT_NE(failure([&] { quantile0_(x, -4); }), "");
}

TEST(RexchangeRStats, StudentTQuantiles) {
    arma::vec p = {0.5, 0.025, 0.975};
    arma::vec q = rh::vec("qt(c(0.5, 0.025, 0.975), 4.5)");
    // The quantiles are location plus scale times the standard t quantile, here 1 + 2q.
    EXPECT_TRUE(same(qtg_(1.0, 2.0, 4.5, p), 1.0 + 2.0 * q));
    // The number of rows follows the locations, so the third scale, 99, is not used; too few
    // scales, below, is an error.
    arma::mat T = qtgv_(arma::vec{0, 1}, arma::vec{1, 3, 99}, 4.5, p);
    EXPECT_TRUE(same(T, arma::join_cols(q.t(), 1.0 + 3.0 * q.t())));
    EXPECT_NE(failure([&] { qtgv_(arma::vec{0, 1}, arma::vec{1}, 4.5, p); }), "");
}

TEST(RexchangeRStats, InefficiencyFactorsAreRowsOverEffectiveSize) {
    rh::set_seed(9);
    arma::mat D = rh::mat("D <- cbind(rnorm(500), as.numeric(filter(rnorm(500), 0.9, 'recursive')))");
    arma::vec f = ineff_(D);
    EXPECT_TRUE(same(f, 500.0 / rh::vec("unname(effectiveSize(D))"), 1e-10));
    EXPECT_NEAR(f(0), 1.0, 0.3);
    // An autoregression with coefficient 0.9 has a theoretical factor of (1 + 0.9) / (1 - 0.9) =
    // 19, so 5 leaves wide room for sampling error. Independent draws give about 1.
    EXPECT_GT(f(1), 5.0);
}

TEST(RexchangeRStats, McmcObjectHasOneRowPerDraw) {
    arma::mat X = rh::mat("matrix(runif(120), 3, 40)");
    // The input holds draws in columns; the coda object needs them in rows, so 3 x 40 becomes 40 x
    // 3.
    Rcpp::Environment::global_env().assign("m", mcmc_(X));
    EXPECT_TRUE(rh::integer("is.mcmc(m)"));
    EXPECT_EQ(rh::str("paste(dim(m), collapse = 'x')"), "40x3");
    EXPECT_EQ(rh::str("paste(mcpar(m), collapse = ' ')"), "1 40 1");
    // Indexing after unclass drops the remaining mcmc attribute and leaves a plain matrix.
    EXPECT_TRUE(same(rh::mat("unclass(m)[, , drop = FALSE]"), X.t()));
}

TEST(RexchangeRStats, FunctionsComeFromTheNamespacesWhateverTheSearchPathHolds) {
    const arma::mat X = rh::mat("matrix(c(1, 3, 2, 5, 4, 6, 9, 7, 8, 10), 5, 2)");
    const arma::vec p = {0.5, 0.025, 0.975};
    // Reference results are taken before anything is masked and must be reproduced exactly
    // afterwards.
    const arma::vec ineff = ineff_(X), q = quantile_(X.col(0), p);
    const double mean = meancna_(X.col(1)), sd = sdcna_(X.col(1));
    // The user's own functions of these names, and the packages detached.
    rh::eval("as.environment <- function(...) stop('the user\\'s as.environment');"
             "getNamespace <- function(...) stop('the user\\'s getNamespace');"
             "quantile <- mean <- sd <- effectiveSize <- mcmc <- function(...) 'the user\\'s'");
    // Detaching removes the packages from the search path, so an unqualified lookup would find the
    // replacements defined above.
    rh::eval("detach('package:coda'); detach('package:stats')");
    EXPECT_TRUE(same(ineff_(X), ineff, 0));
    EXPECT_TRUE(same(quantile_(X.col(0), p), q, 0));
    EXPECT_EQ(meancna_(X.col(1)), mean);
    EXPECT_EQ(sdcna_(X.col(1)), sd);
    EXPECT_EQ(mcmc_(X.t()).nrow(), 5);
    // Later tests evaluate such functions by name, so the packages are attached again and the
    // replacements removed.
    rh::eval("suppressPackageStartupMessages({library(stats); library(coda)});"
             "rm(as.environment, getNamespace, quantile, mean, sd, effectiveSize, mcmc)");
}

TEST(RexchangeRStats, PackagesAndFunctionsThatAreMissing) {
    EXPECT_EQ(failure([] { rexchange::callr("nosuchpackage", "f", Rcpp::List()); }),
              "Cannot convert object to an environment: [type=character; target=ENVSXP].");
    EXPECT_EQ(failure([] { rexchange::callr("stats", "nosuchfunction", Rcpp::List()); }),
              "Cannot convert object to a function: [type=NULL; target=CLOSXP, SPECIALSXP, or BUILTINSXP].");
    // base::pi exists but is a number, so the lookup succeeds and the conversion to a function
    // fails.
    EXPECT_EQ(failure([] { rexchange::callr("base", "pi", Rcpp::List()); }),
              "Cannot convert object to a function: [type=double; target=CLOSXP, SPECIALSXP, or BUILTINSXP].");
}
