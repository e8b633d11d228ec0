// Helpers shared by the mixture-sampler suites: a quiet run from a seed, the
// numbers printed after a label, and the check that bad settings are
// refused before any output or draw.
#ifndef KORVEL_DPM_TESTING_H
#define KORVEL_DPM_TESTING_H

#include "harness.h"

#include <cctype>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace dt {

// run() after set.seed(seed), its standard output captured into *out.
template <class F>
auto quiet(int seed, F run, std::string* out = nullptr) -> decltype(run()) {
    decltype(run()) r;
    rh::set_seed(seed);
    const std::string text = rh::capture_stdout([&] { r = run(); });
    if (out) *out = text;
    return r;
}

// The integers that directly follow an occurrence of label in the output.
inline std::vector<long> valuesafter(const std::string& out, const std::string& label) {
    std::vector<long> v;
    for (std::size_t at = out.find(label); at != std::string::npos;
         at = out.find(label, at + 1)) {
        const std::size_t from = at + label.size();
        if (from < out.size() && std::isdigit(static_cast<unsigned char>(out[from])))
            v.push_back(std::stol(out.substr(from)));
    }
    return v;
}

// Runs every case after the same seed: each must throw std::invalid_argument
// without writing a line or drawing a random number.
inline void expectrefusedbeforethedraws(const std::vector<std::function<void()> >& cases) {
    rh::set_seed(40);
    const double fresh = rh::num("runif(1)");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        rh::set_seed(40);
        bool refused = false;
        const std::string out = rh::capture_stdout([&] {
            try {
                cases[i]();
            } catch (const std::invalid_argument&) {
                refused = true;
            }
        });
        EXPECT_TRUE(refused) << "case " << i;
        EXPECT_EQ(out, "") << "case " << i;
        EXPECT_EQ(rh::num("runif(1)"), fresh) << "case " << i;
    }
}

}  // namespace dt

#endif
