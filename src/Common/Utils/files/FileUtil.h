// FileUtil.h — path and file helpers shared by every subsystem: names and extensions, relative
// paths, unique new names, sizes and their display text, listings and walks, creating, reading,
// copying and deleting, attributes, and the application's folders with their clean-up.
//
// Conventions of the whole class:
// - Paths are absolute UTF-8 strings. "Nil" of the original interface is the empty string: an
//   operation answers "" (or an empty list, 0, false) where it has nothing to answer, and an empty
//   path names nothing.
// - A Documents-relative path is "/a/b": a leading "/", no trailing "/", "" for Documents itself and
//   for every path outside it.
// - An extension is the text after the last "." of the last component, case kept; a name whose only
//   "." is its first character (".Default Album") has none. Callers lower-case before comparing.
// - An extension filter is a set of lower-case extensions (no dot); a file passes when the filter is
//   null or holds its lower-cased extension.
// - The application's folders all live in the open platform::Container; when no container is open
//   the folder accessors answer "" and the clean-up operations touch nothing.
// - Nothing here throws; failures answer the empty result named per operation.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/SafePath.h"
#include "platform/foundation/URL.h"

class IActionProgress;
namespace platform {
class Thread;
}
class FileListItem;

class FileUtil {
public:
    FileUtil() = delete;

    using ExtensionFilter = std::set<std::string>;
    // The size of one chunk of the chunked copy, and so the largest progress report.
    static constexpr uint64_t kCopyChunkSize = 1048576;

    // ---- The application's folders (all inside the container) ----

    static std::string documentDirectory();
    // Misspelled as the rest of the system calls it.
    static std::string appliationSupportDirectory();
    static std::string cachePath();
    // The application's own temporary folder (never the system's /tmp).
    static std::string tempDirectory();
    // tmp/<bundle identifier>; not created.
    static std::string tempBundleIdDirectory();
    // Application Support/System; not created.
    static std::string systemPath();
    // System/Tmp (job staging), created on demand.
    static std::string getUITempDirectory();
    // The removals below never follow a link, to the folder or inside it: a folder reached
    // through a link leads out of the container and is refused (logged) and left whole; a link
    // inside is removed as a link, and what it leads to stays.
    // Deletes System/Tmp (creating it first, as its accessor does).
    static void removeUITempDirectory();
    // Deletes the whole System folder (cache clearing).
    static void removeSystemThumbnailDirectory();
    // Deletes every entry directly in the temporary folder (launch clean-up, cache clearing).
    static void removeSystemTempDirectory();
    // Deletes every entry directly in Caches (cache clearing).
    static void removeCacheFiles();
    // Deletes one item of the container (a leftover of the temporary folder taken at launch), as
    // the four above: never through a link; one outside the container is refused.
    static void removeContainerItem(const std::string& path);

    // ---- Names and extensions (only "/" separates: a backslash is a character of a name) ----

    // The last path component; "" for "".
    static std::string getFileName(const std::string& path);
    // The last component without its extension and dot.
    static std::string getFileNameNoExtension(const std::string& path);
    // The extension of the last component, case kept; "" when it has none.
    static std::string getFileExtension(const std::string& path);
    // The path without its last component; "" for "".
    static std::string getFileDirectory(const std::string& path);
    // The extension of the last component of a URL text, cut at the first "?"; "" when none.
    static std::string getUrlExtension(const std::string& urlText);
    // The MIME type of the file by its extension, "application/octet-stream" for an unknown one;
    // "" when no readable file is there.
    static std::string getMimeType(const std::string& path);
    // Names that listings leave out: ".DS_Store", "__MACOSX", "Thumbs.db".
    static const std::set<std::string>& ignoreFileNames();

    // ---- Relative paths ----

