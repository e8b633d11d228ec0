// Threads of the parallel sections: the package-wide thread count and a loop
// that hands independent items to several threads.
#include "toolkit/toolkit.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <functional>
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
    if (Rf_isFactor(value)) throw std::invalid_argument(rule + ", got a factor");
    if ((TYPEOF(value) != INTSXP && TYPEOF(value) != REALSXP) || Rf_length(value) != 1)
        throw std::invalid_argument(rule + ", got type " + Rf_type2char(TYPEOF(value)) +
                                    " of length " + std::to_string(Rf_length(value)));
    const double k = Rf_asReal(value);
    if (!(k >= 1.0 && k <= threadlimit && k == std::floor(k)))
        throw std::invalid_argument(rule + ", got " + toolkit::describe(k));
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

namespace {

// The shared state of a pipeline: items produced, slots in use, the next item
// to hand out, and the first failure.
struct pipelinestate {
    std::mutex lock;
    std::condition_variable ready, freed;  // an item produced; a slot freed
    std::vector<char> busy;                // per slot: holds an unconsumed item
    std::size_t produced = 0, next = 0, count = 0;
    bool stop = false;
    std::exception_ptr error;

    void fail() {
        std::lock_guard<std::mutex> guard(lock);
        if (!error) error = std::current_exception();
        stop = true;
        ready.notify_all();
        freed.notify_all();
    }
};

// Consumes item i in its slot and frees the slot (the lock not held).
void consumeone(pipelinestate& s, std::size_t i, std::size_t slots, int t,
                const std::function<void(std::size_t, std::size_t, int)>& consume) {
    consume(i, i % slots, t);
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.busy[i % slots] = 0;
    }
    s.freed.notify_one();
}

// A consuming thread: takes the next item once it is produced and consumes
// it, until every item is taken or the pipeline stops.
void consumeall(pipelinestate& s, std::size_t slots, int t,
                const std::function<void(std::size_t, std::size_t, int)>& consume) {
    try {
        for (;;) {
            std::size_t i;
            {
                std::unique_lock<std::mutex> guard(s.lock);
                s.ready.wait(guard,
                             [&] { return s.stop || s.next >= s.count || s.produced > s.next; });
                if (s.stop || s.next >= s.count) return;
                i = s.next++;
            }
            consumeone(s, i, slots, t, consume);
        }
    } catch (...) {
        s.fail();
    }
}

// The calling thread's part: produces the items in order, each once its slot
// is free, consuming produced items itself while it waits; stops early when
// a consumer failed.
void produceall(pipelinestate& s, std::size_t slots,
                const std::function<void(std::size_t, std::size_t)>& produce,
                const std::function<void(std::size_t, std::size_t, int)>& consume) {
    try {
        for (std::size_t i = 0; i < s.count; ++i) {
            const std::size_t slot = i % slots;
            for (;;) {
                std::unique_lock<std::mutex> guard(s.lock);
                s.freed.wait(guard, [&] { return s.stop || !s.busy[slot] || s.produced > s.next; });
                if (s.stop) return;
                if (!s.busy[slot]) break;
                const std::size_t j = s.next++;
                guard.unlock();
                consumeone(s, j, slots, 0, consume);
            }
            produce(i, slot);
            {
                std::lock_guard<std::mutex> guard(s.lock);
                s.busy[slot] = 1;
                s.produced = i + 1;
            }
            s.ready.notify_one();
        }
    } catch (...) {
        s.fail();
    }
    s.ready.notify_all();
}

}  // namespace

void pipeline(std::size_t count, std::size_t slots, int threads,
              const std::function<void(std::size_t, std::size_t)>& produce,
              const std::function<void(std::size_t, std::size_t, int)>& consume) {
    pipelinestate s;
    s.count = count;
    slots = std::max<std::size_t>(slots, 1);
    s.busy.assign(slots, 0);
    std::vector<std::thread> pool;
    const std::size_t helpers = std::min<std::size_t>(threads > 1 ? threads - 1 : 0, count);
    pool.reserve(helpers);
    try {
        for (std::size_t t = 1; t <= helpers; ++t)
            pool.emplace_back(consumeall, std::ref(s), slots, static_cast<int>(t),
                              std::cref(consume));
    } catch (const std::system_error&) {
        // A thread that cannot be started leaves its items to the others.
    }
    if (pool.empty()) {
        // One thread: each item is consumed as soon as it is produced.
        for (std::size_t i = 0; i < count; ++i) {
            produce(i, i % slots);
            consume(i, i % slots, 0);
        }
        return;
    }
    produceall(s, slots, produce, consume);
    consumeall(s, slots, 0, consume);
    for (std::thread& t : pool) t.join();
    if (s.error) std::rethrow_exception(s.error);
}

}  // namespace detail
}  // namespace korvel
