// EditorKeyBarTest.cpp — the editor's keyboard bar on its own, in front of a stand-in screen that
// hands it keys and records the keyboard put away; the bar lies in a real window and its key at the
// right is tapped as a finger taps it.
#include <gtest/gtest.h>

#include "EditorCollaboratorFixture.h"
#include "editor/screen/EditorKeyBar.h"
#include "platform/foundation/Device.h"

using namespace platform::ui;

namespace {

struct KeyBarStandInScreen : EditorKeyBar::Screen {
    std::shared_ptr<void> owner() override { return alive; }
    double keyBarWidth() override { return 320; }
    std::vector<std::shared_ptr<View>> keysUnderCaret() override {
        std::vector<std::shared_ptr<View>> keys;
        for (double w : widths) keys.push_back(View::create({0, 0, w, 10}));
        return keys;
    }
    void putKeyboardAway() override { ++keyboardPutAway; }

    std::shared_ptr<int> alive = std::make_shared<int>(0);
    std::vector<double> widths = {20, 30, 40};
    int keyboardPutAway = 0;
};

class EditorKeyBarTest : public EditorCollaboratorTest {
protected:
    // The table test ends on the Pad idiom, while the other tests set none and expect the phone's
    // height of 32.
    void TearDown() override {
        platform::Device::setIdiom(platform::UserInterfaceIdiom::Phone);
        EditorCollaboratorTest::TearDown();
    }
    std::vector<platform::Rect> keyFrames() const {
        std::vector<platform::Rect> out;
        for (auto& key : bar.keys()->subviews()) out.push_back(key->frame());
        return out;
    }

    KeyBarStandInScreen screen;
    // Declared after the screen it is built on, so the screen is constructed first and destroyed
    // last.
    EditorKeyBar bar{screen};
};

}  // namespace

TEST_F(EditorKeyBarTest, KeysLieSideBySideInAStripThatScrollsAndTheirSizeFollowsTheDevice) {
    struct Case {
        platform::UserInterfaceIdiom idiom;
        double height;
        double stripWidth;  // a phone keeps room for the key at the right
        std::vector<platform::Rect> keys;
    };
    // A key is wider than its view by 2 on the phone and by 20 on the pad, with gaps of 3: on the
    // phone 3 + 22 + 3 = 28, then 28 + 32 + 3 = 63.
    const Case cases[] = {
        {platform::UserInterfaceIdiom::Phone, 32, 288, {{3, 0, 22, 32}, {28, 0, 32, 32}, {63, 0, 42, 32}}},
        {platform::UserInterfaceIdiom::Pad, 44, 320, {{3, 0, 40, 44}, {46, 0, 50, 44}, {99, 0, 60, 44}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        platform::Device::setIdiom(c.idiom);
        bar.build();
        EXPECT_EQ(EditorKeyBar::height(), c.height);
        EXPECT_EQ(bar.holder()->frame(), platform::Rect(0, 0, 320, c.height));
        EXPECT_EQ(keyFrames(), c.keys);
        // The last key's right edge plus a closing gap: 63 + 42 + 3 = 108 on the phone, 99 + 60 +
        // 3 = 162 on the pad.
        const double end = c.keys.back().maxX() + 3;
        EXPECT_EQ(bar.keys()->frame(), platform::Rect(0, 0, end, c.height));
        auto strip = std::dynamic_pointer_cast<ScrollView>(bar.keys()->superview());
        ASSERT_TRUE(strip);
        EXPECT_EQ(strip->frame().width(), c.stripWidth);
        const platform::Size content{end, c.height};
        EXPECT_EQ(strip->contentSize(), content);
    }
}

TEST_F(EditorKeyBarTest, TheKeysAreLaidOutAgainAndANewBarReplacesTheOld) {
    bar.build();
    root->view()->addSubview(bar.holder());
    screen.widths = {10};
    bar.layOutKeys();
    EXPECT_EQ(keyFrames(), (std::vector<platform::Rect>{{3, 0, 12, 32}}));
    // Held so that the replaced holder can still be asked for its superview after build().
    auto old = bar.holder();
    bar.build();
    EXPECT_FALSE(old->superview()) << "the old bar leaves the screen";
    EXPECT_NE(bar.holder(), old);
}

TEST_F(EditorKeyBarTest, TheKeyAtTheRightPutsTheKeyboardAwayWhileItsScreenLives) {
    bar.build();
    root->view()->addSubview(bar.holder());
    auto cropper = bar.holder()->subviews().back();
    ASSERT_EQ(cropper->frame(), platform::Rect(288, 0, 32, 32));
    ASSERT_EQ(cropper->subviews().size(), 1u);
    auto key = cropper->subviews().front();
    ASSERT_TRUE(driver->tapView(key)) << driver->dumpScreen();
    EXPECT_EQ(screen.keyboardPutAway, 1);
    screen.alive.reset();
    ASSERT_TRUE(driver->tapView(key));
    EXPECT_EQ(screen.keyboardPutAway, 1) << "a bar whose screen has gone asks nothing";
}
