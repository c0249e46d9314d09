#include "Common/Utils/items/FileManagerUtil.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>

#include "Common/Utils/data/PasswordCipherUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/FolderListing.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/StorePlace.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Utf.h"

namespace {
constexpr const char* kLogClass = "FileManagerUtil";

using Table = platform::Value::Dictionary;

platform::Mutex& tableMutex() {
    static auto* m = new platform::Mutex;
    return *m;
}

std::optional<Table> readTable() {
    return platform::UserDefaults::standard().dictionaryForKey(FileManagerUtil::kPasswordTableKey);
}

// The stores that held the locked items when their locks were stored, by the same keys: the launch
// drops a lock only when the store of its item answers that the item is gone (StorePlace).
Table readStores() {
    return platform::UserDefaults::standard().dictionaryForKey(FileManagerUtil::kPasswordStoresKey).value_or(Table{});
}

// `stores` less the entries of items that `table` no longer locks.
Table storesOfLocks(const Table& table, Table stores) {
    std::erase_if(stores, [&](const auto& entry) { return !table.contains(entry.first); });
    return stores;
}

std::string absoluteOf(const std::string& key) { return FileUtil::documentDirectory() + key; }

// The stores found for the folders of items, by folder: the launch looks for the store of every
// locked item, and the items of one folder share it.
using FoundStores = std::map<std::string, std::optional<std::string>>;

// Records the store that holds the item of `key` now (that of the nearest folder on its way that
// is there), or none when its way cannot be looked at.
void recordStore(Table& stores, const std::string& key, FoundStores* found = nullptr) {
    const std::string item = absoluteOf(key);
    const std::string folder = FileUtil::getFileDirectory(item);
    const auto known = found ? found->find(folder) : FoundStores::iterator();
    std::optional<std::string> text;
    if (found && known != found->end()) {
        text = known->second;
    } else {
        if (const auto place = platform::StorePlace::holding(item)) text = place->text();
        if (found) found->emplace(folder, text);
    }
    if (text) stores[key] = *text;
    else stores.erase(key);
}

// The store recorded for the item of `key`; none for a lock stored before stores were recorded.
std::optional<platform::StorePlace> storeOf(const Table& stores, const std::string& key) {
    const auto it = stores.find(key);
    if (it == stores.end() || !it->second.isString()) return std::nullopt;
    return platform::StorePlace::fromText(*it->second.asString());
}

// Whether the item of `key` is gone, as the store that held it says.
bool isGone(const Table& stores, const std::string& key) {
    return platform::StorePlace::presenceOf(absoluteOf(key), storeOf(stores, key)) ==
           platform::StorePlace::Presence::Gone;
}

// Stores the table, or removes it when no item is locked any more, with the stores of its locks
// (`stores`, or those stored).
void writeTable(Table table, std::optional<Table> stores = std::nullopt) PZ_REQUIRES(tableMutex()) {
    auto& defaults = platform::UserDefaults::standard();
    const Table before = readStores();
    Table after = storesOfLocks(table, stores ? std::move(*stores) : before);
    if (table.empty()) defaults.removeObjectForKey(FileManagerUtil::kPasswordTableKey);
    else defaults.setObject(platform::Value(std::move(table)), FileManagerUtil::kPasswordTableKey);
    if (after != before) {
        if (after.empty()) defaults.removeObjectForKey(FileManagerUtil::kPasswordStoresKey);
        else defaults.setObject(platform::Value(std::move(after)), FileManagerUtil::kPasswordStoresKey);
    }
    platform::UserDefaults::resetStandardUserDefaults();
}

// Stores the table at once (removes it when no item is locked), with the stores of its locks:
// false, with an error of kPasswordNotSaved, when the settings cannot be written; the store then
// keeps the table it had.
bool commitTable(Table table, Table stores, platform::Error* error) PZ_REQUIRES(tableMutex()) {
    stores = storesOfLocks(table, std::move(stores));
    // Built in place: GCC takes a moved-from optional in a braced list for uninitialized.
    std::vector<platform::UserDefaults::Change> changes(2);
    changes[0].first = FileManagerUtil::kPasswordTableKey;
    if (!table.empty()) changes[0].second.emplace(std::move(table));
    changes[1].first = FileManagerUtil::kPasswordStoresKey;
    if (!stores.empty()) changes[1].second.emplace(std::move(stores));
    platform::Error writeError;
    if (platform::UserDefaults::standard().commit(changes, &writeError)) return true;
    // The store logs the failed write.
    return platform::setError(error, platform::Error::withDescription(
                                         FileManagerUtil::kErrorDomain, FileManagerUtil::kPasswordNotSaved,
                                         "the settings cannot be written: " + writeError.localizedDescription()));
}

// Runs `change` on the table under the lock; it answers whether it changed anything. Without a
// table, `change` sees none and an empty one to fill.
template <class F>
auto editTable(F&& change) {
    platform::MutexLock lock(tableMutex());
    auto stored = readTable();
    bool existed = stored.has_value();
    Table table = stored.value_or(Table{});
    auto [changed, result] = change(table, existed);
    if (changed) writeTable(std::move(table));
    return result;
}

std::string keyOf(const std::string& path) { return FileUtil::getDocumentRelativePath(path); }

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The keys of the table whose items lie at or below `path`.
std::vector<std::string> keysAtOrBelow(const Table& table, const std::string& path) {
    std::vector<std::string> keys;
    if (path.empty() || FileUtil::documentDirectory().empty()) return keys;
    for (const auto& [key, value] : table)
        if (!key.empty() && FileUtil::hasPrefix(absoluteOf(key), path)) keys.push_back(key);
    return keys;
}

}  // namespace

