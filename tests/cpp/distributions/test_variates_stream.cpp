// Scalar, vector and matrix variates against R's own stream after set.seed.
#include "test_variates.h"

#include <limits>
#include <stdexcept>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// r is evaluated from the same seed as draw, so it must take its random numbers in the same order
// and not just have the same distribution.
struct StreamCase {
    const char* name;
    std::function<arma::mat()> draw;
    const char* r;  // R's own draw of the same values
};

void check_cases(const std::vector<StreamCase>& cases) {
    // Each case starts from its own seed (the third runs with 13), so a case that draws too much
    // cannot disturb the next one; inserting a case shifts the seeds after it.
    int seed = 11;
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        vt::expect_stream(seed++, c.draw, c.r);
    }
}

}  // namespace

TEST(VariatesStream, ScalarsEqualR) {
    using vt::scalar;
    // Where r is a bare constant such as NaN, 0 or Inf, the routine must settle the result without
    // drawing. rndint_ differs: it uses up its uniform even when its argument is 0 or 1 and the
    // answer is known. In the t draws the normal comes before the chi-square, and the third
    // argument is a squared scale, hence z * 2 for 4; the call without arguments matches 4 degrees
    // of freedom, location 0 and scale 1.
    check_cases({
        {"rndu_()", [] { return scalar(rndu_()); }, "runif(1)"},
        {"rndn_()", [] { return scalar(rndn_()); }, "rnorm(1)"},
        {"rndb_(2, 3.0)", [] { return scalar(rndb_(2.0, 3.0)); }, "rbeta(1, 2, 3)"},
        {"rndb_(2, int 3)", [] { return scalar(rndb_(2.0, 3)); }, "rbeta(1, 2, 3)"},
        {"rndb_(0.3, 0.4)", [] { return scalar(rndb_(0.3, 0.4)); }, "rbeta(1, 0.3, 0.4)"},
        {"rndint_(7)", [] { return scalar(rndint_(7)); }, "ceiling(7 * runif(1))"},
        {"rndint_(1)", [] { return scalar(rndint_(1)); }, "{runif(1); 1}"},
        {"rndint_(0)", [] { return scalar(rndint_(0)); }, "{runif(1); 0}"},
        {"rndc_(3.5)", [] { return scalar(rndc_(3.5)); }, "rchisq(1, 3.5)"},
        {"rndc_(0)", [] { return scalar(rndc_(0.0)); }, "rgamma(1, 0, scale = 2)"},
        {"rndc_(-1)", [] { return scalar(rndc_(-1.0)); }, "NaN"},
        {"rndc_(Inf)", [] { return scalar(rndc_(kInf)); }, "NaN"},
        {"rndc_(NaN)", [] { return scalar(rndc_(kNaN)); }, "NaN"},
        {"rndt_(5, 1, 4)", [] { return scalar(rndt_(5.0, 1.0, 4.0)); },
         "{z <- rnorm(1); w <- rchisq(1, 5); ((z * 2) / sqrt(w / 5)) + 1}"},
        {"rndt_()", [] { return scalar(rndt_()); },
         "{z <- rnorm(1); w <- rchisq(1, 4); z / sqrt(w * 0.25)}"},
        {"rndg_(2.5)", [] { return scalar(rndg_(2.5)); }, "rgamma(1, 2.5)"},
        {"rndg_(0.3)", [] { return scalar(rndg_(0.3)); }, "rgamma(1, 0.3)"},
        {"rndg_(0)", [] { return scalar(rndg_(0.0)); }, "0"},
        {"rndg_(-0)", [] { return scalar(rndg_(-0.0)); }, "0"},
        {"rndg_(-1)", [] { return scalar(rndg_(-1.0)); }, "NaN"},
        {"rndg_(NaN)", [] { return scalar(rndg_(kNaN)); }, "NaN"},
        {"rndg_(Inf)", [] { return scalar(rndg_(kInf)); }, "NaN"},
        {"rndg_(2.5, 2)", [] { return scalar(rndg_(2.5, 2.0)); }, "rgamma(1, 2.5) / 2"},
        {"rndg_(0, 2)", [] { return scalar(rndg_(0.0, 2.0)); }, "0"},
        {"rndig_(2.5, 2)", [] { return scalar(rndig_(2.5, 2.0)); }, "2 / rgamma(1, 2.5)"},
        {"rndig_(0, 1)", [] { return scalar(rndig_(0.0, 1.0)); }, "Inf"},
        {"rndig_(0, -1)", [] { return scalar(rndig_(0.0, -1.0)); }, "-Inf"},
        {"rndig_(-1, 1)", [] { return scalar(rndig_(-1.0, 1.0)); }, "NaN"},
    });
}

