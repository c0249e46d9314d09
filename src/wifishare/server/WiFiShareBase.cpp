#include "wifishare/server/WiFiShareBase.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <vector>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/AccessGate.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/settings/LoginPasswordUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/http/NetworkInterfaces.h"

namespace {
constexpr const char* kLogClass = "WiFiShareBase";

// The stored (enciphered) passwords as the login table last saw them, each as a digest: the
// sharing password's (none when there is none) and every locked item's by its table key.
struct StoredPasswords {
    std::optional<size_t> sharing;
    std::map<std::string, size_t> items;
};

struct Logins {
    platform::Mutex mutex;
    // guid -> unlocked paths, in the order they were unlocked; `order` keeps the guids by age.
    std::map<std::string, std::vector<std::string>> table PZ_GUARDED_BY(mutex);
    std::deque<std::string> order PZ_GUARDED_BY(mutex);
    // The passwords when the table was last used, and the settings' change count when they were
    // read: while that count stands, no password can have changed.
    std::optional<StoredPasswords> passwords PZ_GUARDED_BY(mutex);
    uint64_t passwordsSettings PZ_GUARDED_BY(mutex) = 0;
};

Logins& logins() {
    static Logins l;
    return l;
}

StoredPasswords storedPasswords() {
    StoredPasswords now;
    const std::hash<std::string> digest;
    if (auto wifi = platform::UserDefaults::standard().objectForKey(LoginPasswordUtil::kWifiPasswordKey))
        now.sharing = digest(wifi->toJSON());
    if (auto table = FileManagerUtil::getPasswordHashTable())
        for (const auto& [key, value] : *table) now.items.emplace(key, digest(value.toJSON()));
    return now;
}

// Whether a password was set or changed between the two readings: the sharing password in any way
// (also taken off), an item's when it is new or different. A lock that went (its item deleted, or
// unlocked) opened nothing that is still closed, so it changes no one's access.
bool passwordSetOrChanged(const StoredPasswords& before, const StoredPasswords& now) {
    if (before.sharing != now.sharing) return true;
    for (const auto& [key, value] : now.items) {
        auto it = before.items.find(key);
        if (it == before.items.end() || it->second != value) return true;
    }
    return false;
}

// A password set or changed forgets every login: whoever knew the old one gives the new one.
void dropLoginsIfPasswordsChanged(Logins& l) PZ_REQUIRES(l.mutex) {
    // Counted before the passwords are read: a change in between is seen by the next use.
    const uint64_t settings = platform::UserDefaults::standard().changeCount();
    if (l.passwords && l.passwordsSettings == settings) return;
    l.passwordsSettings = settings;
    StoredPasswords now = storedPasswords();
    if (l.passwords && !l.table.empty() && passwordSetOrChanged(*l.passwords, now)) {
        PZ_LOG(kLogClass, "logins", "a password was set or changed: every browser logs in again");
        l.table.clear();
        l.order.clear();
    }
    l.passwords = std::move(now);
}

struct Throttle {
    platform::Mutex mutex;
    struct Entry {
        int failures = 0;
        double blockedUntil = 0;
        double lastFailure = 0;
    };
    std::map<std::string, Entry> entries PZ_GUARDED_BY(mutex);
};

Throttle& throttle() {
    static Throttle t;
    return t;
}

// The run loop's clock: steady, and under a test's virtual clock moved only by the test.
double now(Throttle&) { return platform::RunLoop::now(); }

constexpr size_t kMaxThrottled = 10000;
constexpr double kForgetAfter = 3600;

}  // namespace

WiFiShareBase::~WiFiShareBase() {
    if (webServer_) webServer_->stop();
}

std::optional<std::string> WiFiShareBase::getLocalAddress(const std::string& fragment) {
    for (const auto& a : platform::http::NetworkInterfaces::addresses()) {
        if (a.isIPv6 || a.isLoopback || !a.isUp) continue;
        if (a.interfaceName.find(fragment) == std::string::npos) continue;
        return a.address;
    }
    return std::nullopt;
}

std::optional<std::string> WiFiShareBase::address() const {
    if (webServer_) {
        const std::string& listen = webServer_->listenAddress();
        if (!listen.empty() && listen != "0.0.0.0" && listen != "::") {
            return listen.find(':') != std::string::npos ? "[" + listen + "]" : listen;
        }
    }
    const std::string chosen = platform::UserDefaults::standard().stringForKey(kShareInterfaceKey).value_or("");
    if (!chosen.empty()) {
        if (auto a = platform::http::NetworkInterfaces::firstIPv4Address(chosen)) return a;
    }
    return platform::http::NetworkInterfaces::firstIPv4Address();
}

// ---- Login table ----

void WiFiShareBase::addLoginGuid(const std::string& guid, const std::string& filepath) {
    if (guid.empty()) return;
    auto& l = logins();
    platform::MutexLock lock(l.mutex);
    dropLoginsIfPasswordsChanged(l);
    auto it = l.table.find(guid);
    if (it == l.table.end()) {
        if (l.table.size() >= kMaxLogins && !l.order.empty()) {
            l.table.erase(l.order.front());
            l.order.pop_front();
        }
        it = l.table.emplace(guid, std::vector<std::string>{}).first;
        l.order.push_back(guid);
    }
    auto& paths = it->second;
    if (std::find(paths.begin(), paths.end(), filepath) != paths.end()) return;
    if (paths.size() >= kMaxPathsPerLogin) paths.erase(paths.begin());
    paths.push_back(filepath);
}

