// IOpenInHandler.h — the root listing of the first tab takes files other applications hand over
// (Open-in). Main thread only.
#pragma once
#include <string>

class IOpenInHandler {
public:
    virtual ~IOpenInHandler() = default;
    // `path` is a file inside Documents/Inbox, already checked by the caller. Whether the file is
    // kept: false for one that no screen here would show, which is dropped (the user is told).
    [[nodiscard]] virtual bool handleOpenURL(const std::string& path) = 0;
};
