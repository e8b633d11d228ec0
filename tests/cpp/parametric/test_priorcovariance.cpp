// Every parametric sampler that takes a prior covariance B0 refuses one that
// is not symmetric positive definite before any draw: R's stream is left
// where set.seed put it.
#include "parametric/parametric.h"
#include "parametric_testing.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct sampler {
    std::string routine;
    std::function<void(const arma::mat& B0)> run;
    // The order of B0: the columns of X, one more for the skew-normal
    // samplers (the shape's prior variance).
    arma::uword k;
};

const arma::vec truth = {0.5, -0.3};

// The samplers on a regression simulated from seed (its outcome, its signs
// and Poisson counts at the same design).
std::vector<sampler> samplers(int seed) {
    const pt::Data d = pt::simulate(seed, 40, truth, 0.5);
    const arma::vec y01 = arma::conv_to<arma::vec>::from(d.y > 0.0);
    const arma::vec counts = arma::round(arma::exp(d.X * truth));
    const arma::vec b0 = arma::zeros<arma::vec>(2), b0sn = arma::zeros<arma::vec>(3);
    const arma::vec nugrid = {4, 8}, nuprior = {0.5, 0.5}, offset = arma::zeros<arma::vec>(d.y.n_elem);
    const arma::mat one(1, 1, arma::fill::ones);
    arma::field<arma::Col<unsigned int> > groups(2);
    groups(0) = arma::regspace<arma::Col<unsigned int> >(0, 19);
    groups(1) = arma::regspace<arma::Col<unsigned int> >(20, d.y.n_elem - 1);
    return {
        {"gaussreg_", [=](const arma::mat& B0) { gaussreg_(d.y, d.X, b0, B0, 1, 0.5, 2, 25); }, 2},
        {"gaussreg1_", [=](const arma::mat& B0) { gaussreg1_(d.y, d.X, b0, B0, 4, 2, 2, 25); }, 2},
        {"gaussregh_", [=](const arma::mat& B0) { gaussregh_(d.y, d.X, groups, b0, B0, 1, 0.5, 2, 25); }, 2},
        {"tregnufixed_", [=](const arma::mat& B0) { tregnufixed_(d.y, d.X, b0, B0, 1, 0.5, 5, 0, 2, 25); }, 2},
        {"treg_", [=](const arma::mat& B0) { treg_(d.y, d.X, b0, B0, 1, 0.5, nugrid, nuprior, 2, 25); }, 2},
        {"binprobit_", [=](const arma::mat& B0) { binprobit_(y01, d.X, b0, B0, 2, 25); }, 2},
        {"bintprobit_", [=](const arma::mat& B0) { bintprobit_(y01, d.X, b0, B0, nugrid, nuprior, 2, 25); }, 2},
        {"bintprobitnufixed_", [=](const arma::mat& B0) { bintprobitnufixed_(y01, d.X, b0, B0, 5, 2, 25); }, 2},
        {"poissreg_", [=](const arma::mat& B0) { poissreg_(counts, d.X, offset, b0, B0, 5, 0, 2, 25); }, 2},
        {"gaussregsn_", [=](const arma::mat& B0) { gaussregsn_(d.y, d.X, b0sn, B0, 1, 0.5, 2, 25); }, 3},
        {"gaussregsn0_", [=](const arma::mat& B0) { gaussregsn0_(d.y, d.X, b0sn, B0, 1, 0.5, 2, 25); }, 3},
        {"gaussregsn00_", [=](const arma::mat& B0) { gaussregsn00_(d.y, d.X, b0sn, B0, 1, 0.5, 2, 25); }, 3},
        {"gaussregcpriorysim_", [=](const arma::mat& B0) { gaussregcpriorysim_(d.X, b0, B0, 1, 0.5, 5); }, 2},
        // one-equation systems
        {"gausssure_", [=](const arma::mat& B0) { gausssure_(d.y, d.X, arma::Col<int>{2}, b0, B0, 4, one, 2, 25); }, 2},
        {"gausssure1_", [=](const arma::mat& B0) { gausssure1_(d.y, d.y.n_elem, d.X, 2, b0, B0, 4, one, 2, 25); }, 2},
    };
}

// The message of run(B0)'s refusal, with R's stream checked untouched (the
// next runif() is the first after set.seed); "(accepted)" when it runs.
std::string refusal(const sampler& s, const arma::mat& B0) {
    rh::set_seed(17);
    const double first = rh::num("runif(1)");
    rh::set_seed(17);
    try {
        rh::capture_stdout([&] { s.run(B0); });
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(rh::num("runif(1)"), first) << s.routine << " drew before refusing B0";
        return e.what();
    }
    return "(accepted)";
}

}  // namespace

TEST(ParametricPriorCovariance, EverySamplerRefusesABadB0BeforeAnyDraw) {
    for (const sampler& s : samplers(61)) {
        const arma::uword k = s.k;
        const std::string expected = s.routine + ": the prior covariance B0 must be symmetric positive definite, got ";
        arma::mat notsymmetric = arma::eye(k, k);
        notsymmetric(1, 0) = 0.5;
        arma::mat nonfinite = arma::eye(k, k);
        nonfinite(0, 0) = NA_REAL;
        const std::vector<std::pair<arma::mat, std::string> > cases = {
            {-arma::eye(k, k), "one whose smallest eigenvalue is -1"},
            {notsymmetric, "B0(2, 1) = 0.5 and B0(1, 2) = 0"},
            {arma::ones(k, k), "one whose smallest eigenvalue is"},  // singular
        };
        for (const auto& c : cases) {
            const std::string m = refusal(s, c.first);
            EXPECT_EQ(m.rfind(expected + c.second, 0), 0u) << m;
        }
        // A B0 that is not square or not finite is refused too (the binary
        // samplers' own check of b0 and B0 comes first there).
        for (const arma::mat& B0 : {arma::mat(arma::eye(k, k + 1)), nonfinite}) {
            const std::string m = refusal(s, B0);
            EXPECT_EQ(m.rfind(s.routine + ": ", 0), 0u) << m;
            EXPECT_NE(m.find("B0"), std::string::npos) << m;
        }
    }
}

TEST(ParametricPriorCovariance, SymmetricUpToRoundingIsAccepted) {
    // An inverse computed in floating point is symmetric only up to rounding.
    for (const sampler& s : samplers(62)) {
        arma::mat B0 = arma::inv(arma::eye(s.k, s.k) * 4.0 + 0.7);
        B0(1, 0) *= 1.0 + 1e-14;
        EXPECT_EQ(refusal(s, B0), "(accepted)") << s.routine;
    }
}