    // The components of `path` below `base` as "/a/b"; "" when `path` is not strictly below `base`
    // (component by component, case-sensitive).
    static std::string getRelativePath(const std::string& path, const std::string& base);
    static std::string getDocumentRelativePath(const std::string& path);
    static std::string getApplicationSupportRelativePath(const std::string& path);
    // Whether `path` is `prefix` or lies below it, compared by whole components ("/a/bc" is not
    // below "/a/b"). Trailing "/" are ignored on both.
    static bool hasPrefix(const std::string& path, const std::string& prefix);

    // ---- Unique new names (tested against the file system at the moment of the call) ----
    // Each answers a full path inside `folder`, or "" when the name could leave the folder (empty,
    // ".", "..", containing "/" or NUL): the caller reports that. In the root of Documents a name
    // the program keeps for its own items is taken, whether or not anything lies there.

    // The names the program keeps for its own items in the root of Documents: "Inbox", where files
    // handed over arrive, and the local documents' entry (ReservedNames says why no item of a
    // person's may take them); whether `name` in `folder` (absolute) is one of them there.
    static constexpr const char* kInboxName = "Inbox";
    static const std::vector<std::string>& namesKeptInDocuments();
    static bool isKeptInDocuments(const std::string& folder, const std::string& name);

    // name.extension, then "name 2.extension", "name 3.extension", ...; a name that carries its own
    // extension keeps it before the given one ("archive.tar"+"gz" -> "archive 2.tar.gz"). Where a
    // numbered name would pass the file system's 255 bytes, its stem is shortened to fit (this and
    // the folder form). The whole name is what must be one safe name: "." and "jpg" give "..jpg",
    // then ". 2.jpg"; an empty name gives "".
    static std::string getCreateFileName(const std::string& folder, const std::string& filename,
                                         const std::string& extension);
    // The same free name, taken at once: an empty file is created there exclusively, so that two
    // callers at the same moment never get one name. "" when no file can be made in the folder.
    [[nodiscard]] static std::string createFreeFile(const std::string& folder, const std::string& filename,
                                                    const std::string& extension);
    // name, then "stem 2.ext" ("New Folder 2", ".Album 2").
    static std::string getCreateFolderName(const std::string& folder, const std::string& filename);
    // The same for one of many folders of one name made in turn: `next` holds the first number not
    // known to be taken (0 at first: the name itself is tried), and is left at the one after the
    // number answered, so that each free name is found without trying again the ones found taken
    // before (a number freed meanwhile is not taken again).
    static std::string getCreateFolderName(const std::string& folder, const std::string& filename, uint64_t& next);
    // name when free; else the folder or file form above by the kind of the existing item.
    static std::string getCreateName(const std::string& folder, const std::string& filename);
    // name when not in `names`; else "name_<flag>2", "name_<flag>3", ... (no file system).
    static std::string getNewNameNotInNames(const std::vector<std::string>& names, const std::string& filename,
                                            const std::string& flag = {});
    // Whether `name` can stand as one component inside a folder without leaving it
    // (platform::SafePath::isSafeName).
    static bool isSafeComponent(const std::string& name) { return platform::SafePath::isSafeName(name); }

    // ---- Sizes ----

    // The recorded size of the entry itself (a folder's or link's own size); 0 when missing.
    static uint64_t getFileSize(const std::string& path);
    // The size from lstat; 0 on failure.
    static uint64_t fileSizeAtPath(const std::string& path);
    // The sum of the entry sizes of everything below the folder, at any depth.
    static uint64_t folderSize(const std::string& path);
    // The same, adding one to `itemNumber` for every entry counted.
    static uint64_t folderSize(const std::string& path, uint64_t& itemNumber);
    // folderSize of folders plus getFileSize of the rest; stops at a cancel with the sum so far.
    static uint64_t getFileSizeFiles(const std::vector<std::string>& paths);
    // The end offset of the file opened for reading; 0 when it cannot be opened.
    static uint64_t getHandleFileSize(const std::string& path);
    // The bytes that can still be written on the file system holding `path` (its nearest existing
    // folder when it is missing); none when that cannot be read.
    static std::optional<uint64_t> getFreeSpace(const std::string& path);
    // 1024-based size text: "0", "512B", "1.0K", "1.00M", "1.000G".
    static std::string formatSize(uint64_t bytes);
    // Megabytes with two decimals: "1.50 MB".
    static std::string formatMegabytes(uint64_t bytes);

