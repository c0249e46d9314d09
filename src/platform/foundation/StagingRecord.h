// StagingRecord.h — the record, kept in the container, that the program itself is making a
// temporary item among the user's files (a copy on its way to its place), so that what a killed
// writer left there can be told from what a user keeps. Thread-safe (no shared state); one object
// belongs to one thread.
//
// Any name in Documents may be a user's: the album form, a rename, the web page's new folders and
// uploads, an extraction or a paste can give an album or a file any name at all, also one that
// looks like a temporary name. So a leftover is known by its record alone, never by its name. A
// writer records the item before it makes it and holds the record (flock) for as long as it
// works on the item, in whatever process; once it has put the item in its place or removed it,
// the record goes. What removeLeftovers() finds recorded and no longer held was left by a writer
// that was killed, and only that is taken.
//
// A record goes only once its item is gone: a clean-up that cannot remove the item (a read-only
// or immutable file, a refusal of any kind) keeps the record, and so does one that cannot look at
// the item's place, or finds no item where the store (the file system) that held it is not mounted
// where it was at that launch (the item comes back with it): an empty mount point, even one of the
// same disk, is not the store (StorePlace). A store mounted at another place at that launch is
// looked at there, for the item is there too.
// Until then the record is what tells the item from a user's. So a writer that cannot record an
// item among the user's files must not make it: a leftover nobody recorded would be a user's item
// to every listing and every reader.
//
// A leftover is known by its path, so a folder that holds one is renamed with its records carried
// along (Carried): the leftover then stays recorded wherever the folder goes, at every moment.
//
// On disk a record is a file of Library/"Staging Records" holding the item's absolute path and a
// NUL byte (no path holds one: a record cut short by a crash has none and is dropped, its item
// left alone), then the device number of the file system that held the item's folder, in decimal,
// and a NUL byte, then the store that held it (StorePlace's text) and a NUL byte. A record of an
// older writer without the store tells an absent store by the device alone, and one without either
// counts its item gone when it is not found. It is written under a hidden temporary name, locked, and only then given
// its name, so that no record is ever seen unheld while its writer lives.
//
//     platform::StagingRecord record(staging);       // before the item exists
//     makeAndFill(staging);
//     claim(staging, target);                        // the record goes with the object
#pragma once
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/FileDescriptor.h"

namespace platform {

class StagingRecord {
public:
    // Records that this writer is about to make `item` (an absolute path where nothing is yet).
    // Without an open container, or when the record cannot be written, nothing is recorded
    // (isRecorded() false; the reason logged, and in error() when the record could not be
    // written): the item is then never taken for a leftover, and must not be made among the
    // user's files.
    explicit StagingRecord(const std::filesystem::path& item);
    // Drops the record: by now the item is in its place or removed.
    ~StagingRecord();
    StagingRecord(const StagingRecord&) = delete;
    StagingRecord& operator=(const StagingRecord&) = delete;

    bool isRecorded() const { return fd_.valid(); }
    // Why the record could not be written (an errno error naming the records' folder: ENOSPC for a
    // full disk, EROFS or EPERM for one that refuses writes); no error when it was, or when no
    // container is open.
    const Error& error() const { return error_; }

    // Lets go of the record and leaves it: the item could not be removed. No longer held, it is
    // taken for a killed writer's, so that the next launch's clean-up removes the item.
    void leaveForCleanUp();

    // For every record no writer holds any more (its writer was killed): when its item is still
    // there, `remove` is asked to take it (it may refuse one whose name it does not make, or one a
    // writer of an older kind still holds). The record goes once its item is gone, as looked at
    // after the removal, whatever `remove` answered; it stays, to be tried again at the next
    // launch, while the item is there, while its place cannot be looked at, or while the store
    // that held it is not where it was (not mounted), and `kept` (when given) is told of each such
    // item. Where that store stands mounted at another place, the item is looked for there, taken
    // there as at its own place, and told of there too when it stays. Records cut short go too.
    // Answers how many items went.
    static size_t removeLeftovers(const std::function<bool(const std::filesystem::path& item)>& remove,
                                  const std::function<void(const std::filesystem::path& item)>& kept = {});

    // The folder of the records in the open container; empty when none is open.
    static std::filesystem::path folder();

    // The records of the items at or below a folder that is renamed, carried over the rename that
    // this object brackets, so that a kill at any moment leaves each item recorded where it is. Made
    // before the rename, it holds the records of those items that no writer holds (the leftovers)
    // and records each item again at its place below the new name, held too: until the rename, the
    // new record names a place where nothing is, and after it the old one does, which a clean-up
    // drops. Once the rename stood, stood() drops the old records and lets go of the new ones, for
    // the clean-up of a later launch; without it, its end drops the new ones.
    // What cannot go along makes isCarried() false, with nothing carried, and then the folder must
    // stay where it is: a record below it that a writer holds (an item being made there right now,
    // which its writer knows by its path; EBUSY), or a new record that cannot be written.
    class Carried {
    public:
        Carried(const std::filesystem::path& from, const std::filesystem::path& to);
        ~Carried();
        Carried(const Carried&) = delete;
        Carried& operator=(const Carried&) = delete;

        bool isCarried() const { return error_.code == 0; }
        // Why not.
        const Error& error() const { return error_; }
        // The rename stood.
        void stood();

    private:
        struct Record {
            std::filesystem::path path;
            FileDescriptor fd;
        };
        std::vector<Record> old_, new_;
        Error error_;
        bool stood_ = false;
    };

private:
    std::filesystem::path record_;
    FileDescriptor fd_;
    Error error_;
};

}  // namespace platform