std::optional<platform::Value::Dictionary> FileManagerUtil::getPasswordHashTable() { return readTable(); }

bool FileManagerUtil::saveFilePassword(const std::string& path, const std::optional<std::string>& password,
                                       platform::Error* error) {
    auto notSaved = [error](const std::string& why) {
        return platform::setError(error, platform::Error::withDescription(kErrorDomain, kPasswordNotSaved, why));
    };
    const bool unlock = !password || password->empty();
    const std::string key = keyOf(path);
    if (key.empty()) {
        // Nothing outside Documents has an entry: there is nothing to unlock there.
        if (unlock) return true;
        PZ_LOG_WARN(kLogClass, __func__, "not inside Documents: {}", path);
        return notSaved("not inside Documents: " + path);
    }
    std::string cipher;
    if (!unlock) {
        cipher = PasswordCipherUtil::encrypt(*password);
        if (cipher.empty()) {
            PZ_LOG_ERROR(kLogClass, __func__, "cannot encipher the password of {}", key);
            const std::string why = PasswordCipherUtil::describeKeyState(PasswordCipherUtil::keyState());
            return notSaved(why.empty() ? "the password cannot be enciphered" : why);
        }
    }
    // Written at once: a lock reported as made must be on disk, and one that could not be written
    // must not hold in this run either (the store puts the table back as it was).
    platform::MutexLock lock(tableMutex());
    Table table = readTable().value_or(Table{});
    Table stores = readStores();
    if (unlock) {
        table.erase(key);
    } else {
        table[key] = cipher;
        recordStore(stores, key);
    }
    return commitTable(std::move(table), std::move(stores), error);
}

namespace {
// An item's entry as read: its plain password, or a stored text that does not decipher.
struct Entry {
    std::optional<std::string> text;  // the plain password, or the stored text when unreadable
    bool unreadable = false;
};

// The stored text of the entry `key`, looked up in the table where it is kept: the server asks for
// every request, and a copy of the whole table each time would cost more than the rest of the check.
std::optional<std::string> storedEntry(const std::string& key) {
    return platform::UserDefaults::standard().readObjectForKey(
        FileManagerUtil::kPasswordTableKey, [&](const platform::Value* table) -> std::optional<std::string> {
            const Table* entries = table ? table->asDictionary() : nullptr;
            if (!entries) return std::nullopt;
            auto it = entries->find(key);
            if (it == entries->end() || !it->second.isString()) return std::nullopt;
            return *it->second.asString();
        });
}

Entry readEntryOfKey(const std::string& key) {
    if (key.empty()) return {};
    auto found = storedEntry(key);
    if (!found) return {};
    const std::string& stored = *found;
    if (stored.empty()) return {stored, false};
    std::string plain = PasswordCipherUtil::decrypt(stored);
    if (!plain.empty()) return {std::move(plain), false};
    // Damaged, or enciphered under another key: the item stays locked behind its stored text.
    PZ_LOG_WARN(kLogClass, "getFilePassword", "password entry of {} does not decipher", key);
    return {stored, true};
}

Entry readEntry(const std::string& path) { return readEntryOfKey(keyOf(path)); }

// The table's key of a Documents-relative path: none outside an open container, as keyOf.
std::string keyOfRelative(const std::string& relative) {
    if (relative.empty() || relative.front() != '/' || !platform::Container::isOpen()) return {};
    return relative;
}
}  // namespace

