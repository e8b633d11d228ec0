#include "blocks/blocks.h"
#include "blocks_testing.h"

#include <cmath>

TEST(BlocksDpMeanVar, ClusterPairsMatchRInLabelOrder) {
    arma::vec e = {0.5, -1.0, 2.0, 0.3, 9.0};
    arma::Col<int> labels = {1, 3, 1, 3, 0};  // cluster 2 empty, observation 4 unlabelled
    arma::mat theta(5, 3, arma::fill::value(7.0));
    arma::vec sd, inv;
    const double h = 2.0, nu0 = 3.0, d0 = 1.5;
    rh::set_seed(4);
    arma::mat pars = regdpmuis2ilamgen_(e, labels, arma::vec(), h, nu0, d0, theta, sd, inv);
    rh::set_seed(4);
    ASSERT_EQ(pars.n_cols, 3u);
    const double sums[3] = {2.5, 0.0, -0.7}, ssq[3] = {4.25, 0.0, 1.09}, nk[3] = {2, 0, 2};
    for (int k = 0; k < 3; ++k) {
        const double w = h / (1.0 + nk[k] * h);
        const double S = ssq[k] - w * sums[k] * sums[k];
        const double s2 = ((S + d0) / 2.0) /
                          rh::num("rgamma(1, " + std::to_string((nk[k] + nu0) / 2.0) + ")");
        const double V = s2 / (nk[k] + 1.0 / h);
        const double mu = sums[k] / (nk[k] + 1.0 / h) + rh::num("rnorm(1)") * std::sqrt(V);
        EXPECT_NEAR(pars(1, k), s2, 1e-10 * s2);
        EXPECT_NEAR(pars(0, k), mu, 1e-10);
    }
    EXPECT_EQ(theta(0, 0), pars(0, 0));
    EXPECT_EQ(theta(1, 1), pars(1, 2));
    EXPECT_EQ(theta(4, 0), 7.0);  // unlabelled row untouched
    EXPECT_EQ(theta(0, 2), 7.0);  // third column untouched
    ASSERT_EQ(sd.n_elem, 5u);
    EXPECT_DOUBLE_EQ(sd(4), std::sqrt(7.0));
    EXPECT_DOUBLE_EQ(inv(2), 1.0 / std::sqrt(pars(1, 0)));
    EXPECT_ANY_THROW(regdpmuis2ilamgen_(e, arma::Col<int>(), arma::vec(), h, nu0, d0, theta, sd,
                                        inv));
    arma::mat narrow(5, 1);
    EXPECT_ANY_THROW(regdpmuis2ilamgen_(e, labels, arma::vec(), h, nu0, d0, narrow, sd, inv));
}

// A one-member cluster: s2 ~ IG((1 + nu0)/2, (e^2/(1 + h) + d0)/2) and
// mu | s2 ~ N(e/(1 + 1/h), s2/(1 + 1/h)).
TEST(BlocksDpMeanVar, DrawMomentsMatchFullConditional) {
    const int G = 30000;
    arma::vec e = {1.2};
    arma::Col<int> labels = {1};
    arma::mat theta(1, 2);
    arma::vec sd, inv, mus(G), s2s(G);
    const double h = 1.5, nu0 = 8.0, d0 = 3.0;
    rh::set_seed(12);
    for (int g = 0; g < G; ++g) {
        arma::mat p = regdpmuis2ilamgen_(e, labels, arma::vec(), h, nu0, d0, theta, sd, inv);
        mus(g) = p(0, 0);
        s2s(g) = p(1, 0);
    }
    const double a = (1 + nu0) / 2, b = (1.44 / (1 + h) + d0) / 2;
    const double m2 = b / (a - 1), v2 = m2 * m2 / (a - 2);
    EXPECT_NEAR(arma::mean(s2s), m2, 4 * std::sqrt(v2 / G));
    EXPECT_NEAR(arma::var(s2s), v2, 0.15 * v2);
    const double c = 1 + 1 / h;
    EXPECT_NEAR(arma::mean(mus), 1.2 / c, 4 * std::sqrt(m2 / c / G));
    EXPECT_NEAR(arma::var(mus), m2 / c, 0.05 * m2 / c);
}