    // ---- Listings and walks (file-system order; an unreadable folder gives nothing) ----

    // One level: full paths of entries that are not folders (a link to a folder is a folder).
    static std::vector<std::string> getCurrentFilesFullPath(const std::string& path);
    // One level: full paths of all entries.
    static std::vector<std::string> getCurrentFilesAndFoldersFullPath(const std::string& path);
    // One level: full paths of the entries for which `checkFile(fullPath, name)` answers true.
    static std::vector<std::string> getCurrentFilesAndFoldersFullPath(
        const std::string& path, const std::function<bool(const std::string&, const std::string&)>& checkFile);
    // One level: full paths of entries whose own type is folder (a link is not).
    static std::vector<std::string> getCurrentFoldersFullPath(const std::string& path);
    // One level: appends the names of subfolders (links to folders included) to `pfiles`.
    static void foldersnameOfCurrentDirectory(const std::string& path, std::vector<std::string>& pfiles);
    // One level: appends names; all entries without a filter, else the files that pass it.
    static void contentsOfFolder(const std::string& path, std::vector<std::string>& tFiles,
                                 const ExtensionFilter* filters);
    // One level: the number of entries, but for the copies on their way or left there (StagingItems).
    static uint64_t getFileCountInDirectory(const std::string& path);
    // One level: files passing the filter plus, when asked, subfolders.
    static uint64_t getFilesNumberInFolder(const std::string& path, bool containsFolder,
                                           const ExtensionFilter* filters);
    // Every depth: appends full paths of files passing the filter and, when asked, of folders (each
    // before its contents); ".DS_Store" files are skipped.
    static void filesInFolder(const std::string& path, std::vector<std::string>& tFiles, bool containsFolder,
                              const ExtensionFilter* filters);
    static void filesInFolder(const std::string& path, std::vector<std::string>& tFiles);
    // Every depth: relative paths ("a", "a/b") of all entries.
    static std::vector<std::string> getSubFilesInFolder(const std::string& path);
    // Every depth: full paths of all entries, empty unless a folder is at `path`; a top-level
    // ".DS_Store" (any case) is left out.
    static std::vector<std::string> subpathsFullPathAtPath(const std::string& path);
    // The same without the folder test.
    static std::vector<std::string> getTotalAllFilesFullPath(const std::string& path);
    // Every depth: full paths of entries whose own type is folder.
    static std::vector<std::string> getTotalFoldersFullPath(const std::string& path);
    // For each folder of the list, the relative paths below it, in one list; stops at a cancel.
    static std::vector<std::string> subpathsAtPaths(const std::vector<std::string>& paths);
    // For each folder of the list, the full paths below it; stops at a cancel.
    static std::vector<std::string> subpathsFullPathAtPaths(const std::vector<std::string>& paths);
    // Fills a folder node with its tree, depth first; stops at a cancel.
    static void recuriseFileModelList(const std::shared_ptr<FileListItem>& node);
    // Kept for the callers of the listing family: it lists nothing and leaves both lists as given.
    static void getFilesAndFoldersInFolder(const std::string& path, std::vector<std::string>& files,
                                           std::vector<std::string>& folders);

    // ---- Creating and reading ----

