/*
 * Checks how the image import format is kept in the shared user defaults and read back. Values are
 * put there directly or through the saving call, and the getter turns whatever is stored into one
 * of the offered names.
 */
#include "Common/Utils/settings/ImageSettings.h"

#include <gtest/gtest.h>

#include "TestContainer.h"
#include "platform/foundation/UserDefaults.h"

TEST(ImageSettings, StoredFormatReadsIgnoringCaseAndFallsBackToAutomatic) {
    TestContainer tc;
    auto& defaults = platform::UserDefaults::standard();
    EXPECT_EQ(ImageSettings::getImageFormatForImport(), "Automatic");
    // Case is folded, so "JPG" reads as "jpg", but "jpeg" is no alias for it. Empty text and a
    // number also give "Automatic".
    const std::pair<platform::Value, const char*> cases[] = {
        {platform::Value(std::string("jpg")), "jpg"},    {platform::Value(std::string("JPG")), "jpg"},
        {platform::Value(std::string("Png")), "png"},    {platform::Value(std::string("jpeg")), "Automatic"},
        {platform::Value(std::string("")), "Automatic"}, {platform::Value(int64_t(1)), "Automatic"},
    };
    for (const auto& [stored, expected] : cases) {
        defaults.setObject(stored, "SystemSettingsImageImportFormat");
        EXPECT_EQ(ImageSettings::getImageFormatForImport(), expected);
    }
    ImageSettings::saveImageFormatForImport("png");
    EXPECT_EQ(ImageSettings::getImageFormatForImport(), "png");
    EXPECT_EQ(ImageSettings::imagesFormatForImport(), (std::vector<std::string>{"Automatic", "jpg", "png"}));
    EXPECT_EQ(ImageSettings::imagesFormatForImportString().size(), 3u);
    // The lower-case spelling counts as the default too.
    EXPECT_TRUE(ImageSettings::isDefaultFormat("automatic"));
    EXPECT_FALSE(ImageSettings::isDefaultFormat("jpg"));
}
