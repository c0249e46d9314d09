/*
 * Builds error records whose user info is a dictionary and reads the description back out of it.
 * Both builders must write the same key that localizedDescription() looks up.
 */
#include "platform/foundation/Error.h"

#include <cstring>

namespace platform {

Error Error::posix(int code, const std::string& path) {
    Value::Dictionary info{{"NSLocalizedDescription", std::string(std::strerror(code))}};
    if (!path.empty()) info.emplace("NSFilePath", path);
    return Error{kPOSIXDomain, code, Value(std::move(info))};
}

Error Error::withDescription(std::string domain, int64_t code, const std::string& description) {
    return Error{std::move(domain), code, Value(Value::Dictionary{{"NSLocalizedDescription", description}})};
}

std::string Error::localizedDescription() const {
    // User info that is no dictionary, a missing key and a value that is no string all end in the
    // empty string.
    if (const auto* info = userInfo.asDictionary())
        if (auto it = info->find("NSLocalizedDescription"); it != info->end())
            if (const auto* text = it->second.asString()) return *text;
    return {};
}

}  // namespace platform
