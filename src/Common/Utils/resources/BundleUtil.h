// BundleUtil.h — the two resource bundles ("FileBundle", the main one, and "Basic", shared with the
// text editor) and the three lookups through which every screen gets its localized texts. Thread-safe.
#pragma once
#include <memory>
#include <string>

#include "platform/foundation/Bundle.h"

class BundleUtil {
public:
    BundleUtil() = delete;

    // The "FileBundle" folder of the resources, opened on first use and kept; null when missing.
    static std::shared_ptr<platform::Bundle> fileShareBundle();
    // The same for "Basic".
    static std::shared_ptr<platform::Bundle> basicBundle();
};

// The text of `key` in FileBundle's default table; a key the table lacks answers itself.
// The comment only documents the key for translators.
std::string FileBundleLocalizedString(const std::string& key, const std::string& comment = {});
// The text of `key` in FileBundle's table `table`; a missing key answers `value`, or the key
// itself when `value` is empty.
std::string FileBundleLocalizedStringFromTable(const std::string& key, const std::string& table,
                                               const std::string& value = {});
// The text of `key` in Basic's default table; a missing key answers itself.
std::string BasicLocalizedString(const std::string& key, const std::string& comment = {});
