// The bookmarks, the CHM bookmarks and the copy/cut clipboard of CommonUtil.
#include <filesystem>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/settings/SettingsStore.h"
#include "platform/foundation/FileStatus.h"

namespace fs = std::filesystem;
using platform::Value;

namespace {

// Keeps three tables in SettingsStore: one reading-position record per document, CHM positions
// nested by book and then by child path, and one record for the pending copy or cut. Methods given
// a file path turn it into a key with getDocumentRelativePath, while removeBookMarkPath, the CHM
// readers and the CHM remover take that key ready-made. Apart from saveBookMark, an edit loads the
// whole table, changes the local copy and stores it back with SettingsStore::set. checkBookMark
// drops records whose file is gone, and restoreBookMarks can put them back from a table the caller
// took earlier.
bool exists(const std::string& path) { return platform::FileStatus::exists(path); }

}  // namespace

// ---- Bookmarks ----
// A file outside Documents has the empty relative path; records are never kept under it, or every
// such file would share one.

CommonUtil::Dictionary CommonUtil::readingPositionRecord(int64_t textSize, int64_t scrollY,
                                                         std::optional<bool> isSource, std::optional<double> zoom) {
    Dictionary record{{kRecordFontSizeKey, Value(textSize)}, {kRecordScrollYKey, Value(scrollY)}};
    // The two optional keys are written only when a value was given, so a reader can tell "not
    // recorded" from false or 0.
    if (isSource) record[kRecordIsSourceKey] = Value(*isSource);
    if (zoom) record[kRecordZoomKey] = Value(*zoom);
    return record;
}

std::optional<CommonUtil::Dictionary> CommonUtil::getBookMarkByPath(const std::string& path) {
    std::string key = FileUtil::getDocumentRelativePath(path);
    if (key.empty()) return std::nullopt;
    return SettingsStore::record(kBookmarkKey, key);
}

std::optional<CommonUtil::Dictionary> CommonUtil::getBookMark() { return SettingsStore::dictionary(kBookmarkKey); }

void CommonUtil::saveBookMark(const Dictionary& record, const std::string& path) {
    std::string key = FileUtil::getDocumentRelativePath(path);
    if (!key.empty()) SettingsStore::setRecord(kBookmarkKey, key, record);
}

void CommonUtil::saveBookMarkPath(const std::string& path, int64_t textSize, int64_t scrollY, bool isSource) {
    saveBookMark(readingPositionRecord(textSize, scrollY, isSource), path);
}

void CommonUtil::saveBookMarkPathZoom(const std::string& path, int64_t textSize, int64_t scrollY,
                                      std::optional<double> zoom) {
    saveBookMark(readingPositionRecord(textSize, scrollY, std::nullopt, zoom), path);
}

// Takes the table key, that is the path relative to Documents, and not a full path as
// removeBookMarks does.
void CommonUtil::removeBookMarkPath(const std::string& key) {
    auto table = SettingsStore::dictionary(kBookmarkKey);
    if (!table) return;
    table->erase(key);
    SettingsStore::set(kBookmarkKey, Value(std::move(*table)));
}

// Loads the table once and writes it at most once, however many paths are given. A list without a
// bookmarked file causes no write.
void CommonUtil::removeBookMarks(const std::vector<std::string>& paths) {
    auto table = SettingsStore::dictionary(kBookmarkKey);
    if (!table) return;
    bool changed = false;
    for (const auto& path : paths) {
        std::string key = FileUtil::getDocumentRelativePath(path);
        if (!key.empty() && table->erase(key) != 0) changed = true;
    }
    if (changed) SettingsStore::set(kBookmarkKey, Value(std::move(*table)));
}

// Moves records to the keys of new paths, pairing the lists by index: oldFiles[2] belongs to
// newFiles[2]. Lists of unequal length change nothing.
void CommonUtil::replaceBookMarks(const std::vector<std::string>& oldFiles, const std::vector<std::string>& newFiles) {
    if (oldFiles.size() != newFiles.size()) return;
    auto table = SettingsStore::dictionary(kBookmarkKey);
    if (!table) return;
    bool changed = false;
    for (size_t i = 0; i < oldFiles.size(); ++i) {
        std::string oldKey = FileUtil::getDocumentRelativePath(oldFiles[i]);
        std::string newKey = FileUtil::getDocumentRelativePath(newFiles[i]);
        if (oldKey.empty() || newKey.empty()) continue;
        auto it = table->find(oldKey);
        if (it == table->end()) continue;
        // The record is taken out first because the erase destroys its entry. This order also
        // keeps the record when both keys are equal: it is erased and then inserted again. A
        // record already stored under newKey is overwritten.
        Value record = std::move(it->second);
        table->erase(it);
        (*table)[newKey] = std::move(record);
        changed = true;
    }
    if (changed) SettingsStore::set(kBookmarkKey, Value(std::move(*table)));
}

