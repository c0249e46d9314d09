// MainThread.h — the check that an operation runs on the main thread. Thread-safe.
//
// A screen's state is read and changed on the main thread alone, so it takes no lock: a lock
// there would guard nothing, and would hide a call from a worker rather than stop it. An operation
// that the screen's design keeps on the main thread says so where it starts:
//
//   void ViewerBars::stopTimer() {
//       platform::assertMainThread();
//
// From another thread the call logs the operation and its place; a debug build then stops there
// (as assert does), a release build goes on.
#pragma once

namespace platform {

void assertMainThread(const char* operation = __builtin_FUNCTION(), const char* file = __builtin_FILE(),
                      int line = __builtin_LINE());

// "on the main thread" or "off the main thread": where a piece of work ran, for the log lines of
// the work the main loop must never run (decoding a person's picture), which tests count.
const char* threadPlaceText();

}  // namespace platform
