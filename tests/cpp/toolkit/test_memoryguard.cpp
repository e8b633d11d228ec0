// The memory guard: stores are compared with the memory the process can
// still allocate, and an allocation failure after a check is reported with
// the stores that check saw.
#include "harness.h"
#include "toolkit/toolkit.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Both factors become double before they are multiplied, so the product cannot overflow an integer
// type on machines with much memory.
double physical() {
    return static_cast<double>(sysconf(_SC_PHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGE_SIZE));
}

// The process's address-space size in bytes (VmSize of /proc/self/status).
double addressspace() {
    std::ifstream in("/proc/self/status");
    // The file is read token by token. The number after the key is in kB, hence the factor of
    // 1024: an entry of 2048 kB gives 2097152 bytes. If no such entry can be read, the result is
    // 0.
    std::string key;
    double kb = 0;
    while (in >> key)
        if (key == "VmSize:" && in >> kb) return kb * 1024.0;
    return 0;
}

// Runs the guard on two stores that share a column count and turns its outcome into a string. For
// more than 3 rows the draws are the larger store, so a refusal should name them first. Only
// std::invalid_argument counts as a refusal; another exception passes through and fails the
// calling test.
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
    // One reading serves both expectations, because the memory available can change from one call
    // to the next.
    const double available = korvel::detail::availablememory();
    EXPECT_GT(available, 0.0);
    EXPECT_LE(available, physical());
}

TEST(ToolkitMemoryGuard, StoresBeyondTheAvailableMemoryAreRefusedNamingTheLargest) {
    EXPECT_EQ(refusal(100, 10), "(accepted)");
    // A double takes 8 bytes, so this is the number of doubles that would just fit. Half as many
    // rows times 4 columns asks for twice the memory available: with 8e9 bytes free, 5e8 x 4
    // doubles need 1.6e10 bytes. The factor of two keeps the refusal certain when the free memory
    // shifts slightly between the two calls.
    const double doubles = korvel::detail::availablememory() / 8.0;
    const std::string m = refusal(doubles / 2.0, 4);
    // A search with rfind from position 0 can match only at the start, so this is a test for a
    // prefix. The figures that follow depend on the machine and are left out.
    EXPECT_EQ(m.rfind("sampler: the store of draws needs ", 0), 0u) << m;
    EXPECT_NE(m.find(" doubles); the stores of the run need "), std::string::npos) << m;
    EXPECT_NE(m.find(" bytes of memory available"), std::string::npos) << m;
}

TEST(ToolkitMemoryGuard, AnAddressSpaceLimitLowersTheAvailableMemory) {
    // The original limits are kept so that they can be put back; the limit applies to the whole
    // process and would otherwise burden the tests that run later.
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    rlimit lowered = saved;
    // The soft limit is set 256 MB above the address space now in use, which leaves that much to
    // allocate.
    lowered.rlim_cur = static_cast<rlim_t>(addressspace() + 256.0 * 1024 * 1024);
    // A soft limit may not exceed the hard limit, so the test is skipped where the hard limit is
    // already lower than the value wanted.
    if (saved.rlim_max != RLIM_INFINITY && lowered.rlim_cur > saved.rlim_max) GTEST_SKIP();
    ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);
    // This reading and the refusal below must both be taken while the lowered limit is in force.
    const double available = korvel::detail::availablememory();
    // 1 GB of draws fits the machine but not the limit.
    const std::string m = refusal(1024.0 * 1024 * 1024 / 8, 1);
    // The limit is restored before the results are judged, so a failed expectation cannot leave
    // the process restricted.
    ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);
    // The headroom is an upper bound, not an exact value: the address space may have grown since
    // it was read, and other limits may leave less.
    EXPECT_LE(available, 256.0 * 1024 * 1024);
    EXPECT_NE(m.find("more than the "), std::string::npos) << m;
}

