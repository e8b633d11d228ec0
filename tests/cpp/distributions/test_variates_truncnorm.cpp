// Truncated-normal draws by inversion: R's replay of the formula, one uniform
// per value, unordered bounds, and draws that stay in the support far in the
// tails.
#include "test_variates.h"

#include <limits>

namespace {

const double inf = std::numeric_limits<double>::infinity();

}  // namespace

TEST(VariatesTruncnorm, ScalarDrawsEqualTheInversionFormula) {
    // Bounds are standardised by the square root of the second argument, a variance: with mean 1
    // and variance 4, -1 and 2 become -1 and 0.5, the values given to pnorm in the first case.
    struct Case {
        const char* name;
        std::function<double()> draw;
        const char* r;
    };
    // Bounds reaching into the lower half use the formula as it stands; bounds
    // in the upper half its mirror image, equal up to rounding.
    const std::vector<Case> cases = {
        {"rndnab_(1, 4, -1, 2)", [] { return rndnab_(1.0, 4.0, -1.0, 2.0); },
         "{fa <- pnorm(-1); fb <- pnorm(0.5); 2 * qnorm((fb - fa) * runif(1) + fa) + 1}"},
        {"rndnab_(0, 1, -Inf, Inf)", [] { return rndnab_(0.0, 1.0, -inf, inf); }, "qnorm(runif(1))"},
        {"rndnab_(0, 1, -3, -2)", [] { return rndnab_(0.0, 1.0, -3.0, -2.0); },
         "{fa <- pnorm(-3); fb <- pnorm(-2); qnorm((fb - fa) * runif(1) + fa)}"},
        {"rndnab_(0, 1, 1, 2)", [] { return rndnab_(0.0, 1.0, 1.0, 2.0); },
         "{fa <- pnorm(1); fb <- pnorm(2); qnorm((fb - fa) * runif(1) + fa)}"},
        {"rndnna_(2, 9, 1)", [] { return rndnna_(2.0, 9.0, 1.0); },
         "3 * qnorm(runif(1) * pnorm(-1/3)) + 2"},
        {"rndnna_(2, 9, Inf)", [] { return rndnna_(2.0, 9.0, inf); }, "3 * qnorm(runif(1)) + 2"},
    };
    int seed = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vt::expect_stream(seed++, [&] { return vt::scalar(c.draw()); }, c.r, 1e-12);
    }
}

TEST(VariatesTruncnorm, MatrixFormsUseOneUniformPerElementInColumnOrder) {
    const arma::mat M{{0, 1, 2}, {-1, 0.5, 3}};
    const arma::mat S2{{1, 4, 0.25}, {2, 1, 9}};
    const arma::mat B{{1, 2, 2}, {0, 0, 4}};
    rh::assign("M", M);
    rh::assign("S2", S2);
    rh::assign("B", B);
    // S2 holds variances, so R takes its square root. runif(6) fills U by column, and element (1,
    // 0) has mean -1, below both bounds, so there the mirrored form is compared with the plain
    // one.
    vt::expect_stream(81, [&] { return rndnab_(M, S2, -0.5, 2.5); },
                      "{SD <- sqrt(S2); FA <- pnorm((-0.5 - M) / SD); FB <- pnorm((2.5 - M) / SD);"
                      " U <- matrix(runif(6), 2, 3); SD * qnorm(U * (FB - FA) + FA) + M}",
                      1e-9);
    vt::expect_stream(82, [&] { return rndnna_(M, S2, B); },
                      "{SD <- sqrt(S2); U <- matrix(runif(6), 2, 3);"
                      " SD * qnorm(U * pnorm((B - M) / SD)) + M}",
                      1e-12);
    vt::expect_stream(83, [&] { return rndnna_(M, 2.0, 0.5); },
                      "{U <- matrix(runif(6), 2, 3); M + qnorm(U * pnorm((0.5 - M) / sqrt(2))) * sqrt(2)}",
                      1e-12);
    // A single variance must give the same draws as a matrix filled with it, without a tolerance.
    rh::set_seed(84);
    arma::mat one = rndnna_(M, 2.0, 0.5);
    rh::set_seed(84);
    arma::mat filled = rndnna_(M, arma::mat(2, 3, arma::fill::value(2.0)), 0.5);
    EXPECT_TRUE(vt::same(one, filled));
}

TEST(VariatesTruncnorm, UnorderedBoundsPrintAndDrawNothing) {
    const char* line = "a is not smaller than b\n";
    rh::set_seed(5);
    // Starts at 1 so that the 0 checked below can only come from the call.
    double x = 1.0;
    EXPECT_EQ(rh::capture_stdout([&] { x = rndnab_(0.0, 1.0, 1.0, 1.0); }), line);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(rh::capture_stdout([&] { x = rndnab_(0.0, 1.0, 2.0, 1.0); }), line);
    EXPECT_EQ(x, 0.0);
    arma::mat Z;
    EXPECT_EQ(rh::capture_stdout([&] {
                  // Every ordered comparison with NaN is false, so a NaN bound also counts as not
                  // ordered. The message is printed once for the whole matrix, not per element.
                  Z = rndnab_(arma::mat(2, 3, arma::fill::ones), arma::mat(2, 3, arma::fill::ones),
                              1.0, std::numeric_limits<double>::quiet_NaN());
              }),
              line);
    EXPECT_TRUE(vt::same(Z, arma::mat(2, 3, arma::fill::zeros)));
    // After the three calls above, the next uniform is still the first one of seed 5.
    double next = vt::next_uniform();
    rh::set_seed(5);
    EXPECT_EQ(next, vt::next_uniform());
}

