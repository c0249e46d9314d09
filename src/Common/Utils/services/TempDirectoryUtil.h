// TempDirectoryUtil.h — the staging folders of single jobs under the application's temporary
// folder ("wifishare" for uploads, "archive" for extraction, ...), and the launch clean-up that
// empties them all. Each staging folder has a plain accessor (creates it), an accessor with a flag
// (creates it only when asked) and a delete operation (true in every case). Thread-safe (no state but the folders).
#pragma once
#include <optional>
#include <string>
#include <vector>

class TempDirectoryUtil {
public:
    TempDirectoryUtil() = delete;

    // The application's temporary folder (inside the container).
    static std::string tempDirectory();
    // A new folder tmp/<UUID>, created; "" when it cannot be made (or no container is open).
    static std::string tempDirectoryGUID();

    static std::string ftpDirectory();
    static std::string ftpDirectory(bool create);
    static bool deleteFtpDirectory();
    static std::string httpServerDirectory();  // "wifishare"
    static std::string httpServerDirectory(bool create);
    static bool deleteHttpServerDirectory();
    static std::string skydriveDirectory();
    static std::string skydriveDirectory(bool create);
    static bool deleteSkydriveDirectory();
    static std::string googleDriveDirectory();  // "google drive"
    static std::string googleDriveDirectory(bool create);
    static bool deleteGoogleDriveDirectory();
    static std::string dropboxDirectory();
    static std::string dropboxDirectory(bool create);
    static bool deleteDropboxDirectory();
    static std::string iCloudDriveDirectory();  // "iCloud Drive"
    static std::string iCloudDriveDirectory(bool create);
    static bool deleteICloudDriveDirectory();
    static std::string archiveDirectory();
    static std::string archiveDirectory(bool create);
    static bool deleteArchiveDirectory();
    static std::string addressBookDirectory();
    static std::string addressBookDirectory(bool create);
    static bool deleteHttpAddressBook();
    // The same folder as the address book's.
    static std::string bluetoothDirectory();
    static std::string bluetoothDirectory(bool create);
    static bool deletebluetoothDirectory();

    // Launch clean-up: deletes System/Tmp, then every entry of the temporary folder.
    static void deleteTemp();
    // What the launch clean-up deletes, taken on the main thread when it starts, before anything of
    // this run can have made its own scratch there (a zip being written): System/Tmp and the entries
    // of the temporary folder as they are now.
    static std::vector<std::string> tempLeftovers();
    // Deletes what tempLeftovers answered; what was made there since stays.
    static void deleteTemp(const std::vector<std::string>& leftovers);
    // Deletes everything below Caches, at every depth (a top-level ".DS_Store" stays).
    static void deleteCacheFiles();
    // Relative paths of everything below the temporary folder; none when it cannot be read.
    static std::optional<std::vector<std::string>> tempFiles();
    // Writes tempFiles to the log, one line each.
    static void viewTempFiles();
};
