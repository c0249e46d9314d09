/*
 * Lists what a folder holds, one level deep or all the way down, as names, full paths, relative
 * paths, counts or a tree of items. One-level methods let readFolder collect the entries and then
 * choose by kind, filter or callback; deep lists hand walk a lambda that picks what to keep, and
 * the item tree has its own recursion. The walk passes over staging items by itself, while
 * readFolder returns them, so a one-level method that must leave them out tests for them. An empty
 * path or an unreadable folder adds nothing and reports no error.
 */
#include "Common/Utils/files/FileUtil.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "Common/Utils/files/FileListItem.h"
#include "Common/Utils/files/FileUtilInternal.h"
#include "Common/Utils/files/IActionProgress.h"
#include "Common/Utils/files/StagingItems.h"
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
#include "platform/foundation/Thread.h"
namespace fs = std::filesystem;
using namespace fileutil_internal;

namespace {
// A null filter lets every name through, while an empty one lets none through. The extension is
// lowered before the lookup but the filter's keys are not, so they have to be lower-case already.
bool passes(const std::string& name, const FileUtil::ExtensionFilter* filters) {
    if (!filters) return true;
    return filters->count(PathText::lowerExtension(name)) > 0;
}
}  // namespace

// ---- Listings and walks ----

std::vector<std::string> FileUtil::getCurrentFilesFullPath(const std::string& path) {
    std::vector<std::string> out;
    std::vector<Entry> entries;
    if (path.empty() || !readFolder(path, entries)) return out;
    for (auto& e : entries) {
        std::string full = join(path, e.name);
        // The entry's type describes a link itself, not its target, so a link is looked up
        // separately. One that leads to a folder counts as a folder and is left out.
        bool folder = e.type == DT_DIR || (e.type == DT_LNK && isFolderFollowing(full));
        if (!folder) out.push_back(std::move(full));
    }
    return out;
}

std::vector<std::string> FileUtil::getCurrentFilesAndFoldersFullPath(const std::string& path) {
    std::vector<std::string> out;
    std::vector<Entry> entries;
    if (path.empty() || !readFolder(path, entries)) return out;
    for (auto& e : entries) out.push_back(join(path, e.name));
    return out;
}

std::vector<std::string> FileUtil::getCurrentFilesAndFoldersFullPath(
    const std::string& path, const std::function<bool(const std::string&, const std::string&)>& checkFile) {
    std::vector<std::string> out;
    std::vector<Entry> entries;
    if (path.empty() || !readFolder(path, entries)) return out;
    for (auto& e : entries) {
        std::string full = join(path, e.name);
        // A null callback accepts every entry. It is called with the full path first and the bare
        // name second, after readFolder has closed the folder, so what it does to the folder
        // cannot disturb the reading.
        if (!checkFile || checkFile(full, e.name)) out.push_back(std::move(full));
    }
    return out;
}

std::vector<std::string> FileUtil::getCurrentFoldersFullPath(const std::string& path) {
    std::vector<std::string> out;
    std::vector<Entry> entries;
    if (path.empty() || !readFolder(path, entries)) return out;
    // Goes by the entry's own type, so a link to a folder is left out here, whereas
    // foldersnameOfCurrentDirectory includes it.
    for (auto& e : entries)
        if (e.type == DT_DIR) out.push_back(join(path, e.name));
    return out;
}

void FileUtil::foldersnameOfCurrentDirectory(const std::string& path, std::vector<std::string>& pfiles) {
    std::vector<Entry> entries;
    if (path.empty() || !readFolder(path, entries)) return;
    for (auto& e : entries) {
        const std::string full = join(path, e.name);
        // A copy on its way to its place is no folder of this one yet (at the root it would show
        // as an album).
        if (StagingItems::isStagingItem(full)) continue;
        // Puts out bare names, and a link that leads to a folder is listed under the link's own
        // name.
        if (e.type == DT_DIR || (e.type == DT_LNK && isFolderFollowing(full))) pfiles.push_back(e.name);
    }
}

void FileUtil::contentsOfFolder(const std::string& path, std::vector<std::string>& tFiles,
                                const ExtensionFilter* filters) {
    std::vector<Entry> entries;
    if (path.empty() || !readFolder(path, entries)) return;
    for (auto& e : entries) {
        // Without a filter the names of folders are listed too; with one, folders drop out even if
        // their name would pass. Given a folder "x.mp3" and a file "b.mp3", null lists both and a
        // filter that accepts both names lists just "b.mp3".
        if (!filters) {
            tFiles.push_back(e.name);
            continue;
        }
        bool folder = e.type == DT_DIR || (e.type == DT_LNK && isFolderFollowing(join(path, e.name)));
        if (!folder && passes(e.name, filters)) tFiles.push_back(e.name);
    }
}

// Folders, links and files directly inside count one apiece; nothing is counted below the first
// level.
uint64_t FileUtil::getFileCountInDirectory(const std::string& path) {
    std::vector<Entry> entries;
    if (path.empty() || !readFolder(path, entries)) return 0;
    // A copy on its way, or one left behind, is no item of the folder: it is counted nowhere.
    return uint64_t(std::count_if(entries.begin(), entries.end(),
                                  [&](const Entry& e) { return !StagingItems::isStagingItem(join(path, e.name)); }));
}

