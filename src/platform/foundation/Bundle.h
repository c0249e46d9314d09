// Bundle.h — the application's information and its resource folders with their strings tables. Thread-safe.
//
// Resources live in resources/ of the source tree; an installed copy sits next to the executable
// (or in ../share/photozelto/resources). The main bundle is that folder; named bundles such as
// "FileBundle" and "Basic" are its sub-folders. A strings table is a file
// <bundle>/<language>.lproj/<table>.strings of lines `"key" = "value";`.
#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Mutex.h"
#include "platform/foundation/Value.h"

namespace platform {

class Bundle {
public:
    // The application's bundle: its information and the root of the resources.
    static Bundle& main();
    // A bundle in a sub-folder of the resources ("FileBundle"); null when the folder is missing.
    static std::shared_ptr<Bundle> named(const std::string& name);
    // Points the main bundle at another resource root (tests, or an installed copy); with `info`,
    // that replaces the information the build gives (tests).
    static void setResourceRoot(const std::filesystem::path& root, const Value::Dictionary& info = {});
    // Where the resources are found: next to the executable, else in the source tree.
    static std::filesystem::path defaultResourceRoot();

    const std::filesystem::path& resourcePath() const { return path_; }
    // `name`.`type` in the bundle (in `subdirectory` when given); none when missing.
    std::optional<std::filesystem::path> pathForResource(const std::string& name, const std::string& type,
                                                         const std::string& subdirectory = {}) const;

    // The information keys: "CFBundleDisplayName", "CFBundleName", "CFBundleShortVersionString",
    // "CFBundleVersion", "CFBundleIdentifier". Named bundles have none.
    const Value::Dictionary& infoDictionary() const { return info_; }
    // The same keys translated in <language>.lproj/InfoPlist.strings, where present.
    Value::Dictionary localizedInfoDictionary() const;
    // The localized value of an information key, else the plain one; null when neither exists.
    Value objectForInfoDictionaryKey(const std::string& key) const;
    std::string bundleIdentifier() const;

    // The text for `key` in `table` ("Localizable" when empty) for the device's language, falling
    // back to English; else `value` when not empty; else the key itself.
    std::string localizedStringForKey(const std::string& key, const std::string& value = {},
                                      const std::string& table = {}) const;

    // Reads the `"key" = "value";` form: comments (/* */ and //), escapes \" \\ \n \t \r \uXXXX.
    // Entries after a syntax error are ignored; the ones before it are kept.
    static std::map<std::string, std::string> parseStringsFile(const std::string& text);

    explicit Bundle(std::filesystem::path path, Value::Dictionary info = {});

private:
    const std::map<std::string, std::string>* table(const std::string& language, const std::string& name) const;

    std::filesystem::path path_;
    Value::Dictionary info_;
    mutable Mutex mutex_;
    mutable std::map<std::string, std::unique_ptr<std::map<std::string, std::string>>> tables_ PZ_GUARDED_BY(mutex_);
};

}  // namespace platform
