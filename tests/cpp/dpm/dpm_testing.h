// Helpers shared by the mixture-sampler suites (beside the quiet runs and
// refusal checks of the smoothing suites' helpers).
#ifndef KORVEL_DPM_TESTING_H
#define KORVEL_DPM_TESTING_H

#include "../smoothing/smoothing_testing.h"

#include <cctype>
#include <string>
#include <vector>

namespace dt {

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

}  // namespace dt

#endif
