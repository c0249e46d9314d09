/*
 * Reads the application's name, version and identifier from the main bundle on each call, keeping
 * nothing between calls. A missing or non-text entry counts as empty text, which is what triggers
 * the fallbacks.
 */
#include "Common/Utils/services/SoftUtil.h"

#include "platform/foundation/Bundle.h"

namespace {
std::string infoText(const platform::Value& v) {
    const std::string* s = v.asString();
    return s ? *s : std::string();
}
}  // namespace

std::string SoftUtil::title() {
    auto& bundle = platform::Bundle::main();
    auto localized = bundle.localizedInfoDictionary();
    // An empty localized name is treated like a missing one, so the plain dictionary below still
    // gets its turn.
    if (auto it = localized.find("CFBundleDisplayName"); it != localized.end() && !infoText(it->second).empty())
        return infoText(it->second);
    const auto& info = bundle.infoDictionary();
    auto it = info.find("CFBundleDisplayName");
    return it != info.end() ? infoText(it->second) : std::string();
}

std::string SoftUtil::softVersion() {
    const auto& info = platform::Bundle::main().infoDictionary();
    auto get = [&](const char* key) {
        auto it = info.find(key);
        return it != info.end() ? infoText(it->second) : std::string();
    };
    std::string shortVersion = get("CFBundleShortVersionString");
    // With neither version present this is "", and soft_title_version then ends in a bare " v".
    return shortVersion.empty() ? get("CFBundleVersion") : shortVersion;
}

std::string SoftUtil::soft_title_version() { return title() + " v" + softVersion(); }

std::string SoftUtil::bundleId() { return platform::Bundle::main().bundleIdentifier(); }
