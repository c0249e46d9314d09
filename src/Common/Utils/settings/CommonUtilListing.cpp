// Folder listings with extension filters, bookmarks and the copy/cut clipboard of CommonUtil.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "Common/Utils/settings/CommonUtil.h"
#include "platform/foundation/Ascii.h"
#include "Common/Utils/settings/SettingsStore.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "platform/foundation/Thread.h"

namespace fs = std::filesystem;
using platform::Value;

namespace {


// Lists and walks folders for CommonUtil, and keeps its bookmark tables and copy/cut record in
// SettingsStore. Listing methods take Entry values from entriesOf, filter them by extension or
// predicate, and append to the caller's container without clearing it; the filesInFolder overloads
// and foldersnameOfCurrentDirectory hand over to FileUtil. The walks written here recurse only
// into folders that are not symbolic links, so a link cannot lead them in a circle. Bookmark edits
// load a table, change the local copy and store it back, with paths relative to Documents as keys.
struct Entry {
    std::string name;
    std::string path;
    bool folder;  // a folder, links followed; anything else (also a vanished entry) is a file
};

// The folder's own entries in the order the file system lists them; none when unreadable.
std::vector<Entry> entriesOf(const std::string& folder) {
    std::vector<Entry> out;
    if (folder.empty()) return out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    // Errors go to ec instead of being thrown. If reading fails midway, the loop ends and the
    // entries found so far are returned.
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // The separator is added only when missing, so "/a/" and "/a" both give "/a/b" for the
        // entry b.
        std::string path = folder.back() == '/' ? folder + name : folder + "/" + name;
        // A separate error code, because a failed look at one entry, such as a broken link, must
        // not end the whole listing through ec.
        std::error_code sec;
        out.push_back({name, path, fs::is_directory(path, sec)});
    }
    return out;
}

// No filter lets everything through, but an empty filter set lets nothing through. The extension
// is lowered before the lookup, so the set must hold lower-case extensions.
bool passes(const std::string& name, const CommonUtil::Filter* filters) {
    if (!filters) return true;
    std::string ext = FileUtil::getFileExtension(name);
    ext = platform::Ascii::lowered(ext);
    return filters->count(ext) != 0;
}

