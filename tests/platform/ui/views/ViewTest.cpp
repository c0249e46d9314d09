// ViewTest.cpp — the view tree: autoresizing, hit testing, tags, text measurement, first responder.
#include <gtest/gtest.h>

#include "platform/ui/views/Button.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/views/TextField.h"
#include "platform/ui/views/TextMetrics.h"
#include "platform/ui/views/View.h"

using namespace platform;
using namespace platform::ui;

// The three subviews differ only in their masks, so a single change of the parent's frame shows
// each kind of resizing side by side.
TEST(ViewTest, AutoresizingFollowsTheSuperviewsNewSize) {
    auto parent = View::create({0, 0, 300, 400});
    auto fill = View::create({0, 0, 300, 400});
    fill->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    auto centred = View::create({100, 150, 100, 100});
    centred->setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin | FlexibleTopMargin | FlexibleBottomMargin);
    auto pinned = View::create({10, 10, 50, 50});
    parent->addSubview(fill);
    parent->addSubview(centred);
    parent->addSubview(pinned);

    // Width grows by 200 and height shrinks by 200. The filling view has no margins, so its size
    // takes the whole change. The centred one keeps its size and splits the change between
    // opposite margins: left 100 + 100 = 200, top 150 - 100 = 50.
    parent->setFrame({0, 0, 500, 200});
    EXPECT_EQ(fill->frame(), Rect(0, 0, 500, 200));
    EXPECT_EQ(centred->frame(), Rect(200, 50, 100, 100)) << "stays centred";
    EXPECT_EQ(pinned->frame(), Rect(10, 10, 50, 50)) << "no mask: unchanged";
}

TEST(ViewTest, HitTestFindsTheFrontmostVisibleTouchableView) {
    auto root = View::create({0, 0, 320, 480});
    auto back = Button::create(ButtonType::Custom, {0, 0, 100, 100});
    auto front = View::create({50, 50, 100, 100});
    root->addSubview(back);
    root->addSubview(front);
    // The point lies in both siblings, which overlap from 50 to 100, so the one added later wins.
    // At (10, 10) only the button is there.
    EXPECT_EQ(root->hitTest({60, 60}), front);
    EXPECT_EQ(root->hitTest({10, 10}), back);
    front->setAlpha(0);  // invisible views take no touches
    EXPECT_EQ(root->hitTest({60, 60}), back);
    // Alpha goes back to 1 so that the next check depends on the interaction flag alone.
    front->setAlpha(1);
    front->setUserInteractionEnabled(false);
    EXPECT_EQ(root->hitTest({60, 60}), back);
    // 400 is past the root's width of 320, so not even the root itself is returned.
    EXPECT_EQ(root->hitTest({400, 400}), nullptr);
}

TEST(ViewTest, TreeOperationsAndTags) {
    auto a = View::create(), b = View::create(), c = View::create();
    b->setTag(7);
    c->setTag(9);
    a->addSubview(b);
    b->addSubview(c);
    EXPECT_EQ(a->viewWithTag(9), c);
    EXPECT_TRUE(c->isDescendantOfView(a.get()));
    a->addSubview(c);  // moves it
    EXPECT_EQ(b->subviews().size(), 0u);
    EXPECT_EQ(c->superview(), a);
    a->sendSubviewToBack(c);
    // Subviews are listed back to front, so the rearmost one comes first.
    EXPECT_EQ(a->subviews().front(), c);
    c->removeFromSuperview();
    EXPECT_EQ(a->viewWithTag(9), nullptr);
    EXPECT_EQ(c->superview(), nullptr);
}

TEST(ViewTest, TextMeasurementIsDeterministic) {
    Font f = Font::systemFont(10);  // 5 points per character, 12 per line
    EXPECT_EQ(TextMetrics::sizeOfText("abcd", f), (Size{20, 12}));
    // 10 characters per line at 50 points: "hello big" | "world".
    EXPECT_EQ(TextMetrics::sizeOfText("hello big world", f, 50), (Size{45, 24}));
    // 25 characters without a space, at 10 per line, split into 10 + 10 + 5.
    EXPECT_EQ(TextMetrics::lineCount("aaaaaaaaaaaaaaaaaaaaaaaaa", f, 50), 3) << "a long word breaks";
    EXPECT_EQ(TextMetrics::sizeOfText("a\nb\nc", f, 0, 2).height, 24) << "line limit";
    // Five bytes but three characters: each accented letter takes two bytes in UTF-8.
    EXPECT_EQ(TextMetrics::characterCount("\xC3\xA9t\xC3\xA9"), 3u);
}

TEST(ViewTest, OneFirstResponderAtATime) {
    struct Recorder : TextFieldDelegate {
        std::vector<std::string> calls;
        void textFieldDidBeginEditing(TextField& f) override { calls.push_back("begin " + f.placeholder()); }
        void textFieldDidEndEditing(TextField& f) override { calls.push_back("end " + f.placeholder()); }
        void textFieldDidChange(TextField& f) override { calls.push_back("change " + f.text()); }
        bool textFieldShouldReturn(TextField&) override {
            calls.push_back("return");
            return false;
        }
    };
    auto rec = std::make_shared<Recorder>();
    auto a = TextField::create(), b = TextField::create();
    a->setPlaceholder("a");
    b->setPlaceholder("b");
    a->setDelegate(rec);
    b->setDelegate(rec);
    // No field is made first responder explicitly: typing does it, and typing into the second
    // field takes the role from the first.
    a->typeText("x");
    b->typeText("y");
    b->pressReturn();
    EXPECT_TRUE(b->isFirstResponder());
    EXPECT_FALSE(a->isFirstResponder());
    // The first field's end must come before the second's begin. Return adds no end, because the
    // delegate answers false and the field goes on editing.
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"begin a", "change x", "end a", "begin b", "change y", "return"}));
    b->setSecureTextEntry(true);
    b->setText("abc");
    // One bullet for each of the three characters; the field still counts as editing because
    // nothing has resigned it yet.
    EXPECT_EQ(b->describeSelf(), "TextField \"\u2022\u2022\u2022\" (editing)") << "secure text is never shown";
    b->resignFirstResponder();
}
