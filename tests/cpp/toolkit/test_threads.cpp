// The thread setting and the producer-consumer loop of the parallel sections.
#include "toolkit_testing.h"

#include <cstdlib>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

// The setting's sources cleared: no option, no environment variable.
struct cleansetting {
    // Clearing on entry keeps the caller's environment out of the test, and clearing on exit keeps
    // the test's settings from leaking into later ones, even after an early return. Earlier values
    // are not restored.
    cleansetting() { clear(); }
    ~cleansetting() { clear(); }
    static void clear() {
        rh::eval("options(korvel.threads = NULL)");
        unsetenv("KORVEL_THREADS");
        unsetenv("OMP_NUM_THREADS");
    }
};

}  // namespace

TEST(ToolkitThreads, SettingComesFromTheOptionThenTheEnvironmentThenTheCores) {
    const cleansetting clean;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1. The cap
    // of 8 applies to this default, not to an explicit setting, as the 16 at the end shows.
    EXPECT_EQ(korvel::detail::threadcount(), std::max(1, std::min(cores, 8)));
    setenv("OMP_NUM_THREADS", "3,2", 1);
    EXPECT_EQ(korvel::detail::threadcount(), 3) << "OpenMP's list gives its first number";
    setenv("OMP_NUM_THREADS", "many", 1);
    EXPECT_EQ(korvel::detail::threadcount(), std::max(1, std::min(cores, 8)))
        << "an OpenMP setting without a number is not ours to refuse";
    setenv("OMP_NUM_THREADS", "3", 1);
    // OMP_NUM_THREADS is still 3 here, so the 5 proves which variable wins; the option set next
    // must in turn beat both.
    setenv("KORVEL_THREADS", "5", 1);
    EXPECT_EQ(korvel::detail::threadcount(), 5);
    rh::eval("options(korvel.threads = 2L)");
    EXPECT_EQ(korvel::detail::threadcount(), 2);
    rh::eval("options(korvel.threads = 16)");
    EXPECT_EQ(korvel::detail::threadcount(), 16);
}

TEST(ToolkitThreads, RefusesABadSettingNamingItAndItsValue) {
    const cleansetting clean;
    const std::string option = "the option korvel.threads must be a whole number from 1 to 1024";
    // The first member is R source that is evaluated into the option, the second the end of the
    // expected message. factor(3) has the integer code 1 underneath, which would pass as a number,
    // so factors need their own refusal.
    const struct {
        const char* value;
        const char* got;
    } options[] = {{"0", "0"},
                   {"-2L", "-2"},
                   {"2.5", "2.5"},
                   {"NA_integer_", "NA"},
                   {"NaN", "NaN"},
                   {"Inf", "Inf"},
                   {"1025", "1025"},
                   {"'4'", "type character of length 1"},
                   {"c(1, 2)", "type double of length 2"},
                   {"factor(3)", "a factor"}};
    for (const auto& c : options) {
        rh::eval(std::string("options(korvel.threads = ") + c.value + ")");
        EXPECT_EQ(errorof([] { korvel::detail::threadcount(); }), option + ", got " + c.got)
            << c.value;
    }
    // The option outranks the environment; left at its last bad value it would hide the variable
    // tested next.
    cleansetting::clear();
    const std::string env =
        "the environment variable KORVEL_THREADS must be a whole number from 1 to 1024";
    // Besides range errors these cover trailing characters and a number too large for 64 bits. The
    // message quotes the text as given.
    for (const char* value : {"0", "two", "4x", "-1", "2000", "99999999999999999999"}) {
        setenv("KORVEL_THREADS", value, 1);
        EXPECT_EQ(errorof([] { korvel::detail::threadcount(); }),
                  env + ", got \"" + value + "\"");
    }
}

TEST(ToolkitThreads, PipelineProducesInOrderAndConsumesEachItemOnce) {
    // Nine threads outnumber the three slots, and the counts cover no items, fewer than the slots,
    // exactly as many, and enough to reuse slots many times.
    for (int threads : {1, 2, 4, 9}) {
        for (std::size_t count : {0u, 1u, 3u, 200u}) {
            const std::size_t slots = 3;
            // Slots start at count, which is no valid item number, so consuming a slot before it
            // was filled would show up as a mismatch.
            std::vector<std::size_t> order, held(slots, count), consumed(count, 0);
            std::vector<std::thread::id> producer;
            std::set<int> workers;
            std::mutex guard;
            korvel::detail::pipeline(
                count, slots, threads,
                [&](std::size_t i, std::size_t slot) {
                    // No lock is needed while the producer stays on the calling thread. Item 4
                    // reuses slot 1, so writing it must wait until the consumer of item 1 has
                    // returned.
                    order.push_back(i);
                    producer.push_back(std::this_thread::get_id());
                    held[slot] = i;
                },
                [&](std::size_t i, std::size_t slot, int t) {
                    // Consumers may run at the same time, and both the set and the expectations
                    // are shared between them.
                    std::lock_guard<std::mutex> lock(guard);
                    EXPECT_EQ(slot, i % slots);
                    EXPECT_EQ(held[slot], i) << "the slot still holds its item";
                    ++consumed[i];
                    workers.insert(t);
                });
            // Stops here on a mismatch, since the loop below indexes up to count.
            ASSERT_EQ(order.size(), count);
            for (std::size_t i = 0; i < count; ++i) {
                EXPECT_EQ(order[i], i);
                EXPECT_EQ(producer[i], std::this_thread::get_id()) << "produced by the caller";
                EXPECT_EQ(consumed[i], 1u) << "item " << i << ", " << threads << " threads";
            }
            // Checks just the range of the worker numbers; which workers get items depends on
            // scheduling.
            for (int t : workers) {
                EXPECT_GE(t, 0);
                EXPECT_LT(t, threads);
            }
        }
    }
}

TEST(ToolkitThreads, PipelineRethrowsTheFirstFailureOnTheCaller) {
    for (int threads : {1, 4}) {
        // A single item throws, so the expected message doesn't depend on which consumer runs
        // first. The exception may arise on another thread and must still reach the caller.
        EXPECT_EQ(errorof([&] {
                      korvel::detail::pipeline(
                          50, 4, threads, [](std::size_t, std::size_t) {},
                          [](std::size_t i, std::size_t, int) {
                              if (i == 7) throw std::runtime_error("item 7 failed");
                          });
                  }),
                  "item 7 failed")
            << threads << " threads";
        // A plain counter is enough because the producer runs on the calling thread. Items 0 to 8
        // are counted before item 9 throws, which gives 9.
        std::size_t produced = 0;
        EXPECT_EQ(errorof([&] {
                      korvel::detail::pipeline(
                          50, 4, threads,
                          [&](std::size_t i, std::size_t) {
                              if (i == 9) throw std::invalid_argument("producer stopped");
                              ++produced;
                          },
                          [](std::size_t, std::size_t, int) {});
                  }),
                  "producer stopped");
        EXPECT_EQ(produced, 9u) << "nothing is produced after a failure";
    }
}