bool equalsIgnoringCase(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

bool isSkippedByWalks(const std::string& name) {
    return equalsIgnoringCase(name, ".DS_Store") || equalsIgnoringCase(name, "__MACOSX");
}

// Code running without a current platform thread counts as not cancelled.
bool isCancelled() {
    auto thread = platform::Thread::current();
    return thread && thread->isCancelled();
}

// Looks at the entry itself and does not follow links, so a link whose target is gone still exists
// here and checkBookMark keeps its record.
bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace

// ---- One level ----

void CommonUtil::filesInCurrentFolder(const std::string& folder, std::vector<std::string>& tFiles,
                                      bool containsFolder, const Filter* filters) {
    // The filter applies to files only; containsFolder alone decides about folders, whatever their
    // names.
    for (auto& e : entriesOf(folder))
        if (e.folder ? containsFolder : passes(e.name, filters)) tFiles.push_back(e.path);
}

void CommonUtil::filesnameInCurrentFolder(const std::string& folder, std::vector<std::string>& tFiles,
                                          bool containsFolder, const Filter* filters) {
    for (auto& e : entriesOf(folder))
        if (e.folder ? containsFolder : passes(e.name, filters)) tFiles.push_back(e.name);
}

void CommonUtil::foldersOfCurrentDirectory(const std::string& folder, std::vector<std::string>& pfiles) {
    for (auto& e : entriesOf(folder))
        if (e.folder) pfiles.push_back(e.path);
}

uint64_t CommonUtil::getFilesNumberInFolder(const std::string& folder, bool containsFolder, const Filter* filters) {
    return getFilesNumberInFolder(folder, containsFolder, filters, false);
}

uint64_t CommonUtil::getFilesNumberInFolder(const std::string& folder, bool containsFolder, const Filter* filters,
                                            bool containsChild) {
    uint64_t count = 0;
    for (auto& e : entriesOf(folder)) {
        if (!e.folder) {
            count += passes(e.name, filters) ? 1 : 0;
            continue;
        }
        if (containsFolder) ++count;
        // A link that leads back up would walk forever; only real folders are entered.
        if (containsChild && !fs::is_symlink(fs::symlink_status(e.path)))
            count += getFilesNumberInFolder(e.path, containsFolder, filters, true);
    }
    return count;
}

// ---- Walks ----

void CommonUtil::filesInFolder(const std::string& folder, std::vector<std::string>& tFiles, bool containsFolder,
                               const Filter* filters) {
    FileUtil::filesInFolder(folder, tFiles, containsFolder, filters);
}

void CommonUtil::filesInFolder(const std::string& folder, std::vector<std::string>& tFiles) {
    FileUtil::filesInFolder(folder, tFiles);
}

void CommonUtil::foldersnameOfCurrentDirectory(const std::string& folder, std::vector<std::string>& pfiles) {
    FileUtil::foldersnameOfCurrentDirectory(folder, pfiles);
}

namespace {
// Tells only that the path is not a link. It does not test for a folder, so callers check
// Entry::folder first; that flag follows links and would be true for a link to a folder.
bool isRealFolder(const std::string& path) {
    std::error_code ec;
    return !fs::is_symlink(fs::symlink_status(path, ec));
}
}  // namespace

void CommonUtil::filesFoldersInFolder(const std::string& folder, std::vector<std::string>& tFiles,
                                      std::vector<std::string>& tFolders, const Filter* filters, bool containsChild) {
    for (auto& e : entriesOf(folder)) {
        // The test comes before the folder branch, so a skipped folder is neither listed nor
        // entered.
        if (isSkippedByWalks(e.name)) continue;
        if (e.folder) {
            // Added before its children, so parents precede their subfolders in tFolders. A linked
            // folder is listed as well, though it is not entered.
            tFolders.push_back(e.path);
            if (containsChild && isRealFolder(e.path)) filesFoldersInFolder(e.path, tFiles, tFolders, filters, true);
        } else if (passes(e.name, filters)) {
            tFiles.push_back(e.path);
        }
    }
}

// Despite the name, no dates are involved: it collects the folder paths at all depths, parents
// before children. That is the order removeNullFolders relies on.
void CommonUtil::foldersOfDirectoryDate(const std::string& folder, std::vector<std::string>& result) {
    for (auto& e : entriesOf(folder)) {
        if (!e.folder) continue;
        result.push_back(e.path);
        if (isRealFolder(e.path)) foldersOfDirectoryDate(e.path, result);
    }
}

void CommonUtil::filesMatchInFolder(const std::string& folder, std::vector<std::string>& tFiles, bool containsFolder,
                                    const std::function<bool(const std::string&)>& matchPre, bool containsChild) {
    for (auto& e : entriesOf(folder)) {
        // Checked before each entry at every depth, so a cancelled walk unwinds quickly. Matches
        // already found stay in tFiles, and the caller has to check for cancellation itself to
        // know the list is partial.
        if (isCancelled()) return;
        if (isSkippedByWalks(e.name)) continue;
        // Without a predicate everything matches. The predicate sees the bare name, not the path.
        bool matches = !matchPre || matchPre(e.name);
        if (!e.folder) {
            if (matches) tFiles.push_back(e.path);
            continue;
        }
        if (containsFolder && matches) tFiles.push_back(e.path);
        // A folder that does not match is still entered, since its contents may match. One for
        // which isPasswordFile holds can be listed itself, but nothing inside it is.
        if (containsChild && isRealFolder(e.path) && !FileManagerUtil::isPasswordFile(e.path))
            filesMatchInFolder(e.path, tFiles, containsFolder, matchPre, true);
    }
}

void CommonUtil::filesInMusicFolder(const std::string& folder, std::vector<std::string>& tFiles, bool containsFolder,
                                    const Filter* filters) {
    for (auto& e : entriesOf(folder)) {
        if (!e.folder) {
            if (e.name != ".DS_Store" && passes(e.name, filters)) tFiles.push_back(e.path);
            continue;
        }
        if (containsFolder) tFiles.push_back(e.path);
        // A "Lyrics" folder directly inside the given one can be listed but is not walked. The
        // deeper levels are left to FileUtil::filesInFolder, so this name test covers only the
        // first level.
        if (!equalsIgnoringCase(e.name, "Lyrics")) FileUtil::filesInFolder(e.path, tFiles, containsFolder, filters);
    }
}

void CommonUtil::filesByModDate(const std::string& folder, std::vector<Dictionary>& tFiles) {
    for (auto& e : entriesOf(folder)) {
        // Takes only names of exactly 36 bytes without a dot; everything else in the folder is
        // passed over.
        if (e.name.size() != 36 || e.name.find('.') != std::string::npos) continue;
        // "filepath" holds the bare name, so the caller must add the folder. "date" is the
        // creation date and is missing when that cannot be read, so check for the key before using
        // it.
        Dictionary item{{"filepath", Value(e.name)}};
        if (auto created = FileUtil::getFileCreated(e.path)) item["date"] = Value(*created);
        tFiles.push_back(std::move(item));
    }
}

void CommonUtil::filesOfDirectoryDate(const std::string& folder, std::map<std::string, platform::Date>& result) {
    for (auto& e : entriesOf(folder)) {
        if (e.folder) {
            if (isRealFolder(e.path)) filesOfDirectoryDate(e.path, result);
        } else {
            // A file whose creation date cannot be read gets the present time and so ranks among
            // the newest.
            result[e.path] = FileUtil::getFileCreated(e.path).value_or(platform::Date::now());
        }
    }
}

void CommonUtil::filesOfAllDirectoryDate(const std::string& folder, std::map<std::string, std::string>& result) {
    for (auto& e : entriesOf(folder)) {
        if (e.folder) {
            // These two folders are left out at every depth, because the recursion repeats the
            // test.
            if (!equalsIgnoringCase(e.name, "DownloadTemp") && !equalsIgnoringCase(e.name, "LrcFiles") &&
                isRealFolder(e.path))
                filesOfAllDirectoryDate(e.path, result);
            continue;
        }
        // The upper-case path is the key and the real path the value, so a lookup must raise its
        // own path the same way. Paths that differ only in letter case share a key, and the one
        // listed last stays.
        std::string upper = e.path;
        upper = platform::Ascii::uppered(upper);
        result[upper] = e.path;
    }
}

void CommonUtil::removeNullFolders(const std::vector<std::string>& folders) {
    // Goes backwards so that children come before their parents. With "/a" and "/a/b", removing
    // the empty b first can leave a empty, and it is then removed in the same pass.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        std::error_code ec;
        // The status is taken without following links, so a link to an empty folder stays.
        // Failures are ignored and the next folder is tried.
        if (fs::is_directory(fs::symlink_status(*it, ec)) && fs::is_empty(*it, ec) && !ec) fs::remove(*it, ec);
    }
}

