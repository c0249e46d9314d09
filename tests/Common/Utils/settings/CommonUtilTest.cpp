// CommonUtilTest.cpp — MIME types for mail and the navigation-bar helpers.
#include <gtest/gtest.h>

#include <fstream>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/text/URLUtil.h"
#include "Common/Utils/ui/BarItemUtil.h"
#include "UITestEnvironment.h"
#include "platform/ui/controllers/ViewController.h"

using namespace platform::ui;

using CommonUtilTest = UITestEnvironment;

// Each file is really written first, because the type lookup depends on the file being there and
// not just on its name.
TEST_F(CommonUtilTest, MimeTypeByExtensionIgnoringCase) {
    const std::string docs = FileUtil::documentDirectory();
    // Only the last extension counts, so "b.tar.pdf" is a PDF. A leading dot starts no extension,
    // so ".hidden" gets the same generic type as a name without one.
    const std::pair<const char*, const char*> cases[] = {
        {"IMG_0001.JPG", "image/jpeg"},
        {"b.tar.pdf", "application/pdf"},
        {"card.vcf", "text/vcard"},
        {"noext", "application/octet-stream"},
        {".hidden", "application/octet-stream"},
        {"x.unknownext", "application/octet-stream"},
    };
    for (auto [name, type] : cases) {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the lookup.
        std::ofstream(docs + "/" + name) << "x";
        EXPECT_EQ(URLUtil::mimeTypeOfFile(docs + "/" + name), type) << name;
    }
    EXPECT_EQ(URLUtil::mimeTypeOfFile(docs + "/missing.pdf"), std::nullopt) << "no file: no response";
}

TEST_F(CommonUtilTest, BarItemsAreInstalledOnTheScreen) {
    ViewController screen;
    // The two callbacks add different amounts, 1 and 10, so a total of 11 shows that each tap
    // reached its own callback once.
    int fired = 0;
    BarItemUtil::createRightDoneItem(screen, [&] { ++fired; });
    EXPECT_EQ(screen.navigationItem().rightBarButtonItem()->systemItem(), SystemItem::Done);
    BarItemUtil::createLeftButtonItem(
        screen, [&] { fired += 10; }, "Edit");
    EXPECT_EQ(screen.navigationItem().leftBarButtonItem()->title(), "Edit");
    EXPECT_EQ(screen.navigationItem().leftBarButtonItem()->style(), BarButtonItemStyle::Bordered);
    screen.navigationItem().rightBarButtonItem()->tap();
    screen.navigationItem().leftBarButtonItem()->tap();
    EXPECT_EQ(fired, 11);
    // A second right item takes the place of the Done item. Its callback is empty, so it is not
    // tapped here.
    BarItemUtil::createRightSystemItem(screen, {}, SystemItem::Action);
    EXPECT_EQ(screen.navigationItem().rightBarButtonItem()->systemItem(), SystemItem::Action);
    BarItemUtil::createNowPlayingItem(screen, [&] { fired = -1; });
    auto view = screen.navigationItem().rightBarButtonItem()->customView();
    // Stops the test before the frame is read through an absent view.
    ASSERT_TRUE(view);
    EXPECT_EQ(view->frame(), platform::Rect(0, 0, 28, 28));
    screen.navigationItem().rightBarButtonItem()->tap();
    EXPECT_EQ(fired, -1);
}
