/*
 * Answers questions about paths as text (extensions, parents, relative paths), locates and cleans
 * the container's working folders, picks names not yet taken in a folder, and measures files,
 * trees and free space. The folder accessors build on one another from the container's roots, and
 * the removals all end in one helper that starts at the container's home. The name pickers join a
 * folder and a candidate, test it against the file system and count upwards until one is free; a
 * free name is only a snapshot unless the file is created with it. Hardly any state is kept
 * between calls: the container is asked again each time.
 */
#include "Common/Utils/files/FileUtil.h"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "Common/Utils/data/PasswordCipherUtil.h"
#include "Common/Utils/files/FileListItem.h"
#include "Common/Utils/files/FileUtilInternal.h"
#include "Common/Utils/files/IActionProgress.h"
#include "Common/Utils/text/NSStringCategory.h"
#include "Common/Utils/text/PathText.h"
#include "Common/Utils/text/StringUtil.h"
#include "Common/Utils/text/URLUtil.h"
#include "platform/foundation/Ascii.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SafePath.h"
#include "platform/foundation/Thread.h"
namespace fs = std::filesystem;
using namespace fileutil_internal;

namespace {
constexpr const char* kLogClass = "FileUtil";

// The accessor is passed uncalled, so that it runs only once the container is known to be open; a
// closed container gives "".
std::string containerFolder(fs::path (*folder)()) {
    if (!platform::Container::isOpen()) return {};
    return folder().string();
}

// Folder components for the relative-path rules: "/" + the path trimmed of "/" at both ends, split
// at "/"; "/" alone gives one empty component.
std::vector<std::string> components(const std::string& path) {
    std::string t = NSStringCategory::trim(path, "/");
    // The leading empty component stands for the root, so "/a/b" gives {"", "a", "b"}. Doubled
    // slashes inside the path are not collapsed: "/a//b" gives {"", "a", "", "b"} and does not
    // match "/a/b".
    std::vector<std::string> parts{""};
    if (t.empty()) return parts;
    size_t pos = 0;
    for (size_t hit; (hit = t.find('/', pos)) != std::string::npos; pos = hit + 1)
        parts.push_back(t.substr(pos, hit - pos));
    parts.push_back(t.substr(pos));
    return parts;
}

// The size test keeps the root: "/" stays "/" instead of becoming the empty string, which names
// nothing.
std::string stripTrailingSlashes(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// Whole takes the folder too; Contents leaves it standing, so paths already handed out for it stay
// usable.
enum class ContainerRemoval { Whole, Contents };

// Removes a folder of the container, or empties it, walking from the container's own folder
// without following a link: not to the folder, not inside it. A temporary or cache folder that is
// a link (made by hand, or by a home that is a person's own folder) leads out of the container,
// and what it leads to is not the program's to delete: it is refused, logged, and left as it is.
void removeInContainer(const fs::path& folder, ContainerRemoval removal) {
    if (!platform::Container::isOpen()) return;
    const fs::path home = platform::Container::home();
    const std::string relative = folder.lexically_relative(home).string();
    platform::Error error;
    // The removal works from this open descriptor with a path relative to it. The && below skips
    // the removal when home cannot be opened, so `error` then still holds the reason for that.
    const platform::FileDescriptor root = platform::FileDescriptor::openDirectory(home.string(), &error);
    const bool removed = root && (removal == ContainerRemoval::Whole
                                      ? platform::SafePath::removeBeneath(root.get(), relative, &error)
                                      : platform::SafePath::removeContentsBeneath(root.get(), relative, &error));
    if (removed) return;
    // A link met where a folder is expected, and not followed, shows up as either of these codes.
    // ENOENT is passed over in silence further down, since an item already gone is the wanted
    // result.
    if (error.code == ELOOP || error.code == ENOTDIR)
        PZ_LOG_WARN(kLogClass, __func__, "refused {}: it, or a folder on the way to it, is a link", folder.string());
    else if (error.code != ENOENT)
        PZ_LOG_WARN(kLogClass, __func__, "{}: {}", folder.string(), error.localizedDescription());
}

}  // namespace

// ---- The application's folders ----

std::string FileUtil::documentDirectory() { return platform::Container::documentsText(); }
std::string FileUtil::appliationSupportDirectory() { return containerFolder(&platform::Container::applicationSupport); }
std::string FileUtil::cachePath() { return containerFolder(&platform::Container::caches); }
std::string FileUtil::tempDirectory() { return containerFolder(&platform::Container::temporary); }

// The identifier becomes a folder name, so one that could not stand as a single component gives ""
// rather than a path elsewhere.
std::string FileUtil::tempBundleIdDirectory() {
    std::string id = platform::Bundle::main().bundleIdentifier();
    if (!isSafeComponent(id)) return {};
    return join(tempDirectory(), id);
}

std::string FileUtil::systemPath() { return join(appliationSupportDirectory(), "System"); }

std::string FileUtil::getUITempDirectory() {
    std::string path = join(systemPath(), "Tmp");
    // A folder that cannot be made fails the job that stages its files there, which tells.
    if (!path.empty()) (void)createFolder(path);
    return path;
}

void FileUtil::removeUITempDirectory() {
    const std::string path = getUITempDirectory();
    if (!path.empty()) removeInContainer(path, ContainerRemoval::Whole);
}

// System/Tmp goes with it, so a staging path obtained earlier no longer exists afterwards.
void FileUtil::removeSystemThumbnailDirectory() {
    removeInContainer(platform::Container::applicationSupport() / "System", ContainerRemoval::Whole);
}

void FileUtil::removeSystemTempDirectory() {
    removeInContainer(platform::Container::temporary(), ContainerRemoval::Contents);
}

void FileUtil::removeCacheFiles() { removeInContainer(platform::Container::caches(), ContainerRemoval::Contents); }

void FileUtil::removeContainerItem(const std::string& path) {
    if (!platform::Container::isOpen() || path.empty()) return;
    // Normalising first resolves ".." in the text, so the test below sees where the path really
    // points. With home "/h", "/h/tmp/../../x" becomes "/x", whose relative form "../x" is
    // refused.
    const fs::path item = fs::path(path).lexically_normal();
    const std::string relative = item.lexically_relative(platform::Container::home()).string();
    // "." is the container's home itself, which must not be removed as if it were an item in it.
    if (relative.empty() || relative == "." || relative.starts_with("..")) {
        PZ_LOG_WARN(kLogClass, __func__, "refused {}: it is not in the container", path);
        return;
    }
    removeInContainer(item, ContainerRemoval::Whole);
}

// ---- Names and extensions ----

std::string FileUtil::getFileName(const std::string& path) { return PathText::fileName(path); }

std::string FileUtil::getFileExtension(const std::string& path) { return PathText::fileExtension(path); }

std::string FileUtil::getFileNameNoExtension(const std::string& path) { return PathText::fileNameNoExtension(path); }

// "/a/b/" gives "/a", "/a" gives "/", and a bare name without a slash gives "". The root is its
// own parent, so a loop that climbs with this must stop when the answer no longer changes, as
// getFreeSpace does.
std::string FileUtil::getFileDirectory(const std::string& path) {
    if (path.empty()) return {};
    // A backslash is a character of a name, as in the other helpers of names.
    std::string p = stripTrailingSlashes(path);
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) return {};
    if (slash == 0) return "/";
    // Strips again because the cut may leave slashes behind: "/a//b" is cut to "/a/" and answered
    // as "/a".
    return stripTrailingSlashes(p.substr(0, slash));
}

