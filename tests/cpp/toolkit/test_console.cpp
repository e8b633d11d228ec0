// Console output and R's interrupt: a pending interrupt found by R's printing
// (it looks every hundred writes) or by the poll reaches C++ as Rcpp's
// interrupt exception, never as a long jump through C++ frames.
#include "toolkit/toolkit.h"

#include <R_ext/GraphicsDevice.h>  // R_interrupts_pending

#include <chrono>
#include <thread>

#include "toolkit_testing.h"

namespace {

// Calls f until it throws the interrupt exception; returns the number of calls.
template <class F>
int callsuntilinterrupt(F f) {
    R_interrupts_pending = 1;
    for (int i = 1; i <= 1000; ++i) {
        try {
            f();
        } catch (const Rcpp::internal::InterruptedException&) {
            return i;
        }
    }
    R_interrupts_pending = 0;
    return 0;
}

}  // namespace

TEST(ToolkitConsole, PendingInterruptBecomesAnException) {
    const int writes = callsuntilinterrupt([] { korvel::detail::consolewrite(""); });
    EXPECT_GE(writes, 1);
    EXPECT_LE(writes, 101);
    EXPECT_EQ(R_interrupts_pending, 0);
    korvel::detail::pollinterrupt();  // starts the poll's clock
    std::this_thread::sleep_for(std::chrono::milliseconds(120));  // past the poll's interval
    EXPECT_EQ(callsuntilinterrupt([] { korvel::detail::pollinterrupt(); }), 1);
    // Without a pending interrupt neither throws.
    for (int i = 0; i < 300; ++i) korvel::detail::consolewrite("");
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_NO_THROW(korvel::detail::pollinterrupt());
}

TEST(ToolkitConsole, WritesTheBytes) {
    const std::string text = "this is g10\n  1.5000  -2.0000\n";
    EXPECT_EQ(rh::capture_stdout([&] { korvel::detail::consolewrite(text); }), text);
}
