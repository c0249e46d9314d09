// ViewerSlideShowTest.cpp — the picture viewer's slide show on its own, in front of a stand-in
// screen that keeps a list of entries and records what the show asks of it; the show's page is a
// real page that asks the stand-in as its viewer, and the steps run on the virtual clock. The
// stand-in reads the pictures asked for at once (entry i is 10+i points wide), unless a test holds
// them back to hand them over itself.
#include <gtest/gtest.h>

#include <set>

#include "Common/Utils/services/GlobalUtil.h"
#include "StandInPageDelegate.h"
#include "UITestEnvironment.h"
#include "app/preferences/ImageSlideUtil.h"
#include "media/IUMoviePlayer.h"
#include "media/ViewerSlideShow.h"
#include "platform/ui/Animation.h"

using platform::ui::Animation;

namespace {

// The stand-in is the show's screen and, as the viewer, the delegate of the show's page.
struct SlideStandInScreen : ViewerSlideShow::Screen, StandInPageDelegate {
    // ---- ViewerSlideShow::Screen ----
    std::shared_ptr<void> owner() override { return alive; }
    uint64_t entryCount() const override { return count; }
    uint64_t currentEntry() const override { return current; }
    bool isVideoEntry(uint64_t index) const override { return videos.count(index) > 0; }
    void showEntry(uint64_t index) override {
        current = index;
        entries.push_back(index);
    }
    // Answers with a page only when the page under the show is on the entry asked for. With no
    // such page the show gets null and has to ask for the picture through requestPicture.
    std::shared_ptr<ImageScrollView> pageShowing(uint64_t index) const override {
        return under && under->imageIndex() == index ? under : nullptr;
    }
    void requestPicture(const std::shared_ptr<ImageScrollView>& page, uint64_t index) override {
        requests.push_back({page, index});
        // Served inside the call, so the picture is already in the page when requestPicture
        // returns. A test that needs to see the show waiting sets holdPictures and calls serve()
        // itself.
        if (!holdPictures) serve(requests.back());
    }
    void showStarted() override { events.push_back("started"); }
    void showEnded() override { events.push_back("ended"); }
    std::shared_ptr<platform::ui::View> showParent() override { return parent; }
    std::weak_ptr<ImageScrollViewProtocol> pageDelegate() override { return self; }

    // ---- ImageScrollViewProtocol: what the show's page asks ----
    bool isVideo(uint64_t index) const override { return isVideoEntry(index); }
    std::optional<std::string> getItemURL(uint64_t index) const override { return "entry" + std::to_string(index); }
    bool isAutoPlay() const override { return show->isRunning(); }
    void startAutoPlay() override { show->goOn(); }
    void pausePhoto() override { show->pause(); }
    void playVideoFile(const std::string& path, std::weak_ptr<IUMoviePlayer> delegate) override {
        played.push_back(path);
        // Kept weak, so the test can reach the player's delegate to report the end of the video
        // without keeping it alive.
        player = std::move(delegate);
    }