uint64_t FileUtil::getFilesNumberInFolder(const std::string& path, bool containsFolder,
                                          const ExtensionFilter* filters) {
    std::vector<Entry> entries;
    if (path.empty() || !readFolder(path, entries)) return 0;
    uint64_t count = 0;
    for (auto& e : entries) {
        // A copy on its way, or one left behind, is no item of the folder: it is counted nowhere.
        if (StagingItems::isStagingItem(join(path, e.name))) continue;
        bool folder = e.type == DT_DIR || (e.type == DT_LNK && isFolderFollowing(join(path, e.name)));
        // A folder is counted by containsFolder alone and is not held against the filter. With two
        // folders and three files of which one passes, the answer is 3 with containsFolder and 1
        // without.
        if (folder) count += containsFolder ? 1 : 0;
        else if (passes(e.name, filters)) ++count;
    }
    return count;
}

void FileUtil::filesInFolder(const std::string& path, std::vector<std::string>& tFiles, bool containsFolder,
                             const ExtensionFilter* filters) {
    if (path.empty()) return;
    // The type is the entry's own, so a link to a folder takes the file branch: it must pass the
    // filter by its name, and the walk does not go into it.
    auto visit = [&](const std::string&, const std::string& full, unsigned char type) {
        if (type == DT_DIR) {
            if (containsFolder) tFiles.push_back(full);
        } else {
            // The walk builds the full path with a "/" before the entry's name, so the text after
            // the last slash is that name.
            std::string name = full.substr(full.rfind('/') + 1);
            if (name != ".DS_Store" && passes(name, filters)) tFiles.push_back(full);
        }
        return true;
    };
    // Cancellation is not honoured here: the walk runs to its end even on a cancelled thread, so
    // the list is not cut short by it.
    walk(path, {}, false, visit);
}

void FileUtil::filesInFolder(const std::string& path, std::vector<std::string>& tFiles) {
    filesInFolder(path, tFiles, false, nullptr);
}

std::vector<std::string> FileUtil::getSubFilesInFolder(const std::string& path) {
    std::vector<std::string> out;
    if (path.empty()) return out;
    // Paths are relative to the given folder, and a folder comes before its contents: "/a" holding
    // "b/c.txt" gives "b" and then "b/c.txt".
    auto visit = [&](const std::string& rel, const std::string&, unsigned char) {
        out.push_back(rel);
        return true;
    };
    walk(path, {}, false, visit);
    return out;
}

std::vector<std::string> FileUtil::subpathsFullPathAtPath(const std::string& path) {
    // A path that is not a folder is turned away before any walk starts.
    if (!isDirectoryFilePath(path)) return {};
    return getTotalAllFilesFullPath(path);
}

std::vector<std::string> FileUtil::getTotalAllFilesFullPath(const std::string& path) {
    std::vector<std::string> out;
    if (path.empty()) return out;
    auto visit = [&](const std::string& rel, const std::string& full, unsigned char) {
        if (!platform::Ascii::equalsIgnoringCase(rel, ".DS_Store")) out.push_back(full);
        return true;
    };
    walk(path, {}, false, visit);
    return out;
}

std::vector<std::string> FileUtil::getTotalFoldersFullPath(const std::string& path) {
    std::vector<std::string> out;
    if (path.empty()) return out;
    auto visit = [&](const std::string&, const std::string& full, unsigned char type) {
        // Folders arrive parent first, so a caller that deletes or empties them has to go through
        // the list backwards. Links to folders are not among them.
        if (type == DT_DIR) out.push_back(full);
        return true;
    };
    walk(path, {}, false, visit);
    return out;
}

std::vector<std::string> FileUtil::subpathsAtPaths(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    // One lambda serves all the roots, and each path is relative to its own root. Two roots that
    // both hold "a.txt" therefore give "a.txt" twice, with nothing to tell them apart.
    auto visit = [&](const std::string& rel, const std::string&, unsigned char) {
        out.push_back(rel);
        return true;
    };
    for (const auto& p : paths) {
        if (!isDirectoryFilePath(p)) continue;
        // The lambda never asks to stop, so false can only mean that the thread was cancelled. The
        // remaining roots are then skipped and what was gathered so far is returned; the caller
        // must check the thread to know that the list is partial.
        if (!walk(p, {}, true, visit)) break;
    }
    return out;
}

std::vector<std::string> FileUtil::subpathsFullPathAtPaths(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    auto visit = [&](const std::string& rel, const std::string& full, unsigned char) {
        if (!platform::Ascii::equalsIgnoringCase(rel, ".DS_Store")) out.push_back(full);
        return true;
    };
    // Roots that overlap are not merged: with "/a" and "/a/b" in the list, what lies in "/a/b" is
    // put out twice.
    for (const auto& p : paths) {
        if (!isDirectoryFilePath(p)) continue;
        if (!walk(p, {}, true, visit)) break;
    }
    return out;
}

namespace {
// Fills a node with children, folder by folder. False means cancelled and is passed up through all
// levels at once; a null node, a file or an unreadable folder answers true, so that its siblings
// are still built.
bool buildTree(const std::shared_ptr<FileListItem>& node) {
    if (!node || !node->isDirectory()) return true;
    std::vector<Entry> entries;
    if (!readFolder(node->path(), entries)) return true;
    for (auto& e : entries) {
        if (e.name == ".DS_Store") continue;
        if (cancelled()) return false;
        auto child = FileListItem::instanceWithPath(join(node->path(), e.name));
        // The child is attached before its own subtree is read, so a cancelled build leaves a
        // partial tree hanging from the root node instead of losing it.
        node->addChild(child);
        if (child->isDirectory() && !buildTree(child)) return false;
    }
    return true;
}
}  // namespace

// The answer of buildTree is dropped, so a caller that needs to know whether the tree is complete
// has to look at the thread's cancelled state.
void FileUtil::recuriseFileModelList(const std::shared_ptr<FileListItem>& node) { buildTree(node); }

void FileUtil::getFilesAndFoldersInFolder(const std::string&, std::vector<std::string>&, std::vector<std::string>&) {}
