/*
 * Stores transfer records as property lists below one History folder for each type, leaving the
 * writing, listing and single removal to HistoryBase. The folder helpers create what they name, so
 * reading or clearing a store also makes its folder first.
 */
#include "browser/history/HistoryUtil.h"

#include <filesystem>

#include "Common/Utils/files/FileUtil.h"
#include "browser/history/HistoryBase.h"
#include "platform/foundation/PropertyList.h"

namespace fs = std::filesystem;

std::string HistoryUtil::historyTypeDirectory(const std::string& type) {
    // Any type other than "iCloud Drive" lands in the Dropbox folder.
    const std::string folder =
        FileUtil::appliationSupportDirectory() + "/" + (type == kICloudDrive ? kICloudDrive : kDropbox);
    // With an error_code a failed creation does not throw; the path is returned either way.
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}

std::string HistoryUtil::HistoryDirectory(const std::string& type) {
    const std::string folder = historyTypeDirectory(type) + "/History";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}

bool HistoryUtil::saveHistory(const platform::Value::Dictionary& info, const platform::Value::Array& lists,
                              const std::string& type, platform::Error* error) {
    platform::Value::Dictionary record = info;
    // Replaces an entry of this key in the copy; the caller's dictionary stays unchanged.
    record[kListKey] = platform::Value(lists);
    return HistoryBase::writeRecord(HistoryDirectory(type), record, error);
}

std::optional<platform::Value::Dictionary> HistoryUtil::getHistoryContentsByFullPath(const std::string& path) {
    auto v = platform::PropertyList::readFromFile(path);
    if (!v || !v->isDictionary()) return std::nullopt;
    return *v->asDictionary();
}

bool HistoryUtil::removeHistoryByPlist(const std::string& path) {
    // The second store is tried only when the first removal returns false.
    return HistoryBase::removeRecordInside(HistoryDirectory(kDropbox), path) ||
           HistoryBase::removeRecordInside(HistoryDirectory(kICloudDrive), path);
}

std::vector<std::string> HistoryUtil::getHistoryFiles(const std::string& type) {
    return HistoryBase::plistFilesBelow(HistoryDirectory(type));
}

bool HistoryUtil::removeHistoryAll(const std::string& type) {
    std::error_code ec;
    // Removes the History folder itself; the next HistoryDirectory call creates it again.
    fs::remove_all(HistoryDirectory(type), ec);
    return true;
}
