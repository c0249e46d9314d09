#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/FileAside.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"

namespace {
constexpr const char* kLogClass = "UserDefaults";
}  // namespace

namespace platform {
namespace fs = std::filesystem;

UserDefaults& UserDefaults::standard() {
    static UserDefaults* defaults = new UserDefaults;  // written at exit by the application itself
    return *defaults;
}

// A failed write is logged by synchronize(), and the store keeps the values to write them with the
// next change or at the end; a setting whose failure the user must see is written by commit().
void UserDefaults::resetStandardUserDefaults() { (void)standard().synchronize(); }

UserDefaults::UserDefaults(fs::path file) {
    if (!file.empty()) open(file);
}

void UserDefaults::open(const fs::path& file) {
    Value::Dictionary loaded;
    if (FileStatus::target(file.string())) {
        // What is there but opens as no file (a pipe would hold the launch) counts as damaged.
        const FileDescriptor in = FileDescriptor::openFile(file.string());
        const std::optional<std::string> text = in ? in.readToEnd() : std::nullopt;
        auto value = text ? Value::fromJSON(*text) : std::nullopt;
        if (value && value->isDictionary()) {
            loaded = std::move(*value->asDictionary());
        } else {
            // Keep the damaged file for inspection, and start afresh rather than fail to launch. A
            // copy kept by an earlier launch in the same second is never replaced.
            fs::path aside;
            if (FileAside::keep(file, ".damaged", Date::now(), &aside))
                PZ_LOG_ERROR(kLogClass, __func__, "damaged file={} movedTo={}", file.string(), aside.string());
            else PZ_LOG_ERROR(kLogClass, __func__, "damaged file={} could not be moved aside", file.string());
        }
    }
    MutexLock lock(mutex_);
    file_ = file;
    values_ = std::move(loaded);
    // The count only grows: a write of the previous contents still in flight then can never mark
    // later changes as saved.
    savedGeneration_ = generation_;
    ++changeCount_;
}

fs::path UserDefaults::filePath() const {
    MutexLock lock(mutex_);
    return file_;
}

const Value* UserDefaults::findLocked(const std::string& key) const {
    if (auto it = values_.find(key); it != values_.end()) return &it->second;
    if (auto it = defaults_.find(key); it != defaults_.end()) return &it->second;
    return nullptr;
}

std::optional<Value> UserDefaults::objectForKey(const std::string& key) const {
    MutexLock lock(mutex_);
    if (const Value* found = findLocked(key)) return *found;
    return std::nullopt;
}

void UserDefaults::setObject(const Value& value, const std::string& key) {
    MutexLock lock(mutex_);
    // Storing null removes the key, as storing nil does on the platform.
    if (value.isNull()) values_.erase(key);
    else values_[key] = value;
    ++generation_;
    ++changeCount_;
}

void UserDefaults::removeObjectForKey(const std::string& key) {
    MutexLock lock(mutex_);
    if (values_.erase(key)) {
        ++generation_;
        ++changeCount_;
    }
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    auto v = objectForKey(key);
    if (!v || !(v->isString() || v->isInteger() || v->isReal() || v->isBool())) return std::nullopt;
    return v->stringValue();
}

int64_t UserDefaults::integerForKey(const std::string& key) const {
    auto v = objectForKey(key);
    return v ? v->integerValue() : 0;
}

double UserDefaults::doubleForKey(const std::string& key) const {
    auto v = objectForKey(key);
    return v && !v->isDate() ? v->doubleValue() : 0.0;
}

bool UserDefaults::boolForKey(const std::string& key) const {
    auto v = objectForKey(key);
    return v ? v->boolValue() : false;
}

// The containers are copied once, out of the store, not twice.
std::optional<Value::Array> UserDefaults::arrayForKey(const std::string& key) const {
    return readObjectForKey(key, [](const Value* v) -> std::optional<Value::Array> {
        if (!v || !v->isArray()) return std::nullopt;
        return *v->asArray();
    });
}

std::optional<Value::Dictionary> UserDefaults::dictionaryForKey(const std::string& key) const {
    return readObjectForKey(key, [](const Value* v) -> std::optional<Value::Dictionary> {
        if (!v || !v->isDictionary()) return std::nullopt;
        return *v->asDictionary();
    });
}

std::optional<Value::Data> UserDefaults::dataForKey(const std::string& key) const {
    return readObjectForKey(key, [](const Value* v) -> std::optional<Value::Data> {
        if (!v || !v->isData()) return std::nullopt;
        return *v->asData();
    });
}

void UserDefaults::registerDefaults(const Value::Dictionary& defaults) {
    MutexLock lock(mutex_);
    for (const auto& [key, value] : defaults) defaults_[key] = value;
    ++changeCount_;
}

uint64_t UserDefaults::changeCount() const {
    MutexLock lock(mutex_);
    return changeCount_;
}

Value::Dictionary UserDefaults::dictionaryRepresentation() const {
    MutexLock lock(mutex_);
    Value::Dictionary all = defaults_;
    for (const auto& [key, value] : values_) all[key] = value;
    return all;
}

bool UserDefaults::synchronize(Error* errorOut) {
    MutexLock writer(writeMutex_);
    std::string text;
    fs::path file;
    uint64_t generation;
    {
        MutexLock lock(mutex_);
        if (file_.empty() || generation_ == savedGeneration_) return true;
        text = Value(values_).toJSON(true);
        file = file_;
        generation = generation_;
    }
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    Error error;
    if (!AtomicFile::write(file, text, &error)) {
        PZ_LOG_ERROR(kLogClass, __func__, "cannot write file={} error={}", file.string(), error.localizedDescription());
        return setError(errorOut, std::move(error));
    }
    MutexLock lock(mutex_);
    if (file_ == file) savedGeneration_ = generation;
    return true;
}

bool UserDefaults::commit(const std::vector<Change>& changes, Error* error) {
    std::vector<std::optional<Value>> previous;
    bool changed = false;
    {
        MutexLock lock(mutex_);
        for (const auto& [key, value] : changes) {
            auto it = values_.find(key);
            std::optional<Value> before = it == values_.end() ? std::nullopt : std::optional<Value>(it->second);
            if (value && !value->isNull()) values_[key] = *value;
            else values_.erase(key);
            it = values_.find(key);
            changed = changed || before != (it == values_.end() ? std::nullopt : std::optional<Value>(it->second));
            previous.push_back(std::move(before));
        }
        if (!changed) return true;
        ++generation_;
        ++changeCount_;
    }
    Error writeError;
    if (synchronize(&writeError)) return true;
    MutexLock lock(mutex_);
    for (size_t i = changes.size(); i-- > 0;) {
        if (previous[i]) values_[changes[i].first] = *previous[i];
        else values_.erase(changes[i].first);
    }
    ++generation_;
    ++changeCount_;
    return setError(error, std::move(writeError));
}

}  // namespace platform
