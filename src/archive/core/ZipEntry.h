// ZipEntry.h — one node of the tree of archive entries that every reader fills while listing and
// that the archive screens browse and hand back to say what to extract. The root is "/"; folders
// own their children (in the order added) and keep the count and summed sizes of everything below
// them; files and links are leaves.
//
// Paths are the listed entry names the readers give (ArchiveEntryWriter::listedName: "a/b/",
// "a/b/c.txt"; never "." or empty components, but ".." where the archive names one, for an entry
// that is shown and never extracted), "/" for the root. Sizes are 64-bit; the summed ones stop at
// the largest value rather than wrap (DeclaredSize).
//
// What a tree holds is in step with the names its archive lists. An entry the archive lists keeps
// the path it was listed with; a folder made on the way keeps only its own name and its parent,
// and makes its path when asked: a few thousand entries each hundreds of folders deep would
// otherwise keep a path of kilobytes in each of hundreds of thousands of folders. Placing an entry
// costs its depth, not its depth squared (the folders it makes are counted up the tree once), and
// a sibling is found by name through an index that only a folder of many children builds. The
// folders made on the way are bounded by the listed names (kFoldersMadeFreely,
// kNameBytesPerMadeFolder): an archive whose short names would make more is refused
// (refusedFolders()), its tree keeping what was placed.
//
// Not thread-safe: a tree is filled by one reader's thread and read by the screen after that.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/foundation/Date.h"

class ZipEntry : public std::enable_shared_from_this<ZipEntry> {
public:
    // Folders a tree makes on the way whatever its names, and the name bytes of the entries placed
    // that allow one more (a folder needs two bytes of a name at the least: "a/"); never more than
    // kMaxMadeFolders, as many as a zip may list entries.
    static constexpr uint64_t kFoldersMadeFreely = 65536;
    static constexpr uint64_t kNameBytesPerMadeFolder = 32;
    static constexpr uint64_t kMaxMadeFolders = 1000000;

    // Where a reader finds the entry again: (position in the zip directory, entry number) for zip,
    // (data offset, data size) for tar, zeros for others.
    using FilePos = std::pair<uint64_t, uint64_t>;

    struct Info {
        FilePos filePos{0, 0};
        uint32_t crc = 0;
        uint64_t compressedSize = 0;
        uint64_t uncompressedSize = 0;
        uint16_t compressionType = 0;
        std::optional<std::string> aliasTargetPath;
        std::optional<platform::Date> date;
    };

    // A new root: path "/", a folder, no date, all numbers 0.
    static std::shared_ptr<ZipEntry> rootEntry();
    // An entry for `path`; a leaf exactly when the path does not end in "/" unless `isLeaf` says.
    static std::shared_ptr<ZipEntry> create(const std::string& path, const Info& info,
                                            std::optional<bool> isLeaf = std::nullopt);
    // Destroys the subtree without recursion, so that no depth of tree can exhaust the stack.
    ~ZipEntry();
    ZipEntry(const ZipEntry&) = delete;
    ZipEntry& operator=(const ZipEntry&) = delete;

    bool isRootEntry() const { return !madeOnTheWay_ && path_ == "/"; }
    const std::string& name() const { return name_; }
    const std::string& displayName() const { return name_; }
    // The listed path; of a folder made on the way, its parent's path (without trailing "/"), "/",
    // its name and "/" ("/a/b/" below the root, "x/a/" below the listed "x/"), made on each call.
    std::string path() const;
    // The path without its last component.
    std::string leadingPath() const;
    // Made on the way for the entries below it, not listed by the archive.
    bool madeOnTheWay() const { return madeOnTheWay_; }
    const std::optional<std::string>& aliasTargetPath() const { return info_.aliasTargetPath; }
    const std::optional<platform::Date>& date() const { return info_.date; }
    uint32_t CRC() const { return info_.crc; }
    uint64_t compressedSize() const { return info_.compressedSize; }
    uint64_t uncompressedSize() const { return info_.uncompressedSize; }
    uint64_t size() const { return info_.uncompressedSize; }
    uint16_t compressionType() const { return info_.compressionType; }
    const FilePos& getFilePos() const { return info_.filePos; }
    bool isLeaf() const { return isLeaf_; }
    uint64_t totalSize() const { return totalSize_; }
    uint64_t compressTotalSize() const { return compressTotalSize_; }
    int64_t totalNumber() const { return totalNumber_; }
    std::shared_ptr<ZipEntry> parent() const { return parent_.lock(); }
    // The children; empty for leaves.
    const std::vector<std::shared_ptr<ZipEntry>>& children() const { return children_; }
    const std::vector<std::shared_ptr<ZipEntry>>& childEntries() const { return children_; }