void CommonUtil::checkBookMark() {
    auto table = SettingsStore::dictionary(kBookmarkKey);
    std::string docs = FileUtil::documentDirectory();
    // With an empty docs each key would be tested as a path of its own, and records of existing
    // files could be dropped.
    if (!table || docs.empty()) return;
    bool changed = false;
    for (auto it = table->begin(); it != table->end();) {
        if (!exists(docs + it->first)) {
            // erase returns the entry after the removed one, so the loop header must not advance
            // as well.
            it = table->erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    if (changed) SettingsStore::set(kBookmarkKey, Value(std::move(*table)));
}

void CommonUtil::restoreBookMarks(const Dictionary& before) {
    std::string docs = FileUtil::documentDirectory();
    if (docs.empty() || before.empty()) return;
    auto table = SettingsStore::dictionary(kBookmarkKey).value_or(Dictionary{});
    bool changed = false;
    for (const auto& [key, record] : before) {
        // A record saved in the meantime wins over the older one, and a key whose file is absent
        // stays out. If before holds a and b, the table already has a, and both files exist, only
        // b is added.
        if (table.contains(key) || !exists(docs + key)) continue;
        table.emplace(key, record);
        changed = true;
    }
    if (changed) SettingsStore::set(kBookmarkKey, Value(std::move(table)));
}

// ---- CHM bookmarks ----

void CommonUtil::saveCHMBookMark(const Value& value, const std::string& path, const std::string& childPath) {
    std::string key = FileUtil::getDocumentRelativePath(path);
    if (key.empty()) return;
    auto table = SettingsStore::dictionary(kChmBookmarkKey).value_or(Dictionary{});
    // A new book starts as an empty value here. That, or anything else that is not a dictionary,
    // becomes an empty dictionary, so asDictionary has one to give below.
    Value& book = table[key];
    if (!book.isDictionary()) book = Value(Dictionary{});
    (*book.asDictionary())[childPath] = value;
    // book refers into table, so it must not be used once the table is moved.
    SettingsStore::set(kChmBookmarkKey, Value(std::move(table)));
}

void CommonUtil::removeCHMBookMarkPath(const std::string& bookKey, const std::string& childPath) {
    auto table = SettingsStore::dictionary(kChmBookmarkKey);
    if (!table) return;
    auto it = table->find(bookKey);
    if (it != table->end() && it->second.isDictionary()) {
        it->second.asDictionary()->erase(childPath);
        // A book goes when its last child does, so no empty dictionaries pile up in the table.
        if (it->second.asDictionary()->empty()) table->erase(it);
    }
    SettingsStore::set(kChmBookmarkKey, Value(std::move(*table)));
}

std::optional<CommonUtil::Dictionary> CommonUtil::getCHMBookMark() {
    return SettingsStore::dictionary(kChmBookmarkKey);
}

std::optional<CommonUtil::Dictionary> CommonUtil::getCHMBookMark(const std::string& bookKey) {
    auto table = SettingsStore::dictionary(kChmBookmarkKey);
    if (!table) return std::nullopt;
    auto it = table->find(bookKey);
    if (it == table->end() || !it->second.isDictionary()) return std::nullopt;
    return *it->second.asDictionary();
}

std::optional<Value> CommonUtil::getCHMBookMark(const std::string& bookKey, const std::string& childPath) {
    auto book = getCHMBookMark(bookKey);
    if (!book) return std::nullopt;
    auto it = book->find(childPath);
    if (it == book->end()) return std::nullopt;
    return it->second;
}

// ---- Clipboard ----

void CommonUtil::saveCopySystemPath(const std::optional<std::vector<std::string>>& files, bool isCopy) {
    // No list clears the clipboard, whereas an empty list is still stored as a record with its
    // flag.
    if (!files) return SettingsStore::remove(kTransferKey);
    Value::Array paths(files->begin(), files->end());
    SettingsStore::set(kTransferKey, Value(Dictionary{{"files", Value(std::move(paths))}, {"iscopy", Value(isCopy)}}));
}

void CommonUtil::saveCopySystemPath(const std::optional<std::vector<std::string>>& files) {
    saveCopySystemPath(files, true);
}

// isCopy is assigned only when a list is returned, so the caller's value survives an empty result.
// Items that are not strings are passed over.
std::optional<std::vector<std::string>> CommonUtil::getCopySystemPath(bool& isCopy) {
    auto record = SettingsStore::dictionary(kTransferKey);
    if (!record) return std::nullopt;
    const Value& files = (*record)["files"];
    if (!files.isArray()) return std::nullopt;
    std::vector<std::string> out;
    for (const Value& item : *files.asArray())
        if (item.isString()) out.push_back(*item.asString());
    isCopy = (*record)["iscopy"].boolValue();
    return out;
}