    // Creates the folder with its missing parents when nothing is there; true when a folder stands
    // at the path afterwards (false when it could not be made or something else is in the way;
    // errno then says why, as the folder's mkdir failed).
    [[nodiscard]] static bool createFolder(const std::string& path);
    // The same, then sets the modification date (and, where it can, the creation date).
    [[nodiscard]] static bool createFolder(const std::string& path, std::optional<platform::Date> date,
                                           std::optional<platform::Date> created = std::nullopt);
    // Replaces any file at `path` by an empty one with `permissions` (filtered by the umask).
    [[nodiscard]] static bool createFile(const std::string& path, uint32_t permissions);
    [[nodiscard]] static bool createFile(const std::string& path);
    // Appends to an existing file (answers its new length, 0 when it cannot be written) or creates
    // it with the data (answers the data length).
    [[nodiscard]] static uint64_t appendDataToFile(const std::string& path, const std::vector<uint8_t>& data);
    static void emptyFile(const std::string& path);
    // The first `length` bytes (fewer at the end); none when the file cannot be opened or read (a folder).
    [[nodiscard]] static std::optional<std::vector<uint8_t>> readFileData(const std::string& path, uint64_t length);
    // The whole file (c_str() is zero-terminated); none for an empty, missing or unreadable file.
    [[nodiscard]] static std::optional<std::string> readFileToChar(const std::string& path);

    // ---- Copying ----

    // Copies a file (as copyFile with overwrite) or a folder tree; false when nothing is at the
    // source, when the destination is the source or lies inside it, on a cancel, when a folder
    // could not be created, or when any file copy failed. Links inside a folder are copied as
    // links; pipes, sockets and devices inside it are skipped. What was copied before a failure or
    // cancel stays. `error` gets the first failure (a full disk is ENOSPC, a cancel ECANCELED).
    [[nodiscard]] static bool copyItem(const std::string& path, const std::string& desPath, IActionProgress* delegate,
                                       platform::Error* error = nullptr);
    // Copies a regular file in chunks of at most 1 MiB, reporting each written chunk to `delegate`.
    // Overwrite writes a new file beside the destination and renames it into place when complete
    // (flushed first only when it replaces a file); the bytes are copied in the kernel where it can;
    // overwrite false appends to an existing destination. Only a regular file (or nothing) at the
    // destination is written: a folder, link, device or pipe there is refused. False on a cancel, a
    // source that is not a readable regular file (never waiting on a pipe), an unwritable
    // destination or a source that is the destination; then the destination is as it was before
    // (an old file intact, a new one absent, an appended one cut back), and `error` says why (the
    // errno of the write that failed: ENOSPC for a full disk).
    [[nodiscard]] static bool copyFile(const std::string& path, const std::string& desPath, bool isOverWrite,
                                       bool isAppend, IActionProgress* delegate, platform::Error* error = nullptr);
    // The chunked copy of copyFile between two open files: up to `size` bytes from the offset of
    // `in` on to that of `out`, each written chunk reported to `delegate`. False on a cancel or an
    // I/O error (named with `path` and `desPath` in the log, its errno in `error`); a source that
    // became shorter ends it early.
    [[nodiscard]] static bool copyOpenFile(int in, int out, uint64_t size, IActionProgress* delegate,
                                           const std::string& path, const std::string& desPath,
                                           platform::Error* error = nullptr);

    // ---- Deleting ----

