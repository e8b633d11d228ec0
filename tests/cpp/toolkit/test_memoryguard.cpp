// The memory guard: stores are compared with the memory the process can
// still allocate, and an allocation failure after a check is reported with
// the stores that check saw.
#include "harness.h"
#include "toolkit/toolkit.h"

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace {

double physical() {
    return static_cast<double>(sysconf(_SC_PHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGE_SIZE));
}

// The process's address-space size in bytes (VmSize of /proc/self/status).
double addressspace() {
    std::ifstream in("/proc/self/status");
    std::string key;
    double kb = 0;
    while (in >> key)
        if (key == "VmSize:" && in >> kb) return kb * 1024.0;
    return 0;
}

std::string refusal(double rows, double cols) {
    try {
        korvel::detail::checkstores({{"draws", rows, cols}, {"ordinates", 3, cols}}, "sampler");
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "(accepted)";
}

}  // namespace

TEST(ToolkitMemoryGuard, AvailableMemoryIsPositiveAndBelowThePhysicalMemory) {
    const double available = korvel::detail::availablememory();
    EXPECT_GT(available, 0.0);
    EXPECT_LE(available, physical());
}

TEST(ToolkitMemoryGuard, StoresBeyondTheAvailableMemoryAreRefusedNamingTheLargest) {
    EXPECT_EQ(refusal(100, 10), "(accepted)");
    const double doubles = korvel::detail::availablememory() / 8.0;
    const std::string m = refusal(doubles / 2.0, 4);
    EXPECT_EQ(m.rfind("sampler: the store of draws needs ", 0), 0u) << m;
    EXPECT_NE(m.find(" doubles); the stores of the run need "), std::string::npos) << m;
    EXPECT_NE(m.find(" bytes of memory available"), std::string::npos) << m;
}

TEST(ToolkitMemoryGuard, AnAddressSpaceLimitLowersTheAvailableMemory) {
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    rlimit lowered = saved;
    lowered.rlim_cur = static_cast<rlim_t>(addressspace() + 256.0 * 1024 * 1024);
    if (saved.rlim_max != RLIM_INFINITY && lowered.rlim_cur > saved.rlim_max) GTEST_SKIP();
    ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);
    const double available = korvel::detail::availablememory();
    // 1 GB of draws fits the machine but not the limit.
    const std::string m = refusal(1024.0 * 1024 * 1024 / 8, 1);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);
    EXPECT_LE(available, 256.0 * 1024 * 1024);
    EXPECT_NE(m.find("more than the "), std::string::npos) << m;
}

TEST(ToolkitMemoryGuard, OutOfMemoryNamesTheStoresOfTheLastCheck) {
    korvel::detail::forgetstores();
    EXPECT_EQ(korvel::detail::outofmemory("rndgnew"), "rndgnew: out of memory (std::bad_alloc)");
    korvel::detail::checkstores({{"beta draws", 10, 20}, {"lam draws", 2, 20}}, "gaussregnclamk_");
    EXPECT_EQ(korvel::detail::outofmemory("korvelvdxlam0").rfind(
                  "korvelvdxlam0: out of memory (std::bad_alloc) after gaussregnclamk_ checked its "
                  "stores: the store of beta draws needs 1.6e+03 bytes (10 x 20 doubles), the "
                  "stores of the run 1.92e+03 bytes, of ", 0),
              0u)
        << korvel::detail::outofmemory("korvelvdxlam0");
    // A refused check leaves the last one that passed.
    refusal(1e30, 1);
    EXPECT_NE(korvel::detail::outofmemory("r").find("gaussregnclamk_"), std::string::npos);
    korvel::detail::forgetstores();
    EXPECT_EQ(korvel::detail::outofmemory("r"), "r: out of memory (std::bad_alloc)");
}
