// CloudTag.h — the display names of cloud services.
#pragma once
#include <string>
#include <vector>

// Each display name is written in one function, and cloudTags() builds its list by calling these
// functions, so a changed text reaches the list as well. Names outside that list can still be had
// by a direct call.
class CloudTag {
public:
    CloudTag() = delete;

    static std::string dropboxTag() { return "Dropbox"; }
    static std::string iCloudDriveTag() { return "iCloud Drive"; }
    static std::string googleDriveTag() { return "Google Drive"; }
    static std::string oneDriveTag() { return "OneDrive"; }
    static std::string webDavTag() { return "WebDAV"; }
    static std::string ftpTag() { return "FTP"; }
    static std::string boxTag() { return "Box"; }
    static std::string yandexTag() { return "Yandex"; }
    static std::string amazonDriveTag() { return "Amazon Drive"; }
    // The services offered, in display order.
    static std::vector<std::string> cloudTags();
};