    // Removes the item (a folder with its contents, a link not followed); true when nothing is
    // left there (nothing there to begin with included).
    [[nodiscard]] static bool deleteFile(const std::string& path, platform::Error* error = nullptr);
    // What a person was shown of an item (a file, a link, a folder): all that a delete of it may
    // remove. A file is anything that is neither a folder nor a link.
    enum class ItemKind { File, Link, Folder };
    // The kind of the entry at `path` itself (a link not followed); none when nothing is there.
    static std::optional<ItemKind> itemKind(const std::string& path);
    // The domain of a delete refused because something else than what was shown stands at the
    // path now; the code is the ItemKind found there.
    static constexpr const char* kNotAsShownDomain = "FileUtil.NotAsShown";
    // Removes the item at `path` only while it is what the person was shown, as it is when it
    // goes: a file only while it is one, a link as the link itself, a folder with everything in it
    // only while it is a folder. A file or link is unlinked through its folder, which never takes
    // a folder, so one put in its place meanwhile stays. What stands there instead (a folder or a
    // link put in a file's place by another program, anything but a folder in a folder's) is left
    // as it is: false with kNotAsShownDomain. True when nothing is there; false with the errno
    // error when the file system refuses.
    [[nodiscard]] static bool deleteShownItem(const std::string& path, ItemKind shown,
                                              platform::Error* error = nullptr);
    // deleteFile for an item of the program's own scratch (a temporary folder, an extracted copy
    // that is not kept, a cache entry of an item that is gone): what a failure leaves is only
    // litter that a later clean-up (of the temporary folders at launch, of the caches at their
    // purge) takes, so it is logged (by deleteFile) and not reported.
    static void removeScratch(const std::string& path);
    // deleteFile of each, for the same scratch items.
    static void deleteFiles(const std::vector<std::string>& paths);
    // deleteFile on a background job (ended with the program); the thread is answered for callers
    // that wait for it.
    static std::shared_ptr<platform::Thread> deleteFileInThread(const std::string& path);
    // Lists the folder's subpaths now and deletes them on a background job; the folder stays.
    static std::shared_ptr<platform::Thread> deleteSubFilesInThread(const std::string& path);

    // ---- Attributes, types and links ----

    static std::optional<platform::Date> getFileMidified(const std::string& path);
    // The birth time where the file system records one; else none.
    static std::optional<platform::Date> getFileCreated(const std::string& path);
    // Sets the modification date (no date: nothing to do, true); a creation date cannot be set
    // here and is ignored.
    [[nodiscard]] static bool setFileModifiedDate(std::optional<platform::Date> date,
                                                  std::optional<platform::Date> created, const std::string& fullPath,
                                                  platform::Error* error = nullptr);
    [[nodiscard]] static bool setFileModifiedDate(std::optional<platform::Date> date, const std::string& fullPath,
                                                  platform::Error* error = nullptr);
    // Readable and writable by the owner, readable by others (folders also searchable).
    [[nodiscard]] static bool setfullPermission(const std::string& path, platform::Error* error = nullptr);
    // `permission` with owner read/write and read for others added.
    [[nodiscard]] static bool setFilePermission(const std::string& path, uint32_t permission,
                                                platform::Error* error = nullptr);
    // A folder exists there, following links.
    static bool isDirectoryFilePath(const std::string& path);
    // The entry's own type is folder (a link to a folder is not).
    static bool isDirectoryFileType(const std::string& path);
    // The entry's own type is a regular file.
    static bool isReguralFilePath(const std::string& path);
    static bool isReguralFileURL(const platform::URL& url);
    static bool isDirectoryFileURL(const platform::URL& url);
    // The entry's own type is a symbolic link; its target text goes to `destination` when given.
    static bool isSybolicLinkPath(const std::string& path, std::string* destination = nullptr);
    // Creates a symbolic link at `path` pointing to `target`.
    [[nodiscard]] static bool createAliasPath(const std::string& path, const std::string& target,
                                              platform::Error* error = nullptr);
    // An alias file is a small regular file of our own that names its target (unlike a link, it
    // can be copied, mailed or zipped as it is): kAliasMagic, then the target's absolute path.
    static constexpr std::string_view kAliasMagic = "photozelto-alias 1\n";
    // Writes an alias file at `aliasPath` for `targetPath` (made absolute; it need not exist yet),
    // replacing a file there; false when the folder cannot be written or the target is empty.
    [[nodiscard]] static bool createAlias(const std::string& aliasPath, const std::string& targetPath,
                                          platform::Error* error = nullptr);
    // True when the regular file at `path` is an alias file; its target goes to `destination`
    // when given (whether or not the target still exists).
    static bool fileIsAlias(const std::string& path, std::string* destination = nullptr);
    // The target of the alias file at `path` when it still exists; none for anything else.
    static std::optional<std::string> resolvingAlias(const std::string& path);
    static std::optional<std::string> resolvingAliasURL(const platform::URL& url);
};
