// UtilityViewFaderTest.cpp — a view fades in, stays for the pause and fades out, under the virtual
// clock; fades that do not apply change nothing, and one fade-out is pending at most.
#include <gtest/gtest.h>

#include <stdexcept>

#include "UITestEnvironment.h"
#include "platform/foundation/RunLoop.h"
#include "viewers/UtilityViewFader.h"

namespace ui = platform::ui;

// The assertions use exact times, which works because the time comes from the run loop that
// advance() moves, not from the wall clock.
class UtilityViewFaderTest : public UITestEnvironment {
protected:
    void advance(double s) { platform::RunLoop::main().advance(s); }
};

TEST_F(UtilityViewFaderTest, AHiddenViewFadesInStaysAndFadesOut) {
    auto view = ui::View::create({0, 0, 100, 40});
    view->setHidden(true);
    view->setAlpha(0);
    // With a pause of 2.0 and fades of 0.5, the fade-in runs from 0 to 0.5, the pause to 2.5 and
    // the fade-out to 3.0; the advances below stop at 0.5, 2.4, 2.5 and 3.0.
    auto fader = UtilityViewFader::initWithView(view, 2.0, 0.5);
    fader->startViewFadeIn();
    EXPECT_FALSE(view->isHidden());
    EXPECT_DOUBLE_EQ(view->alpha(), 1.0);
    EXPECT_FALSE(fader->hasPendingFadeOut()) << "the pause starts once the fade-in has ended";
    advance(0.5);
    EXPECT_TRUE(view->isUserInteractionEnabled());
    EXPECT_TRUE(fader->hasPendingFadeOut());
    advance(1.9);
    EXPECT_FALSE(view->isHidden());
    advance(0.1);
    EXPECT_FALSE(view->isUserInteractionEnabled()) << "a fading view takes no touches";
    // Alpha reads its final value as soon as a fade starts, so only the hidden flag, set when the
    // fade ends, tells a fading view from a gone one.
    EXPECT_DOUBLE_EQ(view->alpha(), 0.0);
    EXPECT_FALSE(view->isHidden());
    advance(0.5);
    EXPECT_TRUE(view->isHidden());
    EXPECT_FALSE(fader->hasPendingFadeOut());
}

TEST_F(UtilityViewFaderTest, FadesThatDoNotApplyChangeNothingAndOneFadeOutIsPending) {
    auto view = ui::View::create({0, 0, 10, 10});
    auto fader = UtilityViewFader::initWithView(view);
    EXPECT_DOUBLE_EQ(fader->interval(), 5.0);
    EXPECT_DOUBLE_EQ(fader->duration(), 0.5);
    view->setAlpha(0.4);
    fader->startViewFadeIn();  // visible already
    EXPECT_DOUBLE_EQ(view->alpha(), 0.4);
    advance(1);
    EXPECT_FALSE(fader->hasPendingFadeOut());

    fader->startFadeOutTimer();
    advance(3);
    fader->startFadeOutTimer();  // restarts the pause
    // Six seconds have passed since the first start, more than the 5.0 pause, but only three since
    // the restart. The next 2.5 bring that to 5.5: the pause plus the 0.5 fade.
    advance(3);
    EXPECT_FALSE(view->isHidden()) << "the first timer was replaced";
    advance(2.5);
    EXPECT_TRUE(view->isHidden());

    view->setAlpha(0.7);
    view->setUserInteractionEnabled(true);
    fader->doViewFadeOut();  // hidden already
    EXPECT_DOUBLE_EQ(view->alpha(), 0.7);
    EXPECT_TRUE(view->isUserInteractionEnabled());
    EXPECT_THROW(UtilityViewFader::initWithView(nullptr), std::invalid_argument);
}
