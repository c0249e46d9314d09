/*
 * Filters log lines by one process-wide level and hands those that pass to a replaceable sink, or
 * to standard error when none is set. write joins its parts into one line and passes it to
 * writeLine, where the output happens. The level is atomic, so checking it takes no lock; the sink
 * is guarded by a mutex.
 */
#include "platform/foundation/Log.h"

#include <atomic>
#include <cstdio>

#include "platform/foundation/Ascii.h"
#include "platform/foundation/Mutex.h"

namespace platform {
namespace {
std::atomic<LogLevel> gLevel{LogLevel::Warning};
Mutex gSinkMutex;
Log::Sink gSink PZ_GUARDED_BY(gSinkMutex);

const char* nameOf(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
        case LogLevel::Off:
            return "off";
    }
    return "?";
}
}  // namespace

void Log::setLevel(LogLevel level) { gLevel = level; }
const char* Log::levelName(LogLevel level) { return nameOf(level); }
LogLevel Log::level() { return gLevel; }

std::optional<LogLevel> Log::parseLevel(std::string_view text) {
    const std::string lower = Ascii::lowered(text);
    // Comparing with nameOf keeps parsing and levelName in step: "WARNING" is lowered and matches,
    // while "warn" matches nothing.
    for (auto l : {LogLevel::Debug, LogLevel::Info, LogLevel::Warning, LogLevel::Error, LogLevel::Off})
        if (lower == nameOf(l)) return l;
    return std::nullopt;
}

void Log::write(LogLevel level, std::string_view cls, std::string_view op, std::string_view values) {
    if (!enabled(level)) return;
    std::string line = fmt::format("{}:{}", cls, op);
    if (!values.empty()) {
        line += ' ';
        line += values;
    }
    writeLine(level, line);
}

void Log::writeLine(LogLevel level, std::string_view text) {
    if (!enabled(level)) return;
    // A string_view need not end in a zero byte, which %s below relies on; copying before the lock
    // keeps the locked part short.
    const std::string line(text);
    MutexLock lock(gSinkMutex);
    if (gSink) {
        // The mutex is held during this call and is not recursive, so a sink must not log an
        // enabled line or call setSink.
        gSink(level, line);
        return;
    }
    std::fprintf(stderr, "[%s] %s\n", nameOf(level), line.c_str());
}

void Log::setSink(Sink sink) {
    MutexLock lock(gSinkMutex);
    gSink = std::move(sink);
}

}  // namespace platform
