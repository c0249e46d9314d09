// StagingItems.h — the hidden copies that the moves and copies of this process are making on their
// way to their places (FileMoveUtil), each with what it is a copy of and where it goes. Thread-safe.
//
// Such a copy holds what its original holds, under a name of the program's choosing for which no
// lock is stored: the locks of the original stay with the original, and those of the place are
// stored for the place. So while it is on its way it is no item of its folder: the listings leave
// it out, and the lock gate (AccessGate) guards it, and everything in it, by the locks of its
// original and of its place together. A copy is known here from before it is made until it has
// taken its place or gone.
//
// A copy that stays where it was made although its move or copy is over (it could not be removed
// after a failure, or a killed writer left it and the launch's clean-up could not take it) is a
// leftover: its record (StagingRecord) keeps it the program's own until it goes, and here it is
// held for the rest of the run. Nothing of the person's is only in it (a move deletes its source
// only once the copy has taken its place), so no listing names it, no password opens it, and no
// walk that copies, zips, hands out or measures a folder's contents takes it along. A rename of a
// folder that holds one moves its hold to the new place (FileMoveUtil), as its record goes along.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class StagingItems {
public:
    StagingItems() = delete;

    // What a path on its way stands for: the same path in the original, and at the place; for a
    // path at or below a leftover, neither (both empty) and `leftover` true.
    struct Way {
        std::string source;
        std::string target;
        bool leftover = false;
    };

    // One copy on its way, from the registration's construction to its destruction.
    class Registration {
    public:
        Registration(const std::string& staging, const std::string& source, const std::string& target);
        ~Registration();
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

    private:
        uint64_t id_;
    };

    // Holds the copy at `staging` (absolute) as a leftover until the program ends, or until it is let
    // go; false when it was held already.
    static bool holdLeftover(const std::string& staging);
    // Lets go of the leftover held at `staging`: it is elsewhere now, held there.
    static void releaseLeftover(const std::string& staging);
    // The leftovers held at or below `folder` (absolute).
    static std::vector<std::string> leftoversAt(const std::string& folder);

    // Whether `path` (absolute) is one of the copies on their way, leftovers included.
    static bool isStagingItem(const std::string& path);
    // Whether `path` is one of them or lies inside one.
    static bool isOnItsWay(const std::string& path);
    // For `path` at or below a copy on its way: what it stands for (`way` may be null); false for
    // any other path.
    static bool wayOf(const std::string& path, Way* way);
};
