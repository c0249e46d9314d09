/*
 * Pins the exact service names and their order; WebDAV and Amazon Drive stay outside the list,
 * behind their own calls.
 */
#include "Common/Utils/data/CloudTag.h"

#include <gtest/gtest.h>

TEST(CloudTag, OfferedServicesInOrder) {
    EXPECT_EQ(CloudTag::cloudTags(),
              (std::vector<std::string>{"iCloud Drive", "Dropbox", "Google Drive", "Box", "OneDrive", "Yandex"}));
    EXPECT_EQ(CloudTag::webDavTag(), "WebDAV");
    EXPECT_EQ(CloudTag::amazonDriveTag(), "Amazon Drive");
}