std::optional<std::string> FileManagerUtil::getFilePassword(const std::string& path) { return readEntry(path).text; }

bool FileManagerUtil::removeFilePassword(const std::string& path) {
    const std::string key = keyOf(path);
    if (key.empty()) return false;
    return editTable([&](Table& table, bool) {
        bool removed = table.erase(key) > 0;
        return std::pair{removed, removed};
    });
}

void FileManagerUtil::removeGonePasswords(const std::string& path) {
    // The local-documents row is never there, and keeps its lock.
    const std::string docs = FileUtil::documentDirectory();
    const std::string entry = docs.empty() ? std::string() : docs + "/" + kLocalDocumentName;
    const Table stores = readStores();
    for (const auto& locked : getAllPasswordFileList(path))
        if (locked != entry && isGone(stores, keyOf(locked))) removeFilePassword(locked);
}

// Locked: a stored text that is not empty. Whether it deciphers does not matter (one that does not
// keeps the item locked behind it), so it is not deciphered.
bool FileManagerUtil::isPasswordFile(const std::string& path) { return isPasswordItem(keyOf(path)); }

bool FileManagerUtil::isPasswordItem(const std::string& relative) {
    const std::string key = keyOfRelative(relative);
    if (key.empty()) return false;
    auto stored = storedEntry(key);
    return stored && !stored->empty();
}

bool FileManagerUtil::isSamePasswordItem(const std::string& relative, const std::string& pwd) {
    Entry entry = readEntryOfKey(keyOfRelative(relative));
    // A password that cannot be read back matches nothing, its stored text included.
    if (entry.unreadable) return false;
    return isSamePassword(pwd, entry.text.value_or(std::string()));
}

bool FileManagerUtil::isSamePasswordFile(const std::string& path, const std::string& pwd) {
    return isSamePasswordItem(keyOf(path), pwd);
}

bool FileManagerUtil::isSamePassword(const std::string& text, const std::string& password) {
    return PasswordCipherUtil::isSamePassword(text, password);
}

std::optional<std::string> FileManagerUtil::isExistsPasswordInPathComponents(
    const std::optional<std::string>& relativePath) {
    if (!relativePath) return std::nullopt;
    const std::string docs = FileUtil::documentDirectory();
    if (docs.empty()) return std::nullopt;
    std::string p = withoutTrailingSlash(*relativePath);
    while (!p.empty() && p != "/") {
        if (isPasswordFile(docs + (p.front() == '/' ? p : "/" + p))) return p;
        std::string parent = FileUtil::getFileDirectory(p);
        if (parent == p) break;
        p = parent;
    }
    return std::nullopt;
}

std::vector<std::string> FileManagerUtil::getAllPasswordFileList(const std::string& path) {
    std::vector<std::string> out;
    auto table = readTable();
    if (!table) return out;
    for (const auto& key : keysAtOrBelow(*table, path)) out.push_back(absoluteOf(key));
    return out;
}

bool FileManagerUtil::removeFileAndChildrenPassword(const std::string& path) {
    return editTable([&](Table& table, bool existed) {
        auto keys = keysAtOrBelow(table, path);
        for (const auto& key : keys) table.erase(key);
        return std::pair{!keys.empty(), existed && !keys.empty()};
    });
}

bool FileManagerUtil::removeFileAndChildrenPassword(const std::string& path,
                                                    const std::vector<std::string>& passwordRows) {
    return editTable([&](Table& table, bool existed) {
        if (!existed || passwordRows.empty()) return std::pair{false, false};
        bool changed = false;
        for (const auto& row : passwordRows) {
            std::string key = keyOf(row);
            if (!key.empty()) changed |= table.erase(key) > 0;
        }
        for (const auto& key : keysAtOrBelow(table, path)) changed |= table.erase(key) > 0;
        return std::pair{changed, true};
    });
}

