// UWebViewUtil.h — last-open records: where the reading of each document stood when the editor or
// the web preview left it ("SYSTEM_LASTOPEN_INFO", keyed by the Documents-relative path), and the
// twins of the bookmark operations.
//
// A file outside Documents (a temporary copy) has no record: nothing is stored or found for it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

class UWebViewUtil {
public:
    UWebViewUtil() = delete;
    using Dictionary = platform::Value::Dictionary;
    static constexpr const char* kLastOpenKey = "SYSTEM_LASTOPEN_INFO";

    // The record of the file; none outside Documents or when none was kept.
    static std::optional<Dictionary> getLastOpenByPath(const std::string& path);
    // All records; none when none were ever kept.
    static std::optional<Dictionary> getLastOpen();
    // Keeps the record for the file, replacing an older one.
    static void saveLastOpen(const Dictionary& record, const std::string& path);
    // The web preview's record: text size in percent, scroll offset, and the zoom when there is one.
    static void saveLastOpenPath(const std::string& path, int64_t textSize, int64_t scrollY,
                                 std::optional<double> zoom);
    // A record of text size, scroll offset and the source flag.
    static void saveLastOpen(const std::string& path, int64_t textSize, int64_t scrollY, bool isSource);

    // The same operations as CommonUtil's bookmarks, on the same store.
    static void saveBookMarkPath(const std::string& path, int64_t textSize, int64_t scrollY, bool isSource);
    static void saveBookMark(const Dictionary& record, const std::string& path);
    static std::optional<Dictionary> getBookMark();
};
