// SoftUtil.h — the application's display name, version and bundle identifier. Thread-safe.
#pragma once
#include <string>

class SoftUtil {
public:
    SoftUtil() = delete;

    // The localized display name, else the plain one.
    static std::string title();
    // The short version, else the build version.
    static std::string softVersion();
    // "<title> v<version>".
    static std::string soft_title_version();
    static std::string bundleId();
};