    struct Asked {
        std::shared_ptr<ImageScrollView> page;
        uint64_t index;
    };
    // What the viewer's worker does with a request: the page takes the entry and its picture.
    static void serve(const Asked& asked) {
        // Entry 3, for example, gets a picture 13 points wide and 8 high, so a test can tell from
        // the width alone which entry's picture a page holds.
        asked.page->setImageIndex(asked.index);
        const double width = 10 + double(asked.index);
        asked.page->loadImage(asked.index, platform::Image::filled(int(width), 8, platform::Color::whiteColor()),
                              {width, 8});
    }
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    std::weak_ptr<ImageScrollViewProtocol> self;
    ViewerSlideShow* show = nullptr;
    uint64_t count = 4;
    uint64_t current = 0;
    std::set<uint64_t> videos;
    bool holdPictures = false;               // the requests wait for serve()
    std::shared_ptr<ImageScrollView> under;  // the paging view's page under the show
    std::shared_ptr<platform::ui::View> parent = platform::ui::View::create({{0, 0}, {320, 480}});
    std::vector<uint64_t> entries;  // the entries the show moved on to
    std::vector<Asked> requests;
    std::vector<std::string> events;
    std::vector<std::string> played;
    std::weak_ptr<IUMoviePlayer> player;
};

class ViewerSlideShowTest : public UITestEnvironment {
protected:
    void SetUp() override {
        UITestEnvironment::SetUp();
        screen->self = screen;
        screen->show = &show;
        // The hold count is shared by the whole process, so holds() reports the difference from
        // this starting value and the tests can expect plain 0 and 1.
        holdsBefore = GlobalUtil::holdCount();
        // The interval is also the length of a transition: the "2s" in the expected transitions
        // and the advance(2) calls further down rest on this value. The other three settings give
        // no repeat, a push and a direction from the top unless a test saves its own.
        ImageSlideUtil::saveSlideInterval(2);
        ImageSlideUtil::saveRepeateShow(false);
        ImageSlideUtil::saveSlideType(0);
        ImageSlideUtil::saveSlideDirectionType(0);
    }
    void TearDown() override {
        // Ended before the base class takes its environment down, so a test that stopped early on
        // a failed assertion still leaves no running show or idle timer hold to the next one.
        show.end();
        UITestEnvironment::TearDown();
    }
    void advance(double seconds) { platform::RunLoop::main().advance(seconds); }
    int32_t holds() const { return GlobalUtil::holdCount() - holdsBefore; }
    // The transition running on the show's page ("" when none).
    std::string transition() const {
        // The page is dereferenced without a check, so this may be called only while the show has
        // one; after pause() view() is null.
        auto list = Animation::transitionsOf(*show.view());
        return list.empty() ? "" : list.front().describe();
    }

    // Declared before the show, whose initializer dereferences it. Members are destroyed in
    // reverse order, so the show also goes before the screen it refers to.
    std::shared_ptr<SlideStandInScreen> screen = std::make_shared<SlideStandInScreen>();
    ViewerSlideShow show{*screen};
    int32_t holdsBefore = 0;
};

}  // namespace

TEST(SlideTransitions, KindAndDirectionMapToTheTransition) {
    const char* types[] = {"push",     "rippleEffect", "fade", "oglFlip", "suckEffect",
                           "pageCurl", "pageUnCurl",   "cube", "push"};
    const char* subtypes[] = {"fromTop", "fromBottom", "fromLeft", "fromRight"};
    // Directions -1 and 4 lie just outside the four known ones and give an empty subtype, except
    // for kind 3, which falls back to a direction: kind 2 with direction 4 gives "fade" and "",
    // kind 3 with direction 4 gives "oglFlip" and "fromTop". Kinds 0 and 8 both give "push".
    for (int64_t kind = 0; kind <= 8; ++kind)
        for (int64_t dir = -1; dir <= 4; ++dir) {
            auto [type, subtype] = ViewerSlideShow::transition(kind, dir);
            EXPECT_EQ(type, types[kind]) << kind;
            std::string want = dir >= 0 && dir < 4 ? subtypes[dir] : kind == 3 ? "fromTop" : "";
            EXPECT_EQ(subtype, want) << kind << "/" << dir;
        }
}

TEST_F(ViewerSlideShowTest, StepsFromTheEntryOnScreenWithTheStoredTransitionAndEndsOnPause) {
    ImageSlideUtil::saveRepeateShow(true);
    ImageSlideUtil::saveSlideType(2);
    ImageSlideUtil::saveSlideDirectionType(1);
    screen->current = 2;
    show.play();
    ASSERT_TRUE(show.isRunning());
    EXPECT_EQ(screen->events, std::vector<std::string>{"started"});
    EXPECT_EQ(holds(), 1) << "the show holds the idle timer";
    ASSERT_TRUE(show.view());
    EXPECT_EQ(show.view()->superview(), screen->parent);
    EXPECT_EQ(screen->parent->subviews().back(), show.view()) << "in front of the paging view";
    EXPECT_EQ(show.view()->imageIndex(), 2u);
    ASSERT_EQ(screen->requests.size(), 1u);
    EXPECT_EQ(screen->requests[0].page, show.view());
    EXPECT_EQ(screen->requests[0].index, 2u);

    // The two delays are advanced apart to pin down their order: nothing may move at the end of
    // the start delay, and the step is due one step delay later. The clock is virtual, so the
    // boundaries are exact.
    advance(ViewerSlideShow::kStartDelay);
    EXPECT_TRUE(screen->entries.empty()) << "the first step comes after the start delay and one pause";
    advance(ViewerSlideShow::kStepDelay);
    EXPECT_EQ(screen->entries, std::vector<uint64_t>{3});
    EXPECT_EQ(show.view()->imageIndex(), 3u);
    EXPECT_EQ(screen->requests.back().index, 3u);
    // Kind 2 is the fade, direction 1 is from the bottom, and the length is the stored interval.
    EXPECT_EQ(transition(), "fade fromBottom 2s");

    advance(2);  // the transition ends; the page asks its viewer to go on
    EXPECT_EQ(transition(), "");
    EXPECT_EQ(screen->entries.size(), 1u);
    advance(ViewerSlideShow::kStepDelay);
    // Entry 3 is the last of four, so the next step wraps round to entry 0. Its transition has
    // just begun when the pause below cuts it off.
    EXPECT_EQ(screen->entries, (std::vector<uint64_t>{3, 0})) << "with repeat the first follows the last";

    show.pause();
    EXPECT_FALSE(show.isRunning());
    EXPECT_EQ(screen->events, (std::vector<std::string>{"started", "ended"}));
    EXPECT_FALSE(show.view());
    EXPECT_TRUE(screen->parent->subviews().empty());
    EXPECT_EQ(holds(), 0);
    // Long enough for a timer left over from the paused show to fire, were there one.
    advance(10);
    EXPECT_EQ(screen->entries.size(), 2u) << "no step after the pause";
}

