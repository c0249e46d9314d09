// ConsoleTextViewTest.cpp — editing a text view from the console: typing at the caret (blanks and
// escapes included), selecting by line and column, the delete key, undo and redo, a long press on
// a key of the keyboard's bar, and the errors of the editing commands.
#include <gtest/gtest.h>
#include <unistd.h>

#include "UITestEnvironment.h"
#include "platform/console/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/Window.h"
#include "platform/ui/input/LongPressGestureRecognizer.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/views/TextView.h"

using namespace platform;
using namespace platform::ui;

namespace {
struct ConsoleTextViewTest : UITestEnvironment {
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> screen;
    std::shared_ptr<TextView> view;
    std::string output;
    int pipeFds[2] = {-1, -1};

    void SetUp() override {
        UITestEnvironment::SetUp();
        window = Window::create(Rect{0, 0, 320, 480});
        screen = std::make_shared<ViewController>();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        // The upper part of the screen, which the keyboard leaves free.
        view = TextView::create({0, 0, 320, 200});
        screen->view()->addSubview(view);
        // A bar with one key: a tap types "(", a long press "()".
        auto bar = View::create({0, 0, 320, 32});
        auto key = Button::create(ButtonType::Custom, {3, 0, 20, 32});
        key->setTitle("(");
        std::weak_ptr<TextView> weak = view;
        key->addTarget(TouchUpInside, [weak](Control&) {
            if (auto v = weak.lock()) v->insertText(u"(");
        });
        key->addGestureRecognizer(std::make_shared<LongPressGestureRecognizer>([weak](GestureRecognizer& g) {
            if (auto v = weak.lock(); v && g.state() == GestureState::Began) v->insertText(u"()");
        }));
        bar->addSubview(key);
        view->setInputAccessoryView(bar);
        ASSERT_EQ(::pipe(pipeFds), 0);
    }
    void TearDown() override {
        for (int fd : pipeFds)
            if (fd >= 0) ::close(fd);
        UITestEnvironment::TearDown();
    }
    void run(const std::string& script) {
        ConsoleOptions options;
        options.echo = true;
        auto console = Console::create(
            pipeFds[0], [this](std::string_view s) { output += s; }, options);
        bool ended = false;
        console->setOnEnd([&] { ended = true; });
        ASSERT_EQ(::write(pipeFds[1], script.data(), script.size()), ssize_t(script.size()));
        ::close(pipeFds[1]);
        pipeFds[1] = -1;
        console->start();
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return ended; }, 20)) << output;
    }
};
}  // namespace

TEST_F(ConsoleTextViewTest, TypeSelectDeleteUndoRedoAndHold) {
    run("type hello world\\nbye\n"
        "select 1:6\n"
        "delete 3\n"
        "undo\n"
        "select 2:1 2:4\n"
        "tap (\n"
        "hold (\n"
        "redo\n"
        "select 9:1\n"
        "select all\n");
    EXPECT_EQ(view->text(), "hello world\n(()");
    // The transcript shows the lines with the caret.
    EXPECT_NE(
        output.find(
            "> type hello world\\nbye\nTextView (editing), 2 lines, caret 2:4\n  1 | hello world\n  2 | bye\u2038\n"),
        std::string::npos)
        << output;
    EXPECT_NE(output.find("> delete 3\nTextView (editing), 2 lines, caret 1:3\n  1 | he\u2038 world\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("> select 2:1 2:4\nTextView (editing), 2 lines, selection 2:1-2:4\n  1 | hello world\n  2 | "
                          "\u00abbye\u00bb\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("Keyboard [(]"), std::string::npos);
    EXPECT_NE(output.find("> redo\nerror: there is nothing to redo"), std::string::npos) << output;
    EXPECT_NE(output.find("> select 9:1\nerror: there is no such place in the text"), std::string::npos) << output;
    EXPECT_NE(output.find("selection 1:1-2:4"), std::string::npos) << output;
}
