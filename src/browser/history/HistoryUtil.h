// HistoryUtil.h — the flatter history stores of the cloud transfer types "Dropbox" and
// "iCloud Drive": records directly in Application Support / type / "History", with the entries
// under "HistoryListInfo". Records in the same second get names of their own.
//
// Thread-safe (no state).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

class HistoryUtil {
public:
    HistoryUtil() = delete;
    static constexpr const char* kDropbox = "Dropbox";
    static constexpr const char* kICloudDrive = "iCloud Drive";
    static constexpr const char* kListKey = "HistoryListInfo";

    static std::string historyTypeDirectory(const std::string& type);
    static std::string HistoryDirectory(const std::string& type);
    static bool saveHistory(const platform::Value::Dictionary& info, const platform::Value::Array& lists,
                            const std::string& type, platform::Error* error = nullptr);
    static std::optional<platform::Value::Dictionary> getHistoryContentsByFullPath(const std::string& path);
    // Removes a record of either type; false when none was there.
    static bool removeHistoryByPlist(const std::string& path);
    static std::vector<std::string> getHistoryFiles(const std::string& type);
    static bool removeHistoryAll(const std::string& type);

    static bool saveDropboxHistory(const platform::Value::Dictionary& info, const platform::Value::Array& lists) {
        return saveHistory(info, lists, kDropbox);
    }
    static bool saveICloudDriveHistory(const platform::Value::Dictionary& info, const platform::Value::Array& lists) {
        return saveHistory(info, lists, kICloudDrive);
    }
    static std::vector<std::string> getDropboxHistoryFiles() { return getHistoryFiles(kDropbox); }
    static std::vector<std::string> getICloudDriveHistoryFiles() { return getHistoryFiles(kICloudDrive); }
    static bool removeDropboxHistoryAll() { return removeHistoryAll(kDropbox); }
    static bool removeICloudDriveHistoryAll() { return removeHistoryAll(kICloudDrive); }
};
