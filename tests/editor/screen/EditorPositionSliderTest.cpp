// EditorPositionSliderTest.cpp — the editor's position slider on its own, in front of a stand-in
// screen that says what of a text shows and records where it is asked to scroll; the slider lies
// over a real view in a window and is slid and toggled as a finger does it.
#include <gtest/gtest.h>

#include "EditorCollaboratorFixture.h"
#include "editor/screen/EditorPositionSlider.h"

using namespace platform::ui;

namespace {

struct SliderStandInScreen : EditorPositionSlider::Screen {
    std::shared_ptr<void> owner() override { return alive; }
    std::shared_ptr<View> sliderHost() override { return host; }
    std::optional<EditorPositionSlider::Visible> visibleText() override { return visible; }
    void scrollToCharacter(uint64_t index) override { scrolledTo.push_back(index); }

    std::shared_ptr<int> alive = std::make_shared<int>(0);
    std::shared_ptr<View> host;
    std::optional<EditorPositionSlider::Visible> visible;
    std::vector<uint64_t> scrolledTo;
};

class EditorPositionSliderTest : public EditorCollaboratorTest {
protected:
    void SetUp() override {
        EditorCollaboratorTest::SetUp();
        screen.host = root->view();
        button = BarButtonItem::withSystemItem(SystemItem::Action);
        slider.setButton(button);
    }

    std::shared_ptr<BarButtonItem> button;
    SliderStandInScreen screen;
    EditorPositionSlider slider{screen};
};

}  // namespace

TEST_F(EditorPositionSliderTest, TheButtonIsEnabledOnlyWhileTheTextDoesNotFit) {
    struct Case {
        const char* what;
        platform::Range visible;
        uint64_t length;
        bool enabled;
    };
    const Case cases[] = {
        {"all of it shows", {0, 100}, 100, false},
        {"its start shows", {0, 40}, 100, true},
        {"its end shows", {60, 40}, 100, true},
        {"an empty text", {0, 0}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        button->setEnabled(!c.enabled);
        screen.visible = EditorPositionSlider::Visible{c.visible, c.length};
        slider.updateButton();
        EXPECT_EQ(button->isEnabled(), c.enabled);
    }
    // No text view yet: the button stays as it was.
    screen.visible.reset();
    button->setEnabled(true);
    slider.updateButton();
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(EditorPositionSliderTest, TheSliderShowsTheMiddleOfTheVisibleTextAndScrollsWhereItIsSlid) {
    screen.visible = EditorPositionSlider::Visible{{200, 100}, 1000};
    slider.toggle();
    ASSERT_TRUE(slider.isShown());
    auto control = slider.slider();
    EXPECT_EQ(control->superview(), screen.host);
    EXPECT_EQ(control->frame(),
              platform::Rect(10, screen.host->bounds().height() - 40, screen.host->bounds().width() - 20, 30));
    EXPECT_EQ(control->maximumValue(), 1000);
    EXPECT_EQ(control->value(), 250) << "the middle of what shows";

    // The user scrolls the text: the slider follows, its range with the text's length.
    screen.visible = EditorPositionSlider::Visible{{700, 200}, 1200};
    slider.follow();
    EXPECT_EQ(control->maximumValue(), 1200);
    EXPECT_EQ(control->value(), 800);

    ASSERT_TRUE(driver->slide(control, 300));
    ASSERT_FALSE(screen.scrolledTo.empty());
    EXPECT_EQ(screen.scrolledTo.back(), 300u);

    slider.toggle();
    EXPECT_FALSE(slider.isShown());
    EXPECT_FALSE(control->superview());
    slider.follow();  // nothing to follow once it is hidden
    EXPECT_EQ(control->value(), 300);
}

TEST_F(EditorPositionSliderTest, ASliderOfAScreenThatHasGoneScrollsNothing) {
    screen.visible = EditorPositionSlider::Visible{{0, 10}, 100};
    slider.toggle();
    auto control = slider.slider();
    screen.alive.reset();
    ASSERT_TRUE(driver->slide(control, 50));
    EXPECT_TRUE(screen.scrolledTo.empty());
}