TEST(ToolkitMemoryGuard, OutOfMemoryNamesTheFailedStoreAndTheLargestCheck) {
    // The guard remembers checks across calls and therefore across tests. Clearing the record
    // first makes the bare message below independent of the tests that ran before.
    korvel::detail::forgetstores();
    EXPECT_EQ(korvel::detail::outofmemory("rndgnew"), "rndgnew: out of memory (std::bad_alloc)");
    // The beta draws take 1000 x 2000 x 8 = 16000000 bytes and the lam draws 2 x 2000 x 8 = 32000.
    // The total of 16032000 prints to two digits as 1.6e+07, the same as the largest store alone.
    // The later check of 140000 doubles needs only 1120000 bytes, so it must not displace this
    // one.
    korvel::detail::checkstores({{"beta draws", 1000, 2000}, {"lam draws", 2, 2000}},
                                "korvelvdxlam0");
    // A later, smaller check (the draws of a sweep) does not replace it.
    korvel::detail::checkstores({{"draws", 140000, 1}}, "rndn_");
    const std::string outside = korvel::detail::outofmemory("korvelvdxlam0");
    // Only the start of the message is compared, since the memory available comes next and differs
    // between machines.
    EXPECT_EQ(outside.rfind("korvelvdxlam0: out of memory (std::bad_alloc) outside the stores "
                            "korvelvdxlam0 checked: the stores of the run need 1.6e+07 bytes (the "
                            "largest, the store of beta draws needs 1.6e+07 bytes (1e+03 x 2e+03 "
                            "doubles)), of ", 0),
              0u)
        << outside;
    // The store whose allocation failed is named, not the last one checked.
    EXPECT_THROW(korvel::detail::makestore({"the summaries of the draws", 12, 1e7},
                                           []() -> int { throw std::bad_alloc(); }),
                 std::bad_alloc);
    // makestore passes the exception on but leaves the name and size of its store on record, which
    // this message reports: 12 x 1e7 doubles of 8 bytes are 9.6e8 bytes.
    const std::string failed = korvel::detail::outofmemory("korvelvdxlam0");
    EXPECT_EQ(failed.rfind("korvelvdxlam0: out of memory (std::bad_alloc) making the store of the "
                           "summaries of the draws (9.6e+08 bytes, 12 x 1e+07 doubles); "
                           "korvelvdxlam0 checked: ", 0),
              0u)
        << failed;
    // A refused check leaves the largest one that passed.
    refusal(1e30, 1);
    // The argument serves only as the prefix of the message. The check is quoted under the name it
    // was recorded with, so the refused request of the sampler must not appear in its place.
    EXPECT_NE(korvel::detail::outofmemory("r").find("korvelvdxlam0 checked"), std::string::npos);
    // Clearing drops the failed store as well as the largest check, and the message returns to its
    // bare form.
    korvel::detail::forgetstores();
    EXPECT_EQ(korvel::detail::outofmemory("r"), "r: out of memory (std::bad_alloc)");
}

TEST(ToolkitMemoryGuard, RefusalNamesTheLargestStoresInOrder) {
    // In eighths of the available memory the stores need 2, 12, 4 and 1, together 19, so the check
    // is refused. They are passed out of order to show that the message sorts them by size.
    const double doubles = korvel::detail::availablememory() / 8.0;
    // The message stays empty if nothing is thrown, and then the first expectation fails.
    std::string m;
    try {
        korvel::detail::checkstores({{"ordinates", 2, doubles / 8}, {"beta draws", 12, doubles / 8},
                                     {"lam draws", 4, doubles / 8}, {"scale draws", 1, doubles / 8}},
                                    "korvelvdxlam0");
    } catch (const std::invalid_argument& e) {
        m = e.what();
    }
    EXPECT_EQ(m.rfind("korvelvdxlam0: the store of beta draws needs ", 0), 0u) << m;
    const std::size_t next = m.find("; next largest: the store of lam draws needs ");
    EXPECT_NE(next, std::string::npos) << m;
    // Searching from the position of the second name proves the order: the ordinates, with 2
    // eighths, must come after the lam draws, with 4.
    EXPECT_NE(m.find(", the store of ordinates needs ", next), std::string::npos) << m;
    // Three stores are named at most here; the fourth and smallest is left out.
    EXPECT_EQ(m.find("scale draws"), std::string::npos) << m;
}

