// WiFiShareBase.h — what every Wi-Fi share server holder has: the HTTP server object, the address
// to show to the user, and the process-wide access state of the web interface:
//
// - the login table: for each browser identifier (guid), the Documents-relative paths ("" for the
//   root, behind the sharing password) it has unlocked by giving their password. Lists hold no
//   duplicates and are bounded, and so is the number of browsers; the whole table is emptied when
//   the application goes to the background and whenever a password (the sharing password or an
//   item's) is set or changed, so a new password always has to be given again. A lock that goes
//   with its item, or is taken off, leaves the table as it is: it changes no one's access;
// - isAccessible: the one check every request that reads or changes an item passes;
// - the throttle of wrong passwords, per client address (a browser can change its guid at will)
//   and per protected item: a right password clears the record of the item it opened and nothing
//   else, so opening one album never buys more guesses at another.
//
// The class-level state is thread-safe (the server's threads use it); the holder itself is made,
// started and stopped on the main thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Common/Utils/services/GlobalConfig.h"
#include "platform/http/HTTPServer.h"

class WiFiShareBase : public IShareServer {
public:
    static constexpr size_t kMaxPathsPerLogin = 256;
    static constexpr size_t kMaxLogins = 4096;
    // Wrong passwords for one item from one address before it must wait.
    static constexpr int kFreeAttempts = 5;
    // The interface whose address the Sharing screen shows ("" or unset: the first one that is up).
    static constexpr const char* kShareInterfaceKey = "SystemShareInterface";

    WiFiShareBase() = default;
    ~WiFiShareBase() override;

    // Hooks that the holders fill; nothing in the base.
    virtual void initHttpServer() {}
    void startHttpServer() override {}
    void stopHttpServer() override {}
    bool isRunning() const override { return webServer_ && webServer_->isRunning(); }
    // Why the last start did not serve, in the user's words; "" once it serves (or before any start).
    const std::string& startFailure() const { return startFailure_; }
    // The same as the server gave it ("the address or port is not available"), for the program's
    // own line on standard error; "" once it serves (or before any start).
    const std::string& startError() const { return startError_; }

    platform::http::HTTPServer* webServer() const { return webServer_.get(); }

    // The IPv4 address of the first interface that is up, not a loopback and whose name contains
    // `fragment`; none when there is none.
    static std::optional<std::string> getLocalAddress(const std::string& fragment);
    // The address to type into a browser: the address the server listens on when it is one; else
    // the address of the chosen interface (kShareInterfaceKey); else the first non-loopback IPv4
    // address of an interface that is up; none when the machine has none.
    std::optional<std::string> address() const;

    // ---- Login table ----
    // Records that `guid` unlocked `filepath`; nothing for an empty guid.
    static void addLoginGuid(const std::string& guid, const std::string& filepath);
    static bool isLoginGuid(const std::string& guid, const std::string& filepath);
    static void removeAllLoginGuid();
    static size_t loginGuidCount();

    // ---- Access ----
    // The password that guards a Documents-relative path: the sharing password for "" and the
    // item's own password otherwise; "" when none. Ask isPasswordGuarded and isRightPassword to
    // decide access: this text is "" for a sharing password that cannot be read.
    static std::string getCurrentPassword(const std::string& relative);
    // Whether a password guards the path: one is stored for it, readable or not.
    static bool isPasswordGuarded(const std::string& relative);
    // Whether `given` opens the path's password; a stored password that cannot be read (damaged,
    // enciphered under another key, not a text) is opened by nothing, its stored text included.
    static bool isRightPassword(const std::string& relative, const std::string& given);
    // Whether the browser `guid` may read or change the item at the Documents-relative path: the
    // sharing password, then every lock the gate knows on it (AccessGate: each locked item on the
    // way down to the item itself, the local documents' for an archive in the root), must be
    // unlocked for it. `relative` must be the item's real place (resolveUnder).
    static bool isAccessible(const std::string& guid, const std::string& relative);

    // ---- Wrong-password throttle (per client address and protected item) ----
    // `item` is the Documents-relative path the password guards ("" for the sharing password).
    // Seconds the address must still wait before a password for the item is checked; 0 when none.
    static double passwordRetryDelay(const std::string& clientAddress, const std::string& item);
    // The wait as a Retry-After value: whole seconds, rounded up, at least 1.
    static int64_t retryAfterSeconds(double wait);
    static void recordWrongPassword(const std::string& clientAddress, const std::string& item);
    // Clears the record of that item for the address; the records of other items stay.
    static void recordRightPassword(const std::string& clientAddress, const std::string& item);
    static void resetThrottleForTesting();

protected:
    std::unique_ptr<platform::http::HTTPServer> webServer_;
    std::string startFailure_;  // main thread
    std::string startError_;    // main thread
};
