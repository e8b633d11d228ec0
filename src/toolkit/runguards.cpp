// Run guards: non-finite and missing values refused where a request enters,
// derived settings and store sizes checked before a run, and the interrupt
// poll of the sampler loops.
#include "toolkit/toolkit.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

std::string withprecision(double x, int digits) {
    std::ostringstream s;
    s.precision(digits);
    s << x;
    return s.str();
}

// Significant digits of a printed number (those of its mantissa without
// leading zeros).
int significantdigits(const std::string& text) {
    int count = 0;
    bool leading = true;
    for (char c : text.substr(0, text.find_first_of("eE"))) {
        if (c < '0' || c > '9') continue;
        if (leading && c == '0') continue;
        leading = false;
        ++count;
    }
    return count;
}

}  // namespace

std::string toolkit::describe(double x, int digits) {
    if (R_IsNA(x)) return "NA";
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "Inf" : "-Inf";
    const std::string text = withprecision(x, digits);
    const double shown = std::strtod(text.c_str(), nullptr);
    // A text that drops two or more of the digits asked for (x lies within
    // rounding of a round number: "0.01" for 0.01 - 1e-12), or a whole number
    // for a value that is not whole ("5" for 5 - 1e-15), reads as the exact
    // value: then the shortest form that reads back as x.  One dropped zero
    // ("0.74997" for 0.7499698) reads as the rounding it is.
    const bool looksexact = significantdigits(text) < digits - 1 ||
                            (shown == std::trunc(shown) && x != std::trunc(x));
    if (shown == x || !looksexact) return text;
    for (int p = digits + 1; p < 17; ++p) {
        const std::string longer = withprecision(x, p);
        if (std::strtod(longer.c_str(), nullptr) == x) return longer;
    }
    return withprecision(x, 17);
}

std::string toolkit::listed(const std::vector<std::string>& items, std::size_t most,
                            const char* what) {
    const std::size_t named = std::min(most, items.size());
    std::string out;
    for (std::size_t i = 0; i < named; ++i)
        out += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    if (named < items.size())
        out += " and " + std::to_string(items.size() - named) + " more " + what;
    return out;
}

std::string toolkit::withoutname(const std::string& message, const std::string& name) {
    const std::string prefix = name + ": ";
    return message.compare(0, prefix.size(), prefix) == 0 ? message.substr(prefix.size())
                                                           : message;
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
    checkrange(x, shapelimit, what, from, who);
}

namespace {

const double unlimited = std::numeric_limits<double>::infinity();

// The number after key in a "key value [kB]" file such as /proc/meminfo or a
// control group's memory.stat, in bytes; missing when the file or the key is
// missing.
double fieldbytes(const std::string& file, const std::string& key, double missing = unlimited) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) != 0) continue;
        std::istringstream value(line.substr(key.size()));
        double x;
        std::string unit;
        if (!(value >> x)) return missing;
        value >> unit;
        return unit == "kB" ? x * 1024.0 : x;
    }
    return missing;
}

// The one number a file holds ("max" and missing files count as no limit).
double filebytes(const std::string& file) {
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

// The files of one version of the memory controller: the limit, the usage
// and the key of memory.stat for the file cache the kernel reclaims first.
struct memorycontroller {
    const char* mount;  // below the root, without the group's path
    const char *limit, *usage, *inactive;
};
const memorycontroller cgroupv2 = {"/sys/fs/cgroup", "memory.max", "memory.current",
                                   "inactive_file "};
const memorycontroller cgroupv1 = {"/sys/fs/cgroup/memory", "memory.limit_in_bytes",
                                   "memory.usage_in_bytes", "total_inactive_file "};

// The limit less the usage of the group in folder dir (the inactive file
// cache counts as free: the kernel reclaims it before it refuses memory).
double groupleft(const std::string& dir, const memorycontroller& c) {
    const double limit = filebytes(dir + "/" + c.limit);
    if (limit == unlimited) return unlimited;
    const double usage = filebytes(dir + "/" + c.usage);
    if (usage == unlimited) return unlimited;
    return limit - usage + fieldbytes(dir + "/memory.stat", c.inactive, 0.0);
}

// The components of a group's path as /proc/self/cgroup names it ("/a/b"
// gives a, b); empty for the root.  An odd path (not absolute, an empty, "."
// or ".." component, a control character, too long or too deep) gives false:
// no file is read for it.
bool grouppath(const std::string& path, std::vector<std::string>& parts) {
    const std::size_t maxlength = 4096, maxdepth = 64;
    parts.clear();
    if (path.empty() || path[0] != '/' || path.size() > maxlength) return false;
    if (path == "/") return true;
    std::size_t start = 1;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == ".." || parts.size() == maxdepth) return false;
        for (unsigned char c : part)
            if (c < 0x20 || c == 0x7f) return false;
        parts.push_back(part);
        start = end + 1;
    }
    return true;
}

// The least that the group at path and every group above it up to the root
// of controller c leave.
double hierarchyleft(const std::string& root, const std::string& path,
                     const memorycontroller& c) {
    std::vector<std::string> parts;
    if (!grouppath(path, parts)) parts.clear();
    std::string dir = root + c.mount;
    double left = groupleft(dir, c);
    for (const std::string& part : parts) {
        dir += "/" + part;
        left = std::min(left, groupleft(dir, c));
    }
    return left;
}

