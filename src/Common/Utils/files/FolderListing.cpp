/*
 * Lists, counts and measures the contents of folders, and removes empty ones. Most methods take
 * one level from entriesOf, which has already dropped staging items and followed links to tell
 * folders from files, then append what passes to the caller's list or map; the recursive ones call
 * themselves for a subfolder. Some walks are left to FileUtil, which goes by the entry's own type
 * instead. Measuring works apart from all this, through open descriptors. Out lists are not
 * cleared, so calls can be chained to gather several folders into one list.
 */
#include "Common/Utils/files/FolderListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/StagingItems.h"
#include "platform/foundation/Ascii.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Thread.h"

namespace fs = std::filesystem;
using platform::Value;
using Dictionary = platform::Value::Dictionary;

namespace {

struct Entry {
    std::string name;
    std::string path;
    bool folder;  // a folder, links followed; anything else (also a vanished entry) is a file
};

// The folder's own entries in the order the file system lists them; none when unreadable. A copy
// that a move or copy is making on its way to its place is no entry of the folder yet.
std::vector<Entry> entriesOf(const std::string& folder) {
    // The entries are copied out and the iterator is gone on return, so a recursive caller holds
    // no folder open while it descends.
    std::vector<Entry> out;
    if (folder.empty()) return out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    // A folder that cannot be opened sets the error and the loop does not start; a failure midway
    // ends it and keeps the entries read so far.
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Avoids a doubled slash: "/a/" and "/a" both give "/a/b" for the entry "b". This matters
        // where paths serve as map keys.
        std::string path = folder.back() == '/' ? folder + name : folder + "/" + name;
        if (StagingItems::isStagingItem(path)) continue;
        // What the folder's own listing says of the entry's kind: only a link (or an entry of a file
        // system that does not say) is looked at where it leads.
        std::error_code sec;
        // The kind has its own error code, so one entry that cannot be looked at counts as a file
        // and does not end the listing.
        out.push_back({name, path, it->is_directory(sec)});
    }
    return out;
}

bool passes(const std::string& name, const FolderListing::Filter* filters) {
    if (!filters) return true;
    std::string ext = FileUtil::getFileExtension(name);
    ext = platform::Ascii::lowered(ext);
    return filters->count(ext) != 0;
}

bool equalsIgnoringCase(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

// Callers test this before they ask for the kind of the entry, so a folder with such a name falls
// away with everything below it.
bool isSkippedByWalks(const std::string& name) {
    return equalsIgnoringCase(name, ".DS_Store") || equalsIgnoringCase(name, "__MACOSX");
}

// Without a current thread object the answer is not cancelled.
bool isCancelled() {
    auto thread = platform::Thread::current();
    return thread && thread->isCancelled();
}

}  // namespace

// ---- One level ----

void FolderListing::filesInCurrentFolder(const std::string& folder, std::vector<std::string>& tFiles,
                                         bool containsFolder, const Filter* filters) {
    // The filter applies to files only; folders go by containsFolder. With a filter of "mp3", a
    // folder "x" and a file "a.txt", the list gets "x" if folders are wanted and otherwise
    // nothing.
    for (auto& e : entriesOf(folder))
        if (e.folder ? containsFolder : passes(e.name, filters)) tFiles.push_back(e.path);
}

void FolderListing::filesnameInCurrentFolder(const std::string& folder, std::vector<std::string>& tFiles,
                                             bool containsFolder, const Filter* filters) {
    for (auto& e : entriesOf(folder))
        if (e.folder ? containsFolder : passes(e.name, filters)) tFiles.push_back(e.name);
}

void FolderListing::foldersOfCurrentDirectory(const std::string& folder, std::vector<std::string>& pfiles) {
    for (auto& e : entriesOf(folder))
        if (e.folder) pfiles.push_back(e.path);
}

uint64_t FolderListing::getFilesNumberInFolder(const std::string& folder, bool containsFolder, const Filter* filters) {
    return getFilesNumberInFolder(folder, containsFolder, filters, false);
}

uint64_t FolderListing::getFilesNumberInFolder(const std::string& folder, bool containsFolder, const Filter* filters,
                                               bool containsChild) {
    // For a folder with one file and a subfolder of two files, no filter and containsChild set,
    // the count is 1 + 1 + 2 = 4 with containsFolder and 3 without. With containsChild off and
    // containsFolder on it is 2.
    uint64_t count = 0;
    for (auto& e : entriesOf(folder)) {
        if (!e.folder) {
            count += passes(e.name, filters) ? 1 : 0;
            continue;
        }
        if (containsFolder) ++count;
        // A link that leads back up would walk forever; only real folders are entered.
        if (containsChild && !fs::is_symlink(fs::symlink_status(e.path)))
            count += getFilesNumberInFolder(e.path, containsFolder, filters, true);
    }
    return count;
}