std::string FileUtil::getUrlExtension(const std::string& urlText) {
    std::string s = urlText.substr(0, urlText.find('?'));
    size_t slash = s.rfind('/');
    if (slash != std::string::npos && slash + 1 < s.size()) s = s.substr(slash + 1);
    if (s.find('.') == std::string::npos) return {};
    return getFileExtension(s);
}

std::string FileUtil::getMimeType(const std::string& path) { return URLUtil::mimeTypeOfFile(path).value_or(""); }

const std::set<std::string>& FileUtil::ignoreFileNames() {
    static const std::set<std::string> names{".DS_Store", "__MACOSX", "Thumbs.db"};
    return names;
}

// ---- Relative paths ----

std::string FileUtil::getRelativePath(const std::string& path, const std::string& base) {
    if (path.empty()) return {};
    auto p = components(path), b = components(base);
    // A base of equal length can only be the path itself or something unrelated, and both answer
    // "". With path "/a/b/c" and base "/a" the sizes are 4 and 2, and the components left over
    // give "/b/c".
    if (b.size() >= p.size()) return {};
    for (size_t i = 0; i < b.size(); ++i)
        if (b[i] != p[i]) return {};
    std::string out;
    for (size_t i = b.size(); i < p.size(); ++i) out += "/" + p[i];
    return out;
}