// A step's picture is read first: the show's page keeps the entry before (its picture and size,
// no transition) until the picture is in, then takes entry and picture together as its transition
// starts. A read that comes in after the show it was asked for has ended brings nothing in.
TEST_F(ViewerSlideShowTest, AStepsTransitionStartsWithItsPicture) {
    show.play();
    // Held back only after play(), so the start's own request for entry 0 is served at once and
    // the page has a 10 point wide picture to keep. The step's request for entry 1 is then the
    // second one and waits.
    screen->holdPictures = true;
    advance(ViewerSlideShow::kStartDelay + ViewerSlideShow::kStepDelay);
    ASSERT_EQ(screen->requests.size(), 2u);
    const auto asked = screen->requests.back();
    EXPECT_EQ(asked.index, 1u);
    EXPECT_NE(asked.page.get(), show.view().get()) << "read off the show's page";
    EXPECT_FALSE(asked.page->superview()) << "and off screen";
    advance(10);
    EXPECT_TRUE(screen->entries.empty()) << "the show waits for the picture";
    EXPECT_EQ(show.view()->imageIndex(), 0u);
    EXPECT_EQ(show.view()->originalSize().width, 10) << "the entry before, with its own picture";
    EXPECT_EQ(transition(), "");

    // Handing the picture over is what completes the step: within this call the show moves on to
    // entry 1, its page takes the new index and picture, and the transition starts. No time passes
    // on the clock.
    SlideStandInScreen::serve(asked);
    EXPECT_EQ(screen->entries, std::vector<uint64_t>{1});
    EXPECT_EQ(show.view()->imageIndex(), 1u);
    EXPECT_EQ(show.view()->originalSize().width, 11);
    EXPECT_EQ(show.view()->imageView()->image().size.width, 11);
    EXPECT_EQ(transition(), "push fromTop 2s");

    // Two seconds finish the transition to entry 1 and the step delay leads to the request for
    // entry 2, which is still held back.
    advance(2 + ViewerSlideShow::kStepDelay);
    const auto late = screen->requests.back();
    ASSERT_EQ(late.index, 2u);
    show.pause();
    // The new show starts at entry 1, where the old one stopped. Its being active again is the
    // point: a mere check that some show is running would let the late picture in.
    show.play();
    SlideStandInScreen::serve(late);
    EXPECT_EQ(screen->entries, std::vector<uint64_t>{1}) << "a read for the show before is not taken";
    EXPECT_EQ(show.view()->imageIndex(), 1u);
    EXPECT_EQ(transition(), "");
}