bool WiFiShareBase::isLoginGuid(const std::string& guid, const std::string& filepath) {
    if (guid.empty()) return false;
    auto& l = logins();
    platform::MutexLock lock(l.mutex);
    dropLoginsIfPasswordsChanged(l);
    auto it = l.table.find(guid);
    return it != l.table.end() && std::find(it->second.begin(), it->second.end(), filepath) != it->second.end();
}

void WiFiShareBase::removeAllLoginGuid() {
    auto& l = logins();
    platform::MutexLock lock(l.mutex);
    l.table.clear();
    l.order.clear();
}

size_t WiFiShareBase::loginGuidCount() {
    auto& l = logins();
    platform::MutexLock lock(l.mutex);
    return l.table.size();
}

// ---- Access ----

std::string WiFiShareBase::getCurrentPassword(const std::string& relative) {
    std::string trimmed = relative;
    while (!trimmed.empty() && trimmed.front() == '/') trimmed.erase(0, 1);
    while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
    if (trimmed.empty()) return LoginPasswordUtil::getWifiPassword();
    return FileManagerUtil::getFilePassword(FileUtil::documentDirectory() + "/" + trimmed).value_or("");
}

namespace {
std::string trimmedRelative(std::string relative) {
    while (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
    while (!relative.empty() && relative.back() == '/') relative.pop_back();
    return relative;
}
}  // namespace

// Items are looked up by their Documents-relative path as the table names them: asked for every
// request and every folder on the way, a path built and taken apart again each time would cost more
// than the lookup.
bool WiFiShareBase::isPasswordGuarded(const std::string& relative) {
    const std::string trimmed = trimmedRelative(relative);
    if (trimmed.empty()) return LoginPasswordUtil::isWifiPasswordSet();
    return AccessGate::hasOwnLock(FileUtil::documentDirectory() + "/" + trimmed);
}

bool WiFiShareBase::isRightPassword(const std::string& relative, const std::string& given) {
    const std::string trimmed = trimmedRelative(relative);
    if (trimmed.empty()) return LoginPasswordUtil::isWifiPasswordSet() && LoginPasswordUtil::isSameWifiPassword(given);
    return AccessGate::opensOwnLock(FileUtil::documentDirectory() + "/" + trimmed, given);
}

bool WiFiShareBase::isAccessible(const std::string& guid, const std::string& relative) {
    // The sharing password guards the whole page; every other lock is the gate's (each locked
    // folder on the way, the item's own, the local documents' for an archive of the root), opened
    // by what this browser's visit gave the password of.
    if (isPasswordGuarded("") && !isLoginGuid(guid, "")) return false;
    const std::string trimmed = trimmedRelative(relative);
    const std::string documents = FileUtil::documentDirectory();
    if (trimmed.empty() || documents.empty()) return true;
    return AccessGate::mayReach(documents + "/" + trimmed, AccessGate::Opened([guid](const AccessGate::Lock& lock) {
                                    return isLoginGuid(guid, lock);
                                }));
}

// ---- Throttle ----

namespace {
// One record per address and protected item.
std::string throttleKey(const std::string& clientAddress, const std::string& item) {
    return clientAddress + '\n' + trimmedRelative(item);
}
}  // namespace

double WiFiShareBase::passwordRetryDelay(const std::string& clientAddress, const std::string& item) {
    auto& t = throttle();
    platform::MutexLock lock(t.mutex);
    auto it = t.entries.find(throttleKey(clientAddress, item));
    if (it == t.entries.end()) return 0;
    return std::max(0.0, it->second.blockedUntil - now(t));
}

int64_t WiFiShareBase::retryAfterSeconds(double wait) {
    // The wait is the end of the block less the clock, and (t + 30) - t comes out a hair above 30
    // for some values of t (the machine's uptime): that hair is no second more to wait.
    return std::max<int64_t>(1, static_cast<int64_t>(std::ceil(wait - 1e-6)));
}

void WiFiShareBase::recordWrongPassword(const std::string& clientAddress, const std::string& item) {
    auto& t = throttle();
    platform::MutexLock lock(t.mutex);
    const double at = now(t);
    if (t.entries.size() >= kMaxThrottled) {
        std::erase_if(t.entries, [&](const auto& e) { return at - e.second.lastFailure > kForgetAfter; });
        if (t.entries.size() >= kMaxThrottled) t.entries.erase(t.entries.begin());
    }
    auto& e = t.entries[throttleKey(clientAddress, item)];
    if (e.failures > 0 && at - e.lastFailure > kForgetAfter) e = {};
    ++e.failures;
    e.lastFailure = at;
    if (e.failures >= kFreeAttempts) {
        // 30 s after the fifth wrong password, doubling with each further one up to 16 minutes.
        const int extra = std::min(e.failures - kFreeAttempts, 5);
        e.blockedUntil = at + 30.0 * (1 << extra);
        PZ_LOG_WARN(kLogClass, "password", "{} wrong passwords from {}: waiting {} s", e.failures, clientAddress,
                    30 * (1 << extra));
    }
}

void WiFiShareBase::recordRightPassword(const std::string& clientAddress, const std::string& item) {
    auto& t = throttle();
    platform::MutexLock lock(t.mutex);
    t.entries.erase(throttleKey(clientAddress, item));
}

void WiFiShareBase::resetThrottleForTesting() {
    auto& t = throttle();
    platform::MutexLock lock(t.mutex);
    t.entries.clear();
}