// ---- Walks ----

void FolderListing::filesInFolder(const std::string& folder, std::vector<std::string>& tFiles, bool containsFolder,
                                  const Filter* filters) {
    // In FileUtil's walk a link to a folder is tested against the filter like a file, whereas
    // entriesOf would report it as a folder.
    FileUtil::filesInFolder(folder, tFiles, containsFolder, filters);
}

void FolderListing::filesInFolder(const std::string& folder, std::vector<std::string>& tFiles) {
    FileUtil::filesInFolder(folder, tFiles);
}

void FolderListing::foldersnameOfCurrentDirectory(const std::string& folder, std::vector<std::string>& pfiles) {
    FileUtil::foldersnameOfCurrentDirectory(folder, pfiles);
}

namespace {
// Rules out links and nothing else, so callers check the folder flag first. A path that has
// vanished passes, and listing it then yields no entries.
bool isRealFolder(const std::string& path) {
    std::error_code ec;
    return !fs::is_symlink(fs::symlink_status(path, ec));
}
}  // namespace

void FolderListing::filesFoldersInFolder(const std::string& folder, std::vector<std::string>& tFiles,
                                         std::vector<std::string>& tFolders, const Filter* filters,
                                         bool containsChild) {
    for (auto& e : entriesOf(folder)) {
        if (isSkippedByWalks(e.name)) continue;
        if (e.folder) {
            // A link to a folder is added to tFolders as well; it is just not entered. The parent
            // is added before anything found inside it.
            tFolders.push_back(e.path);
            if (containsChild && isRealFolder(e.path)) filesFoldersInFolder(e.path, tFiles, tFolders, filters, true);
        } else if (passes(e.name, filters)) {
            tFiles.push_back(e.path);
        }
    }
}

void FolderListing::foldersOfDirectoryDate(const std::string& folder, std::vector<std::string>& result) {
    for (auto& e : entriesOf(folder)) {
        if (!e.folder) continue;
        // Adding the folder before its subfolders gives the order that removeNullFolders relies
        // on.
        result.push_back(e.path);
        if (isRealFolder(e.path)) foldersOfDirectoryDate(e.path, result);
    }
}

void FolderListing::filesMatchInFolder(const std::string& folder, std::vector<std::string>& tFiles, bool containsFolder,
                                       const std::function<bool(const std::string&)>& matchPre, bool containsChild,
                                       const std::function<bool(const std::string&)>& enter) {
    for (auto& e : entriesOf(folder)) {
        // This return leaves one level; the levels above see the same cancelled state at their
        // next entry and return too. What was found stays in tFiles, with no sign that it is
        // partial.
        if (isCancelled()) return;
        if (isSkippedByWalks(e.name)) continue;
        // The name alone is matched here, while `enter` below is given the full path.
        bool matches = !matchPre || matchPre(e.name);
        if (!e.folder) {
            if (matches) tFiles.push_back(e.path);
            continue;
        }
        if (containsFolder && matches) tFiles.push_back(e.path);
        // Entering does not depend on the match: a folder whose name matchPre refuses is still
        // walked, so matching files inside it are found.
        if (containsChild && isRealFolder(e.path) && (!enter || enter(e.path)))
            filesMatchInFolder(e.path, tFiles, containsFolder, matchPre, true, enter);
    }
}

void FolderListing::filesInMusicFolder(const std::string& folder, std::vector<std::string>& tFiles, bool containsFolder,
                                       const Filter* filters) {
    for (auto& e : entriesOf(folder)) {
        if (!e.folder) {
            if (e.name != ".DS_Store" && passes(e.name, filters)) tFiles.push_back(e.path);
            continue;
        }
        // This comes before the test for "Lyrics", so that folder itself is still listed when
        // folders are wanted; its contents are what is left out.
        if (containsFolder) tFiles.push_back(e.path);
        if (!equalsIgnoringCase(e.name, "Lyrics")) FileUtil::filesInFolder(e.path, tFiles, containsFolder, filters);
    }
}

void FolderListing::filesByModDate(const std::string& folder, std::vector<Dictionary>& tFiles) {
    for (auto& e : entriesOf(folder)) {
        // A UUID is written as 32 digits and 4 hyphens, 36 characters. Only the length and the
        // missing dot are tested, so any other name of that shape passes, and a folder does too.
        if (e.name.size() != 36 || e.name.find('.') != std::string::npos) continue;
        Dictionary item{{"filepath", Value(e.name)}};
        // The "date" key is absent when the creation date is unknown, so readers must not count on
        // it.
        if (auto created = FileUtil::getFileCreated(e.path)) item["date"] = Value(*created);
        tFiles.push_back(std::move(item));
    }
}