bool FileManagerUtil::removeAllFilesPassword(platform::Error* error) {
    platform::MutexLock lock(tableMutex());
    // The store logs a failed write.
    return platform::UserDefaults::standard().commit(
        {{FileManagerUtil::kPasswordTableKey, std::nullopt}, {FileManagerUtil::kPasswordStoresKey, std::nullopt}},
        error);
}

bool FileManagerUtil::copyFileAndPassword(const std::string& path, const std::string& desPath, platform::Error* error) {
    return dealwithFileAndPassword(path, desPath, true, error);
}

bool FileManagerUtil::cutFileAndPassword(const std::string& path, const std::string& desPath, platform::Error* error) {
    return dealwithFileAndPassword(path, desPath, false, error);
}

bool FileManagerUtil::dealwithFileAndPassword(const std::string& path, const std::string& desPath, bool isCopy,
                                              platform::Error* error) {
    const std::string destination = withoutTrailingSlash(desPath);
    platform::MutexLock lock(tableMutex());
    auto stored = readTable();
    if (!stored) return true;  // nothing is locked
    Table table = std::move(*stored);
    Table stores = readStores();
    bool changed = false;
    for (const auto& key : keysAtOrBelow(table, path)) {
        auto it = table.find(key);
        // The stored form is carried as it is: enciphering is deterministic, so this is the
        // password enciphered again, and an entry that does not decipher stays locked.
        if (it == table.end() || !it->second.isString() || it->second.asString()->empty()) continue;
        const std::string newKey = keyOf(destination + getRelativeTo(path, absoluteOf(key)));
        if (newKey.empty()) {
            PZ_LOG_WARN(kLogClass, __func__, "destination outside Documents: {}", desPath);
            continue;
        }
        if (newKey == key) continue;
        platform::Value value = it->second;
        if (!isCopy) table.erase(it);
        table[newKey] = std::move(value);
        // Where the item goes: the store of its new folder, or of the nearest one on its way there.
        recordStore(stores, newKey);
        changed = true;
    }
    return !changed || commitTable(std::move(table), std::move(stores), error);
}

std::string FileManagerUtil::getRelativeTo(const std::string& source, const std::string& path) {
    if (source.empty() || !FileUtil::hasPrefix(path, source)) return {};
    std::string s = withoutTrailingSlash(source), p = withoutTrailingSlash(path);
    if (s == "/") return p == "/" ? std::string() : p;
    return p.substr(s.size());
}

namespace {
// The settings once wrote a name that is not UTF-8 with U+FFFD in place of each ill-formed part
// ("/.Caf\xe9" became "/.Caf\uFFFD"), so such a key names no item. A key that holds U+FFFD and
// finds nothing may be one of those.
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

bool mayBeDamagedKey(const std::string& key) { return key.find(kReplacementCharacter) != std::string::npos; }

// The keys of the items that `key` may stand for: at each component holding U+FFFD, every name of
// the folder that reads as that component once its ill-formed parts are replaced.
std::vector<std::string> keysOfItemsNamedLike(const std::string& docs, const std::string& key) {
    std::vector<std::string> found{""};
    size_t start = 1;
    while (!found.empty() && start <= key.size()) {
        size_t end = std::min(key.find('/', start), key.size());
        const std::string component = key.substr(start, end - start);
        start = end + 1;
        if (component.empty()) continue;
        std::vector<std::string> next;
        for (const auto& folder : found) {
            if (!mayBeDamagedKey(component)) {
                if (platform::FileStatus::exists(docs + folder + "/" + component))
                    next.push_back(folder + "/" + component);
                continue;
            }
            std::vector<std::string> names;
            FolderListing::filesnameInCurrentFolder(docs + folder, names, true, nullptr);
            for (const auto& name : names)
                if (platform::Utf::sanitizeUtf8(name) == component) next.push_back(folder + "/" + name);
        }
        found = std::move(next);
    }
    if (found.size() == 1 && found.front().empty()) found.clear();
    return found;
}
}  // namespace

