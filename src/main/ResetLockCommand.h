// ResetLockCommand.h — the --reset-lock command: the owner's way back in when the lock cannot be
// opened (a forgotten password, a damaged cipher key or stored value). After confirmation it
// removes the stored lock password and automatic login of the open container, and moves a damaged
// cipher key file aside so that a new key can be made. Item passwords and the Wi-Fi password stay.
#pragma once
#include <istream>
#include <ostream>

class ResetLockCommand {
public:
    ResetLockCommand() = delete;

    // Asks on `in` (a line: y or yes confirms); 0 when reset or nothing was stored, 1 when the
    // owner declined or the settings could not be written.
    static int run(std::istream& in, std::ostream& out, std::ostream& err);
};
