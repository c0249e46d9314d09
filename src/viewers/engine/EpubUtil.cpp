/*
 * Remembers in the settings which folder a book was unpacked into, keyed by a digest of the book's
 * bytes, and does the unpacking. Looking up, saving and removing a book each hash the whole file
 * first, so they cost a full read. saveEpubDirectory() accepts only a folder that already exists,
 * so unpacking comes before it. A stored name becomes a path only through recordFolder(), which
 * guards both the reuse of a folder and its deletion.
 */
#include "viewers/engine/EpubUtil.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/services/FileOpertion.h"
#include "Common/Utils/settings/SettingsStore.h"
#include "archive/core/UZipArchive.h"
#include "archive/core/ZipEntry.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SafePath.h"

namespace fs = std::filesystem;
using Dictionary = platform::Value::Dictionary;

namespace {
constexpr const char* kLogClass = "EpubUtil";

// Where the book lies, as the record keeps it: Documents-relative inside Documents, else absolute.
std::string bookPlace(const std::string& path) {
    const std::string rel = FileUtil::getDocumentRelativePath(path);
    return rel.empty() ? path : rel;
}

bool isFolderNotLink(const std::string& path) { return platform::FileStatus::isFolder(path); }
}  // namespace

std::optional<std::string> EpubUtil::bookKey(const std::string& path) {
    platform::FileDescriptor fd = platform::FileDescriptor::openFile(path);
    if (!fd) return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
    // The file is hashed in 64 KiB pieces, so memory use does not grow with the book.
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        // A read interrupted by a signal is repeated. Any other error gives up, since a digest of
        // only part of the bytes would be the key of a different content.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        EVP_DigestUpdate(ctx.get(), buffer.data(), size_t(n));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &len) != 1) return std::nullopt;
    static const char* hex = "0123456789abcdef";
    std::string out = "sha256:";
    // High half of the byte first: 0xaf is written "af". The 32 bytes of SHA-256 make 64 digits,
    // 71 characters with the prefix.
    for (unsigned int i = 0; i < len; ++i) out += hex[digest[i] >> 4], out += hex[digest[i] & 15];
    return out;
}

Dictionary EpubUtil::getAllEpubDictionary() {
    return SettingsStore::dictionary(kEpubDirectoryKey).value_or(Dictionary{});
}

std::optional<std::string> EpubUtil::recordFolder(const Dictionary& record) {
    auto it = record.find(kRelativePathKey);
    if (it == record.end() || !it->second.asString()) return std::nullopt;
    const std::string& name = *it->second.asString();
    auto folder = platform::SafePath::join(FileOpertion::getEpubDirectory(), name);
    if (!folder || !isFolderNotLink(*folder)) return std::nullopt;
    return folder;
}

// The folder is deleted before the record is erased, because the record holds the only name it is
// found by. A failed deletion is just logged and the record still goes, so the book will be
// unpacked afresh next time.
void EpubUtil::removeKey(const std::string& key) {
    Dictionary store = getAllEpubDictionary();
    auto it = store.find(key);
    if (it == store.end()) return;
    if (auto record = it->second.asDictionary())
        if (auto folder = recordFolder(*record)) {
            std::error_code ec;
            fs::remove_all(*folder, ec);
            if (ec) PZ_LOG_WARN(kLogClass, __func__, "{}: {}", FileUtil::getFileName(*folder), ec.message());
        }
    store.erase(it);
    SettingsStore::set(kEpubDirectoryKey, platform::Value(std::move(store)));
}

std::optional<std::string> EpubUtil::getEpubDirectory(const std::string& path) {
    // An absent store is noticed before the book is hashed, which spares reading the whole file
    // when nothing was ever recorded.
    auto stored = SettingsStore::dictionary(kEpubDirectoryKey);
    if (!stored) return std::nullopt;
    const auto found = platform::FileStatus::target(path);
    if (!found) return std::nullopt;
    const struct stat& st = *found;
    auto key = bookKey(path);
    if (!key) return std::nullopt;
    auto it = stored->find(*key);
    if (it == stored->end()) return std::nullopt;
    if (auto record = it->second.asDictionary()) {
        auto size = record->find(kFileSizeKey);
        auto folder = recordFolder(*record);
        // The record counts only when its size is present and equal to the file's, and its folder
        // still exists. Otherwise it is dropped below, so that the caller's next save starts
        // clean.
        if (size != record->end() && size->second.integerValue() == int64_t(st.st_size) && folder) return folder;
    }
    removeKey(*key);
    return std::nullopt;
}

bool EpubUtil::saveEpubDirectory(const std::string& path, const std::string& desFolder) {
    const auto found = platform::FileStatus::target(path);
    if (!found) return false;
    const struct stat& st = *found;
    const fs::path folder(desFolder);
    // The parent is compared as a path, without resolving links, so `desFolder` must be spelled
    // with the same prefix that getEpubDirectory() returns. A trailing slash fails too: the parent
    // of "Epub/x/" is "Epub/x", not "Epub".
    if (folder.parent_path() != fs::path(FileOpertion::getEpubDirectory()) ||
        !platform::SafePath::isSafeName(folder.filename().string()) || !isFolderNotLink(desFolder))
        return false;
    auto key = bookKey(path);
    if (!key) return false;
    // An older content of the same book file gives way: its folder goes with its record.
    const std::string place = bookPlace(path);
    // The loop walks its own copy of the dictionary, so removeKey() may rewrite the stored one
    // meanwhile.
    for (const auto& [other, value] : getAllEpubDictionary()) {
        auto record = value.asDictionary();
        // The book's own key is skipped: removing it would delete the folder its record names,
        // which may be the very one being saved.
        if (other == *key || !record) continue;
        auto p = record->find(kBookPathKey);
        if (p != record->end() && p->second.asString() && *p->second.asString() == place) removeKey(other);
    }
    // Only the size and the folder name are checked on lookup, and the place is used to find older
    // records; the two dates are not compared in these methods. The folder is stored by its last
    // component, which recordFolder() joins to the cache folder again.
    const Dictionary record{
        {kModificationDateKey, platform::Value(platform::Date(double(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9))},
        {kFileSizeKey, platform::Value(int64_t(st.st_size))},
        {kRelativePathKey, platform::Value(folder.filename().string())},
        {kSaveDateKey, platform::Value(platform::Date::now())},
        {kBookPathKey, platform::Value(place)}};
    SettingsStore::setRecord(kEpubDirectoryKey, *key, record);
    return true;
}

void EpubUtil::removeEpubItem(const std::string& path) {
    // The key comes from the file's content, so the book must still be readable here; once it is
    // gone, its record and folder stay.
    if (auto key = bookKey(path)) removeKey(*key);
}

bool EpubUtil::unpackBook(const std::string& path, const std::string& folder, platform::Error* error) {
    auto root = ZipEntry::rootEntry();
    UZipArchive reader(path, root, {}, std::nullopt);
    // The reader reports failure through archiveError() rather than a result, so it is asked after
    // the listing and again after the extraction. `folder` is not emptied here on failure; the
    // caller has to deal with what was already written.
    reader.listFiles();
    if (auto e = reader.archiveError()) {
        if (error) *error = *e;
        return false;
    }
    reader.unArchivePath(folder);
    if (auto e = reader.archiveError()) {
        if (error) *error = *e;
        PZ_LOG_WARN(kLogClass, __func__, "{}: {}", FileUtil::getFileName(path), e->localizedDescription());
        return false;
    }
    return true;
}