void FileManagerUtil::checkPasswordFileIsExists() {
    const std::string docs = FileUtil::documentDirectory();
    if (docs.empty()) return;
    const std::string localDocuments = std::string("/") + kLocalDocumentName;
    platform::MutexLock lock(tableMutex());
    auto stored = readTable();
    if (!stored) return;
    Table table = std::move(*stored);
    const Table storesBefore = readStores();
    Table stores = storesBefore;
    FoundStores found;
    bool changed = false;
    Table restored;
    for (auto it = table.begin(); it != table.end();) {
        const std::string& key = it->first;
        if (key == localDocuments) {
            ++it;
            continue;
        }
        // A lock goes only when the store that held its item answers that the item is gone: a
        // store not mounted where it was at this launch (an empty mount point, even one of the same
        // disk), or a place that cannot be looked at, takes no lock away.
        switch (platform::StorePlace::presenceOf(docs + key, storeOf(stores, key))) {
            case platform::StorePlace::Presence::There:
                // Its store as it is now: it may have been stored before stores were recorded, or
                // the item's folder may have become a mount of its own since.
                recordStore(stores, key, &found);
                ++it;
                continue;
            case platform::StorePlace::Presence::Away:
                PZ_LOG(kLogClass, __func__,
                       "kept the lock of {}: its store is not where it was, or cannot be looked at", key);
                ++it;
                continue;
            case platform::StorePlace::Presence::Gone:
                break;
        }
        if (mayBeDamagedKey(key)) {
            // A password is never dropped because its name could not be read back: the item
            // it was stored for gets it again under its true name, and one that cannot be
            // found keeps its entry.
            auto items = keysOfItemsNamedLike(docs, key);
            if (items.empty()) {
                PZ_LOG_WARN(kLogClass, __func__, "kept the lock of {}: its name was stored damaged and no item has it",
                            key);
                ++it;
                continue;
            }
            for (const auto& item : items) {
                if (table.contains(item) || restored.contains(item)) continue;  // locked anew since
                PZ_LOG_WARN(kLogClass, __func__, "lock of {} restored from its damaged name {}", item, key);
                restored.emplace(item, it->second);
                recordStore(stores, item);
            }
        }
        it = table.erase(it);
        changed = true;
    }
    table.merge(restored);
    if (changed || storesOfLocks(table, stores) != storesBefore) writeTable(std::move(table), std::move(stores));
}

void FileManagerUtil::removePath(const std::string& path) {
    if (!platform::FileStatus::exists(path)) return;
    // The cache goes first: once the item is gone nothing would know its cache folder.
    removeThumbAndScreenImage(path);
    if (!FileUtil::deleteFile(path)) return;  // still there: its passwords stay with it
    removeFileAndChildrenPassword(path);
}

bool FileManagerUtil::deleteShownItem(const std::string& path, FileUtil::ItemKind shown, platform::Error* error) {
    platform::Error why;
    if (FileUtil::deleteShownItem(path, shown, &why)) return true;
    if (why.domain == FileUtil::kNotAsShownDomain) {
        static constexpr const char* kInItsPlace[] = {"FileInItsPlace", "LinkInItsPlace", "FolderInItsPlace"};
        const auto found = static_cast<size_t>(why.code);
        if (found < std::size(kInItsPlace)) {
            platform::Error said =
                platform::Error::withDescription(why.domain, why.code, FileBundleLocalizedString(kInItsPlace[found]));
            return platform::setError(error, std::move(said));
        }
    }
    return platform::setError(error, std::move(why));
}

bool FileManagerUtil::removeShownPath(const std::string& path, FileUtil::ItemKind shown, platform::Error* error) {
    const auto kind = FileUtil::itemKind(path);
    if (!kind) return true;
    // Something else in its place keeps its caches: they are found through what is there.
    if (*kind == shown) removeThumbAndScreenImage(path);
    if (!deleteShownItem(path, shown, error)) return false;  // still there: its passwords stay with it
    removeFileAndChildrenPassword(path);
    return true;
}

void FileManagerUtil::ignoreFile(std::vector<std::string>& names) {
    std::erase_if(names, [](const std::string& n) { return n == ".DS_Store" || n == "__MACOSX"; });
}

void FileManagerUtil::filesMatchInFolder(const std::string& folder, std::vector<std::string>& tFiles,
                                         bool containsFolder, const std::function<bool(const std::string&)>& matchPre,
                                         bool containsChild) {
    FolderListing::filesMatchInFolder(folder, tFiles, containsFolder, matchPre, containsChild,
                                      [](const std::string& path) { return !isPasswordFile(path); });
}
