// LockCarryingMove.h — a file made of a person's items (a zip of a selection) put into a folder
// under a free name, never reachable there without the locks of what it holds. Its name is claimed
// before the file is made: the locks of the items (and of everything inside them) that the
// folder's own do not give it are stored for that name then (AccessGate::carryLocksOfAll), so a
// file whose locks cannot go with it is never made; a name taken meanwhile means the next free
// one, its locks stored first. A claim that was not used is given back when the mover goes.
// Thread-safe (one mover for one file, on one thread).
#pragma once
#include <string>
#include <vector>

#include "platform/foundation/Error.h"

class LockCarryingMove {
public:
    LockCarryingMove(std::vector<std::string> items, std::string folder, std::string name);
    ~LockCarryingMove();
    LockCarryingMove(const LockCarryingMove&) = delete;
    LockCarryingMove& operator=(const LockCarryingMove&) = delete;

    // Claims `name` in the folder, or the first free name after it, for the file about to be made:
    // false, with why (AccessGate's error), when the locks of the items cannot go with it; nothing
    // may then be made.
    [[nodiscard]] bool claim(platform::Error* error = nullptr);
    // Moves the file made at `path` into the folder under the name claimed or, when that was taken
    // meanwhile, the next free one, its locks stored before it goes there; the path it went to, ""
    // (and `error`) when it could not go.
    [[nodiscard]] std::string place(const std::string& path, platform::Error* error = nullptr);

private:
    std::vector<std::string> items_;
    std::string folder_;
    std::string name_;
    std::vector<std::string> claimed_;  // the names the locks were stored for
};
