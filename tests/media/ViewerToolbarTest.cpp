// ViewerToolbarTest.cpp — the picture viewer's toolbar on its own, in front of a stand-in screen
// that shows its items and records the taps; the items are tapped as a finger taps them.
#include <gtest/gtest.h>

#include <algorithm>

#include "UITestEnvironment.h"
#include "media/ViewerToolbar.h"

using namespace platform::ui;

namespace {

struct ToolbarStandInScreen : ViewerToolbar::Screen {
    std::shared_ptr<void> owner() override { return alive; }
    void toolTapped(int64_t tag) override { tapped.push_back(tag); }
    ViewerToolbar::Items shownToolItems() override { return items; }
    void showToolItems(ViewerToolbar::Items shown) override { items = std::move(shown); }

    std::shared_ptr<int> alive = std::make_shared<int>(0);
    ViewerToolbar::Items items;
    std::vector<int64_t> tapped;
};

class ViewerToolbarTest : public UITestEnvironment {
protected:
    // The tags of the items shown, 0 for a space.
    std::vector<int64_t> tags() const {
        std::vector<int64_t> out;
        // Spaces have no tag of their own and read as 0, so the list gives the layout of the whole
        // bar, gaps included.
        for (auto& item : screen.items) out.push_back(item->tag());
        return out;
    }
    ToolbarStandInScreen screen;
    // Declared after the screen it is built on, so it is also destroyed before it.
    ViewerToolbar toolbar{screen};
};

}  // namespace

TEST_F(ViewerToolbarTest, TheItemsAreSpacedEvenlyAndDeleteOnlyWhereAnEntryMayGo) {
    using T = ViewerToolbar;
    // Both layouts have eleven places. Where deleting is not allowed a space stands in for the
    // trash item, which leaves three spaces at the end and the other four items where they were.
    const std::pair<bool, std::vector<int64_t>> cases[] = {
        {true, {0, T::kActionTag, 0, T::kRewindTag, 0, T::kPlayTag, 0, T::kForwardTag, 0, T::kTrashTag, 0}},
        {false, {0, T::kActionTag, 0, T::kRewindTag, 0, T::kPlayTag, 0, T::kForwardTag, 0, 0, 0}},
    };
    for (const auto& [canDelete, expected] : cases) {
        toolbar.build(canDelete);
        EXPECT_EQ(tags(), expected) << canDelete;
    }
}

TEST_F(ViewerToolbarTest, EachItemCallsItsActionWhileItsScreenLives) {
    toolbar.build(true);
    const int64_t order[] = {ViewerToolbar::kActionTag, ViewerToolbar::kRewindTag, ViewerToolbar::kPlayTag,
                             ViewerToolbar::kForwardTag, ViewerToolbar::kTrashTag};
    for (int64_t tag : order) toolbar.item(tag)->tap();
    // The pause item is in the bar only while the show plays, so it has to be brought in before it
    // can be looked up and tapped.
    toolbar.showPlaying(true);
    toolbar.item(ViewerToolbar::kPauseTag)->tap();
    EXPECT_EQ(screen.tapped,
              (std::vector<int64_t>{ViewerToolbar::kActionTag, ViewerToolbar::kRewindTag, ViewerToolbar::kPlayTag,
                                    ViewerToolbar::kForwardTag, ViewerToolbar::kTrashTag, ViewerToolbar::kPauseTag}));
    // The screen object itself still exists, so a tap that got through would be recorded as a
    // seventh one.
    screen.alive.reset();
    toolbar.item(ViewerToolbar::kActionTag)->tap();
    EXPECT_EQ(screen.tapped.size(), 6u) << "an item whose screen has gone calls nothing";
}

TEST_F(ViewerToolbarTest, ItemsAreEnabledByThePlaceInTheList) {
    struct Case {
        uint64_t current, count;
        bool rewind, forward, play;
    };
    // Rewind needs an entry before, forward an entry after, and play a list of at least two, so
    // play stays enabled on the last entry. The empty list is a case of its own because count - 1
    // would wrap round on an unsigned 0.
    const Case cases[] = {
        {0, 1, false, false, false}, {0, 3, false, true, true},   {1, 3, true, true, true},
        {2, 3, true, false, true},   {0, 0, false, false, false},
    };
    // Built once for all the cases, so follow() must also enable again what an earlier case
    // disabled.
    toolbar.build(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " of " << c.count);
        toolbar.follow(c.current, c.count);
        EXPECT_EQ(toolbar.item(ViewerToolbar::kRewindTag)->isEnabled(), c.rewind);
        EXPECT_EQ(toolbar.item(ViewerToolbar::kForwardTag)->isEnabled(), c.forward);
        EXPECT_EQ(toolbar.item(ViewerToolbar::kPlayTag)->isEnabled(), c.play);
    }
}

TEST_F(ViewerToolbarTest, PauseTakesPlaysPlaceWhileTheShowRunsAndGivesItBack) {
    toolbar.build(true);
    const auto before = tags();
    toolbar.showPlaying(true);
    EXPECT_FALSE(toolbar.item(ViewerToolbar::kPlayTag));
    ASSERT_TRUE(toolbar.item(ViewerToolbar::kPauseTag));
    auto during = tags();
    // With pause turned back into play the two lists can be compared whole, which shows that the
    // place is the same and that no other item moved. The casts give std::replace two values of
    // one type.
    std::replace(during.begin(), during.end(), int64_t(ViewerToolbar::kPauseTag), int64_t(ViewerToolbar::kPlayTag));
    EXPECT_EQ(during, before) << "in the same place";
    toolbar.showPlaying(false);
    EXPECT_EQ(tags(), before);
}
