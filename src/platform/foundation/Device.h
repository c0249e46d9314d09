// Device.h — facts of the device that the application reads and tests pin: language and locale,
// time zone, idiom, system version, screen size and scale, and the idle-timer flag. Thread-safe (one lock).
#pragma once
#include <string>
#include <vector>

namespace platform {

enum class UserInterfaceIdiom { Phone, Pad };

struct ScreenSize {
    double width = 0;
    double height = 0;
    bool operator==(const ScreenSize&) const = default;
};

class Device {
public:
    Device() = delete;

    // "en" unless set; the first of preferredLanguages().
    static std::string language();
    static std::vector<std::string> preferredLanguages();
    static void setPreferredLanguages(std::vector<std::string> languages);
    // A locale identifier such as "en_US".
    static std::string localeIdentifier();
    static void setLocaleIdentifier(std::string id);
    // An Olson time-zone name; the machine's own unless set.
    static std::string timeZoneName();
    static void setTimeZoneName(std::string name);

    static UserInterfaceIdiom idiom();
    static void setIdiom(UserInterfaceIdiom idiom);
    static std::string systemVersion();
    static void setSystemVersion(std::string version);
    // Points, portrait: 375 x 667 unless set.
    static ScreenSize screenSize();
    static void setScreenSize(ScreenSize size);
    static double screenScale();
    static void setScreenScale(double scale);
    // The screen's size in pixels: its points times its scale.
    static ScreenSize screenPixels();

    // Whether the device is kept from dimming and locking (the application's idle-timer switch).
    static bool isIdleTimerDisabled();
    static void setIdleTimerDisabled(bool disabled);

    // Back to the defaults above (tests).
    static void reset();
};

}  // namespace platform
