// Localized texts of the two resource bundles and the tables that ship with them.
#include <gtest/gtest.h>

#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/text/EncodingUtil.h"
#include "TestContainer.h"
#include "TestFiles.h"

namespace {

TEST(BundleUtilLookups, TextsComeFromTheirOwnBundleAndMissingKeysShowAsThemselves) {
    TestContainer container;
    ASSERT_NE(BundleUtil::fileShareBundle(), nullptr);
    ASSERT_NE(BundleUtil::basicBundle(), nullptr);
    EXPECT_EQ(BundleUtil::fileShareBundle(), BundleUtil::fileShareBundle()) << "opened once and kept";

    // Keys whose English text differs from the key prove the table was read.
    EXPECT_EQ(FileBundleLocalizedString("Preferences", ""), "Settings");
    EXPECT_EQ(FileBundleLocalizedString("ItemsSelected"), "%d items selected");
    EXPECT_EQ(BasicLocalizedString("FileExplorer"), "Files");
    // The same key may read differently in the two bundles.
    EXPECT_EQ(FileBundleLocalizedString("Cut"), "Cut");
    EXPECT_EQ(BasicLocalizedString("Cut"), "Move");

    for (const char* missing : {"NoSuchKey", "", "Preferences "}) {
        EXPECT_EQ(FileBundleLocalizedString(missing), missing);
        EXPECT_EQ(BasicLocalizedString(missing), missing);
        EXPECT_EQ(FileBundleLocalizedStringFromTable(missing, "help", ""), missing);
    }
    EXPECT_EQ(FileBundleLocalizedStringFromTable("NoSuchKey", "NoSuchTable", ""), "NoSuchKey");
    EXPECT_EQ(FileBundleLocalizedStringFromTable("NoSuchKey", "help", "fallback"), "fallback");
    // An English page name has no language prefix: the key is present with an empty text.
    EXPECT_EQ(FileBundleLocalizedStringFromTable("prefix", "httpserver", ""), "");
    EXPECT_EQ(FileBundleLocalizedStringFromTable("prefix", "help", ""), "");
}

TEST(BundleUtilLookups, EveryOfferedEncodingIsConvertibleAndHasADisplayName) {
    TestContainer container;
    auto bundle = BundleUtil::fileShareBundle();
    ASSERT_NE(bundle, nullptr);
    auto path = bundle->resourcePath() / "en.lproj" / "WebEncodings.strings";
    ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path;
    auto table = platform::Bundle::parseStringsFile(fixtures::readText(path));
    ASSERT_GT(table.size(), 30u);
    ASSERT_TRUE(table.count("Automatic"));
    for (const auto& [name, nameKey] : table) {
        if (name != "Automatic") {
            EXPECT_TRUE(EncodingUtil::isKnownCharset(name)) << name;
        }
        std::string display = FileBundleLocalizedStringFromTable(nameKey, "WebEncodingsName", "");
        EXPECT_FALSE(display.empty()) << name;
        EXPECT_EQ(EncodingUtil::getDefaultEncodingDescription(name), display + "(" + name + ")");
    }
}

}  // namespace
