// Small-shape gamma draws: R's generator above shape 1, a replay of the
// ratio-of-uniforms method in R (pairs of runif) at or below it.
#include "test_variates.h"

#include <limits>
#include <stdexcept>

namespace {

// The ratio-of-uniforms sampler written in R.
void define_replay() {
    // Each attempt takes two uniforms, so rejected pairs move the stream too, and a replay agrees
    // only if it accepts and rejects the same pairs. y is the log of the draw; it is returned as
    // it is below shape 0.01 and as exp(y) otherwise. At shape 0, m is 1 and k is 0, so d is
    // negative and y is -Inf.
    rh::eval(R"(
rgale <- function(n, a) {
  e <- 2.718281828459045; c2 <- 0.7357588823428847
  m <- (a / e)^(0.5 * a); k <- ((a + a) / e) / (e - a)
  x <- numeric(n)
  for (i in seq_len(n)) repeat {
    u1 <- runif(1); u2 <- runif(1)
    v <- u1 * m; d <- (u2 * (c2 + k) - c2) / v
    y <- d / a; f <- exp(y)
    if (d - f >= log(v) + log(v)) { x[i] <- if (a >= 0.01) f else y; break }
  }
  x
})");
}

}  // namespace

TEST(VariatesGammaSmall, RndgnewEqualsRsStreams) {
    define_replay();
    struct Case {
        double a;
        const char* r;
    };
    // The shapes sit on both sides of the two switches: 1.0001 still follows rgamma while 1.0
    // follows rgale, and 0.01 is on the natural scale while 0.005 is on the log scale. R fills
    // matrices by column, which fixes the order of the six draws.
    const Case cases[] = {
        {2.5, "matrix(rgamma(6, 2.5), 2, 3)"},  {1.0001, "matrix(rgamma(6, 1.0001), 2, 3)"},
        {1.0, "matrix(rgale(6, 1), 2, 3)"},      {0.5, "matrix(rgale(6, 0.5), 2, 3)"},
        {0.01, "matrix(rgale(6, 0.01), 2, 3)"},  {0.005, "matrix(rgale(6, 0.005), 2, 3)"},
        {0.0, "matrix(rgale(6, 0), 2, 3)"},
    };
    int seed = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        vt::expect_stream(seed++, [&] { return rndgnew_(2, 3, c.a); }, c.r);
    }
}

TEST(VariatesGammaSmall, ScaleOfTheResult) {
    rh::set_seed(3);
    arma::vec natural = rndgale1_(200, 0.01);
    EXPECT_GE(natural.min(), 0.0);
    arma::vec logs = rndgale1_(200, 0.009);
    // A gamma value cannot be negative, so a minimum below -10 shows that logs are returned.
    EXPECT_LT(logs.min(), -10.0) << "log-scale values below shape 0.01";
    arma::vec zero = rndgale1_(5, 0.0);
    for (double z : zero) EXPECT_EQ(z, -std::numeric_limits<double>::infinity());
}

TEST(VariatesGammaSmall, ColumnsAndVectorAgree) {
    rh::set_seed(8);
    arma::vec v = rndgale1_(3, 0.7);
    rh::set_seed(8);
    arma::mat m = rndgale1_(3, 2, 0.7);
    // The matrix is filled column by column, so its first column uses the same uniforms as the
    // vector.
    EXPECT_TRUE(vt::same(m.col(0), v));
    vt::expect_stream(4, [] { return arma::mat(rndgale1_(0, 0.5)); }, "numeric(0)");
    vt::expect_stream(4, [] { return rndgale1_(3, 0, 0.5); }, "matrix(numeric(0), 3, 0)");
}

TEST(VariatesGammaSmall, MomentsMatchTheGammaDistribution) {
    rh::set_seed(17);
    rng::Scope outer;
    const int n = 20000;
    for (double a : {0.2, 0.6, 1.0}) {
        arma::vec x = rndgale1_(n, a);
        // Mean and variance both equal a at unit scale, so the standard error is sqrt(a / n): for
        // a = 0.2 about 0.0032, and the bound about 0.016.
        EXPECT_NEAR(arma::mean(x), a, 5 * std::sqrt(a / n)) << a;
        EXPECT_NEAR(arma::var(x), a, 0.06) << a;
    }
    // On the log scale E log X = digamma(a), Var log X = trigamma(a).
    double a = 0.004;
    arma::vec y = rndgale1_(n, a);
    double digamma = rh::num("digamma(0.004)"), trigamma = rh::num("trigamma(0.004)");
    // trigamma(0.004) is about 62500, a standard deviation near 250, so even with 20000 draws the
    // bound is about 8.8.
    EXPECT_NEAR(arma::mean(y), digamma, 5 * std::sqrt(trigamma / n));
    EXPECT_NEAR(arma::stddev(y) / std::sqrt(trigamma), 1.0, 0.05);
}

TEST(VariatesGammaSmall, ShapesThatCannotBeServedAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN compares false with every number, so a plain a < 0 test would let it through.
    for (double a : {nan, inf, -inf, -0.5}) {
        SCOPED_TRACE(a);
        vt::expect_refused<std::invalid_argument>(1, [a] { rndgnew_(2, 2, a); }, "numeric(0)");
        vt::expect_refused<std::invalid_argument>(1, [a] { rndgale1_(2, a); }, "numeric(0)");
    }
    // rndgale1_ refuses a shape of 3, although rndgnew_ serves shapes above 1 through R's
    // generator.
    vt::expect_refused<std::invalid_argument>(1, [] { rndgale1_(2, 3.0); }, "numeric(0)");
    vt::expect_refused<std::invalid_argument>(1, [] { rndgale1_(-1, 0.5); }, "numeric(0)");
    vt::expect_refused<std::invalid_argument>(1, [] { rndgnew_(2, -1, 0.5); }, "numeric(0)");
    vt::expect_refused<std::invalid_argument>(1, [] { rndgnew_(-2, 1, 3.0); }, "numeric(0)");
}
