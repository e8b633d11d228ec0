// Run guards: non-finite and missing values refused where a request enters,
// derived settings and store sizes checked before a run, and the interrupt
// poll of the sampler loops.
#include "toolkit/toolkit.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

std::string toolkit::describe(double x, int digits) {
    if (R_IsNA(x)) return "NA";
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "Inf" : "-Inf";
    std::ostringstream s;
    s.precision(digits);
    s << x;
    return s.str();
}

namespace korvel {
namespace detail {

namespace {

// Index of the first non-finite element, or n_elem when all are finite.
arma::uword firstnonfinite(const arma::Mat<double>& x) {
    for (arma::uword i = 0; i < x.n_elem; ++i)
        if (!std::isfinite(x[i])) return i;
    return x.n_elem;
}

std::string bytes(double b) {
    std::ostringstream s;
    s.precision(3);
    s << b;
    return s.str();
}

}  // namespace

void checkfinite(double x, const std::string& name) {
    if (!std::isfinite(x))
        throw std::invalid_argument(name + " must be finite, got " + toolkit::describe(x));
}

void checkfinite(const arma::Col<double>& x, const std::string& name) {
    const arma::uword i = firstnonfinite(x);
    if (i < x.n_elem)
        throw std::invalid_argument(name + " must be finite: element " + std::to_string(i + 1) +
                                    " is " + toolkit::describe(x[i]));
}

void checkfinite(const arma::Mat<double>& x, const std::string& name) {
    const arma::uword i = firstnonfinite(x);
    if (i < x.n_elem)
        throw std::invalid_argument(name + " must be finite: row " +
                                    std::to_string(i % x.n_rows + 1) + ", column " +
                                    std::to_string(i / x.n_rows + 1) + " is " +
                                    toolkit::describe(x[i]));
}

void checknotna(const arma::Col<int>& x, const std::string& name) {
    for (arma::uword i = 0; i < x.n_elem; ++i)
        if (x[i] == NA_INTEGER)
            throw std::invalid_argument(name + " must not be missing: element " +
                                        std::to_string(i + 1) + " is NA");
}

namespace {
void checkrange(double x, double upper, const std::string& what, const std::string& from,
                const std::string& who) {
    if (!(x >= 1e-150 && x <= upper))
        throw std::invalid_argument(who + ": " + what + " (from " + from + ") must lie between " +
                                    "1e-150 and " + toolkit::describe(upper) + ", got " +
                                    toolkit::describe(x));
}
}  // namespace

void checkderived(double x, const std::string& what, const std::string& from,
                  const std::string& who) {
    checkrange(x, 1e150, what, from, who);
}

void checkshape(double x, const std::string& what, const std::string& from,
                const std::string& who) {
    checkrange(x, 1e12, what, from, who);
}

namespace {

const double unlimited = std::numeric_limits<double>::infinity();

// The number after key in a "key: value [kB]" file such as /proc/meminfo, in
// bytes; infinity when the file or the key is missing.
double fieldbytes(const char* file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) != 0) continue;
        std::istringstream value(line.substr(key.size()));
        double x;
        std::string unit;
        if (!(value >> x)) return unlimited;
        value >> unit;
        return unit == "kB" ? x * 1024.0 : x;
    }
    return unlimited;
}

// The one number a file holds ("max" and missing files count as no limit).
double filebytes(const char* file) {
    std::ifstream in(file);
    double x;
    return in >> x ? x : unlimited;
}

// What a resource limit of the process leaves beyond what it already uses.
double limitleft(int resource, double used) {
    rlimit r;
    if (getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return unlimited;
    return static_cast<double>(r.rlim_cur) - used;
}

// Largest store, total and free memory of the last check of the stores that
// passed; a std::bad_alloc after it is reported with them.
struct storecheck {
    std::string who, store;
    double rows = NA_REAL, cols = NA_REAL, bytes = NA_REAL, total = NA_REAL,
           available = NA_REAL;
};
storecheck lastcheck;

}  // namespace

double availablememory() {
    double free = fieldbytes("/proc/meminfo", "MemAvailable:");
    if (free == unlimited)
        free = static_cast<double>(sysconf(_SC_AVPHYS_PAGES)) *
               static_cast<double>(sysconf(_SC_PAGE_SIZE));
    free = std::min(free, limitleft(RLIMIT_AS, fieldbytes("/proc/self/status", "VmSize:")));
    free = std::min(free, limitleft(RLIMIT_DATA, fieldbytes("/proc/self/status", "VmData:")));
    // The memory controller of the process's group (version 2, then 1).
    free = std::min(free, filebytes("/sys/fs/cgroup/memory.max") -
                              filebytes("/sys/fs/cgroup/memory.current"));
    free = std::min(free, filebytes("/sys/fs/cgroup/memory/memory.limit_in_bytes") -
                              filebytes("/sys/fs/cgroup/memory/memory.usage_in_bytes"));
    return std::max(free, 0.0);
}

void checkstores(std::initializer_list<storesize> stores, const std::string& who) {
    double total = 0.0, largest = -1.0;
    const storesize* big = nullptr;
    for (const storesize& s : stores) {
        const double b = s.rows * s.cols * sizeof(double);
        total += b;
        if (b > largest) {
            largest = b;
            big = &s;
        }
    }
    if (big == nullptr) return;
    const double memory = availablememory();
    const std::string need = who + ": the store of " + big->store + " needs " + bytes(largest) +
                             " bytes (" + bytes(big->rows) + " x " + bytes(big->cols) +
                             " doubles); the stores of the run need " + bytes(total) + " bytes";
    if (total > memory)
        throw std::invalid_argument(need + ", more than the " + bytes(memory) +
                                    " bytes of memory available");
    lastcheck = storecheck{who, big->store, big->rows, big->cols, largest, total, memory};
}

void forgetstores() { lastcheck = storecheck(); }

std::string outofmemory(const std::string& routine) {
    const storecheck& c = lastcheck;
    if (c.store.empty()) return routine + ": out of memory (std::bad_alloc)";
    return routine + ": out of memory (std::bad_alloc) after " + c.who + " checked its stores: " +
           "the store of " + c.store + " needs " + bytes(c.bytes) + " bytes (" + bytes(c.rows) +
           " x " + bytes(c.cols) + " doubles), the stores of the run " + bytes(c.total) +
           " bytes, of " + bytes(c.available) + " bytes then available";
}

namespace {
void checkinterrupt(void*) { R_CheckUserInterrupt(); }
void writeconsole(void* text) {
    Rprintf("%s", static_cast<const std::string*>(text)->c_str());
    R_FlushConsole();
}
}  // namespace

void consolewrite(const std::string& text) {
    if (R_ToplevelExec(writeconsole, const_cast<std::string*>(&text)) == FALSE)
        throw Rcpp::internal::InterruptedException();
}

void pollinterrupt() {
    using clock = std::chrono::steady_clock;
    static clock::time_point last = clock::now();
    const clock::time_point now = clock::now();
    if (now - last < std::chrono::milliseconds(100)) return;
    last = now;
    // R_CheckUserInterrupt long-jumps on an interrupt; R_ToplevelExec stops
    // the jump and reports it as FALSE.
    if (R_ToplevelExec(checkinterrupt, nullptr) == FALSE)
        throw Rcpp::internal::InterruptedException();
}

arma::uword checksize(int n, const char* routine) {
    if (n < 0)
        throw std::invalid_argument(std::string(routine) +
                                    ": a size or count must not be negative (got " +
                                    std::to_string(n) + ")");
    return static_cast<arma::uword>(n);
}

}  // namespace detail
}  // namespace korvel
