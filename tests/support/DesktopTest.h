#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/DesktopSession.h"

namespace orlavo::test {

// The names of the desktop tools that are missing, one blank before each; empty when all are there.
inline std::string missingDesktopTools() {
    std::string names;
    for (const std::string& tool : DesktopSession::missingTools()) {
        names += " " + tool;
    }
    return names;
}

} // namespace orlavo::test

// Skips the test when a desktop tool is missing, except under CI, where that fails it. A macro, so
// the skip or failure leaves the test itself.
#define ORLAVO_REQUIRE_DESKTOP()                                                                             \
    do {                                                                                                     \
        const std::string missingTools_ = ::orlavo::test::missingDesktopTools();                             \
        if (!missingTools_.empty()) {                                                                        \
            if (std::getenv("CI") != nullptr) {                                                              \
                FAIL() << "the desktop test needs:" << missingTools_;                                        \
            }                                                                                                \
            GTEST_SKIP() << "skipped, not installed:" << missingTools_;                                      \
        }                                                                                                    \
    } while (false)
