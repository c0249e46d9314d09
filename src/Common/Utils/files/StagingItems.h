// StagingItems.h — the hidden copies that the moves and copies of this process are making on their
// way to their places (FileMoveUtil), each with what it is a copy of and where it goes. Thread-safe.
//
// Such a copy holds what its original holds, under a name of the program's choosing for which no
// lock is stored: the locks of the original stay with the original, and those of the place are
// stored for the place. So while it is on its way it is no item of its folder: the listings leave
// it out, and the lock gate (AccessGate) guards it, and everything in it, by the locks of its
// original and of its place together. A copy is known here from before it is made until it has
// taken its place or gone.
#pragma once
#include <cstdint>
#include <string>

class StagingItems {
public:
    StagingItems() = delete;

    // What a path on its way stands for: the same path in the original, and at the place.
    struct Way {
        std::string source;
        std::string target;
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

    // Whether `path` (absolute) is one of the copies on their way.
    static bool isStagingItem(const std::string& path);
    // Whether `path` is one of them or lies inside one.
    static bool isOnItsWay(const std::string& path);
    // For `path` at or below a copy on its way: what it stands for (`way` may be null); false for
    // any other path.
    static bool wayOf(const std::string& path, Way* way);
};
