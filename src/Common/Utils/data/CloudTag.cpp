/*
 * Lists six services; WebDAV, FTP and Amazon Drive are left out.
 */
#include "Common/Utils/data/CloudTag.h"

std::vector<std::string> CloudTag::cloudTags() {
    return {iCloudDriveTag(), dropboxTag(), googleDriveTag(), boxTag(), oneDriveTag(), yandexTag()};
}