TEST_F(ViewerSlideShowTest, TheStartTakesThePictureOnScreenAndNeedsTwoEntries) {
    struct Case {
        const char* what;
        uint64_t count;
        bool pictureUnder;
        bool starts;
        size_t requests;
    };
    // The order matters. The last case makes a step and leaves the screen on entry 1, whereas the
    // page under the show is set to entry 0; a case with a picture added after it would have to
    // put the current entry back first.
    const Case cases[] = {
        {"one entry", 1, false, false, 0},
        {"no picture on screen yet", 3, false, true, 1},
        {"the picture on screen", 3, true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        screen->count = c.count;
        screen->under.reset();
        screen->requests.clear();
        if (c.pictureUnder) {
            screen->under = ImageScrollView::create({{0, 0}, {320, 480}});
            screen->under->setImageIndex(0);
            screen->under->displayImage(platform::Image::filled(8, 8, platform::Color::whiteColor()), 0, {8, 8});
            ASSERT_TRUE(screen->under->hasPicture());
        }
        show.play();
        EXPECT_EQ(show.isRunning(), c.starts);
        EXPECT_EQ(holds(), c.starts ? 1 : 0);
        EXPECT_EQ(screen->requests.size(), c.requests);
        if (c.pictureUnder) {
            EXPECT_TRUE(show.view()->hasPicture());
            EXPECT_EQ(show.view()->originalSize().width, 8);
            advance(ViewerSlideShow::kStartDelay + ViewerSlideShow::kStepDelay);
            EXPECT_FALSE(screen->under->hasPicture()) << "the page under the show drops its picture at a step";
        }
        show.pause();
        EXPECT_EQ(holds(), 0);
    }
}

TEST_F(ViewerSlideShowTest, WithoutRepeatTheShowEndsAtTheLastEntry) {
    screen->count = 3;
    screen->current = 1;
    show.play();
    advance(ViewerSlideShow::kStartDelay + ViewerSlideShow::kStepDelay);
    EXPECT_EQ(screen->entries, std::vector<uint64_t>{2});
    // Just the transition to entry 2, the last of three, runs out here. The show ends as soon as
    // its page asks to go on, with no further step delay.
    advance(2);
    EXPECT_FALSE(show.isRunning()) << "the step after the last entry ends the show";
    EXPECT_EQ(screen->events, (std::vector<std::string>{"started", "ended"}));
    EXPECT_EQ(holds(), 0);
    EXPECT_EQ(screen->current, 2u);
}

TEST_F(ViewerSlideShowTest, AVideoPlaysFirstAndTheShowGoesOnWhenItEnds) {
    ImageSlideUtil::saveRepeateShow(true);
    screen->videos = {0};
    show.play();
    ASSERT_EQ(screen->played, std::vector<std::string>{"entry0"}) << "a video at the start plays at once";
    advance(30);
    EXPECT_TRUE(screen->entries.empty()) << "no step while the player plays";
    auto player = screen->player.lock();
    ASSERT_TRUE(player);
    // Reports the end of the video as the player would. After it one step delay is enough; the
    // start delay does not come again.
    player->onFinishedPlayer("entry0", platform::Value());
    advance(ViewerSlideShow::kStepDelay);
    EXPECT_EQ(screen->entries, std::vector<uint64_t>{1});
    EXPECT_TRUE(show.isRunning());
}

TEST_F(ViewerSlideShowTest, NoStepAfterTheScreensEndOrOnceItHasGone) {
    struct Case {
        const char* what;
        bool end;
        bool screenGone;
    };
    const Case cases[] = {{"the screen's end", true, false}, {"the screen gone", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh token for each case. The same show is played again after the end() of the case
        // before, going on from entry 1, and repeat keeps the end of the list out of the way.
        screen->alive = std::make_shared<int>(0);
        screen->entries.clear();
        ImageSlideUtil::saveRepeateShow(true);
        show.play();
        // One second into a transition of two, so the page's request to go on is still to come
        // when the show is ended or its screen goes.
        advance(ViewerSlideShow::kStartDelay + ViewerSlideShow::kStepDelay + 1);  // mid-transition
        ASSERT_EQ(screen->entries.size(), 1u);
        if (c.end) show.end();
        if (c.screenGone) screen->alive.reset();
        advance(10);
        EXPECT_EQ(screen->entries.size(), 1u);
        if (c.end) {
            EXPECT_EQ(holds(), 0) << "the end gives the hold back";
        }
        // In the first case this is a second end(), in the other the first one, with the owner
        // token already gone. The hold must be given back exactly once: another end() or pause()
        // may not bring the count below its starting value.
        show.end();
        show.pause();
        EXPECT_EQ(holds(), 0);
    }
}