TEST(VariatesStream, ColumnsEqualR) {
    // The t vector takes all its normals first and then all its chi-squares, so rndt_(3, 5)
    // differs from three scalar calls, which alternate the two. Degenerate parameters fill the
    // whole column without a draw, as rep(NaN, 3) and c(Inf, Inf) show. The arma::mat wrappers
    // give the lambdas the return type that draw holds.
    check_cases({
        {"rndu_(5)", [] { return arma::mat(rndu_(5)); }, "runif(5)"},
        {"rndn_(6)", [] { return arma::mat(rndn_(6)); }, "rnorm(6)"},
        {"rndn_(0)", [] { return arma::mat(rndn_(0)); }, "numeric(0)"},
        {"rndb_(4, 0.5, 2.0)", [] { return arma::mat(rndb_(4, 0.5, 2.0)); }, "rbeta(4, 0.5, 2)"},
        {"rndb_(4, 0.5, int 2)", [] { return arma::mat(rndb_(4, 0.5, 2)); }, "rbeta(4, 0.5, 2)"},
        {"rndc_(5, 2.5)", [] { return arma::mat(rndc_(5, 2.5)); }, "rchisq(5, 2.5)"},
        {"rndc_(3, -1)", [] { return arma::mat(rndc_(3, -1.0)); }, "rep(NaN, 3)"},
        {"rndt_(3, 5)", [] { return arma::mat(rndt_(3, 5.0)); },
         "{z <- rnorm(3); w <- rchisq(3, 5); z / sqrt(w / 5)}"},
        {"rndt_(300, 7)", [] { return arma::mat(rndt_(300, 7.0)); },
         "{z <- rnorm(300); w <- rchisq(300, 7); z / sqrt(w / 7)}"},
        {"rndig_(4, 2, 3)", [] { return arma::mat(rndig_(4, 2.0, 3.0)); }, "3 / rgamma(4, 2)"},
        {"rndig_(2, 0, 3)", [] { return arma::mat(rndig_(2, 0.0, 3.0)); }, "c(Inf, Inf)"},
    });
}

TEST(VariatesStream, MatricesAreFilledColumnByColumn) {
    // R's matrix() and Armadillo both store by column, so in the 3 x 4 case the seventh uniform
    // lands in row 0, column 2. rndu1_ maps u to 3u + 2 for the interval from 2 to 5. An empty
    // result must keep the dimension that is not zero, as in 3 x 0.
    check_cases({
        {"rndu_(3, 4)", [] { return rndu_(3, 4); }, "matrix(runif(12), 3, 4)"},
        {"rndu_(1, 1)", [] { return rndu_(1, 1); }, "matrix(runif(1), 1, 1)"},
        {"rndu1_(3, 2, 2, 5)", [] { return rndu1_(3, 2, 2.0, 5.0); },
         "matrix(runif(6) * 3 + 2, 3, 2)"},
        {"rndn_(2, 3)", [] { return rndn_(2, 3); }, "matrix(rnorm(6), 2, 3)"},
        {"rndb_(2, 3, 2, 3)", [] { return rndb_(2, 3, 2.0, 3.0); }, "matrix(rbeta(6, 2, 3), 2, 3)"},
        {"rndc_(2, 3, 4)", [] { return rndc_(2, 3, 4.0); }, "matrix(rchisq(6, 4), 2, 3)"},
        {"rndc_(2, 2, NaN)", [] { return rndc_(2, 2, kNaN); }, "matrix(NaN, 2, 2)"},
        {"rndg_(2, 3, 1.5)", [] { return rndg_(2, 3, 1.5); }, "matrix(rgamma(6, 1.5), 2, 3)"},
        {"rndg_(2, 3, 0)", [] { return rndg_(2, 3, 0.0); }, "matrix(0, 2, 3)"},
        {"rndg_(2, 3, -1)", [] { return rndg_(2, 3, -1.0); }, "matrix(NaN, 2, 3)"},
        {"rndg_(2, 3, 1.5, 2)", [] { return rndg_(2, 3, 1.5, 2.0); },
         "matrix(rgamma(6, 1.5) / 2, 2, 3)"},
        {"rndig_(2, 3, 1.5, 2)", [] { return rndig_(2, 3, 1.5, 2.0); },
         "matrix(2 / rgamma(6, 1.5), 2, 3)"},
        {"rndg_(3, 0, 2)", [] { return rndg_(3, 0, 2.0); }, "matrix(numeric(0), 3, 0)"},
        {"rndn_(0, 2)", [] { return rndn_(0, 2); }, "matrix(numeric(0), 0, 2)"},
    });
}