void FolderListing::filesOfDirectoryDate(const std::string& folder, std::map<std::string, platform::Date>& result) {
    for (auto& e : entriesOf(folder)) {
        if (e.folder) {
            if (isRealFolder(e.path)) filesOfDirectoryDate(e.path, result);
        } else {
            result[e.path] = FileUtil::getFileCreated(e.path).value_or(platform::Date::now());
        }
    }
}

void FolderListing::filesOfAllDirectoryDate(const std::string& folder, std::map<std::string, std::string>& result) {
    for (auto& e : entriesOf(folder)) {
        if (e.folder) {
            // The recursion repeats this test at each level, so folders with these names are
            // passed over at any depth.
            if (!equalsIgnoringCase(e.name, "DownloadTemp") && !equalsIgnoringCase(e.name, "LrcFiles") &&
                isRealFolder(e.path))
                filesOfAllDirectoryDate(e.path, result);
            continue;
        }
        std::string upper = e.path;
        upper = platform::Ascii::uppered(upper);
        // Whoever looks a path up must upper-case it in the same way. Paths that differ only in
        // case share a key and the one listed last stays: "/a/x.mp3" and "/a/X.mp3" both become
        // "/A/X.MP3".
        result[upper] = e.path;
    }
}

namespace {

// Adds the sizes of the regular files below the folder `dirFd` to `total`, each looked at by its
// name in the folder being read; subfolders are opened through it without following links.
void addContentSizes(int dirFd, uint64_t& total, size_t depth) {
    // Deeper than any folder a path can name: a walk that gets here is being led in circles.
    if (depth > 4096) return;
    // The folder is opened a second time because closedir closes the descriptor it was given,
    // while dirFd belongs to the caller and is still needed below to open the subfolders.
    platform::FileDescriptor listing = platform::FileDescriptor::openAt(dirFd, ".", O_RDONLY | O_DIRECTORY);
    if (!listing) return;
    DIR* dir = ::fdopendir(listing.get());
    if (!dir) return;
    (void)listing.release();  // the listing owns it now, and closes it
    // Subfolders are remembered and entered after the listing is closed, so a level keeps one
    // descriptor open during the descent instead of two.
    std::vector<std::string> folders;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        // Links are reported as links and fit neither branch below, so they add nothing. An entry
        // that vanished since it was read is skipped.
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // This is the file's length, not the space it takes on disk, and a file with two hard
        // links below the folder is added twice.
        if (S_ISREG(st.st_mode)) total += static_cast<uint64_t>(st.st_size);
        else if (S_ISDIR(st.st_mode)) folders.push_back(name);
    }
    ::closedir(dir);
    for (const auto& name : folders) {
        if (platform::Thread::current()->isCancelled()) return;
        // If the name has become a link since it was looked at, O_NOFOLLOW makes the open fail and
        // the subfolder is left out.
        const auto sub = platform::FileDescriptor::openAt(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (sub) addContentSizes(sub.get(), total, depth + 1);
    }
}

}  // namespace

// Sums as it goes, without merging paths: a file of 100 bytes and a folder with 20 and 30 bytes at
// different depths give 150, but "/a" together with "/a/b" counts "/a/b" twice. After a cancel the
// sum so far is returned, so the caller has to check the thread before using it.
uint64_t FolderListing::contentSize(const std::vector<std::string>& paths) {
    uint64_t total = 0;
    for (const auto& path : paths) {
        if (platform::Thread::current()->isCancelled()) break;
        struct stat st {};
        if (path.empty() || ::lstat(path.c_str(), &st) != 0) continue;
        if (S_ISREG(st.st_mode)) {
            total += static_cast<uint64_t>(st.st_size);
        } else if (S_ISDIR(st.st_mode)) {
            const auto folder = platform::FileDescriptor::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (folder) addContentSizes(folder.get(), total, 0);
        }
    }
    return total;
}

void FolderListing::removeNullFolders(const std::vector<std::string>& folders) {
    // Going backwards expects parents before children in the list. With "/a" and "/a/b", where
    // "/a" holds nothing else, "/a/b" goes first, which leaves "/a" empty and lets it go too;
    // forwards, "/a" would stay.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        std::error_code ec;
        // The status is taken without following links, so a link to an empty folder is kept.
        // remove does not delete contents, so a folder that gains a file after the check stays,
        // and a failure just moves on to the next one.
        if (fs::is_directory(fs::symlink_status(*it, ec)) && fs::is_empty(*it, ec) && !ec) fs::remove(*it, ec);
    }
}
