// ArchiveEntryWriter.h — the one place where archive entries become files, folders and links on
// disk. Every archive reader writes through it, and no other code creates extracted items.
//
// What it guarantees, whatever the archive holds:
// - names are cleaned first (cleanName): leading "/" are dropped, "." and empty components vanish;
//   a name with NUL or a ".." component, an empty one, or one past the length and depth caps is
//   refused and nothing is written for it (the rule of SafePath::components). Only "/" separates
//   folders: a backslash is a character of a name, as on this system, and so is a leading letter
//   and colon ("b:roll"). A reader whose archive says that a name comes from a system that writes
//   "\" between folders and a drive before them (a zip entry made on MS-DOS, OS/2 or Windows, a rar
//   entry made on Windows) reads it so first (fromDriveSystem: "C:\a\b" is "/a/b"), before it
//   lists or cleans the name;
// - every item is created relative to the destination folder's descriptor, walking folders with
//   O_NOFOLLOW (SafePath's descriptor walks) and creating files with O_CREAT|O_EXCL|O_NOFOLLOW, so
//   nothing is ever written through a link (not even one planted by an earlier entry of the same
//   archive). An existing file or link at the name is replaced (removed, never followed), unless
//   this writer made it: an extraction never replaces what it wrote itself, so a second entry of
//   one name (or a file whose name a folder took) gets the next free name ("a 2.jpg"). An existing
//   folder is kept, and takes the entries below it;
// - a link is made only when its target stays inside the destination; otherwise a plain file holds
//   the target's text (containLinks applies the same rule to an extracted item that is placed on
//   its own, away from its siblings);
// - permissions: files get mode & 0755 | 0600 (0644 without a stored mode; never setuid, setgid or
//   sticky), folders mode & 0755 | 0700 (0755 without), links are never chmod-ed; folder dates and
//   permissions are applied by finish(), after their contents were written;
// - a file never grows past the size its entry declares, and a file that is not committed (a
//   failed, damaged, oversized or cancelled one) is removed.
//
// Nothing is flushed to disk per item (no fsync): an extraction of many small files must cost about
// what unzip's does; an interrupted extraction leaves what it wrote, as unzip's would.
//
// A reader uses it like this (ArchiveBase::errorFromWriter turns a status into the error record):
//
//     ArchiveEntryWriter writer(destination);
//     if (!writer.open()) return errorFailedToCreateFile(destination);
//     if (!writer.hasFreeSpace(declaredTotal)) return errorNoSpace();
//     auto name = ArchiveEntryWriter::cleanName(decodedName, isFolder);  // none: report it, go on
//     auto file = writer.createFile(*name, mode, date, declaredSize, &status);
//     while (file && (n = readBlock(buffer))) if (!file->write(buffer, n)) break;
//     if (damaged) file->discard(); else errorFromWriter(file->commit(), *name);
//     writer.finish();  // folder permissions and dates; writtenPaths() says what is there
//
// One writer serves one extraction and is used from that extraction's thread only, one file at a
// time (a File is committed or discarded before the next item is made).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/FileDescriptor.h"

class ArchiveEntryWriter {
public:
    // Caps on a cleaned name.
    static constexpr size_t kMaxNameBytes = 4096;
    static constexpr size_t kMaxDepth = 256;
    // Free names tried for one entry whose name is taken, before it is left out.
    static constexpr size_t kMaxFreeNameTries = 1000;

    enum class [[nodiscard]] Status{
        Ok,
        BadName,       // refused by the name rule: nothing written
        CreateFailed,  // the item or one of its folders could not be made
        WriteFailed,   // writing the data failed (disk full, I/O error)
        TooLarge,      // more data than the entry declares
        NoSpace,       // not enough room for the declared total
    };

    // A name written by a system that puts "\" between folders, with every backslash read as "/".
    static std::string backslashesAsSlashes(std::string_view name);
    // A name written by a system that puts "\" between folders and a drive ("C:") before them:
    // the drive dropped and every backslash read as "/".
    static std::string fromDriveSystem(std::string_view name);
    // The name as it may stand below a destination ("a/b/c.txt", a folder with a trailing "/"), or
    // none when refused. `isFolder` forces the trailing "/".
    static std::optional<std::string> cleanName(std::string_view name, bool isFolder = false);
    // The name as the entry tree shows it: the text up to its first zero byte, cleaned as cleanName
    // does but with its ".." parts kept; none for an empty name or one past the caps. A name that
    // cleanName refuses is listed so, and never written.
    static std::optional<std::string> listedName(std::string_view name, bool isFolder = false);
    // Whether `name` is already clean: cleanName(name) would give it back unchanged.
    static bool isCleanName(std::string_view name);
    // Unix permissions of a file or folder entry by the rules above; `mode` 0 means none stored.
    static uint32_t filePermissions(uint32_t mode);
    static uint32_t folderPermissions(uint32_t mode);
    // Whether a link at `cleanedName` pointing to `target` resolves inside the destination,
    // whatever other links inside it point to.
    static bool linkStaysInside(const std::string& cleanedName, const std::string& target);
    // Makes the extracted item at `item` (a file, link or folder) safe to move on its own: every
    // link in it whose target would resolve outside `item` (a sibling in the scratch folder now,
    // and whatever stands beside it once it is placed: a locked album, say) becomes a plain file
    // holding the target's text, as a link leaving the archive does; the item itself, when it is a
    // link, too. Nothing is followed. The number of links replaced; a link that could not be
    // replaced is removed.
    static size_t containLinks(const std::string& item);