std::string FileUtil::getDocumentRelativePath(const std::string& path) {
    std::string docs = documentDirectory();
    // The test for an empty folder matters: an empty base splits into the same single component as
    // "/", so each non-empty path below the root would come back as if it lay in Documents.
    return docs.empty() ? std::string() : getRelativePath(path, docs);
}

std::string FileUtil::getApplicationSupportRelativePath(const std::string& path) {
    std::string support = appliationSupportDirectory();
    return support.empty() ? std::string() : getRelativePath(path, support);
}

bool FileUtil::hasPrefix(const std::string& path, const std::string& prefix) {
    // Anchored and by whole components: deciding "already inside the extraction folder" must not
    // accept a sibling whose name merely starts with the folder's name.
    std::string p = NSStringCategory::trimRight(path, "/") + "/";
    // One closing "/" on both sides makes the comparison end at a component border: "/a/bc/" does
    // not start with "/a/b/", while "/a/b" itself does match. The root stays "/" and so covers
    // every absolute path.
    std::string q = NSStringCategory::trimRight(prefix, "/") + "/";
    return p.compare(0, q.size(), q) == 0;
}

// ---- Unique new names ----

const std::vector<std::string>& FileUtil::namesKeptInDocuments() {
    static const std::vector<std::string> kNames = {kInboxName, PasswordCipherUtil::kLocalDocumentItemName};
    return kNames;
}

// The name is compared first, so the container is asked only for the few names that matter. The
// folder is compared as text, with just its trailing slashes dropped; a link to Documents or a
// path with ".." in it does not match.
bool FileUtil::isKeptInDocuments(const std::string& folder, const std::string& name) {
    const auto& kept = namesKeptInDocuments();
    if (std::find(kept.begin(), kept.end(), name) == kept.end()) return false;
    std::string place = folder;
    while (place.size() > 1 && place.back() == '/') place.pop_back();
    const std::string documents = documentDirectory();
    return !documents.empty() && place == documents;
}

namespace {
// Whether a new item may take `name` in `folder`: nothing lies there, and it is not a name the
// program keeps for its own items.
bool isFreeName(const std::string& folder, const std::string& name, const std::string& path) {
    return !lexists(path) && !FileUtil::isKeptInDocuments(folder, name);
}
}  // namespace

std::string FileUtil::getCreateFileName(const std::string& folder, const std::string& filename,
                                        const std::string& extension) {
    // The dot belongs to the tail, so an empty extension adds nothing, not even a dot.
    const std::string tail = extension.empty() ? std::string() : "." + extension;
    // A file named "..jpg" has the stem "." and stays in the folder; its numbered names do too.
    if (folder.empty() || filename.empty() || !isSafeComponent(filename + tail)) return {};
    std::string candidate = join(folder, filename + tail);
    if (isFreeName(folder, filename + tail, candidate)) return candidate;
    std::string stem = filename, own;
    const std::string ownExt = getFileExtension(filename);
    // Splits off the name's own extension so that the number lands before both: "archive.tar" with
    // "gz" has stem "archive" and own ".tar", giving "archive 2.tar.gz". Without a given extension
    // the filename is not split, so a caller that wants "a 2.txt" must pass "a" and "txt"
    // separately, as getCreateName does.
    if (!tail.empty() && !ownExt.empty() && filename.size() > ownExt.size() + 1) {
        stem = filename.substr(0, filename.size() - ownExt.size() - 1);
        own = "." + ownExt;
    }
    // Numbering starts at 2 because the plain name counts as the first.
    for (uint64_t n = 2;; ++n) {
        candidate = join(folder, PathText::numberedName(stem, n, own + tail));
        if (!lexists(candidate)) return candidate;
    }
}

