/*
 * Builds the paths of named staging folders below the temporary folder, creates them on request
 * and deletes them again. The per-service methods only pass a fixed name to two shared helpers, so
 * the accessor and the delete of a pair must use the same name. The launch clean-up works in two
 * steps, first listing what is there and then deleting exactly that list. No state is kept in
 * memory, so the file system alone tells what exists.
 */
#include "Common/Utils/services/TempDirectoryUtil.h"

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/services/FileOpertion.h"
#include "Common/Utils/text/StringUtil.h"
#include "platform/foundation/Log.h"

namespace {
constexpr const char* kLogClass = "TempDirectoryUtil";

// Answers "" when there is no temporary folder, so a name never turns into a path at the file
// system's root, such as "/ftp".
std::string staging(const char* name, bool create) {
    const std::string tmp = FileUtil::tempDirectory();
    if (tmp.empty()) return {};
    std::string path = tmp + "/" + name;
    // The outcome of the creation is not looked at, so a returned path does not prove that the
    // folder exists; tempDirectoryGUID, by contrast, answers "" on failure.
    if (create) FileOpertion::createDirectory(path);
    return path;
}

bool removeStaging(const char* name) {
    // Asked for without creation, as the folder would otherwise be made just to be deleted.
    std::string path = staging(name, false);
    PZ_LOG_DEBUG(kLogClass, "delete", "{}", path);
    FileOpertion::deleteFile(path);
    return true;
}
}  // namespace

std::string TempDirectoryUtil::tempDirectory() { return FileUtil::tempDirectory(); }

std::string TempDirectoryUtil::tempDirectoryGUID() {
    const std::string tmp = tempDirectory();
    if (tmp.empty()) return {};
    // The fresh UUID gives each call a folder of its own, unlike the named staging folders, which
    // all users of one name share.
    std::string path = tmp + "/" + StringUtil::stringWithUUID();
    // Callers take "" for no folder; a path where none could be made would fail them later, further
    // from the cause.
    if (!FileUtil::createFolder(path)) return {};
    return path;
}

std::string TempDirectoryUtil::ftpDirectory() { return ftpDirectory(true); }
std::string TempDirectoryUtil::ftpDirectory(bool create) { return staging("ftp", create); }
bool TempDirectoryUtil::deleteFtpDirectory() { return removeStaging("ftp"); }

std::string TempDirectoryUtil::httpServerDirectory() { return httpServerDirectory(true); }
std::string TempDirectoryUtil::httpServerDirectory(bool create) { return staging("wifishare", create); }
bool TempDirectoryUtil::deleteHttpServerDirectory() { return removeStaging("wifishare"); }

std::string TempDirectoryUtil::skydriveDirectory() { return skydriveDirectory(true); }
std::string TempDirectoryUtil::skydriveDirectory(bool create) { return staging("skydrive", create); }
bool TempDirectoryUtil::deleteSkydriveDirectory() { return removeStaging("skydrive"); }

std::string TempDirectoryUtil::googleDriveDirectory() { return googleDriveDirectory(true); }
std::string TempDirectoryUtil::googleDriveDirectory(bool create) { return staging("google drive", create); }
bool TempDirectoryUtil::deleteGoogleDriveDirectory() { return removeStaging("google drive"); }

std::string TempDirectoryUtil::dropboxDirectory() { return dropboxDirectory(true); }
std::string TempDirectoryUtil::dropboxDirectory(bool create) { return staging("dropbox", create); }
bool TempDirectoryUtil::deleteDropboxDirectory() { return removeStaging("dropbox"); }

std::string TempDirectoryUtil::iCloudDriveDirectory() { return iCloudDriveDirectory(true); }
std::string TempDirectoryUtil::iCloudDriveDirectory(bool create) { return staging("iCloud Drive", create); }
bool TempDirectoryUtil::deleteICloudDriveDirectory() { return removeStaging("iCloud Drive"); }

std::string TempDirectoryUtil::archiveDirectory() { return archiveDirectory(true); }
std::string TempDirectoryUtil::archiveDirectory(bool create) { return staging("archive", create); }
bool TempDirectoryUtil::deleteArchiveDirectory() { return removeStaging("archive"); }

std::string TempDirectoryUtil::addressBookDirectory() { return addressBookDirectory(true); }
std::string TempDirectoryUtil::addressBookDirectory(bool create) { return staging("addressBook", create); }
bool TempDirectoryUtil::deleteHttpAddressBook() { return removeStaging("addressBook"); }

std::string TempDirectoryUtil::bluetoothDirectory() { return bluetoothDirectory(true); }
std::string TempDirectoryUtil::bluetoothDirectory(bool create) { return staging("addressBook", create); }
// Deletes the address book's staging files too, since both use one folder; neither may be cleared
// while the other is still in use.
bool TempDirectoryUtil::deletebluetoothDirectory() { return removeStaging("addressBook"); }

// Lists and deletes in one go, so it also takes scratch made earlier in this run; a caller that
// needs such files kept takes the list early and passes it to the other overload.
void TempDirectoryUtil::deleteTemp() { deleteTemp(tempLeftovers()); }

std::vector<std::string> TempDirectoryUtil::tempLeftovers() {
    // System/Tmp goes in first and unconditionally, so the list holds it even without a temporary
    // folder. With entries a and b there, the list is System/Tmp, a, b; a file c made afterwards
    // is not in it and survives the deletion.
    std::vector<std::string> leftovers{FileOpertion::getTempDirectory()};
    const std::string tmp = FileUtil::tempDirectory();
    if (tmp.empty()) return leftovers;
    auto entries = FileUtil::getCurrentFilesAndFoldersFullPath(tmp);
    leftovers.insert(leftovers.end(), entries.begin(), entries.end());
    return leftovers;
}

void TempDirectoryUtil::deleteTemp(const std::vector<std::string>& leftovers) {
    // Through no link: a temporary folder that is a link leads out of the container.
    for (const auto& path : leftovers) FileUtil::removeContainerItem(path);
}

void TempDirectoryUtil::deleteCacheFiles() {
    const std::string caches = FileUtil::cachePath();
    // Stops here without a Caches path, so that no listing is started from an empty one.
    if (caches.empty()) return;
    // Deepest first is not needed: deleting a folder takes its entries, which are then found missing.
    FileUtil::deleteFiles(FileUtil::subpathsFullPathAtPaths({caches}));
}

std::optional<std::vector<std::string>> TempDirectoryUtil::tempFiles() {
    const std::string tmp = tempDirectory();
    // Keeps "cannot be listed" (none) apart from "nothing in it" (an empty list).
    if (!FileUtil::isDirectoryFilePath(tmp)) return std::nullopt;
    return FileUtil::getSubFilesInFolder(tmp);
}

void TempDirectoryUtil::viewTempFiles() {
    if (auto files = tempFiles())
        for (const auto& f : *files) PZ_LOG(kLogClass, __func__, "{}", f);
}
