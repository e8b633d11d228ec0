// Threads of the parallel sections: the package-wide thread count and a loop
// that hands independent items to several threads.
#include "toolkit/toolkit.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace korvel {
namespace detail {

namespace {

const int threadlimit = 1024;  // the most threads a setting may ask for
const int defaultcap = 8;      // the most threads the default takes

std::string threadrule(const std::string& what) {
    return what + " must be a whole number from 1 to " + std::to_string(threadlimit);
}

// The R option korvel.threads: one finite whole number in range.
int optionthreads(SEXP value) {
    const std::string rule = threadrule("the option korvel.threads");
    if ((TYPEOF(value) != INTSXP && TYPEOF(value) != REALSXP) || Rf_isFactor(value) ||
        Rf_length(value) != 1)
        throw std::invalid_argument(rule + ", got a " + Rf_type2char(TYPEOF(value)) +
                                    " of length " + std::to_string(Rf_length(value)));
    const double k = Rf_asReal(value);
    // describe() is the run guards' text of a value (same unit).
    if (!(k >= 1.0 && k <= threadlimit && k == std::floor(k)))
        throw std::invalid_argument(rule + ", got " + describe(k));
    return static_cast<int>(k);
}

// An environment variable read as a whole number: text is null when it is
// unset or empty; rest points past the leading digits; value is -1 beyond long.
struct envnumber {
    const char* text = nullptr;
    const char* rest = nullptr;
    long value = 0;
};

envnumber readenv(const char* name) {
    envnumber e;
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return e;
    char* end = nullptr;
    errno = 0;
    e.value = std::strtol(text, &end, 10);
    if (errno != 0) e.value = -1;
    e.text = text;
    e.rest = end;
    return e;
}

int cores() {
    const unsigned h = std::thread::hardware_concurrency();
    return h == 0 ? 1 : static_cast<int>(std::min<unsigned>(h, threadlimit));
}

}  // namespace

int threadcount() {
    const SEXP option = Rf_GetOption1(Rf_install("korvel.threads"));
    if (option != R_NilValue) return optionthreads(option);
    const envnumber own = readenv("KORVEL_THREADS");
    if (own.text != nullptr) {
        if (own.rest == own.text || *own.rest != '\0' || own.value < 1 || own.value > threadlimit)
            throw std::invalid_argument(threadrule("the environment variable KORVEL_THREADS") +
                                        ", got \"" + own.text + "\"");
        return static_cast<int>(own.value);
    }
    // OpenMP's setting, where it starts with a number ("4" or a list "4,2").
    const envnumber omp = readenv("OMP_NUM_THREADS");
    if (omp.text != nullptr && omp.rest != omp.text && omp.value >= 1)
        return static_cast<int>(std::min<long>(omp.value, threadlimit));
    return std::min(cores(), defaultcap);
}

void parallelfor(std::size_t count, int threads, const std::function<void()>& first,
                 const std::function<void(std::size_t, int)>& work) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex guard;
    auto fail = [&] {
        std::lock_guard<std::mutex> lock(guard);
        if (!error) error = std::current_exception();
        failed = true;
    };
    auto drain = [&](int t) {
        try {
            for (std::size_t i; !failed && (i = next++) < count;) work(i, t);
        } catch (...) {
            fail();
        }
    };

    std::vector<std::thread> pool;
    const std::size_t helpers =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)) - 1, count);
    pool.reserve(helpers);
    try {
        for (std::size_t t = 1; t <= helpers; ++t) pool.emplace_back(drain, static_cast<int>(t));
    } catch (const std::system_error&) {
        // A thread that cannot be started leaves its items to the others.
    }
    try {
        first();
    } catch (...) {
        fail();
    }
    drain(0);
    for (std::thread& t : pool) t.join();
    if (error) std::rethrow_exception(error);
}

}  // namespace detail
}  // namespace korvel
