// CommonUtilTest.cpp — MIME types for mail and the navigation-bar helpers.
#include <gtest/gtest.h>

#include "Common/Utils/CommonUtil.h"
#include "UITestEnvironment.h"
#include "platform/ui/ViewController.h"

using namespace platform::ui;

using CommonUtilTest = UITestEnvironment;

// The last extension decides, so "b.tar.pdf" is a PDF. A name with no extension, a leading dot
// only or an unknown extension gives no type at all, not a generic fallback.
TEST_F(CommonUtilTest, MimeTypeByExtensionIgnoringCase) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/a/IMG_0001.JPG", "image/jpeg"}, {"/a/b.tar.pdf", "application/pdf"}, {"/a/card.vcf", "text/vcard"},
        {"/a/noext", std::nullopt},         {"/a/.hidden", std::nullopt},       {"/a/x.unknownext", std::nullopt},
    };
    for (auto& [path, type] : cases) EXPECT_EQ(CommonUtil::getEmailMimeType(path), type) << path;
}

TEST_F(CommonUtilTest, BarItemsAreInstalledOnTheScreen) {
    ViewController screen;
    int fired = 0;
    // The two actions add different amounts, 1 here and 10 for the left item, so the total of 11
    // after one tap on each shows that both ran exactly once and neither replaced the other.
    CommonUtil::createRightDoneItem(screen, [&] { ++fired; });
    EXPECT_EQ(screen.navigationItem().rightBarButtonItem()->systemItem(), SystemItem::Done);
    CommonUtil::createLeftButtonItem(screen, [&] { fired += 10; }, "Edit");
    EXPECT_EQ(screen.navigationItem().leftBarButtonItem()->title(), "Edit");
    EXPECT_EQ(screen.navigationItem().leftBarButtonItem()->style(), BarButtonItemStyle::Bordered);
    screen.navigationItem().rightBarButtonItem()->tap();
    screen.navigationItem().leftBarButtonItem()->tap();
    EXPECT_EQ(fired, 11);
    // Takes the place of the Done item on the right; its empty action is not tapped here.
    CommonUtil::createRightSystemItem(screen, {}, SystemItem::Action);
    EXPECT_EQ(screen.navigationItem().rightBarButtonItem()->systemItem(), SystemItem::Action);
    // Assigns instead of adding, so the final -1 does not depend on the earlier 11.
    CommonUtil::createNowPlayingItem(screen, [&] { fired = -1; });
    auto view = screen.navigationItem().rightBarButtonItem()->customView();
    // Stops the test before a null view is dereferenced below.
    ASSERT_TRUE(view);
    EXPECT_EQ(view->frame(), platform::Rect(0, 0, 28, 28));
    screen.navigationItem().rightBarButtonItem()->tap();
    EXPECT_EQ(fired, -1);
}