// ---- Bookmarks ----
// A file outside Documents has the empty relative path; records are never kept under it, or every
// such file would share one.

CommonUtil::Dictionary CommonUtil::readingPositionRecord(int64_t textSize, int64_t scrollY, std::optional<bool> isSource,
                                                         std::optional<double> zoom) {
    Dictionary record{{kRecordFontSizeKey, Value(textSize)}, {kRecordScrollYKey, Value(scrollY)}};
    // A key left out means the value was not recorded, which differs from a stored false or 0.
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

// Expects the relative key as found in the table from getBookMark; a full path would match
// nothing.
void CommonUtil::removeBookMarkPath(const std::string& key) {
    auto table = SettingsStore::dictionary(kBookmarkKey);
    if (!table) return;
    table->erase(key);
    SettingsStore::set(kBookmarkKey, Value(std::move(*table)));
}

// All removals share a single load and a single write, and the write is skipped when no record was
// erased.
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

// The lists run in parallel, so the old and new path of a file must stand at the same index. A
// pair with a path outside Documents, or without a record, is skipped.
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
        // Moving the value out before the erase keeps it alive, and it goes in again even if the
        // key is unchanged. Whatever newKey held before is replaced.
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
    // Without a Documents folder no file can be checked, so the table is left as it is.
    if (!table || docs.empty()) return;
    bool changed = false;
    for (auto it = table->begin(); it != table->end();) {
        // Joined without a separator, so the slash has to come from docs or from the key.
        if (!exists(docs + it->first)) {
            it = table->erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    if (changed) SettingsStore::set(kBookmarkKey, Value(std::move(*table)));
}

// ---- CHM bookmarks ----

void CommonUtil::saveCHMBookMark(const Value& value, const std::string& path, const std::string& childPath) {
    std::string key = FileUtil::getDocumentRelativePath(path);
    if (key.empty()) return;
    auto table = SettingsStore::dictionary(kChmBookmarkKey).value_or(Dictionary{});
    // The table has two levels, book key and then child path. Saving "p1.html" for a new book
    // creates the book's dictionary first; for a known book, only that child's value is added or
    // replaced.
    Value& book = table[key];
    if (!book.isDictionary()) book = Value(Dictionary{});
    (*book.asDictionary())[childPath] = value;
    SettingsStore::set(kChmBookmarkKey, Value(std::move(table)));
}

void CommonUtil::removeCHMBookMarkPath(const std::string& bookKey, const std::string& childPath) {
    auto table = SettingsStore::dictionary(kChmBookmarkKey);
    if (!table) return;
    auto it = table->find(bookKey);
    if (it != table->end() && it->second.isDictionary()) {
        it->second.asDictionary()->erase(childPath);
        // Removing the last child removes the book too, after which the iterator is no longer
        // valid.
        if (it->second.asDictionary()->empty()) table->erase(it);
    }
    SettingsStore::set(kChmBookmarkKey, Value(std::move(*table)));
}

std::optional<CommonUtil::Dictionary> CommonUtil::getCHMBookMark() { return SettingsStore::dictionary(kChmBookmarkKey); }

// Returns a copy of the book's dictionary; changing it does not touch the stored table. A missing
// book and an entry that is not a dictionary both give none.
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
    // Passing no list ends the pending copy or cut by removing the record.
    if (!files) return SettingsStore::remove(kTransferKey);
    Value::Array paths(files->begin(), files->end());
    SettingsStore::set(kTransferKey, Value(Dictionary{{"files", Value(std::move(paths))}, {"iscopy", Value(isCopy)}}));
}

void CommonUtil::saveCopySystemPath(const std::optional<std::vector<std::string>>& files) {
    saveCopySystemPath(files, true);
}

std::optional<std::vector<std::string>> CommonUtil::getCopySystemPath(bool& isCopy) {
    auto record = SettingsStore::dictionary(kTransferKey);
    if (!record) return std::nullopt;
    // On a missing key, operator[] adds an empty value to the local record, which fails the array
    // test below; the stored record is not changed by that.
    const Value& files = (*record)["files"];
    if (!files.isArray()) return std::nullopt;
    std::vector<std::string> out;
    for (const Value& item : *files.asArray())
        if (item.isString()) out.push_back(*item.asString());
    // Set only on success, so isCopy keeps the caller's value when there is no usable list.
    isCopy = (*record)["iscopy"].boolValue();
    return out;
}
