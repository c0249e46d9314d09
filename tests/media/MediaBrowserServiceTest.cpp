// MediaBrowserServiceTest.cpp — a picture opened in the folder browser shows the viewer on the
// folder's pictures, at the one tapped, with a Cancel button that closes it.
#include "../browser/BrowserScreenFixture.h"
#include "MediaFixtures.h"
#include "media/ImageViewScrollController.h"
#include "media/MediaBrowserService.h"

using namespace browser_test;

TEST_F(BrowserScreenTest, OpeningAPictureShowsTheViewerOnTheFolderPictures) {
    folder("Trip");
    for (auto name : {"a.png", "b.png", "c.png"})
        ASSERT_TRUE(fixtures::writeQuadrantPicture(path(std::string("Trip/") + name), 40, 30));
    write("Trip/notes.txt", "text");
    BrowserServices::setMedia(std::make_shared<MediaBrowserService>());
    show("Trip");
    ASSERT_TRUE(tapItem("b.png")) << driver.dumpScreen();
    driver.advance(1);
    auto viewer = std::dynamic_pointer_cast<ImageViewScrollController>(driver.topViewController());
    ASSERT_TRUE(viewer) << driver.dumpScreen();
    EXPECT_TRUE(BrowserServices::media()->isPictureViewer(*viewer));
    ASSERT_EQ(viewer->entries().count(), 3u) << "the folder's pictures only";
    EXPECT_EQ(viewer->currentIndex(), 1u);
    viewer->pictureLoader().waitUntilIdle();
    driver.pump();
    EXPECT_NE(driver.dumpScreen().find("Picture \"2 of 3 - b.png\" 40x30"), std::string::npos) << driver.dumpScreen();

    // The Cancel button of the bars closes the viewer.
    ASSERT_TRUE(driver.tapView(viewer->getCurrentScrollView()->imageView()));
    driver.advance(TapDetectingImageView::kSingleTapDelay);
    ASSERT_TRUE(driver.tapBarItem("Cancel")) << driver.dumpScreen();
    driver.advance(1);
    EXPECT_EQ(driver.topViewController(), screen);
    viewer->pictureLoader().waitUntilIdle();
}
