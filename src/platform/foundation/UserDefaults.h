// UserDefaults.h — the process-wide store of settings, persisted as JSON in the container's
// Library/Preferences/<bundle id>.json.
//
// Thread-safe. Writes change memory at once; synchronize() writes the file atomically (a temporary
// file of its own, fsync, rename), so a crash leaves either the old file or the new one, and two
// processes writing one file each put a whole store in place (the later one wins; they do not
// merge each other's keys). A damaged file is moved aside and the store starts empty.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Value.h"

namespace platform {

class UserDefaults {
public:
    // The shared store, reading the file of the current container (see Container::open).
    static UserDefaults& standard();
    // Writes the shared store out, so that what was set reaches the disk now.
    static void resetStandardUserDefaults();

    explicit UserDefaults(std::filesystem::path file = {});
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // Forgets what is held (unsaved changes too) and loads `file`; an empty path keeps nothing on disk.
    void open(const std::filesystem::path& file);
    std::filesystem::path filePath() const;

    // The stored value, else the registered default, else none.
    std::optional<Value> objectForKey(const std::string& key) const;
    // Calls `read` with the value objectForKey would answer (null for none) under the store's lock,
    // and answers what it answers: a look into a large value (a table of many entries) copies only
    // what it takes out. `read` must not call the store.
    template <class Read>
    auto readObjectForKey(const std::string& key, Read&& read) const {
        MutexLock lock(mutex_);
        return read(findLocked(key));
    }
    void setObject(const Value& value, const std::string& key);
    void removeObjectForKey(const std::string& key);

    // Typed readings, as the platform gives them: text for text and numbers; 0 / false for a
    // missing key; numbers read from text ("12" is 12).
    std::optional<std::string> stringForKey(const std::string& key) const;
    int64_t integerForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    bool boolForKey(const std::string& key) const;
    std::optional<Value::Array> arrayForKey(const std::string& key) const;
    std::optional<Value::Dictionary> dictionaryForKey(const std::string& key) const;
    std::optional<Value::Data> dataForKey(const std::string& key) const;

    void setString(const std::string& value, const std::string& key) { setObject(Value(value), key); }
    void setInteger(int64_t value, const std::string& key) { setObject(Value(value), key); }
    void setDouble(double value, const std::string& key) { setObject(Value(value), key); }
    void setBool(bool value, const std::string& key) { setObject(Value(value), key); }

    // Values answered for keys that hold nothing; never written to the file.
    void registerDefaults(const Value::Dictionary& defaults);
    // Every stored key with its value (registered defaults below them).
    Value::Dictionary dictionaryRepresentation() const;

    // A count that grows with every change of what the store answers (a value set or removed, a
    // file opened, defaults registered): whoever keeps something made from the store knows by it
    // whether that is still current.
    uint64_t changeCount() const;

    // Writes the store when it changed since the last write; false when the file cannot be written
    // (the store keeps its values and tries again next time), with the reason in `error`.
    [[nodiscard]] bool synchronize(Error* error = nullptr);

    // A key's new value; none removes the key.
    using Change = std::pair<std::string, std::optional<Value>>;
    // Makes the changes and writes the store at once, for a setting whose change the user must
    // see fail: when the file cannot be written, every changed key is put back as it was, so that
    // neither this run nor a later write holds what was reported unsaved; false, with the reason.
    // Nothing to change writes nothing.
    [[nodiscard]] bool commit(const std::vector<Change>& changes, Error* error = nullptr);

private:
    const Value* findLocked(const std::string& key) const PZ_REQUIRES(mutex_);

    mutable Mutex mutex_;
    Mutex writeMutex_;  // one writer of the file at a time, without holding mutex_ while writing
    std::filesystem::path file_ PZ_GUARDED_BY(mutex_);
    Value::Dictionary values_ PZ_GUARDED_BY(mutex_);
    Value::Dictionary defaults_ PZ_GUARDED_BY(mutex_);
    uint64_t generation_ PZ_GUARDED_BY(mutex_) = 0;       // changes made
    uint64_t savedGeneration_ PZ_GUARDED_BY(mutex_) = 0;  // changes on disk
    uint64_t changeCount_ PZ_GUARDED_BY(mutex_) = 0;      // changes of what is answered, opening a file included
};

}  // namespace platform
