// Test helper for tests that need a display: an EGL display, an X display or xvfb-run. Where the
// machine lacks one a developer's run skips the test, but under CI (CI=true) or with
// MIREL_REQUIRE_GL=1 the test fails with the reason, so a suite cannot pass without testing.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

inline bool IsDisplayRequired()
{
    const char* ci = std::getenv("CI");
    const char* require = std::getenv("MIREL_REQUIRE_GL");
    return (ci && std::strcmp(ci, "true") == 0) || (require && std::strcmp(require, "1") == 0);
}

// Ends the test (or the fixture's SetUp, which then keeps the body from running): a failure
// naming the reason where a display is required, a skip otherwise.
#define MIREL_SKIP_OR_FAIL_WITHOUT_DISPLAY(reason)                                                             \
    do                                                                                                         \
    {                                                                                                          \
        if (IsDisplayRequired())                                                                               \
            GTEST_FAIL() << (reason) << " (a display is required under CI=true or MIREL_REQUIRE_GL=1)";        \
        else                                                                                                   \
            GTEST_SKIP() << (reason);                                                                          \
    } while (0)
