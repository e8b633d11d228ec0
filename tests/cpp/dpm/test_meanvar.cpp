// The Dirichlet-process mixture over observation means and variances: the
// mixture steps of one part and the sampler of the smoothness-prior spline
// regression.
#include "../smoothing/smoothing_testing.h"
#include "blocks/blocks.h"
#include "distributions/distributions.h"
#include "dpm/dpm.h"

#include <cmath>
#include <string>

namespace {

// A part whose errors come from a two-component mixture of means and
// variances, and its mixture state at the base measure (kappa, nu0, delta0).
struct mixcase {
    smoothpart part;
    dpmmeanvarmix mix;
};

mixcase mixsample(int seed, int n) {
    rh::set_seed(seed);
    const std::string N = std::to_string(n);
    mixcase c;
    c.part.X = rh::mat("cbind(1, rnorm(" + N + "))");
    c.part.y = c.part.X * arma::vec{0.5, -1.0} +
               rh::vec("ifelse(runif(" + N + ") < 0.7, rnorm(" + N + ", -0.4, 0.3), rnorm(" + N +
                       ", 1, 1))");
    c.mix.kappa = 2.0;
    c.mix.nu0 = 6.0;
    c.mix.delta0 = 2.0;
    c.mix.m = c.part.X * arma::vec{0.4, -0.9};
    c.mix.theta = rh::mat("cbind(c(-0.4, 1)[sample(2, " + N + ", TRUE)], 0.5)");
    return c;
}

}  // namespace

// One pass draws exactly as the allocation, the cluster pairs, eta and the
// concentration called in that order, and leaves the standardised data's
// cross-products in the part: X' diag(1/s2) X and X' diag(1/s2) (y - mu).
TEST(DpmMeanVarSteps, DrawInOrderAndStandardise) {
    mixcase c = mixsample(3, 40);
    const dpmmeanvarmix start = c.mix;
    rh::set_seed(21);
    const double ord = dpmmeanvarsteps_(c.part, c.mix, 2.0, 1.5, 1, 0.8);
    const double next = rh::num("runif(1)");

    rh::set_seed(21);
    arma::vec counts, sd, invsd;
    arma::Col<int> labels;
    const arma::vec e = sregdpmuis2igen_(c.part.y, start.m, start.theta, 2.0, 6.0, 2.0, 10.0,
                                         counts, labels);
    arma::mat thetai(40, 2);
    const arma::mat clusters =
        regdpmuis2ilamgen_(e, labels, counts, 2.0, 6.0, 2.0, thetai, sd, invsd);
    const double eta = udpmgen_(thetai, clusters, 10.0);
    double ref = 0.0;
    const double alpha = alphadpmgen_(thetai, clusters, eta, 2.0, 1.5, 1, 0.8, ref);
    EXPECT_EQ(next, rh::num("runif(1)"));
    EXPECT_EQ(c.mix.alpha, alpha);
    EXPECT_EQ(ord, ref);
    EXPECT_TRUE(arma::all(c.mix.labels == labels));
    EXPECT_TRUE(arma::approx_equal(c.mix.thetai, thetai, "absdiff", 0.0));
    EXPECT_TRUE(arma::approx_equal(c.mix.clusters, clusters, "absdiff", 0.0));

    const arma::vec w = 1.0 / thetai.col(1);
    const arma::mat XtX = c.part.X.t() * arma::diagmat(w) * c.part.X;
    const arma::vec Xty = c.part.X.t() * (w % (c.part.y - thetai.col(0)));
    EXPECT_TRUE(arma::approx_equal(c.part.c.XtX, XtX, "reldiff", 1e-12));
    EXPECT_TRUE(arma::approx_equal(c.part.c.Xty, Xty, "reldiff", 1e-12));

    // Carry-over: fitted values at beta, the next allocation from these pairs.
    const arma::vec beta{1.0, 2.0};
    dpmmeanvarcarry_(c.part, c.mix, beta);
    EXPECT_TRUE(arma::approx_equal(c.mix.m, c.part.X * beta, "absdiff", 0.0));
    EXPECT_TRUE(arma::approx_equal(c.mix.theta, thetai, "absdiff", 0.0));
    // A second pass starts from them.
    rh::set_seed(22);
    dpmmeanvarsteps_(c.part, c.mix, 2.0, 1.5, 0, 0.0);
    EXPECT_EQ(arma::accu(c.mix.counts), 40.0);
    EXPECT_EQ(c.mix.labels.max(), static_cast<int>(c.mix.counts.n_elem));
}

TEST(DpmMeanVarSteps, RefusesKappa) {
    const double bad[] = {0.0, -1.0, std::nan(""), INFINITY};
    for (double kappa : bad) {
        try {
            dpmcheckkappa_(kappa, "who");
            ADD_FAILURE() << kappa;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("who: kappa"), std::string::npos);
        }
    }
    EXPECT_NO_THROW(dpmcheckkappa_(0.5, "who"));
}