    // Places the entry below `root`, making the folders of its leading path on the way; false when
    // a child of that name is already there (it may take the newcomer's date), a leaf is in the way,
    // or `root` refuses the folders it would make (refusedFolders()): then nothing is made.
    bool addToRootEntry(const std::shared_ptr<ZipEntry>& root);
    // Of a root: whether it refused an entry because the folders its name needed would pass what
    // the names placed allow (a damaged or hostile archive). Cleared by clear().
    bool refusedFolders() const { return growth_ && growth_->refused; }
    bool addChildEntry(const std::shared_ptr<ZipEntry>& child) { return addChildEntry(child, false); }
    // Appends a child (with `checkIfExists`, only when no child has its name) and adds it to the
    // totals of every folder above when it has a parent. False for a leaf receiver.
    bool addChildEntry(const std::shared_ptr<ZipEntry>& child, bool checkIfExists);
    // The first child with the entry's name; it takes the entry's date when it has none. Found by
    // name, not by a walk over the siblings: a folder of many entries is filled in linear time.
    std::shared_ptr<ZipEntry> findDirEntry(const ZipEntry& entry);
    // The first folder child named `name` (found by name too).
    std::shared_ptr<ZipEntry> findDirEntryCheckLeaf(const std::string& name) const;
    // That folder child, made (path + name + "/", no date) when missing.
    std::shared_ptr<ZipEntry> childDirectoryEntryWithName(const std::string& name);
    // Empties the children and zeroes the totals (before listing again).
    void clear();

    // Localized, case-insensitive order of the names: negative, 0 or positive.
    int compare(const ZipEntry& other) const;
    static uint64_t totalSizes(const std::vector<std::shared_ptr<ZipEntry>>& entries);

    // "1.5K/1536 bytes": short size text, exact count and the word for bytes.
    std::string filesizeString() const;
    std::string compressedString() const;
    // Medium date and time, "" without a date.
    std::string modifiedString() const;
    std::string createdString() const { return modifiedString(); }
    std::string description() const;

private:
    ZipEntry(std::string path, Info info, bool isLeaf);
    // A folder made on the way, named `name`.
    explicit ZipEntry(std::string name);

    // Appends a child without the duplicate test and without touching any total.
    void appendChild(const std::shared_ptr<ZipEntry>& child);
    // Adds the child's own count (and size, for a leaf) to every folder from `from` up.
    void creditAncestors(ZipEntry* from, int64_t count) const;
    std::shared_ptr<ZipEntry> firstChildNamed(std::string_view name) const;
    std::shared_ptr<ZipEntry> firstFolderNamed(std::string_view name) const;

    // Where in children_ the first child of each name, and the first folder child of each name,
    // stand; built once a folder has kIndexedFrom children (fewer are looked through). The keys
    // view the children's own names, which live as long as the children: the index goes wherever
    // children_ is emptied.
    struct ChildIndex {
        std::unordered_map<std::string_view, size_t> firstNamed;
        std::unordered_map<std::string_view, size_t> firstFolderNamed;
    };
    static constexpr size_t kIndexedFrom = 16;
    // Of a root: the name bytes of the entries placed, and the folders made on the way for them.
    struct Growth {
        uint64_t nameBytes = 0;
        uint64_t madeFolders = 0;
        bool refused = false;
    };

    std::string path_;  // as listed; empty for a folder made on the way
    std::string name_;
    Info info_;
    bool isLeaf_;
    bool madeOnTheWay_ = false;
    uint64_t totalSize_ = 0;
    uint64_t compressTotalSize_ = 0;
    int64_t totalNumber_ = 0;
    std::weak_ptr<ZipEntry> parent_;
    std::vector<std::shared_ptr<ZipEntry>> children_;
    std::unique_ptr<ChildIndex> index_;
    std::unique_ptr<Growth> growth_;
};
