#include "wifishare/server/WiFiShareBase.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <vector>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/settings/LoginPasswordUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/http/NetworkInterfaces.h"

namespace {
constexpr const char* kLogClass = "WiFiShareBase";

struct Logins {
    platform::Mutex mutex;
    // guid -> unlocked paths, in the order they were unlocked; `order` keeps the guids by age.
    std::map<std::string, std::vector<std::string>> table PZ_GUARDED_BY(mutex);
    std::deque<std::string> order PZ_GUARDED_BY(mutex);
    // A digest of every stored password when the table was last used, and the settings' change
    // count when it was taken: while that count stands, no password can have changed.
    std::optional<size_t> passwordsDigest PZ_GUARDED_BY(mutex);
    uint64_t digestSettings PZ_GUARDED_BY(mutex) = 0;
};

Logins& logins() {
    static Logins l;
    return l;
}

// The stored (enciphered) passwords as they stand now: any change of the sharing password or of
// an item's password changes it.
size_t passwordsDigest() {
    std::string text;
    if (auto wifi = platform::UserDefaults::standard().objectForKey(LoginPasswordUtil::kWifiPasswordKey))
        text += wifi->toJSON();
    text += '\n';
    if (auto table = FileManagerUtil::getPasswordHashTable()) text += platform::Value(*table).toJSON();
    return std::hash<std::string>{}(text);
}

// A change of any password forgets every login.
void dropLoginsIfPasswordsChanged(Logins& l) PZ_REQUIRES(l.mutex) {
    // Counted before the digest is taken: a change in between is seen by the next use.
    const uint64_t settings = platform::UserDefaults::standard().changeCount();
    if (l.passwordsDigest && l.digestSettings == settings) return;
    l.digestSettings = settings;
    const size_t digest = passwordsDigest();
    if (l.passwordsDigest && *l.passwordsDigest != digest && !l.table.empty()) {
        PZ_LOG(kLogClass, "logins", "a password changed: every browser logs in again");
        l.table.clear();
        l.order.clear();
    }
    l.passwordsDigest = digest;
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
    return FileManagerUtil::isPasswordItem("/" + trimmed);
}

bool WiFiShareBase::isRightPassword(const std::string& relative, const std::string& given) {
    const std::string trimmed = trimmedRelative(relative);
    if (trimmed.empty()) return LoginPasswordUtil::isWifiPasswordSet() && LoginPasswordUtil::isSameWifiPassword(given);
    const std::string key = "/" + trimmed;
    return FileManagerUtil::isPasswordItem(key) && FileManagerUtil::isSamePasswordItem(key, given);
}

bool WiFiShareBase::isAccessible(const std::string& guid, const std::string& relative) {
    std::string prefix;
    size_t start = 0;
    for (;;) {
        if (isPasswordGuarded(prefix) && !isLoginGuid(guid, prefix)) return false;
        while (start < relative.size() && relative[start] == '/') ++start;
        if (start >= relative.size()) return true;
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        prefix += "/" + relative.substr(start, end - start);
        start = end;
    }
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
