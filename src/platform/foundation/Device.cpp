/*
 * Holds one process-wide record of device facts, filled with defaults on first use and read or
 * replaced one field at a time. The public getters and setters pass a member pointer to the get
 * and set templates, which take gMutex, reach the record through facts() and copy a value out or
 * move one in. No reference to the record leaves the lock, so callers work on their own copies.
 */
#include "platform/foundation/Device.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/foundation/Mutex.h"

namespace platform {
namespace {

std::string machineTimeZone() {
    // An unset or empty TZ falls through to the system files. A leading colon is dropped, so
    // ":Europe/Paris" gives "Europe/Paris".
    if (const char* tz = std::getenv("TZ"); tz && *tz) return *tz == ':' ? tz + 1 : tz;
    std::error_code ec;
    auto target = std::filesystem::read_symlink("/etc/localtime", ec);
    if (!ec) {
        std::string s = target.string();
        auto pos = s.find("zoneinfo/");
        // The 9 is the length of "zoneinfo/": a link to "/usr/share/zoneinfo/Europe/Paris" yields
        // "Europe/Paris". A target without that part moves on to /etc/timezone.
        if (pos != std::string::npos) return s.substr(pos + 9);
    }
    std::ifstream in("/etc/timezone");
    std::string name;
    if (in >> name) return name;
    return "UTC";
}

struct Facts {
    std::vector<std::string> languages{"en"};
    std::string locale = "en_US";
    std::string timeZone = machineTimeZone();
    UserInterfaceIdiom idiom = UserInterfaceIdiom::Phone;
    std::string systemVersion = "9.0";
    ScreenSize screen{375, 667};
    double scale = 2.0;
    bool idleTimerDisabled = false;
};

Mutex gMutex;
Facts& facts() PZ_REQUIRES(gMutex) {
    // Built on the first call, which is when the machine's time zone is looked up, and never
    // deleted, so it stays usable while other static objects are destroyed at exit.
    static Facts* f = new Facts;
    return *f;
}

template <class T>
T get(T Facts::*field) {
    MutexLock lock(gMutex);
    return facts().*field;
}

template <class T>
void set(T Facts::*field, T value) {
    MutexLock lock(gMutex);
    facts().*field = std::move(value);
}

}  // namespace

std::string Device::language() {
    auto languages = preferredLanguages();
    // An empty list can be set, and front() on it would be undefined, hence the fallback.
    return languages.empty() ? "en" : languages.front();
}
std::vector<std::string> Device::preferredLanguages() { return get(&Facts::languages); }
void Device::setPreferredLanguages(std::vector<std::string> l) { set(&Facts::languages, std::move(l)); }
std::string Device::localeIdentifier() { return get(&Facts::locale); }
void Device::setLocaleIdentifier(std::string id) { set(&Facts::locale, std::move(id)); }
std::string Device::timeZoneName() { return get(&Facts::timeZone); }
void Device::setTimeZoneName(std::string name) { set(&Facts::timeZone, std::move(name)); }
UserInterfaceIdiom Device::idiom() { return get(&Facts::idiom); }
void Device::setIdiom(UserInterfaceIdiom idiom) { set(&Facts::idiom, idiom); }
std::string Device::systemVersion() { return get(&Facts::systemVersion); }
void Device::setSystemVersion(std::string v) { set(&Facts::systemVersion, std::move(v)); }
ScreenSize Device::screenSize() { return get(&Facts::screen); }
void Device::setScreenSize(ScreenSize size) { set(&Facts::screen, size); }
double Device::screenScale() { return get(&Facts::scale); }
void Device::setScreenScale(double scale) { set(&Facts::scale, scale); }
// With the defaults, 375 x 667 points at scale 2.0 give 750 x 1334.
ScreenSize Device::screenPixels() {
    const ScreenSize points = screenSize();
    const double scale = screenScale();
    return {points.width * scale, points.height * scale};
}
bool Device::isIdleTimerDisabled() { return get(&Facts::idleTimerDisabled); }
void Device::setIdleTimerDisabled(bool disabled) { set(&Facts::idleTimerDisabled, disabled); }

void Device::reset() {
    MutexLock lock(gMutex);
    // Building a new Facts runs machineTimeZone() again, so a TZ changed since the first use takes
    // effect here.
    facts() = Facts{};
}

}  // namespace platform
