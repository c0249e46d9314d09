// WiFiShareBase.h — what every Wi-Fi share server holder has: the browsers that have given the
// sharing password (one login token each, process-wide). Thread-safe: request handlers run on the
// server's threads.
#pragma once
#include <cstddef>
#include <string>

#include "Common/Utils/services/GlobalConfig.h"

class WiFiShareBase : public IShareServer {
public:
    // Remembers a browser's login token.
    static void addLoginGuid(const std::string& guid);
    static bool isLoginGuid(const std::string& guid);
    // Forgets every browser login: they must give the password again.
    static void removeAllLoginGuid();
    static size_t loginGuidCount();
};