std::string FileUtil::createFreeFile(const std::string& folder, const std::string& filename,
                                     const std::string& extension) {
    // A name taken between the test and the creation is found taken by O_EXCL: try the next.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string candidate = getCreateFileName(folder, filename, extension);
        if (candidate.empty()) return {};
        Fd fd(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kFileMode));
        if (fd) return candidate;
        // Only a taken name is worth another try, which then finds the next number. A missing
        // folder or a refused permission would fail the same way on each round.
        if (errno != EEXIST) {
            PZ_LOG_WARN(kLogClass, __func__, "cannot create {}: {}", candidate, std::strerror(errno));
            return {};
        }
    }
    return {};
}

std::string FileUtil::getCreateFolderName(const std::string& folder, const std::string& filename) {
    uint64_t next = 0;
    return getCreateFolderName(folder, filename, next);
}

std::string FileUtil::getCreateFolderName(const std::string& folder, const std::string& filename, uint64_t& next) {
    if (folder.empty() || !isSafeComponent(filename)) return {};
    std::string candidate;
    // Values below 2 mean the plain name has not been tried yet. Setting 2 before the test keeps
    // later calls from trying it again, whether or not it was free.
    if (next < 2) {
        next = 2;
        candidate = join(folder, filename);
        if (isFreeName(folder, filename, candidate)) return candidate;
    }
    for (;; ++next) {
        candidate = join(folder, PathText::numberedItemName(filename, next));
        if (!lexists(candidate)) {
            // Moves past the number just answered, so the next call gives another name even if
            // this folder has not been created yet. With "New Folder" and "New Folder 2" taken, a
            // start at 0 answers "New Folder 3" and leaves `next` at 4.
            ++next;
            return candidate;
        }
    }
}

std::string FileUtil::getCreateName(const std::string& folder, const std::string& filename) {
    if (folder.empty() || !isSafeComponent(filename)) return {};
    std::string candidate = join(folder, filename);
    if (isFreeName(folder, filename, candidate)) return candidate;
    // A kept name such as "Inbox" may be refused with nothing lying there; it then counts as no
    // folder and takes the file form, which refuses the plain name again and goes on to the
    // numbers.
    if (isFolderFollowing(candidate)) return getCreateFolderName(folder, filename);
    const std::string ext = getFileExtension(filename);
    return getCreateFileName(folder, ext.empty() ? filename : getFileNameNoExtension(filename), ext);
}

std::string FileUtil::getNewNameNotInNames(const std::vector<std::string>& names, const std::string& filename,
                                           const std::string& flag) {
    // A set keeps each test cheap however long the list is, and duplicates in it do no harm. With
    // "a" and "a_x2" taken and the flag "x", the answer is "a_x3"; an empty flag gives "a_2".
    std::set<std::string> taken(names.begin(), names.end());
    if (!taken.count(filename)) return filename;
    for (uint64_t n = 2;; ++n) {
        std::string candidate = filename + "_" + flag + std::to_string(n);
        if (!taken.count(candidate)) return candidate;
    }
}

// ---- Sizes ----

uint64_t FileUtil::getFileSize(const std::string& path) { return fileSizeAtPath(path); }

uint64_t FileUtil::fileSizeAtPath(const std::string& path) {
    struct stat st;
    // A failure answers 0, the same as an empty file, so 0 does not prove that something is there.
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return 0;
    return static_cast<uint64_t>(st.st_size);
}

uint64_t FileUtil::folderSize(const std::string& path) {
    uint64_t ignored = 0;
    return folderSize(path, ignored);
}

