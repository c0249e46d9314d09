// The application's name and version as shown in the about box and sent with feedback.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Common/Utils/services/SoftUtil.h"
#include "TestContainer.h"
#include "platform/foundation/BuildInfo.h"
#include "platform/foundation/Bundle.h"

namespace {

using platform::Bundle;
using platform::Value;

class SoftUtilTest : public testing::Test {
protected:
    // The resource root is shared by the whole process, and the fallback test points it into its
    // own containers, so it is put back after each test.
    void TearDown() override { Bundle::setResourceRoot(Bundle::defaultResourceRoot()); }
};

TEST_F(SoftUtilTest, RealBundleShowsProductNameAndVersion) {
    Bundle::setResourceRoot(Bundle::defaultResourceRoot());
    const std::string version = platform::buildinfo::kShortVersion;
    // With an empty version the comparisons below could still match and would prove nothing.
    ASSERT_FALSE(version.empty());
    EXPECT_EQ(SoftUtil::title(), "PhotoZelto");
    EXPECT_EQ(SoftUtil::softVersion(), version);
    EXPECT_EQ(SoftUtil::soft_title_version(), "PhotoZelto v" + version);
    EXPECT_EQ(SoftUtil::bundleId(), platform::buildinfo::kBundleIdentifier);
}

TEST_F(SoftUtilTest, TitleAndVersionFallBacks) {
    struct Case {
        const char* what;
        Value::Dictionary info;
        const char* localizedStrings;  // en.lproj/InfoPlist.strings, none when null
        const char* expected;
    };
    const Case cases[] = {
        {"short version wins",
         {{"CFBundleDisplayName", "Foto"}, {"CFBundleShortVersionString", "2.1"}, {"CFBundleVersion", "17"}},
         nullptr,
         "Foto v2.1"},
        {"no short version", {{"CFBundleDisplayName", "Foto"}, {"CFBundleVersion", "17"}}, nullptr, "Foto v17"},
        {"empty short version",
         {{"CFBundleDisplayName", "Foto"}, {"CFBundleShortVersionString", ""}, {"CFBundleVersion", "17"}},
         nullptr,
         "Foto v17"},
        {"localized display name",
         {{"CFBundleDisplayName", "Foto"}, {"CFBundleShortVersionString", "2.1"}},
         "\"CFBundleDisplayName\" = \"Fot\\u00F3 Album\";\n",
         "Fot\xC3\xB3 Album v2.1"},
        {"localized table without the name",
         {{"CFBundleDisplayName", "Foto"}, {"CFBundleShortVersionString", "2.1"}},
         "\"CFBundleName\" = \"Other\";\n",
         "Foto v2.1"},
    };
    for (const auto& c : cases) {
        TestContainer container;
        const auto root = container.home() / "bundle";
        std::filesystem::create_directories(root / "en.lproj");
        if (c.localizedStrings) std::ofstream(root / "en.lproj" / "InfoPlist.strings") << c.localizedStrings;
        // The rows are const, so the identifier they all share is added to a copy.
        auto info = c.info;
        info["CFBundleIdentifier"] = "org.example.foto";
        // Comes after the strings file is written and closed, so the table is complete whenever
        // the bundle reads it.
        Bundle::setResourceRoot(root, info);

        EXPECT_EQ(SoftUtil::soft_title_version(), c.expected) << c.what;
        // The identifier must come from the dictionary just given, not from the build information.
        EXPECT_EQ(SoftUtil::bundleId(), "org.example.foto") << c.what;
    }
}

}  // namespace
