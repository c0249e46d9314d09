/*
 * Walks a 7z archive from its first entry to its last, either to describe the entries or to write
 * them out. Listing copies each header into a record for the callback; extraction also turns the
 * stored name into a clean target and streams the data into a file made by the ArchiveEntryWriter.
 * A file is finished in a fixed order: last block, size check, commit(), then the callback.
 * Folders and links carry no data loop and are reported as soon as they are made. Each call uses
 * its own reader, so no state passes between calls.
 */
#include "archive/core/LV_LZMAUtil.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "archive/core/ArchiveEntryWriter.h"
#include "archive/core/LibArchiveReader.h"
#include "platform/foundation/Log.h"

namespace {

constexpr const char* kLogClass = "LV_LZMAUtil";
constexpr size_t kBlock = 65536;

std::string dateOf(const LibArchiveReader::Entry& e) {
    return e.date ? LV_LZMAUtil::dateText(e.date->timeIntervalSince1970()) : std::string();
}

}  // namespace

std::string LV_LZMAUtil::dateText(double secondsSince1970) {
    // Rounds down, not toward zero, so times before 1970 stay in their own second: -0.5 becomes -1
    // and prints 1969-12-31 23:59:59, where a plain cast would give 1970-01-01 00:00:00.
    time_t t = static_cast<time_t>(std::floor(secondsSince1970));
    struct tm tm {};
    // A time whose year does not fit gives the same empty text as an entry without a date.
    if (!gmtime_r(&t, &tm)) return {};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

bool LV_LZMAUtil::listFiles(const std::string& path, const ListFunc& func) {
    LibArchiveReader reader;
    if (!reader.open(path, LibArchiveReader::Format::SevenZip, {})) {
        PZ_LOG(kLogClass, "listFiles", "can not open input file {}", path);
        return false;
    }
    LibArchiveReader::Entry e;
    for (;;) {
        auto next = reader.next(&e);
        if (next == LibArchiveReader::Next::End) return true;
        if (next == LibArchiveReader::Next::Failed) {
            PZ_LOG(kLogClass, "listFiles", "{}: {}", path, reader.errorString());
            return false;
        }
        ListRecord r;
        r.name = e.rawName;
        r.dateText = dateOf(e);
        r.size = e.size;
        r.isFolder = e.isFolder;
        if (e.isLink) r.linkTarget = e.linkTarget;
        // A stop asked for by the callback also answers true, so the result alone does not tell a
        // full listing from a stopped one.
        if (func(r) != 0) return true;
    }
}

LV_LZMAUtil::Result LV_LZMAUtil::extract7zArchive(const std::string& path, ArchiveEntryWriter& writer,
                                                  const NameFunc& nameText, const ProgressFunc& func,
                                                  const std::map<std::string, std::string>* items,
                                                  const std::function<void(const std::string&)>& refused,
                                                  Failure* failure) {
    // Stands in when the caller passes no Failure, so the branches below can fill it without a
    // test.
    Failure local;
    Failure& fail = failure ? *failure : local;
    LibArchiveReader reader;
    if (!reader.open(path, LibArchiveReader::Format::SevenZip, {})) {
        PZ_LOG(kLogClass, "extract7zArchive", "can not open input file {}", path);
        return Result::OpenFailed;
    }
    // Leaves still to find (folders of the selection may have been made on the way, not stored).
    std::map<std::string, bool> waiting;
    if (items)
        for (auto& [name, target] : *items)
            if (!name.empty() && name.back() != '/') waiting.emplace(name, true);
    std::vector<char> buffer(kBlock);
    LibArchiveReader::Entry e;
    for (;;) {
        auto next = reader.next(&e);
        if (next == LibArchiveReader::Next::End) break;
        if (next == LibArchiveReader::Next::Failed) {
            PZ_LOG(kLogClass, "extract7zArchive", "{}: {}", path, reader.errorString());
            // The header could not be read, so there is no item to name: the failure stays as it
            // was, unlike for damaged data below.
            return Result::Damaged;
        }
        auto text = nameText(e.rawName);
        // A name that cannot be turned into text takes the same path as one the rule refuses, and
        // is then reported by its raw bytes.
        auto clean = text ? ArchiveEntryWriter::cleanName(*text, e.isFolder) : std::nullopt;
        if (!clean) {
            // With a selection, refused names are passed over silently.
            if (!items) refused(text.value_or(e.rawName));
            continue;
        }
        std::string target = *clean;
        if (items) {
            // The selection is looked up by cleaned name, not stored name. With "a/b.txt" ->
            // "b.txt" in the map, the entry "a/b.txt" is written as "b.txt", and an entry not in
            // the map is skipped with its data unread.
            auto it = items->find(*clean);
            if (it == items->end()) continue;
            target = it->second;
            waiting.erase(*clean);
        }
        ProgressRecord done;
        done.dateText = dateOf(e);
        done.itemName = target;
        if (e.isFolder) {
            // The mask drops the file type and keeps the permission, setuid, setgid and sticky
            // bits: 040755 becomes 0755.
            auto st = writer.makeFolder(target, e.mode & 07777, e.date);
            if (st != ArchiveEntryWriter::Status::Ok) {
                fail = {target, static_cast<int>(st)};
                return Result::WriteFailed;
            }
            if (func(done) != 0) return Result::Stopped;
            continue;
        }
        if (e.isLink) {
            auto st = writer.makeLink(target, e.linkTarget, e.date);
            if (st != ArchiveEntryWriter::Status::Ok) {
                fail = {target, static_cast<int>(st)};
                return Result::WriteFailed;
            }
            if (func(done) != 0) return Result::Stopped;
            continue;
        }
        ArchiveEntryWriter::Status st;
        // Without a declared size the writer is given the largest value, and the size check after
        // the loop is skipped.
        auto file = writer.createFile(target, e.mode & 07777, e.date, e.sizeKnown ? e.size : UINT64_MAX, &st);
        if (!file) {
            fail = {target, static_cast<int>(st)};
            return Result::WriteFailed;
        }
        for (;;) {
            ssize_t n = reader.read(buffer.data(), buffer.size());
            if (n < 0) {
                PZ_LOG(kLogClass, "extract7zArchive", "{}: {}", target, reader.errorString());
                fail = {target, 0};
                return Result::Damaged;  // the file is removed with its handle
            }
            if (n == 0) break;
            if (!file->write(buffer.data(), static_cast<size_t>(n))) {
                fail = {target, static_cast<int>(file->status())};
                return Result::WriteFailed;
            }
            // Block records carry no item name, and finished-item records carry no bytes; that is
            // how the callback tells them apart.
            ProgressRecord block;
            block.bytes = static_cast<uint64_t>(n);
            if (func(block) != 0) return Result::Stopped;
        }
        // Data may end early without a read error: 60 bytes for an entry that declares 100 count
        // as damage. The test comes before commit() so that a short file is not kept.
        if (e.sizeKnown && file->written() != e.size) {
            fail = {target, 0};
            return Result::Damaged;
        }
        st = file->commit();
        if (st != ArchiveEntryWriter::Status::Ok) {
            fail = {target, static_cast<int>(st)};
            return Result::WriteFailed;
        }
        if (func(done) != 0) return Result::Stopped;
    }
    // One selected leaf left over is enough for this result, even when others were written. The
    // name given is the first in map order, and a missing folder does not count.
    if (!waiting.empty()) {
        fail = {waiting.begin()->first, 0};
        return Result::NotFound;
    }
    return Result::Ok;
}
