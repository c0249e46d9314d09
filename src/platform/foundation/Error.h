// Error.h — an error record of domain, integer code and user information.
#pragma once
#include <cstdint>
#include <string>

#include "platform/foundation/Value.h"

namespace platform {

struct Error {
    std::string domain;
    int64_t code = 0;
    Value userInfo;

    bool operator==(const Error&) const = default;
};

}  // namespace platform
