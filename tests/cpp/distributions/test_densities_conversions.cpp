/*
 * Checks the log of a mean of exponentials, the conversions between moments and distribution
 * parameters, and a simulated prior for a log variance. Most functions here return one result and
 * write the others through reference arguments, so the tests check both, and preset some outputs
 * to see what a failed call leaves in them. Expected values come from hand-sized closed forms,
 * from round trips through a conversion and its inverse, or from R. The simulation tests reset R's
 * seed to replay the same draws and then draw one uniform to see how far the random stream has
 * moved.
 */
#include "densities_check.h"

using dcheck::contains;
using dcheck::error_of;
using dcheck::expect_close;
using dcheck::expect_same;

// The weights are exp(lp - max(lp)), so the largest is 1. For {0, -1000} they are 1 and
// exp(-1000), which underflows to 0, and the result is 0 + log((1 + 0) / 2) = log(0.5).
TEST(DensitiesLogMeanExp, ClosedFormsAndWeights) {
    arma::rowvec w;
    EXPECT_EQ(pdfavg_(arma::rowvec{0, -1000}, w), std::log(0.5));
    expect_same(w, arma::rowvec{1, 0});
    EXPECT_EQ(pdfavg_(arma::rowvec{-3.25}, w), -3.25);
    expect_same(w, arma::rowvec{1});
    // exp(812.5) overflows a double, so this value can be reached only by taking the maximum out
    // before exponentiating.
    EXPECT_EQ(pdfavg_(arma::rowvec(7, arma::fill::value(812.5)), w), 812.5);
    expect_same(w, arma::rowvec(7, arma::fill::ones));
    // -inf gets weight 0 and still counts.
    EXPECT_NEAR(pdfavg_(arma::rowvec{0, R_NegInf, 0, R_NegInf}, w), std::log(0.5), 1e-16);
    expect_same(w, arma::rowvec{1, 0, 1, 0});
}

TEST(DensitiesLogMeanExp, MatchesRAndShifts) {
    arma::rowvec lp = {-1.5, 2.0, 0.3, -40, 1.99, -700};
    rh::assign("lp", arma::vec(lp.t()));
    arma::rowvec w, w2;
    const double v = pdfavg_(lp, w);
    EXPECT_NEAR(v, rh::num("log(mean(exp(lp)))"), 1e-14);
    // The maximum of lp is 2.0, so the expected weights are exp(lp - 2.0).
    expect_close(w, arma::exp(lp - 2.0), 0);
    // A shift far beyond the range of exp moves the result by the shift.
    const double s = pdfavg_(lp - 1e5, w2);
    EXPECT_NEAR(s, v - 1e5, 1e-9);
    expect_close(w2, w, 1e-10);  // the shift costs the last bits of lp
    // Many elements: weights computed one by one give the same result.
    arma::rowvec big = arma::linspace<arma::rowvec>(-50, 3, 1000);
    const double vb = pdfavg_(big, w);
    double sum = 0;
    for (arma::uword g = 0; g < big.n_elem; ++g) {
        // The grid ends at its maximum, 3, which is why 3 is subtracted here and added back after
        // the log below.
        EXPECT_EQ(w(g), std::exp(big(g) - 3.0));
        sum += w(g);
    }
    EXPECT_NEAR(vb, std::log(sum / 1000) + 3, 1e-13);
}

// Each case meets an undefined operation: a NaN element, inf - inf when the maximum is +inf, and
// the same when the maximum is -inf because no element is finite.
TEST(DensitiesLogMeanExp, NonFiniteAndEmpty) {
    arma::rowvec w;
    EXPECT_TRUE(std::isnan(pdfavg_(arma::rowvec{0, R_NaN}, w)));
    EXPECT_TRUE(std::isnan(pdfavg_(arma::rowvec{0, R_PosInf}, w)));
    EXPECT_TRUE(std::isnan(pdfavg_(arma::rowvec{R_NegInf, R_NegInf}, w)));
    // Known contents show that the failure on empty input comes before w is resized or written.
    w = {4, 5};
    EXPECT_TRUE(contains(error_of([&] { pdfavg_(arma::rowvec(), w); }), "no elements"));
    expect_same(w, arma::rowvec{4, 5});
}

