// LV_LZMAUtil.h — the 7z driver: walks a 7z archive's entries (decoded by libarchive through
// LibArchiveReader), reports each to a callback while listing, and decodes and writes entries
// through the one safe writer while extracting, calling back for every block written and for every
// finished item. A callback's non-zero answer stops the walk (the readers answer the thread's
// cancelled flag).
//
// Stateless; each call opens the archive, walks it and closes it. Runs on the caller's thread.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

class ArchiveEntryWriter;

class LV_LZMAUtil {
public:
    LV_LZMAUtil() = delete;

    // What the listing reports for each entry.
    struct ListRecord {
        std::string name;      // as stored (UTF-8)
        std::string dateText;  // "yyyy-MM-dd HH:mm:ss" in UTC, "" without a time
        uint64_t size = 0;
        uint32_t crc = 0;  // not exposed by the decoder: 0
        bool isFolder = false;
        std::string linkTarget;  // a symbolic link's target, "" for others
    };
    // What extraction reports: a block written (bytes > 0) or an item finished (bytes 0, itemName
    // the name below the destination).
    struct ProgressRecord {
        uint64_t bytes = 0;
        std::string dateText;
        std::string itemName;
    };
    using ListFunc = std::function<int(const ListRecord&)>;
    using ProgressFunc = std::function<int(const ProgressRecord&)>;

    enum class [[nodiscard]] Result{
        Ok,
        OpenFailed,   // not readable, not a 7z archive
        Damaged,      // a header or an entry's data could not be decoded
        WriteFailed,  // an item could not be written (the writer's status says which)
        Stopped,      // a callback said stop
        NotFound,     // single-item mode found none of its items
    };
    // Details of an extraction that did not end Ok.
    struct Failure {
        std::string name;      // the item it stopped at
        int writerStatus = 0;  // ArchiveEntryWriter::Status of a WriteFailed
    };

    // Lists every entry in archive order; false when the archive cannot be read to its end.
    [[nodiscard]] static bool listFiles(const std::string& path, const ListFunc& func);
    // Turns a stored name into text; none when it cannot.
    using NameFunc = std::function<std::optional<std::string>(const std::string&)>;

    // Whole extraction (`items` null) or the entries named in `items` (cleaned name -> cleaned name
    // below the destination) into the writer's destination. Names are `nameText` of the stored
    // name, cleaned by the writer's rule; `refused` hears of every name the rule refuses.
    [[nodiscard]] static Result extract7zArchive(const std::string& path, ArchiveEntryWriter& writer,
                                                 const NameFunc& nameText, const ProgressFunc& func,
                                                 const std::map<std::string, std::string>* items,
                                                 const std::function<void(const std::string&)>& refused,
                                                 Failure* failure);
    // Seconds since 1970 as the driver's date text.
    static std::string dateText(double secondsSince1970);
};
