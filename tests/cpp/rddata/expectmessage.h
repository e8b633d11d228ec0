// Checks that a call fails with a message containing a given text.
#ifndef KORVEL_TEST_EXPECTMESSAGE_H
#define KORVEL_TEST_EXPECTMESSAGE_H

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

inline void expectmessage(const std::function<void()>& f, const std::string& part) {
    try {
        f();
        ADD_FAILURE() << "no error; expected one containing \"" << part << "\"";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
}

#endif
