// Error.h — an error record of domain, integer code and user information. Thread-safe (a value).
//
// Operations that can fail report it as `bool op(..., platform::Error* error = nullptr)`: they
// answer false and, when `error` is not null, fill it. setError() does the null check.
#pragma once
#include <cstdint>
#include <string>

#include "platform/foundation/Value.h"

namespace platform {

struct Error {
    // The domain of errors that carry an errno value as their code.
    static constexpr const char* kPOSIXDomain = "NSPOSIXErrorDomain";

    std::string domain;
    int64_t code = 0;
    Value userInfo;

    // An errno error: the system's text as its description and, when given, the path it concerns
    // (user info "NSLocalizedDescription" and "NSFilePath").
    static Error posix(int code, const std::string& path = {});
    // An error with only a description.
    static Error withDescription(std::string domain, int64_t code, const std::string& description);
    // The "NSLocalizedDescription" text; "" when there is none.
    std::string localizedDescription() const;

    bool operator==(const Error&) const = default;
};

// Fills `*out` when `out` is not null; answers false so that `return setError(error, ...);` reads
// as the failure it reports.
inline bool setError(Error* out, Error error) {
    if (out) *out = std::move(error);
    return false;
}

}  // namespace platform
