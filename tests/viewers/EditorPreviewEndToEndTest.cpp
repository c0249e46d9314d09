// EditorPreviewEndToEndTest.cpp — the editor's preview of a page from an archive, in the built
// program through the console: a refresh in the page goes neither to another file of the device,
// nor to the network, nor back to the page itself by itself; the page stays on screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AppRunner.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/URL.h"

namespace fs = std::filesystem;

TEST(EditorPreviewEndToEnd, ARefreshInThePageGoesNowhereWithoutATap) {
    TestContainer c;
    const fs::path elsewhere = c.outside() / "elsewhere.txt";
    fixtures::writeText(elsewhere, "not for the page");
    const struct {
        const char* what;
        std::string target;
    } cases[] = {
        {"another file of the device", platform::URL::fileURLWithPath(elsewhere.string()).absoluteString()},
        // Nothing listens there; refused, nothing is even tried.
        {"an address on the network", "http://127.0.0.1:1/page"},
        // Loaded again and again, it would hold the program.
        {"the page itself", "page.html"},
    };
    for (const auto& refresh : cases) {
        SCOPED_TRACE(refresh.what);
        const fs::path zip = platform::Container::documents() / "site.zip";
        fs::remove(zip);
        ASSERT_TRUE(fixtures::writeStoredZip(
            zip.string(), {{"page.html", "<html><head><meta http-equiv=\"refresh\" content=\"0; url=" + refresh.target +
                                             "\"></head><body>The page itself</body></html>"}}));
        AppRun r = runApp({"--home", c.home().string()},
                          "tap Documents\ntap site.zip\nalert \"View File\"\nwait idle\ntap page.html\nwait idle\n"
                          "tap Play\nwait idle\n");
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
        const std::string shown = transcriptAfter(r.output, "wait idle", r.output.find("> tap Play"));
        EXPECT_NE(shown.find("/page.html> text"), std::string::npos) << shown;
        EXPECT_NE(shown.find("The page itself"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("not for the page"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("An error occurred"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("(loading)"), std::string::npos) << shown;
    }
}