// Shape is nu/2 and rate or scale is delta/2. For the inverse gamma with mean 1 and sd 1, the
// shape is 1/1 + 2 = 3, so nu = 6 and delta = 2 * (3 - 1) * 1 = 4. For the gamma with mean 2 and
// sd 1, the shape is 4 and the rate 2, so nu = 8 and delta = 4.
TEST(DensitiesConversions, GammaAndInverseGammaPairs) {
    double nu = 0;
    EXPECT_EQ(paramig_(1, 1, nu), 4.0);
    EXPECT_EQ(nu, 6.0);
    EXPECT_EQ(paramg_(2, 1, nu), 4.0);
    EXPECT_EQ(nu, 8.0);
    double sd = 0;
    EXPECT_EQ(gammsd_(8, 4, sd), 2.0);
    EXPECT_EQ(sd, 1.0);
    // Round trips, and the pairs against the moments of R's draws' distributions.
    const arma::vec m = {0.01, 0.7, 3, 250}, s = {0.02, 0.1, 3, 1e3};
    arma::vec nuv;
    const arma::vec delta = paramgv_(m, s, nuv);
    arma::vec sdv;
    const arma::vec mean = gammsdv_(nuv, delta, sdv);
    expect_close(mean, m, 1e-14);
    expect_close(sdv, s, 1e-14);
    for (arma::uword i = 0; i < m.n_elem; ++i) {
        double nui = 0;
        EXPECT_EQ(paramg_(m(i), s(i), nui), delta(i));
        EXPECT_EQ(nui, nuv(i));
        double sdi = 0;
        EXPECT_EQ(gammsd_(nui, delta(i), sdi), mean(i));
        EXPECT_EQ(sdi, sdv(i));
        // This overwrites nui with the inverse gamma value, so the gamma comparisons that use nui
        // have to come before it.
        const double di = paramig_(m(i), s(i), nui);
        EXPECT_NEAR(igammsd_(nui, di, sdi), m(i), 1e-14 * m(i));
        EXPECT_NEAR(sdi, s(i), 1e-13 * s(i));
    }
    // A size mismatch, 4 means against 3 deviations, must fail before nuv is touched.
    nuv = {9, 9};
    EXPECT_TRUE(contains(error_of([&] { paramgv_(m, s.head(3), nuv); }), "element-wise division"));
    expect_same(nuv, arma::vec{9, 9});
    EXPECT_TRUE(contains(error_of([&] { gammsdv_(m, s.head(3), sdv); }), "element-wise division"));
}

// With shape a = nu/2 and scale b = delta/2, the mean b/(a - 1) needs a > 1 and the variance b^2 /
// ((a - 1)^2 (a - 2)) needs a > 2. For nu = 5 and delta = 6 this gives 3/1.5 = 2 and 9/(2.25 *
// 0.5) = 8. A missing moment is returned as NaN with a printed line, but a NaN nu prints nothing,
// since no comparison with NaN holds.
TEST(DensitiesConversions, InverseGammaMomentsThatDoNotExist) {
    struct Case {
        double nu, delta, mean, sd;
        const char* out;
    };
    const char* meanline = "the mean does not exist for nu/2 <= 1\n";
    const char* sdline = "the std. dev does not exist for nu/2 <= 2\n";
    const std::vector<Case> cases = {
        {6, 4, 1, 1, ""},
        {5, 6, 2, std::sqrt(8.0), ""},
        {3, 2, 2, R_NaN, sdline},
        {2, 2, R_NaN, R_NaN, "both"},
        {R_NaN, 2, R_NaN, R_NaN, ""},
    };
    for (const Case& c : cases) {
        double sd = 0, mean = 0;
        const std::string out = rh::capture_stdout([&] { mean = igammsd_(c.nu, c.delta, sd); });
        // "both" is a marker and not expected text: it stands for the mean line followed by the sd
        // line, in that order.
        const std::string want = std::string(c.out) == "both" ? std::string(meanline) + sdline : c.out;
        EXPECT_EQ(out, want) << "nu " << c.nu;
        expect_same(arma::vec{mean, sd}, arma::vec{c.mean, c.sd});
    }
}

