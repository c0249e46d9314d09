/*
 * Removes the stored lock password and automatic login, and moves a damaged cipher key file aside,
 * once the user has agreed. What is stored is read once at the start, and the list shown, the
 * early exit and the handling of the key all rest on that reading. The status is 0 after a reset
 * or when there is nothing to reset, and 1 when the user declines or a step fails.
 */
#include "main/ResetLockCommand.h"
#include "platform/foundation/Ascii.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include "Common/Utils/data/PasswordCipherUtil.h"
#include "Common/Utils/settings/LoginPasswordUtil.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/FileAside.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kLogClass = "ResetLockCommand";

// End of input counts as no. White space is dropped wherever it stands, so " Yes" and a line
// ending in a carriage return are both accepted.
bool confirmed(std::istream& in) {
    std::string answer;
    if (!std::getline(in, answer)) return false;
    std::erase_if(answer, [](unsigned char c) { return std::isspace(c) != 0; });
    answer = platform::Ascii::lowered(answer);
    return answer == "y" || answer == "yes";
}

}  // namespace

int ResetLockCommand::run(std::istream& in, std::ostream& out, std::ostream& err) {
    auto& defaults = platform::UserDefaults::standard();
    const bool lockPassword = LoginPasswordUtil::isLocalPasswordSet();
    // Presence alone counts, whatever value is stored under the key.
    const bool autoLogin = defaults.objectForKey(LoginPasswordUtil::kAutoLoginKey).has_value();
    const auto keyState = PasswordCipherUtil::keyState();
    const bool damagedKey = keyState == PasswordCipherUtil::KeyState::Damaged;
    const fs::path keyFile = PasswordCipherUtil::keyFilePath();
    const std::string home = platform::Container::home().string();

    // An unreadable key file is not in itself a reason to reset; it is only mentioned below when
    // something else is to be removed.
    if (!lockPassword && !autoLogin && !damagedKey) {
        out << "No lock password and no automatic login are stored in " << home << ": nothing to reset." << std::endl;
        return 0;
    }
    out << "Resetting the lock of " << home << " removes:\n";
    if (lockPassword) {
        const std::string why = LoginPasswordUtil::unreadableReason(LoginPasswordUtil::kLocalPasswordKey);
        out << "  - the lock password" << (why.empty() ? "" : " (it cannot be read: " + why + ")") << "\n";
    }
    if (autoLogin) out << "  - automatic login\n";
    if (damagedKey)
        out << "  - the damaged cipher key file " << keyFile.string()
            << " (kept aside as cipher.key.damaged-<time>; a new key is made, and the passwords enciphered with the "
               "old one stay unreadable)\n";
    if (keyState == PasswordCipherUtil::KeyState::Unreadable)
        out << "  (" << PasswordCipherUtil::describeKeyState(keyState)
            << ": passwords stored from now on need it readable again)\n";
    out << "Quit the application first. Reset the lock? [y/N] " << std::flush;
    if (!confirmed(in)) {
        out << "Nothing changed." << std::endl;
        return 1;
    }

    LoginPasswordUtil::removePassword(LoginPasswordUtil::kLocalPasswordKey);
    defaults.removeObjectForKey(LoginPasswordUtil::kAutoLoginKey);
    // Written before the key file is touched: if this fails, the command ends with the key still
    // in its place.
    if (!defaults.synchronize()) {
        err << "photozelto: cannot write the settings in " << home << std::endl;
        return 1;
    }
    if (damagedKey) {
        // A key kept aside by an earlier reset in the same second is never replaced.
        fs::path aside;
        platform::Error error;
        // The settings are already written by now, so a failure leaves only the key file to deal
        // with; a further run finds it damaged and offers the reset again.
        if (!platform::FileAside::keep(keyFile, ".damaged", platform::Date::now(), &aside, &error)) {
            err << "photozelto: cannot move " << keyFile.string() << " aside: " << error.localizedDescription()
                << std::endl;
            return 1;
        }
        out << "The damaged key file is now " << aside.string() << ".\n";
    }
    PZ_LOG(kLogClass, __func__, "lockPassword={} autoLogin={} damagedKey={}", lockPassword, autoLogin, damagedKey);
    out << "The lock is reset: the application opens without a lock password; set a new one in Settings, "
           "Authentication."
        << std::endl;
    return 0;
}
