// EpubUtil.h — the record of which unpacked folder belongs to which EPUB book
// ("SYSTEM_EPUB_DIRECTORY" in the settings), so that a book opened again is not unpacked again;
// and the unpacking itself.
//
// Books reach the reader from Documents and as temporary copies of archive entries (a new path on
// every opening), so a record is keyed by the book's content ("sha256:" and the digest of its
// bytes): the same book finds its folder again wherever it lies, and a changed book gets a new
// one. The record keeps where the book was; saving a record for a book drops (and deletes the
// folder of) an older record of the same place. An unpacked folder is named in its record by its
// one-component name inside the "Epub" cache folder; a record whose name is empty, not one safe
// name, or not a folder there is never used to reuse or delete anything.
//
// Thread-safe (the settings lock internally; the unpacking runs on the caller's thread).
#pragma once
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

class EpubUtil {
public:
    EpubUtil() = delete;

    static constexpr const char* kEpubDirectoryKey = "SYSTEM_EPUB_DIRECTORY";
    static constexpr const char* kModificationDateKey = "NSFileModificationDate";
    static constexpr const char* kFileSizeKey = "NSFileSize";
    static constexpr const char* kRelativePathKey = "EPUB_RELATIVEPATH";
    static constexpr const char* kSaveDateKey = "EPUB_SAVE_DATE";
    static constexpr const char* kBookPathKey = "EPUB_BOOKPATH";

    // The store's key of the book file at `path`; none when it cannot be read.
    static std::optional<std::string> bookKey(const std::string& path);
    // The unpacked folder of the book (absolute), when recorded, of the book's size, and present;
    // a record that fails the checks is removed (its folder deleted when it names one).
    static std::optional<std::string> getEpubDirectory(const std::string& path);
    // Records `desFolder` (a folder directly inside the "Epub" cache folder) for the book; false
    // when the book cannot be read or the folder is not such a folder.
    static bool saveEpubDirectory(const std::string& path, const std::string& desFolder);
    // Drops the book's record and deletes its unpacked folder.
    static void removeEpubItem(const std::string& path);
    static platform::Value::Dictionary getAllEpubDictionary();
    // The unpacked folder a record names, when it is one there; none otherwise.
    static std::optional<std::string> recordFolder(const platform::Value::Dictionary& record);

    // Unpacks the book (a zip archive) into `folder` through the archive reader's safe writer:
    // entries whose names leave the folder are refused. False when the book is no readable
    // archive, an entry was refused or damaged, or the thread was cancelled (`error` says which:
    // code 100 for the cancel).
    static bool unpackBook(const std::string& path, const std::string& folder, platform::Error* error = nullptr);

private:
    static void removeKey(const std::string& key);
};