// With A the sum of the parameters, the mean is m = a_i / A and the variance m(1 - m) / (A + 1).
// For {1, 1} that is 0.25 / 3, so sd = 0.5 / sqrt(3). A single component is fixed at 1 and has sd
// 0.
TEST(DensitiesConversions, DirichletMoments) {
    arma::vec sd;
    expect_same(diricms_(arma::vec{1, 1}, sd), arma::vec{0.5, 0.5});
    expect_close(sd, arma::vec(2, arma::fill::value(0.5 / std::sqrt(3.0))), 1e-15);
    expect_same(diricms_(arma::vec{3.5}, sd), arma::vec{1});
    expect_same(sd, arma::vec{0});
    EXPECT_EQ(diricms_(arma::vec(), sd).n_elem, 0u);
    EXPECT_EQ(sd.n_elem, 0u);
    // Against the moments of R's normalised gamma draws.
    const arma::vec a = {0.5, 2, 7.5};
    const arma::vec mean = diricms_(a, sd);
    rh::set_seed(11);
    // rgamma recycles the three shapes down the columns, giving 1e5 draws of three gammas. After
    // t(g) the draws are rows, so dividing by colSums(g) scales each row by its own total.
    const arma::mat D = rh::mat("local({ g <- matrix(rgamma(3e5, c(0.5, 2, 7.5)), 3); t(g) / colSums(g) })");
    for (arma::uword i = 0; i < 3; ++i) {
        // Four standard errors of a mean over 1e5 draws; the fixed seed makes the outcome
        // repeatable.
        EXPECT_NEAR(arma::mean(D.col(i)), mean(i), 4 * sd(i) / std::sqrt(1e5));
        EXPECT_NEAR(arma::stddev(D.col(i)), sd(i), 0.01 * sd(i));
    }
}

// The scale is the inverse of (nu - p - 1) M, so nu = 5 with a 2 x 2 identity gives I / 2. The
// split then takes the first row and column apart: 1 / R(0,0) becomes deltaig, -R(1..2,0) / R(0,0)
// becomes v, S is the Schur complement of R(0,0), and the degrees of freedom drop by one for the
// remaining block.
TEST(DensitiesConversions, WishartScaleAndItsSplit) {
    const arma::mat I = arma::eye(2, 2);
    expect_close(paramwish_(5, I), I / 2, 1e-15);
    const arma::mat M = {{1.0, 0.3, 0.1}, {0.3, 2.0, -0.4}, {0.1, -0.4, 1.5}};
    const arma::mat R0 = paramwish_(7.5, M);
    expect_close(R0, arma::inv_sympd((7.5 - 3 - 1) * M), 1e-14);

    arma::mat R, S;
    arma::vec v;
    double nuig = 0, deltaig = 0, nung = 0;
    const arma::mat out = paramwishtoigamnorgam_(7.5, M, R, nuig, deltaig, v, S, nung);
    expect_same(R, R0);
    EXPECT_EQ(nuig, 7.5);
    EXPECT_EQ(deltaig, 1 / R0(0, 0));
    EXPECT_EQ(nung, 6.5);
    expect_close(v, -R0(arma::span(1, 2), 0) / R0(0, 0), 1e-15);
    const arma::mat want = R0(arma::span(1, 2), arma::span(1, 2)) -
                           R0(arma::span(1, 2), 0) * R0(0, arma::span(1, 2)) / R0(0, 0);
    expect_close(S, want, 1e-15);
    expect_same(out, S);

    // A diagonal M: v is zero and S the lower-right block of R.
    const arma::mat D = arma::diagmat(arma::vec{1, 2, 4});
    paramwishtoigamnorgam_(6, D, R, nuig, deltaig, v, S, nung);
    expect_same(v, arma::vec(2, arma::fill::zeros));
    expect_same(S, R(arma::span(1, 2), arma::span(1, 2)));

    // A 1 x 1 M writes R, then fails.
    R.reset();
    // The preset v shows that the failure, on reaching for a second row that R does not have,
    // comes after R is filled and before v is written.
    v = {5};
    EXPECT_TRUE(contains(error_of([&] {
                             paramwishtoigamnorgam_(4, dcheck::m11(2.0), R, nuig, deltaig, v, S, nung);
                         }),
                         "out of bounds"));
    expect_close(R, dcheck::m11(1 / ((4.0 - 1 - 1) * 2.0)), 1e-15);
    expect_same(v, arma::vec{5});
    EXPECT_FALSE(error_of([] { paramwish_(5, -arma::eye(2, 2)); }).empty());
    EXPECT_FALSE(error_of([] { paramwish_(5, arma::mat(2, 3, arma::fill::ones)); }).empty());
}