// Control-group fixtures: a root folder holding proc/self/cgroup and the
// groups' files below sys/fs/cgroup, as the running system has them.
class ToolkitControlGroups : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the trailing X characters in place, so the name must be a writable
        // array and not a pointer to a literal.
        char name[] = "/tmp/korvel-cgroup-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root = name;
    }
    // Removes the whole tree, including the files a case wrote. The quotes keep the path one word
    // for the shell.
    void TearDown() override { std::system(("rm -rf '" + root + "'").c_str()); }
    // Writes text into root/path, making its folders.
    void write(const std::string& path, const std::string& text) {
        // The folder is everything before the last slash, and it must exist before the stream can
        // create the file.
        const std::string file = root + "/" + path;
        std::system(("mkdir -p '" + file.substr(0, file.rfind('/')) + "'").c_str());
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the group files are read.
        std::ofstream(file) << text;
    }
    std::string root;
};

// Holds borrowed pointers only, so the strings behind them must outlive the table of cases.
struct groupfile {
    const char* path;
    const char* text;
};

struct groupcase {
    const char* what;
    std::vector<groupfile> files;
    // The expected bytes left, infinite when no group sets a limit and negative when a group is
    // over its limit.
    double left;
};

TEST_F(ToolkitControlGroups, TheLeastLimitLessUsageOfTheOwnGroupAndEveryGroupAboveIt) {
    const double inf = std::numeric_limits<double>::infinity();
    // A named string, because the table stores its c_str() pointer and reads it later in the loop.
    const std::string cache = "cache 5\ntotal_inactive_file 100000000\n";
    // Each group leaves its limit less its usage plus its inactive file cache, and the least over
    // the group and its ancestors counts. With a limit of 1.5e9, a usage of 1.4e9 and a cache of
    // 1e8, 2e8 is left. Where the parent leaves 1e9 - 9e8 = 1e8, that wins over the nearly 4e9 of
    // the group itself. The limits of 1 byte are traps: they would show up in the result if a path
    // that must not be followed were followed.
    const std::vector<groupcase> cases = {
        {"no control group file: the roots only", {}, inf},
        {"version 1, nested group limited to 1.5 GB",
         {{"proc/self/cgroup", "9:name=systemd:/\n4:memory:/jobs/a1\n0::/\n"},
          {"sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
          {"sys/fs/cgroup/memory/memory.usage_in_bytes", "9000000000\n"},
          {"sys/fs/cgroup/memory/jobs/a1/memory.limit_in_bytes", "1500000000\n"},
          {"sys/fs/cgroup/memory/jobs/a1/memory.usage_in_bytes", "300000000\n"}},
         1.2e9},
        {"version 1, the inactive file cache counts as free",
         {{"proc/self/cgroup", "4:memory:/a1\n"},
          {"sys/fs/cgroup/memory/a1/memory.limit_in_bytes", "1500000000\n"},
          {"sys/fs/cgroup/memory/a1/memory.usage_in_bytes", "1400000000\n"},
          {"sys/fs/cgroup/memory/a1/memory.stat", cache.c_str()}},
         2e8},
        {"version 1, a parent leaves less than the group",
         {{"proc/self/cgroup", "3:cpu,memory:/jobs/a1\n"},
          {"sys/fs/cgroup/memory/jobs/memory.limit_in_bytes", "1000000000\n"},
          {"sys/fs/cgroup/memory/jobs/memory.usage_in_bytes", "900000000\n"},
          {"sys/fs/cgroup/memory/jobs/a1/memory.limit_in_bytes", "4000000000\n"},
          {"sys/fs/cgroup/memory/jobs/a1/memory.usage_in_bytes", "10\n"}},
         1e8},
        {"version 2, nested group, max above it",
         {{"proc/self/cgroup", "0::/user.slice/job:1\n"},
          {"sys/fs/cgroup/user.slice/memory.max", "max\n"},
          {"sys/fs/cgroup/user.slice/memory.current", "7000000000\n"},
          {"sys/fs/cgroup/user.slice/job:1/memory.max", "2000000000\n"},
          {"sys/fs/cgroup/user.slice/job:1/memory.current", "600000000\n"},
          {"sys/fs/cgroup/user.slice/job:1/memory.stat", "anon 1\ninactive_file 100000000\n"}},
         1.5e9},
        {"versions 1 and 2 together: the lesser",
         {{"proc/self/cgroup", "4:memory:/a\n0::/b\n"},
          {"sys/fs/cgroup/memory/a/memory.limit_in_bytes", "3000000000\n"},
          {"sys/fs/cgroup/memory/a/memory.usage_in_bytes", "1000000000\n"},
          {"sys/fs/cgroup/b/memory.max", "1000000000\n"},
          {"sys/fs/cgroup/b/memory.current", "0\n"}},
         1e9},
        {"a '..' component is not followed, the root still counts",
         {{"proc/self/cgroup", "4:memory:/a/../b\n"},
          {"sys/fs/cgroup/memory/memory.limit_in_bytes", "5000000000\n"},
          {"sys/fs/cgroup/memory/memory.usage_in_bytes", "1000000000\n"},
          {"sys/fs/cgroup/memory/b/memory.limit_in_bytes", "1\n"},
          {"sys/fs/cgroup/memory/b/memory.usage_in_bytes", "0\n"}},
         4e9},
        {"an empty component and a relative path are not followed",
         {{"proc/self/cgroup", "4:memory:/a//b\n0::c\n"},
          {"sys/fs/cgroup/memory/a/memory.limit_in_bytes", "1\n"},
          {"sys/fs/cgroup/memory/a/memory.usage_in_bytes", "0\n"},
          {"sys/fs/cgroup/c/memory.max", "1\n"},
          {"sys/fs/cgroup/c/memory.current", "0\n"}},
         inf},
        {"a group over its limit leaves nothing (negative)",
         {{"proc/self/cgroup", "0::/g\n"},
          {"sys/fs/cgroup/g/memory.max", "1000\n"},
          {"sys/fs/cgroup/g/memory.current", "3000\n"}},
         -2000},
    };
    for (const groupcase& c : cases) {
        // Each case starts from an empty root, or files of the previous case would still count.
        // The first pass discards the unused folder made by the framework, which also removes the
        // last one after the test.
        TearDown();
        SetUp();
        for (const groupfile& f : c.files) write(f.path, f.text);
        // Exact comparison is possible because the finite results are whole numbers that a double
        // holds exactly.
        EXPECT_EQ(korvel::detail::cgroupmemory(root), c.left) << c.what;
    }
}

TEST(ToolkitMemoryGuard, AvailableMemoryHonoursTheRunningSystemsGroups) {
    // An empty root makes the paths those of the running system. A group over its limit gives a
    // negative figure, so the bound is raised to zero.
    EXPECT_LE(korvel::detail::availablememory(),
              std::max(korvel::detail::cgroupmemory(""), 0.0));
}

TEST(ToolkitDescribe, ValuesPrintSoThatTheFaultShows) {
    struct describecase {
        // The value, the number of significant digits asked for, and the text expected.
        double x;
        int digits;
        const char* text;
    };
    // NA in R is a NaN with a particular payload, so a plain NaN test cannot tell the first two
    // cases apart.
    const double NA = NA_REAL;
    // More digits than asked for appear when rounding would hide why a value is at fault: at 6
    // digits 100000.4 would print as the whole number 100000, and 0.1 + 0.2 as 0.3. A value such
    // as 0.123456789 does not round to a deceptively simple number and keeps its 6 digits.
    const describecase cases[] = {
        {NA, 6, "NA"},
        {std::nan(""), 6, "NaN"},
        {std::numeric_limits<double>::infinity(), 6, "Inf"},
        {-std::numeric_limits<double>::infinity(), 6, "-Inf"},
        // tiny and not whole: all digits that tell it from a round number
        {-1e-300, 6, "-1e-300"},
        {5 - 1e-15, 15, "4.999999999999999"},
        {100 + 1e-12, 15, "100.000000000001"},
        {0.1 + 0.2, 6, "0.30000000000000004"},
        {1e150 * (1 + 1e-15), 6, "1.000000000000001e+150"},
        {100000.4, 6, "100000.4"},
        // values that print fine stay as they were
        {2147483648.0, 15, "2147483648"},
        {6.5, 15, "6.5"},
        {2.5, 6, "2.5"},
        {1e150, 6, "1e+150"},
        {1e-150, 6, "1e-150"},
        {0.123456789, 6, "0.123457"},
        {0.7499698248006885, 6, "0.74997"},
        {0.01 - 1e-12, 6, "0.009999999999"},
        {-3.5, 15, "-3.5"},
        {0.0, 6, "0"},
    };
    for (const describecase& c : cases)
        EXPECT_EQ(toolkit::describe(c.x, c.digits), c.text) << c.text;
}