// Whether the controllers of a /proc/self/cgroup line ("memory", "cpu,memory")
// hold the memory controller.
bool hasmemory(const std::string& controllers) {
    std::istringstream list(controllers);
    std::string name;
    while (std::getline(list, name, ','))
        if (name == "memory") return true;
    return false;
}

// Largest store, total and free memory of the largest check of the stores
// that passed during the call, and the store whose allocation failed; a
// std::bad_alloc is reported with them.
struct storecheck {
    std::string who, store;
    double rows = NA_REAL, cols = NA_REAL, bytes = NA_REAL, total = NA_REAL,
           available = NA_REAL;
};
storecheck largestcheck;
storecheck failedstore;

// Below this many bytes a check of stores reads no memory figures: it could
// only refuse when the process is out of memory anyway, and the draws of a
// sweep are checked this way.
const double smallstores = 1048576.0;

std::string storetext(const storesize& s) {
    return "the store of " + std::string(s.store) + " needs " +
           bytes(s.rows * s.cols * sizeof(double)) + " bytes (" + bytes(s.rows) + " x " +
           bytes(s.cols) + " doubles)";
}

}  // namespace

double cgroupmemory(const std::string& root) {
    double left = unlimited;
    bool v1 = false, v2 = false;
    std::ifstream in(root + "/proc/self/cgroup");
    std::string line;
    // "hierarchy:controllers:path"; the path may hold colons.  Version 2 has
    // one line "0::path".
    for (int lines = 0; lines < 256 && std::getline(in, line); ++lines) {
        const std::size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
        if (b == std::string::npos) continue;
        const std::string hierarchy = line.substr(0, a), controllers = line.substr(a + 1, b - a - 1),
                          path = line.substr(b + 1);
        if (hierarchy == "0" && controllers.empty() && !v2) {
            v2 = true;
            left = std::min(left, hierarchyleft(root, path, cgroupv2));
        } else if (hasmemory(controllers) && !v1) {
            v1 = true;
            left = std::min(left, hierarchyleft(root, path, cgroupv1));
        }
    }
    // Without a line of its own the root of each version still counts.
    if (!v2) left = std::min(left, hierarchyleft(root, "/", cgroupv2));
    if (!v1) left = std::min(left, hierarchyleft(root, "/", cgroupv1));
    return left;
}

double availablememory() {
    double free = fieldbytes("/proc/meminfo", "MemAvailable:");
    if (free == unlimited)
        free = static_cast<double>(sysconf(_SC_AVPHYS_PAGES)) *
               static_cast<double>(sysconf(_SC_PAGE_SIZE));
    free = std::min(free, limitleft(RLIMIT_AS, fieldbytes("/proc/self/status", "VmSize:")));
    free = std::min(free, limitleft(RLIMIT_DATA, fieldbytes("/proc/self/status", "VmData:")));
    free = std::min(free, cgroupmemory(""));
    return std::max(free, 0.0);
}

void checkstores(const std::vector<storesize>& stores, const std::string& who) {
    double total = 0.0;
    for (const storesize& s : stores) total += s.rows * s.cols * sizeof(double);
    if (stores.empty() || !(total >= smallstores)) return;
    // The stores by size, the largest first (the first given among equals).
    std::vector<const storesize*> order;
    for (const storesize& s : stores) order.push_back(&s);
    std::stable_sort(order.begin(), order.end(), [](const storesize* a, const storesize* b) {
        return a->rows * a->cols > b->rows * b->cols;
    });
    const storesize& big = *order[0];
    const double memory = availablememory();
    if (total > memory) {
        std::string next;
        for (std::size_t i = 1; i < order.size() && i < 3; ++i)
            if (order[i]->rows * order[i]->cols > 0) next += (i == 1 ? "" : ", ") + storetext(*order[i]);
        throw std::invalid_argument(who + ": " + storetext(big) + "; the stores of the run need " +
                                    bytes(total) + " bytes, more than the " + bytes(memory) +
                                    " bytes of memory available" +
                                    (next.empty() ? "" : "; next largest: " + next));
    }
    if (!(total <= largestcheck.total))
        largestcheck = storecheck{who,  big.store, big.rows, big.cols,
                                  big.rows * big.cols * sizeof(double), total, memory};
}

void storefailed(const storesize& store) {
    if (failedstore.store.empty())
        failedstore = storecheck{"", store.store, store.rows, store.cols,
                                 store.rows * store.cols * sizeof(double), NA_REAL, NA_REAL};
}

void forgetstores() {
    largestcheck = storecheck();
    failedstore = storecheck();
}

std::string outofmemory(const std::string& routine) {
    const storecheck &c = largestcheck, &f = failedstore;
    std::string text = routine + ": out of memory (std::bad_alloc)";
    if (!f.store.empty())
        text += " making the store of " + f.store + " (" + bytes(f.bytes) + " bytes, " +
                bytes(f.rows) + " x " + bytes(f.cols) + " doubles)";
    if (c.store.empty()) return text;
    return text + (f.store.empty() ? " outside the stores " : "; ") + c.who +
           " checked: the stores of the run need " + bytes(c.total) + " bytes (the largest, " +
           storetext({c.store.c_str(), c.rows, c.cols}) + "), of " + bytes(c.available) +
           " bytes then available";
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