    explicit ArchiveEntryWriter(std::string destination);
    ~ArchiveEntryWriter();
    ArchiveEntryWriter(const ArchiveEntryWriter&) = delete;
    ArchiveEntryWriter& operator=(const ArchiveEntryWriter&) = delete;

    // Makes the destination folder (with its parents) and opens it; false when that fails.
    [[nodiscard]] bool open();
    const std::string& destination() const { return destination_; }
    // Whether the destination's file system has room for `bytes` (answers true when it cannot tell).
    bool hasFreeSpace(uint64_t bytes) const;
    // Whether files and links get their entry's date (folders always do).
    void setApplyItemDates(bool apply) { applyItemDates_ = apply; }

    // One file being written. Destroying it without commit() removes what was written.
    class File {
    public:
        ~File();
        File(const File&) = delete;
        File& operator=(const File&) = delete;
        // Appends data; false (and status() says why) on a write failure or past the declared size.
        [[nodiscard]] bool write(const void* data, size_t length);
        uint64_t written() const { return written_; }
        Status status() const { return status_; }
        // Keeps the file: permissions and date applied; Ok, or the status of an earlier failure (the
        // file then removed).
        [[nodiscard]] Status commit();
        // Removes the file.
        void discard();
        const std::string& path() const { return fullPath_; }

    private:
        friend class ArchiveEntryWriter;
        File(ArchiveEntryWriter& owner, std::shared_ptr<const platform::FileDescriptor> folder, std::string leaf,
             std::string fullPath, platform::FileDescriptor fd, uint64_t limit, std::optional<uint32_t> permissions,
             std::optional<platform::Date> date);
        ArchiveEntryWriter& owner_;
        // The folder holding the file (null: the destination itself), kept open for the file's
        // life even when the writer moves on to another folder.
        std::shared_ptr<const platform::FileDescriptor> folder_;
        std::string leaf_;
        std::string fullPath_;
        platform::FileDescriptor fd_;
        uint64_t limit_;
        std::optional<uint32_t> permissions_;  // set at commit; none: the file was made with them
        std::optional<platform::Date> date_;
        uint64_t written_ = 0;
        Status status_ = Status::Ok;
        bool done_ = false;
    };

    // `name` must be a cleaned name (cleanName); a name that is not gives BadName.
    [[nodiscard]] Status makeFolder(const std::string& name, uint32_t mode, std::optional<platform::Date> date);
    // The file, or null with `status` set. `declaredSize` is the most it may hold.
    [[nodiscard]] std::unique_ptr<File> createFile(const std::string& name, uint32_t mode,
                                                   std::optional<platform::Date> date, uint64_t declaredSize,
                                                   Status* status);
    // A link, or a plain file holding the target when it would point outside. An empty target
    // writes nothing (Ok).
    [[nodiscard]] Status makeLink(const std::string& name, const std::string& target,
                                  std::optional<platform::Date> date);

    // Applies the dates and permissions of the folders made for entries. The destructor calls it.
    void finish();
    // Full paths of the items made for entries, in order (files, links, folders).
    const std::vector<std::string>& writtenPaths() const { return written_; }

private:
    // The descriptor of the folder holding `name`'s last component, making missing folders; -1 on
    // failure. The descriptor belongs to the writer (cached for the next entry); `keep`, when given,
    // shares it (null for the destination itself).
    int parentFolder(const std::string& name, std::string* leaf, std::shared_ptr<const platform::FileDescriptor>* keep);
    // Whether an item that finds `leaf` taken goes to a free name instead of replacing what is
    // there: a file or link this writer made (`path` its full path), or any folder.
    bool takesFreeName(int dirFd, const std::string& leaf, const std::string& path) const;
    // Makes the item under the next free name beside `leaf` ("a 2.jpg"): `make` tries one and
    // answers 0, or the errno (EEXIST: taken, try the next). The name taken; none when none was.
    std::optional<std::string> freeName(const std::string& path, const std::string& leaf,
                                        const std::function<int(const std::string&)>& make);
    // Makes an item at `leaf` of the folder `dirFd` (`path` its full path) with `make`, which tries
    // one name and answers 0 or the errno: a name taken goes to a free name (takesFreeName) or is
    // cleared first (clearName). `leaf` and `path` then name what was made; 0, or why nothing was.
    int makeItem(int dirFd, std::string& leaf, std::string& path, const std::function<int(const std::string&)>& make);
    // Removes a file or link at `leaf` so that a new item can take its name; false for a folder.
    [[nodiscard]] bool clearName(int dirFd, const std::string& leaf);
    std::string fullPath(const std::string& name) const;

    struct FolderMark {
        std::string name;
        uint32_t permissions;
        std::optional<platform::Date> date;
    };

    std::string destination_;
    platform::FileDescriptor destFd_;
    std::string cachedParent_;
    std::shared_ptr<const platform::FileDescriptor> cachedParentFd_;
    bool cachedParentHasDefaultAcl_ = true;
    bool destHasDefaultAcl_ = true;
    std::optional<uint32_t> umask_;  // none: unknown
    bool applyItemDates_ = true;
    bool finished_ = false;
    std::vector<FolderMark> folders_;
    std::vector<std::string> written_;
    std::unordered_set<std::string> made_;                  // full paths of what this writer made
    std::unordered_map<std::string, uint64_t> nextNumber_;  // by full path: where its free names go on
};
