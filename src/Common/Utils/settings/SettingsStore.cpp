/*
 * Wraps the standard user defaults in typed reads and writes that go out to disk at once. The
 * reads all pass through value(); integer and boolean convert what they find, while text, strings
 * and dictionary demand the exact type. Single writes pass through set, and save commits a group
 * of keys as one change that can report failure.
 */
#include "Common/Utils/settings/SettingsStore.h"

#include "platform/foundation/UserDefaults.h"

using platform::Value;

namespace {
platform::UserDefaults& store() { return platform::UserDefaults::standard(); }
}  // namespace

std::optional<Value> SettingsStore::value(const std::string& key) { return store().objectForKey(key); }

// The fallback covers a missing key alone; a stored value of an unsuitable type still goes through
// integerValue.
int64_t SettingsStore::integer(const std::string& key, int64_t fallback) {
    auto v = value(key);
    return v ? v->integerValue() : fallback;
}

bool SettingsStore::boolean(const std::string& key, bool fallback) {
    auto v = value(key);
    return v ? v->boolValue() : fallback;
}

std::optional<std::string> SettingsStore::text(const std::string& key) {
    auto v = value(key);
    if (!v || !v->isString()) return std::nullopt;
    return *v->asString();
}

// An array of "a", 3 and "b" gives "a" and "b". An empty array gives an empty list, not nullopt.
std::optional<std::vector<std::string>> SettingsStore::strings(const std::string& key) {
    auto v = value(key);
    if (!v || !v->isArray()) return std::nullopt;
    std::vector<std::string> out;
    for (const Value& item : *v->asArray())
        if (item.isString()) out.push_back(*item.asString());
    return out;
}

std::optional<Value::Dictionary> SettingsStore::dictionary(const std::string& key) {
    auto v = value(key);
    if (!v || !v->isDictionary()) return std::nullopt;
    return *v->asDictionary();
}

std::optional<Value::Dictionary> SettingsStore::record(const std::string& key, const std::string& entry) {
    auto table = dictionary(key);
    if (!table) return std::nullopt;
    auto it = table->find(entry);
    if (it == table->end() || !it->second.isDictionary()) return std::nullopt;
    return *it->second.asDictionary();
}

// Reads the whole table, replaces one record and writes the table back, so the other records
// survive. A stored value that is not a dictionary is replaced by a new table.
void SettingsStore::setRecord(const std::string& key, const std::string& entry, const Value::Dictionary& record) {
    auto table = dictionary(key).value_or(Value::Dictionary{});
    table[entry] = Value(record);
    set(key, Value(std::move(table)));
}

void SettingsStore::set(const std::string& key, const Value& value) {
    store().setObject(value, key);
    platform::UserDefaults::resetStandardUserDefaults();
}

bool SettingsStore::save(const std::vector<std::pair<std::string, Value>>& values, platform::Error* error) {
    std::vector<platform::UserDefaults::Change> changes;
    // A null value becomes nullopt, which commit takes as a removal, so null means the same here
    // as in set.
    for (const auto& [key, value] : values)
        changes.emplace_back(key, value.isNull() ? std::nullopt : std::optional<Value>(value));
    return store().commit(changes, error);
}

void SettingsStore::setIntegerText(const std::string& key, int64_t value) { set(key, Value(std::to_string(value))); }

void SettingsStore::remove(const std::string& key) {
    // Nothing is written when the key has no value.
    if (!value(key)) return;
    store().removeObjectForKey(key);
    platform::UserDefaults::resetStandardUserDefaults();
}
