// ApplicationUtil.h — small tests of the screen and of the running system's version that the
// picture lookup and many screens ask. Thread-safe.
#pragma once
#include <string>

class ApplicationUtil {
public:
    ApplicationUtil() = delete;

    // Whether the main screen's scale is exactly 2 (respectively 3).
    static bool isRetinaScreen();
    static bool isRetina3Screen();

    // Whether the system version is, in numeric order, not below 5.0 (6.0, 7.0, 8.0): "7.0" is
    // after 7, and "10.0" is after 8.
    static bool isSystemVersionAfter5();
    static bool isSystemVersionAfter6();
    static bool isSystemVersionAfter7();
    static bool isSystemVersionAfter8();

    // Whether the status bar is in one of the two landscape orientations.
    static bool isLandscape();

    // Compares two dotted version texts part by part as numbers ("10.0" > "8.0"); missing parts
    // count as 0. Negative, zero or positive like strcmp.
    static int compareVersions(const std::string& a, const std::string& b);
};
