// IApplicationDelegate.h — what code below the application shell asks of the application
// delegate. Main thread only, except where an operation says otherwise.
#pragma once
#include <cstdint>

// The delegate derives from it; each switch answers the product's default until the delegate
// overrides it.
class IApplicationDelegate {
public:
    virtual ~IApplicationDelegate() = default;
    // Whether every archive type the readers know is offered, not only zip and rar.
    virtual bool isExtractAllSupportedArchive() const { return false; }

    // The share server's port when the program names none.
    static constexpr int64_t kHttpServerPort = 41491;
    // The port the share server listens on.
    virtual int64_t httpServerPort() const { return kHttpServerPort; }
};
