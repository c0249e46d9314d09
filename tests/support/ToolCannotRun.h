// ToolCannotRun.h — what a test does when a tool it drives cannot run here (qpdf, clang, Chromium
// and its driver: every one of them is installed by scripts/setup-deps, which `make test` runs). It
// fails, saying why: a check that passes without running is one that cannot fail. A person on a
// machine that can hold no such tool asks for skips instead by setting PZ_ALLOW_SKIP=1; the test is
// then reported skipped, with the same reason. Header only.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace testtools {

// The one variable that turns a test whose tool cannot run into a skip.
inline constexpr const char* kAllowSkipVariable = "PZ_ALLOW_SKIP";

// Whether the person asked for skips: the variable set to anything but empty or "0".
inline bool skipsAllowed() {
    const char* value = std::getenv(kAllowSkipVariable);
    return value && *value && std::string(value) != "0";
}

}  // namespace testtools

// Ends the test over `why` (what cannot run): a failure, or a skip where PZ_ALLOW_SKIP asks for one.
#define PZ_TOOL_CANNOT_RUN(why)                                                                                \
    do {                                                                                                       \
        const std::string pzToolWhy_ = (why);                                                                  \
        if (testtools::skipsAllowed()) GTEST_SKIP() << pzToolWhy_ << " (skipped: PZ_ALLOW_SKIP is set)";       \
        FAIL() << pzToolWhy_                                                                                   \
               << ": scripts/setup-deps installs what the tests use (`make test` runs it); on a machine that " \
                  "cannot hold it, PZ_ALLOW_SKIP=1 skips this test instead";                                   \
    } while (0)