namespace {
// Adds the entry sizes below `dir` to `total`. Each entry is looked at by its name in the folder
// being read (no path walked again from the root for every file), and a folder is closed before
// its subfolders are read, so deep trees hold no descriptors. Links are counted, never followed.
void addFolderSizes(const std::string& dir, uint64_t& total, uint64_t& itemNumber) {
    // A link given as the starting folder is followed by opendir; the rule about links holds for
    // the entries found below it. A folder that cannot be opened adds nothing and is not reported.
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    const int dfd = ::dirfd(d);
    std::vector<std::string> folders;
    while (dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        // Only "." and ".." are skipped, since following them would never end; other names that
        // begin with a dot are counted.
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        struct stat st;
        // An entry may vanish between the listing and this call; it is left out and the sum goes
        // on.
        if (::fstatat(dfd, n, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        total += static_cast<uint64_t>(st.st_size);
        ++itemNumber;
        // The name is copied because the next readdir may overwrite the entry. A link to a folder
        // has the type of a link here, so it is not descended into.
        if (S_ISDIR(st.st_mode)) folders.emplace_back(n);
    }
    ::closedir(d);
    for (const auto& name : folders) addFolderSizes(join(dir, name), total, itemNumber);
}
}  // namespace

// The folder's own entry size is not part of the sum. `itemNumber` is added to and not reset, so
// one counter can run over several folders, and the caller must set its start.
uint64_t FileUtil::folderSize(const std::string& path, uint64_t& itemNumber) {
    if (path.empty()) return 0;
    uint64_t total = 0;
    addFolderSizes(path, total, itemNumber);
    return total;
}

uint64_t FileUtil::getFileSizeFiles(const std::vector<std::string>& paths) {
    uint64_t total = 0;
    for (const auto& p : paths) {
        // Cancelling is looked at between items only; a folder once begun is measured to its end.
        if (cancelled()) break;
        // A listed link to a folder is measured by the contents of its target, unlike a link met
        // inside a folder, which counts with its own size.
        total += isDirectoryFilePath(p) ? folderSize(p) : getFileSize(p);
    }
    return total;
}

std::optional<uint64_t> FileUtil::getFreeSpace(const std::string& path) {
    std::string place = path;
    struct statvfs vfs {};
    // Climbs while the path is missing, so the space can be asked for before a destination is
    // made: for "/a/b/new/x" with only "/a/b" present, it tries "/a/b/new" and then "/a/b". Any
    // other error ends the search at once.
    while (::statvfs(place.c_str(), &vfs) != 0) {
        if (errno != ENOENT) return std::nullopt;
        std::string parent = getFileDirectory(place);
        // Ends the climb at the root, whose parent is itself, or at a relative name with no parent
        // left.
        if (parent.empty() || parent == place) return std::nullopt;
        place = std::move(parent);
    }
    // f_bavail leaves out the blocks reserved for privileged users, and it is counted in units of
    // f_frsize, not f_bsize. Both are widened first so that the product is formed in 64 bits.
    return static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_frsize);
}

uint64_t FileUtil::getHandleFileSize(const std::string& path) {
    Fd fd = Fd::openFile(path);
    if (fd.get() < 0) return 0;
    // The size comes from the opened file's end offset; something that cannot seek, such as a
    // pipe, gives -1 and so 0.
    off_t end = ::lseek(fd.get(), 0, SEEK_END);
    return end < 0 ? 0 : static_cast<uint64_t>(end);
}

// The unit is chosen on the whole number and only the shown value is a double: 1536 gives "1.5K"
// and 1572864 gives "1.50M". The cast to unsigned long long matches %llu, as uint64_t may be
// another type of the same width.
std::string FileUtil::formatSize(uint64_t bytes) {
    char buf[64];
    const double b = static_cast<double>(bytes);
    if (bytes == 0) return "0";
    if (bytes <= 1023) std::snprintf(buf, sizeof buf, "%lluB", static_cast<unsigned long long>(bytes));
    else if (bytes < 1048576ULL) std::snprintf(buf, sizeof buf, "%.1fK", b / 1024.0);
    else if (bytes < 1073741824ULL) std::snprintf(buf, sizeof buf, "%.2fM", b / 1048576.0);
    else std::snprintf(buf, sizeof buf, "%.3fG", b / 1073741824.0);
    return buf;
}

// The unit is fixed, so small sizes round away: 1000 bytes show as "0.00 MB".
std::string FileUtil::formatMegabytes(uint64_t bytes) { return fmt::format("{:.2f} MB", double(bytes) / 1048576.0); }
