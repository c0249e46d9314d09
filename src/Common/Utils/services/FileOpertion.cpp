/*
 * Gives the application's working folders and does small file jobs on them, mostly by forwarding
 * to FileUtil. Some folder getters create what they name and others only compose the path, so a
 * caller must know which it uses. An unavailable root travels through as an empty string instead
 * of becoming a path at the file system's root. Saving a background and emptying the Inbox log
 * their own failures; the simple create and delete calls report nothing to the caller.
 */
#include "Common/Utils/services/FileOpertion.h"

#include <algorithm>

#include "Common/Utils/files/FileMoveUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Log.h"

namespace {
constexpr const char* kLogClass = "FileOpertion";
constexpr const char* kLocalThumbnails = "LocalThumbnail";
constexpr const char* kSysThumbnails = "SysThumbnail";

// An empty directory gives an empty result; plain concatenation would turn a missing root into
// "/Tmp".
std::string join(const std::string& dir, const std::string& name) {
    return dir.empty() ? std::string() : dir + "/" + name;
}

// Returns the path even when the folder could not be made, so the caller's first write is where a
// failure shows.
std::string systemSubfolder(const std::string& name) {
    std::string path = join(FileUtil::systemPath(), name);
    FileOpertion::createDirectory(path);
    return path;
}
}  // namespace

std::string FileOpertion::applicationDocumentsDirectory() { return FileUtil::documentDirectory(); }
std::string FileOpertion::getDocumentRelativePath(const std::string& path) {
    return FileUtil::getDocumentRelativePath(path);
}
std::string FileOpertion::getSystemDirectory() { return FileUtil::systemPath(); }

std::string FileOpertion::getTempDirectory() { return systemSubfolder("Tmp"); }
std::string FileOpertion::getEpubDirectory() { return systemSubfolder("Epub"); }
std::string FileOpertion::getLocalThumbnailDirectory() { return systemSubfolder(kLocalThumbnails); }
std::string FileOpertion::getSysThumbnailDirectory() { return systemSubfolder(kSysThumbnails); }
// Only composes the path, unlike the two thumbnail getters above, which also create the folder.
std::string FileOpertion::thumbnailDirectoryPath(bool isSystem) {
    return join(FileUtil::systemPath(), isSystem ? kSysThumbnails : kLocalThumbnails);
}

std::string FileOpertion::GetImageDirectory() { return join(FileUtil::systemPath(), "Images"); }

// Creates the parent "Images" but not the returned folder itself; SaveBackgroundImage creates that
// one when a picture is saved into it.
std::string FileOpertion::GetPlayBackgroundDirectory() {
    std::string images = GetImageDirectory();
    createDirectory(images);
    return join(images, "PlayBackgroundImages");
}

std::string FileOpertion::GetOtherBackgroundDirectory() {
    std::string images = GetImageDirectory();
    createDirectory(images);
    return join(images, "OtherBackgroundImages");
}

bool FileOpertion::SaveBackgroundImage(const std::vector<uint8_t>& data, const std::string& folderpath,
                                       const std::string& filename) {
    // Refused before anything is created: the name must be a single path component, so that the
    // picture lands directly inside the given folder.
    if (folderpath.empty() || !FileUtil::isSafeComponent(filename)) return false;
    createDirectory(folderpath);
    const std::string path = folderpath + "/" + filename;
    // The new picture is written in full before it replaces the old one: a failed write (a full
    // disk) keeps the old background, and a folder at the name is never replaced.
    platform::Error error;
    if (!platform::AtomicFile::write(path, data, &error)) {
        PZ_LOG_WARN(kLogClass, __func__, "cannot write {}: {}", path, error.code);
        return false;
    }
    return true;
}

std::string FileOpertion::getSoftApplicationDirectory() {
    // The library path is asked for only while the container is open; otherwise the answer is
    // empty.
    return platform::Container::isOpen() ? platform::Container::library().string() : std::string();
}

std::string FileOpertion::getSupportDirectory() {
    std::string support = FileUtil::appliationSupportDirectory();
    // Falls back to the container's library. If that is closed too, join keeps the path empty and
    // the caller receives an empty string.
    if (support.empty()) support = join(getSoftApplicationDirectory(), "Application Support");
    createDirectory(support);
    return support;
}

std::string FileOpertion::importedPath() { return join(FileUtil::documentDirectory(), "Imported"); }

// Returns how many entries were found in the Inbox, not how many were moved: with 3 files of which
// one fails, the answer is still 3. Zero means there was nothing to do.
size_t FileOpertion::moveInboxToImported() {
    const std::string inbox = FileUtil::documentDirectory() + "/Inbox";
    std::vector<std::string> items;
    FileUtil::contentsOfFolder(inbox, items, nullptr);
    if (items.empty()) return 0;
    // A fixed order makes the outcome independent of the listing order when names have to give way
    // to files already in the target.
    std::sort(items.begin(), items.end());
    const std::string imported = importedPath();
    if (!FileUtil::createFolder(imported)) {
        PZ_LOG_WARN(kLogClass, __func__, "the files stay in the Inbox: {} cannot be made", imported);
        return items.size();
    }
    for (const auto& name : items) {
        platform::Error error;
        // An empty result means the move failed. That entry is logged and left in place, and the
        // loop goes on with the others.
        if (FileMoveUtil::moveItemToFreeName(inbox + "/" + name, imported, name, &error).empty())
            PZ_LOG_WARN(kLogClass, __func__, "{} stays in the Inbox: {}", name, error.localizedDescription());
    }
    return items.size();
}

void FileOpertion::removeTempDirectory() { FileUtil::removeUITempDirectory(); }

void FileOpertion::removeSystemTempDirectory() { FileUtil::removeSystemTempDirectory(); }

// These three answer nothing: their callers learn of a failure from what they do next there (write
// into the folder, open the file), and FileUtil logs it; one that must know asks FileUtil.
void FileOpertion::createDirectory(const std::string& path) { (void)FileUtil::createFolder(path); }

// An existing file is removed first, so its old content does not survive. An empty path returns
// before the delete is reached.
void FileOpertion::createFile(const std::string& path) {
    if (path.empty()) return;
    // A folder is replaced too; whatever stays makes the new file fail, as the caller then finds.
    (void)FileUtil::deleteFile(path);
    (void)FileUtil::createFile(path);
}

void FileOpertion::deleteFile(const std::string& path) { FileUtil::removeScratch(path); }

bool FileOpertion::isDirectory(const std::string& path) { return FileUtil::isDirectoryFilePath(path); }
