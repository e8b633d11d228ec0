// The run layer of the samplers: run-length checks, the RNG scope of a run
// and progress lines.
#include "mcmc/mcmc.h"
#include "distributions/distributions.h"

#include <climits>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace sampling {

// Validates run lengths, ties the random-number scope to the lifetime of a run object, and writes
// progress to the console. The constructor checks before it enters the scope, and the destructor
// leaves it. Sweeps are counted from zero inside the loops but from one in printed output and in
// the reporting interval.
const char* const asterisks = "****************";

void checkrun(const std::string& who, int burnin, int ndraws, bool nse) {
    if (burnin < 0)
        throw std::invalid_argument(who + ": the number of burn-in sweeps must not be negative, "
                                    "got " + std::to_string(burnin));
    if (ndraws < 0)
        throw std::invalid_argument(who + ": the number of kept draws must not be negative, got " +
                                    std::to_string(ndraws));
    if (nse && ndraws <= nselags)
        throw std::invalid_argument(who + ": the number of kept draws must exceed " +
                                    std::to_string(nselags) +
                                    " (the lags of the numerical standard error), got " +
                                    std::to_string(ndraws));
    // The sum is widened before adding: 2000000000 + 500000000 would overflow an int, but here it
    // compares correctly with INT_MAX. The earlier checks have already ruled out negative terms.
    if (static_cast<long long>(burnin) + ndraws > INT_MAX)
        throw std::invalid_argument(who + ": burn-in sweeps plus kept draws exceed " +
                                    std::to_string(INT_MAX) + ", got " + std::to_string(burnin) +
                                    " + " + std::to_string(ndraws));
}

run::run(const std::string& who, int burnin, int ndraws, bool nse) {
    // If this throws, the scope has not been entered and the destructor does not run, so entries
    // and exits stay paired.
    checkrun(who, burnin, ndraws, nse);
    rng::enterscope();
}

run::~run() { rng::exitscope(); }

bool report(int g, double interval) {
    // With interval 100, g = 99 gives exactly 1 and reports, while g = 100 gives 1.01 and does
    // not. An interval of zero gives infinity minus infinity, a NaN, so it never reports.
    const double x = (g + 1.0) / interval;
    return x - std::round(x) == 0.0;
}

// With burnin = 1000, sweep g = 1000 is stored at j = 0. During burn-in j is left untouched.
bool kept(int g, int burnin, arma::uword& j) {
    if (g < burnin) return false;
    j = static_cast<arma::uword>(g - burnin);
    return true;
}

// Each printed item is one console write of the item and its end of line.
void printg(int g) { korvel::detail::consolewrite("this is g" + std::to_string(g + 1) + "\n"); }

void print(const std::string& line) { korvel::detail::consolewrite(line + "\n"); }

void print(const std::string& label, double value) {
    std::ostringstream o;
    o << label << '\n' << value << '\n';
    korvel::detail::consolewrite(o.str());
}

void print(const std::string& label, const arma::Col<double>& value) {
    std::ostringstream o;
    o << label << '\n' << value.t() << '\n';
    korvel::detail::consolewrite(o.str());
}

void printscales(const std::string& prefix, const std::string& base,
                 const arma::Col<double>& scales) {
    for (arma::uword p = 0; p < scales.n_elem; ++p)
        print(prefix + scalelabel(base, p, scales.n_elem), scales(p));
}

std::string scalelabel(const std::string& base, std::size_t p, std::size_t nparts) {
    // A single part keeps the bare base name; two parts get the suffixes 0 and 1.
    return nparts == 1 ? base : base + std::to_string(p);
}

}  // namespace sampling
