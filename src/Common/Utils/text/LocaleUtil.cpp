/*
 * Judges the device by its first preferred language and its time zone name, read afresh on every
 * call. Either test alone is enough for isChina().
 */
#include "Common/Utils/text/LocaleUtil.h"

#include <strings.h>

#include "Common/Utils/text/StringUtil.h"
#include "platform/foundation/Device.h"

namespace {
bool containsIgnoringCase(const std::string& text, const std::string& part) {
    return StringUtil::rangeOfString(text, part, kCaseInsensitiveSearch).location != platform::Range::kNotFound;
}
}  // namespace

std::string LocaleUtil::getSystemLanguage() {
    auto languages = platform::Device::preferredLanguages();
    // The list is tested first because front() on an empty one is undefined.
    return languages.empty() || languages.front().empty() ? "en" : languages.front();
}

bool LocaleUtil::isChinaAll() {
    std::string language = getSystemLanguage();
    // The whole tag must match, so "ZH-hans" passes and "zh-Hans-CN" does not.
    for (const char* zh : {"zh", "zh-Hans", "zh-Hant"})
        if (::strcasecmp(language.c_str(), zh) == 0) return true;
    return false;
}

bool LocaleUtil::isChinaInner() {
    std::string zone = platform::Device::timeZoneName();
    // Substring matches, so "Asia/Shanghai" counts.
    return containsIgnoringCase(zone, "Shanghai") || containsIgnoringCase(zone, "Beijing") ||
           containsIgnoringCase(zone, "Asia/Harbin");
}

bool LocaleUtil::isChina() { return isChinaAll() || isChinaInner(); }
