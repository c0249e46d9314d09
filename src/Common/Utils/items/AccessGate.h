// AccessGate.h — the one question every place that lists, reads, draws, copies or serves a file of
// a person's asks before it touches it: which locks guard it, and whether the one asking has opened
// them. Thread-safe.
//
// The locks, and what each guards:
//  - an item's password (a file, a folder, an album): the item, and everything below a folder;
//  - the local documents' password: the archives lying directly in Documents, which the album list
//    shows as one entry ("Documents"), locked as a whole;
//  - a copy taken out of something guarded: an archive's entry copied into the temporary folder to
//    be shown or edited is guarded by every lock of its archive, registered when the copy is made
//    (guardCopies);
//  - a copy on its way: what a move or copy makes before it takes its place (StagingItems) is
//    guarded by the locks of its source and of that place, and is listed to nobody; one left
//    behind where it was made (a leftover) is reached by nobody;
//  - the application lock: it covers the device's screens as a whole while it is on (the lock
//    screen lies over the window, and neither a finger nor the console reaches behind it); the
//    sharing page answers to the sharing password instead. Neither names a file, so neither is
//    among the locks of one.
// A lock is named by the Documents-relative item whose password it is ("/.Trip", "/Papers/M",
// "/PhotoZelto_Local_Document"), as the password table names it.
//
// An item is asked about where it really lies: another program on the device may make a link in
// Documents (".L" leading to the locked album ".A"), and what is read through it is what the place
// it leads to holds. The gate follows every link on the way once, for every question below: a link
// is guarded by the locks of its place (the place's own lock is the link's own, which it shows and
// asks when opened) as well as by those on the way to its name.
//
// So is an item that a store ignoring case finds by another spelling (a FAT disk finds the album
// ".A" by "/.a", the archive "A.zip" by "a.ZIP"): its locks are asked by the name its folder lists
// (ListedSpelling), whatever spelling the request, the console or a record used. An item found
// under a name no listed name can be matched to is reached by nobody.
//
// Who asks says what they opened (Opened): a screen showing a folder opened every lock on the way
// to it (each asked its password before it showed), the local documents' list their lock too, a
// browser of the page the locks its visit gave the passwords of, the album list and a picker
// nothing. A cover, a link, a copy or a zip reads one file on behalf of another: it reaches only
// what the one it stands for may reach. The password table itself is FileManagerUtil's; every
// other file asks here.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"

class AccessGate {
public:
    AccessGate() = delete;

    using Lock = std::string;

    // The locks an asker has opened.
    class Opened {
    public:
        // None: the album list, a picker, whoever has given no password.
        Opened() = default;
        // Those a question answers yes to (a browser of the page: the locks its visit opened).
        explicit Opened(std::function<bool(const Lock&)> has) : has_(std::move(has)) {}
        // What a screen showing `folder` opened to get there: every lock on the way to it, the
        // folder's own among them.
        static Opened wayTo(const std::string& folder);
        // The same and `lock` too (the local documents' list, a picker given their password).
        Opened with(const Lock& lock) const;
        bool has(const Lock& lock) const;

    private:
        std::vector<Lock> locks_;
        std::function<bool(const Lock&)> has_;
    };

    // The lock of the local documents.
    static Lock localDocumentsLock();

    // Every lock that guards the item at `path` (absolute), outermost first: the local documents'
    // for an archive in the root of Documents, each locked folder on the way to it, its own; for a
    // copy taken out of something guarded, the locks of what it came from. None for an item no
    // lock guards.
    static std::vector<Lock> locksOn(const std::string& path);
    // Whether the one who opened `opened` may reach the item at `path` now (read it, draw it, copy
    // it, serve it): every lock on it is opened.
    static bool mayReach(const std::string& path, const Opened& opened = {});
    // Whether the item may be listed (named, shown locked) to the one who opened `opened`: every
    // lock on it but its own is opened. A locked album or folder is listed and asks its password
    // when it is opened; the archives of locked local documents are not listed at all.
    static bool mayList(const std::string& path, const Opened& opened = {});
    // Whether the item has a password of its own (it shows as locked, and asks it when opened). A
    // copy on its way has one that no password opens while any lock guards it.
    static bool hasOwnLock(const std::string& path);
    // The same for an item known to lie at its real place: no link on its way below Documents and
    // none itself (an item of a folder resolved without following links, looked at without
    // following it). Its way is not looked at again, which a listing of many items would ask of
    // each of them.
    static bool hasOwnLockAtItsPlace(const std::string& path);
    // Whether `given` opens the item's own lock: its password, for an item locked by one of its
    // own. Nothing opens the lock of a copy on its way, which has no password of its own.
    static bool opensOwnLock(const std::string& path, const std::string& given);
    // The locks whose passwords must be given before an action takes the item at `path` with
    // everything in it (opens, copies, moves, zips, extracts it), beyond those of `opened`, outermost
    // first: every lock on it, and those of the locked items inside it, where they really lie.
    static std::vector<Lock> locksToGive(const std::string& path, const Opened& opened = {});
    // The locked items at or below the item at `path` (absolute), as absolute paths: those whose
    // passwords an action on the item itself must be given (a deletion, which takes a link as itself
    // and not what it leads to). They are asked of the item as its folder lists it: a store that
    // ignores case finds it by other spellings too. An item nobody can name answers itself.
    static std::vector<std::string> lockedItemsWithin(const std::string& path);
    // Whether the local documents are locked.
    static bool areLocalDocumentsLocked();
    // The innermost locked folder of Documents that holds the item at `path` (or what it is a copy
    // of), absolute; "" when none does.
    static std::string lockedFolderHolding(const std::string& path);

    // Everything below `folder` (a folder of the temporary folder the program made to hold a copy
    // out of `source`) is guarded by the locks of `source`, until forgotten; the copy's own folder
    // is emptied at the next launch, and the record goes with the program.
    static void guardCopies(const std::string& folder, const std::string& source);
    static void forgetCopies(const std::string& folder);

    // A file is about to be made at `made` of what lies at `sources` (a copy, a zip): the locks on
    // the sources that do not guard the place of `made` already go with it, as a password of its
    // own, stored before anything is written there. False, with why, when they cannot (two of
    // them with different passwords, or the settings cannot be written): nothing may then be made.
    // With no such lock, nothing is stored. The place of an archive made in the root of Documents
    // is among the local documents: their lock guards it there.
    [[nodiscard]] static bool carryLocks(const std::vector<std::string>& sources, const std::string& made,
                                         platform::Error* error = nullptr);
    // The same for a file that holds everything at and below `sources` (a zip of folders): the
    // locks of the items inside them go with it too. The local documents' entry among the sources
    // holds the archives of the root: each one's locks go with it (a zip of the entry is locked as
    // its locked archives are, or is not made when their passwords differ).
    [[nodiscard]] static bool carryLocksOfAll(const std::vector<std::string>& sources, const std::string& made,
                                              platform::Error* error = nullptr);
    // The domain and code of a copy whose locks cannot go with it; the description says why.
    static constexpr const char* kErrorDomain = "AccessGate";
    static constexpr int64_t kLocksNotCarried = 1;
};
