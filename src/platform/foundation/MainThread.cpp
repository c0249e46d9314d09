/*
 * Checks the calling thread against RunLoop::isMainThread and reports a mismatch, first in the log
 * and then through assert.
 */
#include "platform/foundation/MainThread.h"

#include <cassert>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace {
constexpr const char* kLogClass = "MainThread";
}  // namespace

namespace platform {

void assertMainThread(const char* operation, const char* file, int line) {
    if (RunLoop::isMainThread()) return;
    PZ_LOG_ERROR(kLogClass, __func__, "{} runs on the main thread only, called from another at {}:{}", operation, file,
                 line);
    // The negated string literal is false, so the assert fails and shows the text; under NDEBUG
    // the function simply returns.
    assert(!"a main-thread-only operation called from another thread");
}

const char* threadPlaceText() { return RunLoop::isMainThread() ? "on the main thread" : "off the main thread"; }

}  // namespace platform