TEST(VariatesStream, PerElementParameters) {
    // In (2, 0, -1, 3) the middle elements take nothing from the stream, so the gamma draw for 3
    // directly follows the one for 2. The nested braces list rows: {{1, 3}, {2, 4}} has columns
    // (1, 2) and (3, 4), hence the order 1, 2, 3, 4 in the R expression.
    check_cases({
        {"rndg_((2, 0, -1, 3))", [] { return arma::mat(rndg_(arma::Col<double>{2, 0, -1, 3})); },
         "c(rgamma(1, 2), 0, NaN, rgamma(1, 3))"},
        {"rndc_((1, 2.5, Inf))", [] { return arma::mat(rndc_(arma::Col<double>{1, 2.5, kInf})); },
         "c(rchisq(1, 1), rchisq(1, 2.5), NaN)"},
        {"rndc_(empty)", [] { return arma::mat(rndc_(arma::Col<double>())); }, "numeric(0)"},
        {"rndg_(2x2)", [] { return rndg_(arma::Mat<double>{{1, 3}, {2, 4}}); },
         "matrix(c(rgamma(1, 1), rgamma(1, 2), rgamma(1, 3), rgamma(1, 4)), 2, 2)"},
        {"rndc_(2x2)", [] { return rndc_(arma::Mat<double>{{1, -3}, {2, 4}}); },
         "matrix(c(rchisq(1, 1), rchisq(1, 2), NaN, rchisq(1, 4)), 2, 2)"},
    });
}

namespace {

// Draws of several kinds inside one outer scope of type S.
template <class S>
void expect_continuous_stream() {
    // The seed has to be set before the scope opens, since opening it loads R's stored state, and
    // the block has to end before next_uniform, since closing it writes the advanced state back.
    rh::set_seed(5);
    arma::vec got(6);
    {
        S outer;
        for (int i = 0; i < 3; ++i) got(i) = rndn_();
        got(3) = rndu_();
        got(4) = rndg_(2.0);
        got(5) = rndc_(3.0);
    }
    double next = vt::next_uniform();
    vt::Replay want = vt::replay(5, "c(rnorm(3), runif(1), rgamma(1, 2), rchisq(1, 3))");
    EXPECT_TRUE(vt::same(got, want.values));
    EXPECT_EQ(next, want.next);
}

}  // namespace

TEST(VariatesStream, ScalarDrawsInsideOneScopeContinueTheStream) {
    // An inner scope that loaded the stored state again would make the second normal repeat the
    // first.
    expect_continuous_stream<rng::Scope>();
    // Inside an outer Rcpp scope (no counter) the stream is the same.
    expect_continuous_stream<Rcpp::RNGScope>();
}

TEST(VariatesStream, OnlyTheOutermostScopeStoresTheState) {
    rh::set_seed(6);
    rh::eval("seed0 <- .Random.seed");
    double first, second;
    {
        rng::Scope outer;
        first = rndn_();
        {
            rng::Scope inner;
            second = rndn_();
        }
        EXPECT_TRUE(Rcpp::as<bool>(rh::eval("identical(.Random.seed, seed0)")))
            << "the state is stored back only when the outermost scope closes";
    }
    EXPECT_FALSE(Rcpp::as<bool>(rh::eval("identical(.Random.seed, seed0)")));
    vt::Replay want = vt::replay(6, "rnorm(2)");
    EXPECT_EQ(first, want.values(0));
    EXPECT_EQ(second, want.values(1));
    // An exception leaving a routine closes its scope: the stream goes on.
    rh::set_seed(7);
    // The mean has length 2 and the matrix is 3 x 3. Two normals are drawn before the error is
    // raised, and the replay below shows that they count as used.
    EXPECT_THROW(rndmvn1_(arma::vec{1, 2}, arma::mat(3, 3, arma::fill::eye)), std::logic_error);
    double after = vt::next_uniform();
    EXPECT_EQ(after, vt::replay(7, "{rnorm(2); runif(1)}").values(0));
}