// With m = s = 1 the shape is 1 + 2 = 3 and the scale (3 - 1) * 1 = 2, and a draw is log(2 /
// gamma). Both runs start from seed 2024, so their results should agree up to rounding and not
// merely within sampling error.
TEST(DensitiesConversions, PsipriorEqualsItsRReplay) {
    for (const auto& ms : std::vector<std::pair<double, double>>{{1.0, 1.0}, {0.3, 0.05}, {4.0, 9.0}}) {
        const double m = ms.first, s = ms.second;
        rh::set_seed(2024);
        double var = 0;
        const double mean = psiprior_(m, s, var);
        // This uniform must be drawn before the seed is reset, as it records where psiprior_ left
        // the stream.
        const double next = rh::num("runif(1)");
        rh::assign("m", m);
        rh::assign("s", s);
        rh::set_seed(2024);
        const arma::vec want = rh::vec(
            "local({ alpha <- m^2 / s^2 + 2; l <- log((alpha - 1) * m / rgamma(10000, alpha)); "
            "c(mean(l), var(l), runif(1)) })");
        EXPECT_NEAR(mean, want(0), 1e-13 * std::max(1.0, std::abs(want(0))));
        EXPECT_NEAR(var, want(1), 1e-12 * want(1));
        EXPECT_EQ(next, want(2)) << "exactly 10000 gamma variates are consumed";
        // The estimate agrees with the exact moments of log(sigma^2):
        // log(scale) - digamma(shape) and trigamma(shape).
        rh::assign("alpha", (m * m) / (s * s) + 2);
        // The allowance is five standard errors of a mean over 10000 draws.
        EXPECT_NEAR(mean, rh::num("log((alpha - 1) * m) - digamma(alpha)"),
                    5 * std::sqrt(var / 1e4));
        EXPECT_NEAR(var, rh::num("trigamma(alpha)"), 0.05 * var);
    }
}

// Dividing by s = 0 gives an infinite shape. Both outputs are then NaN, and the next uniform must
// equal the first one after seeding.
TEST(DensitiesConversions, PsipriorWithZeroSdDrawsNothing) {
    rh::set_seed(5);
    double var = 0;
    EXPECT_TRUE(std::isnan(psiprior_(1.0, 0.0, var)));
    EXPECT_TRUE(std::isnan(var));
    const double next = rh::num("runif(1)");
    rh::set_seed(5);
    EXPECT_EQ(next, rh::num("runif(1)"));
}
