// SettingsStore.h — typed reads with defaults, and writes, of the user's settings (the standard
// user defaults). Thread-safe (the defaults lock internally).
//
// Every write goes out to disk at once, so that the next reader anywhere sees it, also after a
// restart. Each key is a constant in the header of the accessor that owns it, defined there once:
//
//     // PDFPreferences.h
//     static constexpr const char* kDisplayDirectionKey = "SystemPDFDisplayDirection";
//     // PDFPreferences.cpp
//     bool PDFPreferences::isVertical() { return SettingsStore::boolean(kDisplayDirectionKey, false); }
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

class SettingsStore {
public:
    SettingsStore() = delete;

    // What is stored (or registered as a default); none when nothing is.
    static std::optional<platform::Value> value(const std::string& key);
    // The stored value read as an integer (numbers, booleans and numeric texts alike, as the
    // platform reads settings written as text); `fallback` when nothing is stored.
    static int64_t integer(const std::string& key, int64_t fallback);
    // The stored value read as a flag (the same lenient reading); `fallback` when nothing is stored.
    static bool boolean(const std::string& key, bool fallback);
    // A stored text; none when nothing or something else is stored.
    static std::optional<std::string> text(const std::string& key);
    // The text items of a stored array (other items skipped); none when no array is stored.
    static std::optional<std::vector<std::string>> strings(const std::string& key);
    // A stored dictionary; none when nothing or something else is stored.
    static std::optional<platform::Value::Dictionary> dictionary(const std::string& key);

    // A table setting: one dictionary whose entries are records keyed by a text (a
    // Documents-relative path, ...). The record under `entry`; none when there is none.
    static std::optional<platform::Value::Dictionary> record(const std::string& key, const std::string& entry);
    // Stores `record` under `entry` of the table (made when missing) and writes the settings out.
    static void setRecord(const std::string& key, const std::string& entry, const platform::Value::Dictionary& record);

    // Stores `value` (null removes the key) and writes the settings out.
    static void set(const std::string& key, const platform::Value& value);
    // The same for a setting whose change the user must see fail: when the settings cannot be
    // written, every key stays as it was (in this run too) and the answer is false, with why.
    [[nodiscard]] static bool save(const std::vector<std::pair<std::string, platform::Value>>& values,
                                   platform::Error* error = nullptr);
    // Stores the integer as decimal text ("%d"), the same in every locale.
    static void setIntegerText(const std::string& key, int64_t value);
    // Removes the key and writes the settings out when it was stored.
    static void remove(const std::string& key);
};
