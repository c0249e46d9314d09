// Log.h — one line per message, "Class:operation values", written to standard error. Thread-safe.
#pragma once
#include <fmt/format.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3, Off = 4 };

class Log {
public:
    Log() = delete;

    static void setLevel(LogLevel level);
    static LogLevel level();
    static bool enabled(LogLevel level) { return level >= Log::level() && level != LogLevel::Off; }
    // "debug", "info", "warning", "error", "off" (case ignored); none for anything else.
    static std::optional<LogLevel> parseLevel(std::string_view text);
    // The level's name, as parseLevel reads it.
    static const char* levelName(LogLevel level);

    // Writes "Class:operation values" when `level` is enabled. Callers never pass secrets.
    static void write(LogLevel level, std::string_view cls, std::string_view op, std::string_view values);

    // Writes a line formatted already ("Class:operation values") when `level` is enabled: a line
    // another process of the program logged (the decode helper's, handed back with its answer).
    static void writeLine(LogLevel level, std::string_view line);

    // Replaces the output (standard error) for tests; an empty function restores it.
    using Sink = std::function<void(LogLevel, const std::string& line)>;
    static void setSink(Sink sink);
};

}  // namespace platform

// PZ_LOG("FileUtil", __func__, "path={}", path): the values are formatted only when the level is on.
#define PZ_LOG_AT(lvl, cls, op, ...)                                                                         \
    do {                                                                                                     \
        if (::platform::Log::enabled(lvl)) ::platform::Log::write(lvl, cls, op, ::fmt::format(__VA_ARGS__)); \
    } while (0)
#define PZ_LOG(cls, op, ...) PZ_LOG_AT(::platform::LogLevel::Info, cls, op, __VA_ARGS__)
#define PZ_LOG_DEBUG(cls, op, ...) PZ_LOG_AT(::platform::LogLevel::Debug, cls, op, __VA_ARGS__)
#define PZ_LOG_WARN(cls, op, ...) PZ_LOG_AT(::platform::LogLevel::Warning, cls, op, __VA_ARGS__)
#define PZ_LOG_ERROR(cls, op, ...) PZ_LOG_AT(::platform::LogLevel::Error, cls, op, __VA_ARGS__)