TEST(VariatesTruncnorm, SizeMismatchIsRefusedBeforeDrawing) {
    const arma::mat M(2, 2, arma::fill::zeros), S2(2, 3, arma::fill::ones);
    vt::expect_refused<std::logic_error>(6, [&] { rndnab_(M, S2, 0.0, 1.0); }, "numeric(0)");
    vt::expect_refused<std::logic_error>(6, [&] { rndnna_(M, S2, 1.0); }, "numeric(0)");
    vt::expect_refused<std::logic_error>(
        6, [&] { rndnna_(M, arma::mat(2, 2, arma::fill::ones), arma::mat(3, 2)); }, "numeric(0)");
}

TEST(VariatesTruncnorm, FarTailsStayInTheSupport) {
    // Where Phi rounds to 1 or underflows to 0, the plain formula gives
    // infinities; every draw must lie in the support and be finite.
    struct Case {
        double mu, s2, a, b;
    };
    // pnorm(8.5) rounds to 1 and pnorm(-40) underflows to 0. In the case with mean 3 and variance
    // 0.01 the bounds 10 and 11 lie 70 and 80 standard deviations out, so modest-looking bounds
    // can also be far in the tail.
    const Case cases[] = {{0, 1, 8.5, inf},   {0, 1, 40, inf},      {0, 1, 10, 10.001},
                          {0, 1, -inf, -40},  {0, 1, -60, -59.99},  {3, 0.01, 10, 11},
                          {0, 1, 1e3, 1e3 + 1}, {0, 1, -1e5, -1e5 + 1}};
    rh::set_seed(12);
    for (const Case& c : cases) {
        for (int i = 0; i < 200; ++i) {
            // An infinite lower bound selects the routine that takes only an upper one; an
            // infinite upper bound still goes through rndnab_.
            double x = std::isinf(c.a) ? rndnna_(c.mu, c.s2, c.b) : rndnab_(c.mu, c.s2, c.a, c.b);
            // Needed besides the bound checks, which an infinite x passes when the bound on that
            // side is infinite.
            ASSERT_TRUE(std::isfinite(x)) << c.a << " " << c.b;
            ASSERT_GE(x, c.a);
            ASSERT_LE(x, c.b);
        }
    }
    arma::mat X = rndnna_(arma::mat(3, 3, arma::fill::zeros), 1.0, -45.0);
    EXPECT_TRUE(X.is_finite());
    EXPECT_LE(X.max(), -45.0);
}

TEST(VariatesTruncnorm, TailMomentsMatchTheTruncatedNormal) {
    // E[X | X > a] = phi(a) / (1 - Phi(a)) for a standard normal; the lower
    // tail is its mirror image.
    const int n = 4000;
    rh::set_seed(13);
    arma::mat upper = rndnab_(arma::mat(n, 1, arma::fill::zeros), arma::mat(n, 1, arma::fill::ones),
                              9.0, inf);
    // The mean is about 9.108. The upper tail is asked for directly because 1 - pnorm(9) rounds to
    // 0. Beyond 9 the excess is nearly exponential with standard deviation 1 / 9, so five standard
    // errors are about 0.0088.
    double mean9 = rh::num("dnorm(9) / pnorm(9, lower.tail = FALSE)");
    EXPECT_NEAR(arma::mean(upper.col(0)), mean9, 5 * (1 / 9.0) / std::sqrt(n));
    arma::mat lower = rndnna_(arma::mat(n, 1, arma::fill::zeros), 1.0, -40.0);
    // Both dnorm(40) and pnorm(-40) underflow to 0, so the ratio is formed from logarithms.
    double mean40 = rh::num("-exp(dnorm(40, log = TRUE) - pnorm(-40, log.p = TRUE))");
    EXPECT_NEAR(arma::mean(lower.col(0)), mean40, 5 * (1 / 40.0) / std::sqrt(n));
    // Between the bounds, the draws follow the truncated distribution.
    arma::mat mid = rndnab_(arma::mat(n, 1, arma::fill::zeros), arma::mat(n, 1, arma::fill::ones),
                            -0.5, 2.0);
    double meanmid = rh::num("(dnorm(-0.5) - dnorm(2)) / (pnorm(2) - pnorm(-0.5))");
    // 0.7 bounds the standard deviation from above (it is about 0.61), which makes the tolerance
    // about 0.055.
    EXPECT_NEAR(arma::mean(mid.col(0)), meanmid, 5 * 0.7 / std::sqrt(n));
}
