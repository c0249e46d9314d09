// FileShareUtil.h — the sharing preference: whether the Wi-Fi share server starts with the
// application ("AutomaticallyOpenShare", on when unset).
#pragma once

class FileShareUtil {
public:
    FileShareUtil() = delete;

    static constexpr const char* kAutomaticallyOpenShareKey = "AutomaticallyOpenShare";

    static bool isAutomaticallyOpenShare();
    static void setAutomaticallyOpenShare(bool on);
};