TEST(VariatesStream, SameSeedSameDraws) {
    rh::set_seed(99);
    arma::mat a = rndn_(3, 3);
    double t1 = rndt_(4.0, 0.0, 1.0);
    rh::set_seed(99);
    arma::mat b = rndn_(3, 3);
    double t2 = rndt_(4.0, 0.0, 1.0);
    EXPECT_TRUE(vt::same(a, b));
    EXPECT_EQ(t1, t2);
}

TEST(VariatesStream, NegativeCountsAreRefusedBeforeDrawing) {
    const std::vector<std::pair<const char*, std::function<void()> > > cases = {
        {"rndu_(-1)", [] { rndu_(-1); }},
        {"rndn_(-2)", [] { rndn_(-2); }},
        {"rndb_(-1, 2, 3)", [] { rndb_(-1, 2.0, 3.0); }},
        {"rndc_(-1, 2)", [] { rndc_(-1, 2.0); }},
        {"rndt_(-1, 2)", [] { rndt_(-1, 2.0); }},
        {"rndig_(-1, 2, 2)", [] { rndig_(-1, 2.0, 2.0); }},
        {"rndu_(2, -1)", [] { rndu_(2, -1); }},
        {"rndu1_(-1, 2, 0, 1)", [] { rndu1_(-1, 2, 0.0, 1.0); }},
        {"rndn_(-3, 2)", [] { rndn_(-3, 2); }},
        {"rndb_(2, -2, 1, 1)", [] { rndb_(2, -2, 1.0, 1.0); }},
        {"rndc_(2, -2, 1)", [] { rndc_(2, -2, 1.0); }},
        {"rndg_(-1, 2, 1)", [] { rndg_(-1, 2, 1.0); }},
        {"rndg_(2, -1, 1, 1)", [] { rndg_(2, -1, 1.0, 1.0); }},
        {"rndig_(-1, -1, 1, 1)", [] { rndig_(-1, -1, 1.0, 1.0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // No random numbers may be used before the refusal: numeric(0) draws nothing in R, so the
        // stream must still be where seed 3 put it.
        vt::expect_refused<std::invalid_argument>(3, c.second, "numeric(0)");
    }
    try {
        rndn_(-4);
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("rndn_"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("negative"), std::string::npos) << e.what();
    }
}

TEST(VariatesStream, UniformsStayInsideTheOpenInterval) {
    // The end points matter to formulas built on uniforms: at u = 0, ceiling(n * u) would give
    // position 0 and qnorm(u) minus infinity.
    rh::set_seed(1);
    arma::vec u = rndu_(100000);
    EXPECT_GT(u.min(), 0.0);
    EXPECT_LT(u.max(), 1.0);
    arma::mat v = rndu1_(1000, 3, 2.0, 5.0);
    EXPECT_GT(v.min(), 2.0);
    EXPECT_LT(v.max(), 5.0);
}

TEST(VariatesStream, MomentsOfTheTransformedForms) {
    // rndg_(a, b) has rate b, rndig_(a, b) scale b, rndt_(nu, mu, s2) squared
    // scale s2: check means against their formulas.
    rh::set_seed(2);
    const int n = 40000;
    arma::vec g(n), ig(n), t(n);
    {
        // One scope around the loop loads and stores R's state once instead of for each of the
        // 120000 draws.
        rng::Scope outer;
        for (int i = 0; i < n; ++i) {
            g(i) = rndg_(3.0, 2.0);
            ig(i) = rndig_(6.0, 10.0);
            t(i) = rndt_(8.0, 1.0, 4.0);
        }
    }
    // Tolerances for the means are five standard errors. The gamma has mean 3 / 2 and variance 3 /
    // 4, which allows about 0.022; the inverse gamma has mean 10 / 5 = 2 and variance 100 / (25 *
    // 4) = 1, which allows 0.025.
    EXPECT_NEAR(arma::mean(g), 1.5, 5 * std::sqrt(3.0 / 4.0 / n));
    EXPECT_NEAR(arma::mean(ig), 2.0, 5 * std::sqrt(100.0 / 25.0 / 4.0 / n));
    EXPECT_NEAR(arma::mean(t), 1.0, 5 * std::sqrt(4.0 * 8.0 / 6.0 / n));
    // The variance tells a squared scale from a scale: 4 * 8 / 6 is about 5.33, while reading 4 as
    // the scale would give about 21.3. The mean is 1 under both readings.
    EXPECT_NEAR(arma::var(t), 4.0 * 8.0 / 6.0, 0.15);
}
