// ConsoleTest.cpp — the console as a script drives it: commands change the screen and the
// transcript shows it, bad commands answer with one line, end of input ends the session, live
// redraws, the Touch ID question, Open-in and the life cycle; long presses, swipes, a search bar
// above a list and toolbar buttons known by their picture.
#include "platform/console/Console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

#include "TestFiles.h"
#include "UITestEnvironment.h"
#include "platform/auth/LocalAuthentication.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/JobOwner.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/URL.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/TabBarController.h"
#include "platform/ui/controllers/Window.h"
#include "platform/ui/input/LongPressGestureRecognizer.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/views/PickerView.h"
#include "platform/ui/views/ScrollView.h"
#include "platform/ui/views/SearchBar.h"
#include "platform/ui/views/SegmentedControl.h"
#include "platform/ui/views/Slider.h"
#include "platform/ui/views/Switch.h"
#include "platform/ui/views/TableViewCell.h"
#include "platform/ui/views/TextField.h"

using namespace platform;
using namespace platform::ui;

namespace {
// A list of names: a row pushes a screen named after it; "Add" asks for a new name in an alert.
struct NamesScreen : ViewController, TableViewDataSource, TableViewDelegate, AlertViewDelegate {
    // The console counts rows from 1 while this vector counts from 0, so "tap 2" opens names[1],
    // Beta. Several tests rely on these three entries: a name added later must show up as row 4.
    std::vector<std::string> names{"Alpha", "Beta", "Gamma"};
    std::shared_ptr<TableView> table;
    void viewDidLoad() override {
        setTitle("Names");
        table = TableView::create(view()->bounds());
        // The table wants the data source and delegate interfaces, so the shared pointer is cast
        // back to this type. This works only when the screen is owned by a shared_ptr, as SetUp
        // arranges with make_shared.
        auto self = std::dynamic_pointer_cast<NamesScreen>(shared_from_this());
        table->setDataSource(self);
        table->setDelegate(self);
        view()->addSubview(table);
        // The screen holds the button through its navigation item, so a strong pointer in the
        // handler would close a cycle and keep the screen alive for ever. With a weak one, a tap
        // after the screen has gone does nothing.
        std::weak_ptr<NamesScreen> weak = self;
        auto add = BarButtonItem::withTitle("Add", BarButtonItemStyle::Plain, [weak](BarButtonItem&) {
            if (auto screen = weak.lock()) screen->askName();
        });
        navigationItem().setRightBarButtonItem(add);
    }
    // Builds the alert with Cancel first and OK second. That order matters twice: the delegate
    // method tells the buttons apart by index 0 and 1, and the console numbers the same buttons 1
    // and 2.
    void askName() {
        auto alert = AlertController::create(AlertStyle::Alert, "New name", std::nullopt);
        alert->setAlertViewStyle(AlertViewStyle::PlainTextInput);
        alert->addButton("Cancel", AlertActionStyle::Cancel);
        alert->addButton("OK");
        alert->setDelegate(std::dynamic_pointer_cast<NamesScreen>(shared_from_this()));
        alert->show();
    }
    // Index 1 is OK, so only OK adds the field's text, and it is added even when empty. The reload
    // runs for Cancel too and drops the row selection, which is why the star beside Beta is gone
    // after "alert OK Delta" in the transcript.
    void alertViewClickedButtonAtIndex(AlertController& a, int64_t index) override {
        if (index == 1) names.push_back(a.textFieldAtIndex(0)->text());
        table->reloadData();
    }
    int64_t numberOfRowsInSection(TableView&, int64_t) override { return int64_t(names.size()); }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath& ip) override {
        auto cell = TableViewCell::create(CellStyle::Default, "c");
        cell->textLabel()->setText(names[size_t(ip.row)]);
        // This accessory is what the transcript prints as ">" at the end of a row.
        cell->setAccessoryType(AccessoryType::DisclosureIndicator);
        return cell;
    }
    // Does not deselect the row, so the list still shows it with a star when the user comes back.
    // The pushed screen carries the row's name as its title, which lets tests check which row was
    // opened.
    void didSelectRowAtIndexPath(TableView&, const IndexPath& ip) override {
        auto detail = std::make_shared<ViewController>();
        detail->setTitle(names[size_t(ip.row)]);
        navigationController()->pushViewController(detail, true);
    }
};

// Holds a job until the test opens it.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    // The flag is set under the mutex, so a job between its check and its sleep cannot miss the
    // wake-up. The gate never closes again: a pass that comes after the release returns at once.
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }
    void pass() {
        std::unique_lock lock(mutex);
        // The condition is tested before the first sleep and after each wake-up, so an early
        // release and a spurious wake-up are both handled.
        cv.wait(lock, [&] { return open; });
    }
};

// The owner of the tests' jobs (each test waits for its own).
platform::JobOwner& testJobs() {
    // Made on first use and never deleted, so no destructor runs at process exit while a job could
    // still refer to its owner.
    static platform::JobOwner* owner = new platform::JobOwner("console-test");
    return *owner;
}

// A job that, once let through, adds a name to the list.
std::shared_ptr<Thread> addNameLater(const std::shared_ptr<Gate>& gate, std::weak_ptr<NamesScreen> screen,
                                     std::string name) {
    // The job blocks on its own thread until the gate opens, then hands the change to the main
    // thread, where the names and the table are used. It holds the screen weakly, so if the screen
    // has gone the name is simply dropped. The caller gets the thread and can ask whether it has
    // finished.
    return testJobs().start(
        [gate, screen, name] {
            gate->pass();
            performOnMain(
                [screen, name] {
                    if (auto s = screen.lock()) {
                        s->names.push_back(name);
                        s->table->reloadData();
                    }
                },
                false);
        },
        "console-test");
}

// Records the life-cycle calls as text in the order they arrive, so a test can compare the whole
// sequence at once. The answer of openURL comes from acceptOpen, and the console reports it as
// "accepted" or "refused".
struct LifeCycle : ApplicationDelegate {
    std::vector<std::string> calls;
    bool acceptOpen = true;
    void didEnterBackground(Application&) override { calls.push_back("background"); }
    void willEnterForeground(Application&) override { calls.push_back("foreground"); }
    bool openURL(Application&, const std::string& url, const std::string& source) override {
        calls.push_back("open " + url + " from " + source);
        return acceptOpen;
    }
};

// Gives each test a key window with two tabs, Names and Sharing, each inside a navigation
// controller, and a pipe that stands for the console's input. Whatever the console writes is
// gathered in output, which tests clear before the step they want to look at.
struct ConsoleTest : UITestEnvironment {
    std::shared_ptr<Window> window;
    std::shared_ptr<NamesScreen> names;
    std::shared_ptr<TabBarController> tabs;
    std::string output;
    // The read end comes first, the write end second. A value of -1 marks an end that is not open;
    // feed sets it after closing the write end, so that TearDown does not close the same
    // descriptor number twice.
    int pipeFds[2] = {-1, -1};

    void SetUp() override {
        UITestEnvironment::SetUp();
        // The authentication mode is set through static calls and outlives a single test, so it is
        // reset here and again in TearDown. Without this, a test that sets the mode to "ask" would
        // change the ones after it.
        LocalAuthentication::reset();
        names = std::make_shared<NamesScreen>();
        auto sharing = std::make_shared<ViewController>();
        sharing->setTitle("Sharing");
        tabs = std::make_shared<TabBarController>();
        auto first = NavigationController::create(names);
        // The names screen sets its own title only in viewDidLoad, so the tab is given its title
        // here and does not depend on the view having been loaded.
        first->tabBarItem().title = "Names";
        tabs->setViewControllers({first, NavigationController::create(sharing)});
        window = Window::create();
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        ASSERT_EQ(::pipe(pipeFds), 0);
    }
    void TearDown() override {
        for (int fd : pipeFds)
            if (fd >= 0) ::close(fd);
        LocalAuthentication::reset();
        UITestEnvironment::TearDown();
    }

    // The console reads from the pipe's read end and appends what it writes to the fixture's
    // output. The writer captures the fixture itself, so the console must not write after the
    // fixture has gone.
    std::shared_ptr<Console> makeConsole(ConsoleOptions options = {}) {
        return Console::create(
            pipeFds[0], [this](std::string_view s) { output += s; }, options);
    }
    // Writes the text in one go and, if asked, closes the write end, which the reader sees as end
    // of input. The text has to fit into the pipe's buffer, because runScript calls this before
    // anything reads and a full pipe would block the test.
    void feed(const std::string& text, bool close) {
        ASSERT_EQ(::write(pipeFds[1], text.data(), text.size()), ssize_t(text.size()));
        if (close) {
            ::close(pipeFds[1]);
            pipeFds[1] = -1;
        }
    }
    // Runs a whole script through the pipe until the console reaches its end.
    void runScript(const std::string& script, std::shared_ptr<Console> console = nullptr) {
        // Echo puts "> " and the command before each answer. A console passed in by the caller
        // keeps its own options, so these apply only to the one made here.
        ConsoleOptions options;
        options.echo = true;
        if (!console) console = makeConsole(options);
        bool ended = false;
        console->setOnEnd([&] { ended = true; });
        // The whole script and the end of input are in the pipe before the console starts, so the
        // session always runs to its end without further help. The end callback is set earlier for
        // the same reason: it has to be in place before the session can finish.
        feed(script, true);
        console->start();
        // The main loop has to run for the console to read its lines. The limit of 20 seconds
        // turns a session that never ends into a failure that prints the transcript so far.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return ended; }, 20)) << output;
        EXPECT_FALSE(console->isRunning());
    }
};
}  // namespace

TEST_F(ConsoleTest, ScriptedSessionShowsEachScreenWithRowNumbers) {
    // The tapped row stays selected: the screen does not deselect it.
    runScript("tap 2\nback\ntab Sharing\ntab 1\ntap Add\nalert OK Delta\nscreen\n");
    // The first screen has no "> " line before it, because starting the session draws it before
    // any command is read. The star marks the selected row and, inside brackets, the selected tab.
    // Beta keeps its star through "back", the tab changes and the open alert, and loses it when
    // the alert's answer reloads the table.
    EXPECT_EQ(output,
              "Nav: \"Names\" [Add]\nTable\n  1) Cell \"Alpha\" >\n  2) Cell \"Beta\" >\n  3) Cell \"Gamma\" >\n"
              "Tabs: [*Names*] [Sharing]\n\n"
              "> tap 2\n"
              "Nav: <[Names] \"Beta\"\nTabs: [*Names*] [Sharing]\n\n"
              "> back\n"
              "Nav: \"Names\" [Add]\nTable\n  1) Cell \"Alpha\" >\n  2) Cell * \"Beta\" >\n  3) Cell \"Gamma\" >\n"
              "Tabs: [*Names*] [Sharing]\n\n"
              "> tab Sharing\n"
              "Nav: \"Sharing\"\nTabs: [Names] [*Sharing*]\n\n"
              "> tab 1\n"
              "Nav: \"Names\" [Add]\nTable\n  1) Cell \"Alpha\" >\n  2) Cell * \"Beta\" >\n  3) Cell \"Gamma\" >\n"
              "Tabs: [*Names*] [Sharing]\n\n"
              "> tap Add\n"
              "Nav: \"Names\" [Add]\nTable\n  1) Cell \"Alpha\" >\n  2) Cell * \"Beta\" >\n  3) Cell \"Gamma\" >\n"
              "Tabs: [*Names*] [Sharing]\nAlert \"New name\"\n  TextField []\n  [Cancel] [OK]\n\n"
              "> alert OK Delta\n"
              "Nav: \"Names\" [Add]\nTable\n  1) Cell \"Alpha\" >\n  2) Cell \"Beta\" >\n  3) Cell \"Gamma\" >\n"
              "  4) Cell \"Delta\" >\nTabs: [*Names*] [Sharing]\n\n"
              "> screen\n"
              "Nav: \"Names\" [Add]\nTable\n  1) Cell \"Alpha\" >\n  2) Cell \"Beta\" >\n  3) Cell \"Gamma\" >\n"
              "  4) Cell \"Delta\" >\nTabs: [*Names*] [Sharing]\n\n");
}

TEST_F(ConsoleTest, BadCommandsAnswerWithOneLineAndLeaveTheScreen) {
    // No echo is asked for, so the output holds the answer alone and can be compared in full.
    auto console = makeConsole();
    // The fixture's screen explains the limits: rows count from 1, so 0 is refused like 9; the
    // table has a single section, so "2.1" names no row; there are two tabs, so 3 is one too many.
    // No case may change the screen, because the later ones run on what the earlier ones left.
    const std::pair<const char*, const char*> cases[] = {
        {"frobnicate 3", "error: unknown command \"frobnicate\" (help lists the commands)\n"},
        {"tap", "error: tap what? tap N, tap S.R, tap TITLE or tap #TAG\n"},
        {"tap 9", "error: there is no row 9\n"},
        {"tap 2.1", "error: there is no row 2.1\n"},
        {"tap 0", "error: there is no row 0\n"},
        {"tap Remove", "error: nothing titled \"Remove\" takes a tap\n"},
        {"tap #77", "error: nothing tagged #77 takes a tap\n"},
        {"back", "error: there is no back button\n"},
        {"tab 3", "error: there is no tab 3\n"},
        {"tab Photos", "error: there is no tab Photos\n"},
        {"alert OK", "error: there is no alert\n"},
        {"type Name x", "error: there is no field to type into here\n"},
        {"wait soon", "error: wait takes seconds from 0 to 3600\n"},
        {"wait -1", "error: wait takes seconds from 0 to 3600\n"},
        {"wait", "error: wait SECONDS, wait for TEXT, wait gone TEXT or wait idle\n"},
        {"wait for", "error: wait for what? wait for TEXT [SECONDS]\n"},
        {"wait gone", "error: wait gone what? wait gone TEXT [SECONDS]\n"},
        {"wait for Gamma 0", "error: wait up to how long? from 0 to 3600 seconds\n"},
        {"wait idle soon", "error: wait idle [SECONDS]\n"},
        {"y", "error: there is no Touch ID question\n"},
        {"foreground", "error: the application is not in the background\n"},
        {"open /nonexistent/file.jpg", "error: there is no file /nonexistent/file.jpg\n"},
        {"tap \"Add", "error: a quote is not closed\n"},
        {"back now", "error: back takes no arguments\n"},
    };
    for (auto [line, expected] : cases) {
        output.clear();
        // A failed command returns false as well as writing its line, and both are checked, so an
        // error that is printed but reported as success would be caught.
        EXPECT_FALSE(console->execute(line)) << line;
        EXPECT_EQ(output, expected) << line;
    }
    output.clear();
    // Blank lines and comments also return false, since nothing was run, but unlike an error they
    // write nothing.
    EXPECT_FALSE(console->execute("   ")) << "a blank line is no command";
    EXPECT_FALSE(console->execute("# a comment"));
    EXPECT_EQ(output, "");

    // While an alert is up, the screen below it takes no touches; the error names its buttons.
    ASSERT_TRUE(console->execute("tap Add"));
    output.clear();
    EXPECT_FALSE(console->execute("tap 1"));
    EXPECT_EQ(output, "error: answer the alert first (alert BUTTON): [Cancel] [OK]\n");
    output.clear();
    EXPECT_FALSE(console->execute("alert Maybe"));
    EXPECT_EQ(output, "error: there is no button Maybe; the buttons are [Cancel] [OK]\n");
    output.clear();
    // Words after the button's name fill the alert's fields, and this alert has one. The surplus
    // word fails the whole command and leaves the alert up, which the next command needs.
    EXPECT_FALSE(console->execute("alert OK one two"));
    EXPECT_EQ(output, "error: the alert has 1 field(s)\n");
    // Button 1 on the console is index 0 for the delegate, so no name is added and the list stays
    // at three.
    ASSERT_TRUE(console->execute("alert 1")) << "buttons count from 1: Cancel";
    EXPECT_EQ(names->names.size(), 3u);
    EXPECT_EQ(Driver().topAlert(), nullptr);
}

TEST_F(ConsoleTest, UnderAnAlertNoTouchReachesTheScreenButTheAlertsFieldAndTheConsolesOwnCommandsDo) {
    auto console = makeConsole();
    ASSERT_TRUE(console->execute("tap Add"));
    // The list mixes commands that would work on this screen, such as "tap 1" and "tab 2", with
    // ones that have no target, such as "back" and "switch". All get the same answer, so the alert
    // is checked before a target is looked for: without the alert, "back" would complain of a
    // missing back button.
    const char* touches[] = {"tap 1",      "touch",      "doubletap", "link 1",  "detail 1", "hold 1",    "swipe 1",
                             "swipe left", "select all", "delete",    "undo",    "switch",   "slide 0.5", "segment 1",
                             "pick 1",     "return",     "pan 0 10",  "pinch 2", "back",     "tab 2"};
    for (const char* line : touches) {
        output.clear();
        EXPECT_FALSE(console->execute(line)) << line;
        EXPECT_EQ(output, "error: answer the alert first (alert BUTTON): [Cancel] [OK]\n") << line;
    }
    EXPECT_EQ(tabs->selectedIndex(), 0) << "nothing behind the alert moved";
    // Typing goes to the alert's own field; the console's own commands answer as ever.
    ASSERT_TRUE(console->execute("type Omega"));
    // None of these touches the screen below, so they succeed with the alert still open. The wait
    // also lets the clock run, and the text typed into the alert has to survive that.
    for (const char* line : {"screen", "help", "pasteboard", "wait 0.5"}) EXPECT_TRUE(console->execute(line)) << line;
    ASSERT_TRUE(console->execute("alert OK"));
    // "alert OK" came without a text, so the field kept the word typed earlier and the delegate
    // added that.
    EXPECT_EQ(names->names.back(), "Omega");
}

TEST_F(ConsoleTest, CommandsReachFieldsTagsAndSectionRows) {
    auto console = makeConsole();
    auto field = TextField::create({10, 400, 200, 30});
    field->setPlaceholder("Search");
    // The field can now be named in three ways: by its tag, by its placeholder, or by not being
    // named at all while it is the only one.
    field->setTag(12);
    names->view()->addSubview(field);
    ASSERT_TRUE(console->execute("type \"the word\""));
    EXPECT_EQ(field->text(), "the word") << "the only field on the screen takes one-word typing";
    // After the target, the remaining words are joined into one text, so quotes are needed only
    // when no target is given, as in the command before.
    ASSERT_TRUE(console->execute("type #12 two words"));
    EXPECT_EQ(field->text(), "two words");
    // The word equals the field's placeholder, yet a single argument is taken as the text to type.
    // Only a second argument turns the first into a field name, as the next "type" command shows.
    ASSERT_TRUE(console->execute("type Search"));
    EXPECT_EQ(field->text(), "Search") << "with one argument that is the text";
    field->replaceText("");
    ASSERT_TRUE(console->execute("type Search found"));
    EXPECT_EQ(field->text(), "found");

    // One button is reached first by its tag and then by its title. Both taps must run the same
    // handler, hence the count of 2.
    int tagged = 0;
    auto item = BarButtonItem::withTitle("Edit", BarButtonItemStyle::Plain, [&](BarButtonItem&) { ++tagged; });
    item->setTag(5);
    names->navigationItem().setLeftBarButtonItem(item);
    ASSERT_TRUE(console->execute("tap #5"));
    ASSERT_TRUE(console->execute("tap Edit"));
    EXPECT_EQ(tagged, 2);
    ASSERT_TRUE(console->execute("tap Gamma")) << "a row by its text";
    EXPECT_EQ(Driver().topViewController()->title(), "Gamma");
}

TEST_F(ConsoleTest, RowsOfSeveralSectionsAreNumberedSectionDotRow) {
    // A grouped table with two rows in the first section and one in the second. The console should
    // number them 1.1, 1.2 and 2.1, or 1, 2 and 3 when counted straight through.
    struct Sections : ViewController, TableViewDataSource, TableViewDelegate {
        std::vector<IndexPath> tapped;
        std::shared_ptr<TableView> table;
        void viewDidLoad() override {
            table = TableView::create(view()->bounds(), TableViewStyle::Grouped);
            auto self = std::dynamic_pointer_cast<Sections>(shared_from_this());
            table->setDataSource(self);
            table->setDelegate(self);
            view()->addSubview(table);
        }
        int64_t numberOfSectionsInTableView(TableView&) override { return 2; }
        int64_t numberOfRowsInSection(TableView&, int64_t s) override { return s == 0 ? 2 : 1; }
        std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath& ip) override {
            auto cell = TableViewCell::create(CellStyle::Default, "c");
            // All rows carry the same text, so only the numbers can tell them apart.
            cell->textLabel()->setText("Same");
            (void)ip;
            return cell;
        }
        void didSelectRowAtIndexPath(TableView&, const IndexPath& ip) override { tapped.push_back(ip); }
    };
    auto screen = std::make_shared<Sections>();
    // Replacing the root also removes the tab bar that SetUp installed, which is why "tab 1" fails
    // at the end of this test.
    window->setRootViewController(NavigationController::create(screen));
    auto console = makeConsole();
    ASSERT_TRUE(console->execute("screen"));
    EXPECT_EQ(output,
              "Nav: \"\"\nTable (grouped)\n  1.1) Cell \"Same\"\n  1.2) Cell \"Same\"\n  2.1) Cell \"Same\"\n\n");
    ASSERT_TRUE(console->execute("tap 2.1"));
    ASSERT_TRUE(console->execute("tap 2")) << "a plain number counts through the sections";
    ASSERT_TRUE(console->execute("tap 3"));
    // An index path holds section and row, both from 0. "2.1" becomes {1, 0}; plain 2 is the
    // second row of the first section, {0, 1}; plain 3 has passed that section's two rows and
    // becomes {1, 0} again.
    EXPECT_EQ(screen->tapped, (std::vector<IndexPath>{{1, 0}, {0, 1}, {1, 0}}));
    EXPECT_FALSE(console->execute("tap 4"));
    EXPECT_FALSE(console->execute("tab 1")) << "no tab bar";
}

TEST_F(ConsoleTest, EndOfInputEndsTheSessionAfterALastLineWithoutNewline) {
    ConsoleOptions options;
    options.echo = true;
    auto console = makeConsole(options);
    int ends = 0;
    console->setOnEnd([&] { ++ends; });
    // The write end stays open, so after this line the console must wait for more and not take a
    // quiet pipe for the end of the script.
    feed("tab 2\n", false);
    console->start();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return output.find("> tab 2\n") != std::string::npos; }, 10));
    EXPECT_TRUE(console->isRunning()) << "an open pipe keeps the session going";
    // No newline follows, so only the closing of the pipe tells the console that the line is
    // complete.
    feed("tab 1", true);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return ends > 0; }, 10)) << output;
    // The first line had moved to the second tab, index 1. Index 0 can only come from the last
    // line having run.
    EXPECT_EQ(tabs->selectedIndex(), 0) << "the unterminated last line still ran";
    EXPECT_FALSE(console->isRunning());
    // One more turn of the loop gives a second end callback the chance to arrive, so the count
    // below would show it.
    RunLoop::main().pump();
    EXPECT_EQ(ends, 1);
}

TEST_F(ConsoleTest, QuitEndsTheSessionAndLeavesTheRestUnread) {
    runScript("help\nquit\ntab 2\n");
    // Help is followed straight by its text, with no screen drawn between the echo and the list.
    EXPECT_NE(output.find("> help\n" + Console::helpText()), std::string::npos) << output;
    EXPECT_NE(output.find("> quit\n"), std::string::npos);
    // The transcript includes the whole help text, so this check also requires that the help never
    // uses "tab 2" as an example. Changing the examples there can fail this test.
    EXPECT_EQ(output.find("tab 2"), std::string::npos);
    EXPECT_EQ(tabs->selectedIndex(), 0);
}

TEST_F(ConsoleTest, WaitRunsTheClockAndTheScreenChangesShowLive) {
    ConsoleOptions options;
    options.liveRedraw = true;
    // A changed screen is drawn again at most this many seconds of the loop's clock later, far
    // less than the half and whole seconds the test advances by.
    options.redrawInterval = 0.1;
    auto console = makeConsole(options);
    console->start();
    // Drops what the start has drawn, so that from here on any output is a redraw.
    output.clear();
    // Something the run loop does on its own (a timer) changes the screen: it is drawn again once.
    RunLoop::main().addTimer(1.0, false, [&] { names->setTitle("Renamed"); });
    RunLoop::main().advance(0.5);
    EXPECT_EQ(output, "") << "no change, no redraw";
    // The clock is now 1.5 seconds past the start, half a second after the timer fired, so the
    // redraw is overdue and must be there.
    RunLoop::main().advance(1.0);
    EXPECT_NE(output.find("Nav: \"Renamed\" [Add]"), std::string::npos) << output;
    // A further second with nothing changed must leave the size as it is. This catches a redraw
    // that repeats on each interval instead of on each change.
    size_t once = output.size();
    RunLoop::main().advance(1.0);
    EXPECT_EQ(output.size(), once);

    // A scripted wait moves the clock and then shows the screen.
    output.clear();
    RunLoop::main().addTimer(2.0, false, [&] { names->setTitle("Later"); });
    ASSERT_TRUE(console->execute("wait 2.5"));
    EXPECT_NE(output.find("Nav: \"Later\" [Add]"), std::string::npos) << output;
    console->stop();
}

TEST_F(ConsoleTest, WaitsForWhatTheScreenShowsAndForJobsToEndUnderADeadline) {
    // The console is never started here: commands are run directly, and on the virtual clock a
    // wait runs the loop itself and returns once it has its result. On the real clock execute
    // returns sooner, as a later test shows.
    auto console = makeConsole();
    // Texts that a timer of the application shows and takes away: the clock runs until then.
    RunLoop::main().addTimer(3.0, false, [&] { names->setTitle("Later"); });
    RunLoop::main().addTimer(5.0, false, [&] { names->setTitle("Final"); });
    // The timers were set on the same clock just before, so they are due at about 3 and 5 seconds
    // from here. The bounds of 3 and 4 prove that the wait neither ended early nor ran on to the
    // second title.
    const double start = RunLoop::now();
    output.clear();
    ASSERT_TRUE(console->execute("wait for Later"));
    EXPECT_EQ(output.substr(0, output.find('\n')), "Nav: \"Later\" [Add]") << "the screen once it shows the text";
    EXPECT_GE(RunLoop::now() - start, 3.0);
    EXPECT_LT(RunLoop::now() - start, 4.0) << "no longer than the event";
    // "Later" leaves the screen when the second timer puts "Final" in its place.
    ASSERT_TRUE(console->execute("wait gone Later"));
    EXPECT_NE(output.find("Nav: \"Final\" [Add]"), std::string::npos) << output;

    // A text that never shows fails at its deadline, naming what was awaited, and shows nothing.
    output.clear();
    // The quotes keep the phrase together as one argument, so that the number after it is read as
    // the limit in seconds.
    EXPECT_FALSE(console->execute("wait for \"Nowhere to be seen\" 1.5"));
    EXPECT_EQ(output, "error: the screen did not show \"Nowhere to be seen\" within 1.5 s\n");
    output.clear();
    EXPECT_FALSE(console->execute("wait gone Final 0.5"));
    EXPECT_EQ(output, "error: the screen still showed \"Final\" after 0.5 s\n");

    // A job whose result lands on the screen: idle once it has ended and its result has been shown.
    auto gate = std::make_shared<Gate>();
    // The job is blocked until a timer of the main loop opens the gate two seconds from now. The
    // wait therefore has to keep the loop running: one that just blocked on the job would never
    // see the gate open.
    auto job = addNameLater(gate, names, "Omega");
    RunLoop::main().addTimer(2.0, false, [gate] { gate->release(); });
    output.clear();
    ASSERT_TRUE(console->execute("wait idle"));
    EXPECT_TRUE(job->isFinished());
    // The name reaches the list in a block that the job hands to the main thread at its end.
    // Seeing row 4 proves that the wait covered this block and not only the thread.
    EXPECT_NE(output.find("4) Cell \"Omega\""), std::string::npos) << output;

    // A job that does not end within the deadline: the error says what keeps the application busy.
    auto stuck = std::make_shared<Gate>();
    // The gate stays shut during the wait. The name given to the job is what the error message is
    // expected to quote.
    auto late = testJobs().start([stuck] { stuck->pass(); }, "console-test-stuck");
    output.clear();
    EXPECT_FALSE(console->execute("wait idle 1"));
    EXPECT_EQ(output,
              "error: the application was still busy after 1 s: 1 background job(s) running: console-test-stuck\n");
    // The job must not outlive the test: left blocked, it would still count as running background
    // work in whichever test waits for idle next.
    stuck->release();
    ASSERT_TRUE(late->waitUntilFinished(60));
}

namespace {
// Work of the application that queues more of itself, for ever until told to stop, as a page that
// reloaded itself did: the main loop always has work. Each run notes the frame it runs in.
struct EndlessMainLoopWork {
    struct State {
        bool stop = false;
        size_t runs = 0;
        std::set<uintptr_t> frames;
    };
    // Posting the object copies it, and the copies share this state. That is how the test can stop
    // the chain and read its counts through the object it kept.
    std::shared_ptr<State> state = std::make_shared<State>();
    void operator()() const {
        // The copy that finds the flag set returns without posting another, which ends the chain.
        if (state->stop) return;
        // The frame's address serves as a measure of stack depth. Runs started from the loop's own
        // turns land at one address; a run started from inside a nested loop would lie deeper and
        // add a second entry to the set.
        state->frames.insert(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
        ++state->runs;
        RunLoop::main().post(*this);
    }
};

// The real clock for one test of the console's waits on it, the virtual clock again at its end.
struct RealClockForTheTest {
    // Tied to a scope, so that the virtual clock comes back even when a failed assertion leaves
    // the test early.
    RealClockForTheTest() { RunLoop::setVirtualClock(false); }
    ~RealClockForTheTest() { RunLoop::setVirtualClock(true); }
};
}  // namespace

// On the real clock a wait looks for its event from a timer of the main loop. With the loop always
// busy, `wait idle` fails at its deadline saying so, and its looks never run the loop inside
// themselves: the application's work runs only on the loop's own turns, all at one depth of the
// stack, where looks that ran it would nest one inside the other for as long as the wait lasts.
TEST_F(ConsoleTest, AWaitOnABusyMainLoopEndsAtItsDeadlineWithoutRunningTheLoopInsideItself) {
    // Declared before the console, so the console and its timers live entirely on the real clock:
    // objects are destroyed in reverse order, and the clock is switched back last.
    RealClockForTheTest realClock;
    auto console = makeConsole();
    console->start();
    EndlessMainLoopWork work;
    RunLoop::main().post(work);
    output.clear();
    // On the real clock this only begins the wait and returns true. The outcome comes later as
    // text, which is why the next line runs the loop until an error appears.
    ASSERT_TRUE(console->execute("wait idle 1")) << output;
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return output.find("error: ") != std::string::npos; }, 60)) << output;
    EXPECT_EQ(output, "error: the application was still busy after 1 s: the main loop still had work\n");
    // The flag alone does not empty the queue: one copy of the work is still posted. The extra
    // turn lets it run, see the flag and finish.
    work.state->stop = true;
    RunLoop::main().pump();
    // With a single run the check on the number of frames would hold trivially, so the work must
    // have run at least twice.
    EXPECT_GT(work.state->runs, 1u);
    EXPECT_EQ(work.state->frames.size(), 1u) << "the work ran inside the wait's looks";
    // The console takes the next command as before.
    output.clear();
    ASSERT_TRUE(console->execute("tab 2"));
    EXPECT_EQ(tabs->selectedIndex(), 1);
    console->stop();
}

TEST_F(ConsoleTest, AScriptsSessionEndsOnlyOnceTheJobsItStartedHaveEnded) {
    // The options are derived from the descriptor, and a pipe is expected to count as a script's
    // input, which turns on waiting for idle at the end.
    ConsoleOptions options = ConsoleOptions::forInput(pipeFds[0]);
    ASSERT_TRUE(options.endWhenIdle) << "a script's input";
    auto console = makeConsole(options);
    auto gate = std::make_shared<Gate>();
    auto job = addNameLater(gate, names, "Omega");
    RunLoop::main().addTimer(2.0, false, [gate] { gate->release(); });
    bool ended = false, jobEndedFirst = false;
    // The job's state has to be taken inside the callback. Looked at after the loop returns, the
    // job could have finished in the meantime and the order would not be proved.
    console->setOnEnd([&] {
        ended = true;
        jobEndedFirst = job->isFinished();
    });
    // The input ends right after one command, while the gate opens only at two seconds, so the
    // console meets the end of input with the job still running.
    feed("screen\n", true);
    console->start();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return ended; }, 60)) << output;
    EXPECT_TRUE(jobEndedFirst) << "the end of input waited for the job";
    EXPECT_EQ(names->names.back(), "Omega") << "and for what it handed to the screen";
    EXPECT_EQ(output.find("error"), std::string::npos) << output;
    // The last "> " in the transcript must belong to the echo of "screen", so no later command
    // line was written. The arrows behind the rows do not disturb this search, as a newline
    // follows them and not a space.
    EXPECT_EQ(output.rfind("> screen\n"), output.rfind("> ")) << "the wait writes nothing of its own\n" << output;
}

TEST_F(ConsoleTest, TouchIDAskedOnTheConsoleAnswersOnAnotherThread) {
    ASSERT_TRUE(LocalAuthentication::setMode("ask"));
    auto console = makeConsole();
    console->start();
    // The reply arrives on another thread, so the fields are guarded by the mutex. The callback
    // holds the struct through its own shared_ptr and can write to it whenever it runs.
    struct Answer {
        std::mutex mutex;
        std::optional<bool> success;
        int64_t code = 0;
        std::thread::id thread;
    };
    auto answer = std::make_shared<Answer>();
    auto evaluate = [answer] {
        LocalAuthentication().evaluatePolicy(LocalAuthentication::Policy::DeviceOwnerAuthenticationWithBiometrics,
                                             "Touch ID Authentication", [answer](bool ok, const Error& e) {
                                                 std::lock_guard lock(answer->mutex);
                                                 answer->success = ok;
                                                 answer->code = e.code;
                                                 answer->thread = std::this_thread::get_id();
                                             });
    };
    // The join returns although nobody has answered yet: asking does not block the asking thread.
    // The question then needs turns of the main loop before it shows on the console.
    std::thread worker(evaluate);
    worker.join();
    ASSERT_TRUE(
        RunLoop::main().runUntil([&] { return console->screenText().find("TouchID") != std::string::npos; }, 10));
    EXPECT_NE(console->screenText().find("TouchID \"Touch ID Authentication\" (y/n)\n"), std::string::npos);
    output.clear();
    // An open question blocks touches just as an alert does, with its own error line.
    EXPECT_FALSE(console->execute("tap 1"));
    EXPECT_EQ(output, "error: answer Touch ID first (y or n)\n");
    ASSERT_TRUE(console->execute("y"));
    {
        // The reply must already be here, with no further turn of the loop in between. Its thread
        // id must differ from the main thread's, because callers have to expect the callback
        // elsewhere.
        std::lock_guard lock(answer->mutex);
        ASSERT_TRUE(answer->success.has_value()) << "the console waits for the reply before it redraws";
        EXPECT_TRUE(*answer->success);
        EXPECT_NE(answer->thread, std::this_thread::get_id());
    }
    EXPECT_EQ(output.find("TouchID"), std::string::npos) << "the question is gone from the screen";

    // A question still open when the console stops is refused.
    answer->success.reset();
    // Asked from the main thread this time, the question is on the screen at once, so the loop
    // need not run before the next check.
    evaluate();
    ASSERT_NE(console->screenText().find("TouchID"), std::string::npos) << "asked inline on the main thread";
    console->stop();
    // The refusal also comes from another thread, so the flag is polled under the mutex while the
    // loop runs.
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            std::lock_guard lock(answer->mutex);
            return answer->success.has_value();
        },
        10));
    EXPECT_FALSE(*answer->success);
    EXPECT_EQ(answer->code, LocalAuthentication::kErrorAuthenticationFailed);
}

TEST_F(ConsoleTest, BackgroundForegroundAndOpenInGoThroughTheApplication) {
    auto delegate = std::make_shared<LifeCycle>();
    // From here on the life-cycle events and opened files go to the recorder, so its list shows
    // what the console's commands caused.
    Application::shared().setDelegate(delegate);
    auto console = makeConsole();
    ASSERT_TRUE(console->execute("background"));
    output.clear();
    EXPECT_FALSE(console->execute("background"));
    // The background is checked before the row is looked for. Output is not cleared between the
    // two failed commands, so the text below holds both errors in order.
    EXPECT_FALSE(console->execute("tap 1")) << "a screen in the background takes no touches";
    EXPECT_EQ(output,
              "error: the application is already in the background\n"
              "error: the application is in the background (foreground returns to it)\n");
    ASSERT_TRUE(console->execute("foreground"));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"background", "foreground"}));

    const auto source = container_.home() / "outside photo.jpg";
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before the console opens it.
    std::ofstream(source) << "jpeg bytes";
    delegate->calls.clear();
    output.clear();
    ASSERT_TRUE(console->execute("open \"" + source.string() + "\""));
    // Only the first line is compared, because the screen is drawn after it. The path shown is
    // that of the copy in the Inbox, not of the file named in the command.
    EXPECT_EQ(output.substr(0, output.find('\n')), "Open-in: Documents/Inbox/outside photo.jpg accepted");
    delegate->acceptOpen = false;
    ASSERT_TRUE(console->execute("background"));
    // Takes the "background" entry off the record again, so that the list holds just what the two
    // "open" commands cause.
    delegate->calls.pop_back();
    output.clear();
    ASSERT_TRUE(console->execute("open " + source.string())) << "unquoted words are one path";
    // The first copy is still in the Inbox under the plain name, so the second gets "-1" before
    // its extension and overwrites nothing.
    EXPECT_EQ(output.substr(0, output.find('\n')), "Open-in: Documents/Inbox/outside photo-1.jpg refused");
    EXPECT_EQ(Application::shared().applicationState(), ApplicationState::Active) << "Open-in brings it to the front";
    const auto inbox = Container::documents() / "Inbox";
    // The three calls are the first open, the return to the foreground and the second open. The
    // foreground call comes before the file is handed over, so the delegate is active when asked.
    ASSERT_EQ(delegate->calls.size(), 3u);
    EXPECT_EQ(delegate->calls[1], "foreground");
    // The expected address is built by the same URL class and not written out, since the file name
    // contains a space that has to be encoded.
    EXPECT_EQ(
        delegate->calls[0],
        "open " + URL::fileURLWithPath((inbox / "outside photo.jpg").string()).absoluteString() + " from console");
    // The delegate refused this file, yet its copy stays in the Inbox with its contents intact.
    EXPECT_EQ(fixtures::readText(inbox / "outside photo-1.jpg"), "jpeg bytes");
    EXPECT_TRUE(std::filesystem::exists(source)) << "the original stays where it was";
    EXPECT_FALSE(console->execute("open " + container_.home().string())) << "a folder is not handed over";
}

TEST_F(ConsoleTest, UnderAnOverlayOnlyItsRowsAndItsFieldAnswer) {
    auto console = makeConsole();
    // This field lies on the screen under the overlay. It would make one-word typing ambiguous if
    // the console also counted fields that are covered.
    auto covered = TextField::create({10, 400, 200, 30});
    covered->setPlaceholder("Search");
    names->view()->addSubview(covered);
    auto lock = std::make_shared<NamesScreen>();
    lock->names = {"Login"};
    // Asking for the view loads it, which builds the table with the single Login row. The frame
    // covers the whole window, so nothing of the tabs below stays in reach.
    lock->view()->setFrame(window->bounds());
    auto field = TextField::create({10, 300, 200, 30});
    field->setSecureTextEntry(true);
    lock->view()->addSubview(field);
    window->addOverlay(lock->view());

    ASSERT_TRUE(console->execute("type abc")) << output << "a covered screen's field does not make it ambiguous";
    EXPECT_EQ(field->text(), "abc");
    output.clear();
    // The errors gather in one string, in the order of the commands. Each of these would find a
    // target or a named field on the covered screen, except "back", which has none there either.
    for (const char* line : {"tab 2", "back", "tap Add", "tap Beta", "type Search x"})
        EXPECT_FALSE(console->execute(line)) << line;
    EXPECT_EQ(output,
              "error: there is no tab bar\nerror: there is no back button\nerror: nothing titled \"Add\" takes a tap\n"
              "error: nothing titled \"Beta\" takes a tap\nerror: there is no field \"Search\"\n");
    EXPECT_EQ(covered->text(), "");
    output.clear();
    ASSERT_TRUE(console->execute("screen"));
    // Neither the navigation bar nor the tabs are printed, since they belong to the covered
    // screen. The secure field shows one bullet for each of its three characters.
    EXPECT_EQ(output, "Table\n  1) Cell \"Login\" >\nTextField \"\u2022\u2022\u2022\" (editing)\n\n");
}

TEST_F(ConsoleTest, HelpComesFromTheCommandTableAndExplainsTheScreen) {
    const std::string help = Console::helpText();
    // Keeps the table and the help in step: each command's first name must be listed after two
    // blanks, and each entry needs at least one form and a function to run.
    for (const auto& command : Console::commands()) {
        EXPECT_NE(help.find("  " + command.names.front()), std::string::npos) << command.names.front();
        ASSERT_FALSE(command.forms.empty());
        EXPECT_TRUE(command.run);
    }
    for (const char* marker : {"  *  ", "  >  ", "  (i)  ", "  \u2713  ", "counts the rows across all sections",
                               "replaces a field's whole text", "alert BUTTON TEXT"})
        EXPECT_NE(help.find(marker), std::string::npos) << marker;
    // Every command the table names is run by it: none falls through to "unknown".
    auto console = makeConsole();
    for (const auto& command : Console::commands())
        for (const auto& name : command.names) {
            // These two would end the session instead of answering.
            if (name == "quit" || name == "exit") continue;
            output.clear();
            // The result is ignored on purpose: a bare name often lacks its arguments, and an
            // earlier command such as "background" changes how later ones answer. Only the words
            // "unknown command" would show a name that the table lists but the lookup misses.
            console->execute(name);
            EXPECT_EQ(output.find("unknown command"), std::string::npos) << name;
        }
}

TEST_F(ConsoleTest, UnknownCommandsAndQuotedNamesReadBackAsTyped) {
    // One name holds quotes and the other a real tab character, the two cases that the transcript
    // must escape to stay readable and typable.
    names->names = {"Say \"hi\"", "Tab\there"};
    names->table->reloadData();
    ConsoleOptions options;
    options.echo = true;
    // With the C++ escapes removed, the last line of the script reads: tap "Say \"hi\"". That is
    // exactly the form in which the screen prints the name, so it can be copied from there into a
    // command.
    runScript("FROB 3\nscreen\ntap \"Say \\\"hi\\\"\"\n", makeConsole(options));
    EXPECT_NE(output.find("> FROB 3\nerror: unknown command \"FROB\" (help lists the commands)\n"), std::string::npos)
        << output;
    // The tab character must appear as a backslash and a t, so the row stays on one line of text.
    EXPECT_NE(output.find("  1) Cell \"Say \\\"hi\\\"\" >\n  2) Cell \"Tab\\there\" >\n"), std::string::npos) << output;
    EXPECT_EQ(Driver().topViewController()->title(), "Say \"hi\"") << "the name as the screen shows it taps the row";
}

TEST_F(ConsoleTest, PasswordsNeverReachTheTranscript) {
    auto secure = TextField::create({10, 300, 200, 30});
    secure->setSecureTextEntry(true);
    secure->setTag(5);
    auto plain = TextField::create({10, 350, 200, 30});
    plain->setPlaceholder("Name");
    names->view()->addSubview(secure);
    names->view()->addSubview(plain);
    ConsoleOptions options;
    options.echo = true;
    auto console = makeConsole(options);
    ASSERT_TRUE(console->execute("type #5 s3cret"));
    // No target is named and there are two fields, so the one being edited gets the text. It is
    // secure, and the echo has to be masked although the command itself does not say so.
    ASSERT_TRUE(console->execute("type again"));  // the secure field is being edited
    ASSERT_TRUE(console->execute("type Name Bob"));
    // The field's name is misspelt, so the console cannot know whether a password was meant. The
    // command fails, and its text must not show in the echo or in the error.
    EXPECT_FALSE(console->execute("type Nmae typo-secret")) << "a field that is not found might be a password";
    auto alert = AlertController::create(AlertStyle::Alert, "Unlock", std::nullopt);
    alert->setAlertViewStyle(AlertViewStyle::LoginAndPasswordInput);
    alert->addButton("OK");
    alert->show();
    // The words fill the two fields in order: the login name may be shown, the password may not.
    ASSERT_TRUE(console->execute("alert OK bob hunter2"));
    EXPECT_EQ(secure->text(), "again");
    for (const char* secret : {"s3cret", "again", "typo-secret", "hunter2"})
        EXPECT_EQ(output.find(secret), std::string::npos) << secret << " shows in\n" << output;
    // The bullets match the length of each text: six for "s3cret", five for "again", seven for
    // "hunter2". The secure field on the drawn screen shows five, for the text typed last.
    for (const char* shown :
         {"> type #5 \u2022\u2022\u2022\u2022\u2022\u2022\n", "> type \u2022\u2022\u2022\u2022\u2022\n",
          "> type Name Bob\n", "> alert OK bob \u2022\u2022\u2022\u2022\u2022\u2022\u2022\n",
          "TextField \"\u2022\u2022\u2022\u2022\u2022\" #5"})
        EXPECT_NE(output.find(shown), std::string::npos) << shown << " missing in\n" << output;
}

TEST_F(ConsoleTest, ALineOverTheLimitIsDroppedWholeWithItsTail) {
    // Blanks up to the limit and a command after them: the command is the line's tail, never run.
    const std::string path = (container_.home() / "long-script").string();
    // The first line is ten blanks longer than the limit before its command even begins. A reader
    // that cut the line at the limit and carried on would take "tab 2" for a line of its own and
    // run it.
    std::ofstream(path) << std::string(Console::kMaxLineBytes + 10, ' ') << "tab 2\nscreen\n";
    // The script is read from a file, because a line this long may not fit into the pipe's buffer,
    // and feed would then block with nobody reading. makeConsole is bound to the pipe, so the
    // console is created by hand below.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ConsoleOptions options;
    options.echo = true;
    auto console = Console::create(
        fd, [this](std::string_view s) { output += s; }, options);
    bool ended = false;
    console->setOnEnd([&] { ended = true; });
    console->start();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return ended; }, 20)) << output;
    ::close(fd);
    EXPECT_NE(output.find("error: a line over 65536 bytes was dropped\n"), std::string::npos) << output.substr(0, 500);
    // Had the tail been run, the second tab would be selected and the index would be 1.
    EXPECT_EQ(tabs->selectedIndex(), 0) << "the tail did not run";
    EXPECT_EQ(output.find("> tab 2"), std::string::npos);
    EXPECT_NE(output.find("> screen\n"), std::string::npos) << "the next line runs";
}

namespace {
// A screen of controls: a switch row, a slider, a segmented control and a two-wheel picker.
struct ControlsScreen : ViewController, TableViewDataSource, PickerViewDataSource, PickerViewDelegate {
    std::shared_ptr<TableView> table;
    // The screen owns the controls, not the cells. A cell built anew gets this same switch, so its
    // state survives a reload.
    std::shared_ptr<Switch> rowSwitch = Switch::create();
    std::shared_ptr<Slider> slider = Slider::create({20, 150, 200, 30});
    std::shared_ptr<SegmentedControl> segments = SegmentedControl::create({"Name", "Date", "Size"}, {20, 200, 240, 30});
    std::shared_ptr<PickerView> picker = PickerView::create({0, 250, 320, 216});
    std::vector<std::string> picked;
    int changes = 0;
    void viewDidLoad() override {
        setTitle("Controls");
        table = TableView::create({0, 0, 320, 100});
        auto self = std::dynamic_pointer_cast<ControlsScreen>(shared_from_this());
        table->setDataSource(self);
        picker->setDataSource(self);
        picker->setDelegate(self);
        slider->setRange(0, 10);
        // Counts value changes of all three controls together; the picker is left out, since it
        // reports through didSelectRow. The handlers may capture the screen itself because the
        // controls are its own members.
        for (std::shared_ptr<Control> c : {std::shared_ptr<Control>(rowSwitch), std::shared_ptr<Control>(slider),
                                           std::shared_ptr<Control>(segments)})
            c->addTarget(ValueChanged, [this](Control&) { ++changes; });
        for (auto& v : std::vector<std::shared_ptr<View>>{table, slider, segments, picker}) view()->addSubview(v);
    }
    int64_t numberOfRowsInSection(TableView&, int64_t) override { return 1; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath&) override {
        auto cell = TableViewCell::create(CellStyle::Default, "c");
        cell->textLabel()->setText("Repeat");
        cell->setAccessoryView(rowSwitch);
        return cell;
    }
    int64_t numberOfComponentsInPickerView(PickerView&) override { return 2; }
    int64_t numberOfRowsInComponent(PickerView&, int64_t c) override { return c == 0 ? 5 : 3; }
    std::string titleForRow(PickerView&, int64_t row, int64_t c) override {
        static const char* colours[] = {"Red", "Green", "Blue", "Cyan", "Grey"};
        // The second wheel makes its titles from the row number: row 2 gives (2 + 1) * 10, so
        // "30%".
        return c == 0 ? colours[row] : std::to_string((row + 1) * 10) + "%";
    }
    void didSelectRow(PickerView&, int64_t row, int64_t c) override { picked.push_back(titleForRow(*picker, row, c)); }
};
}  // namespace

TEST_F(ConsoleTest, SwitchesSlidersSegmentsAndPickersAreWorkedByTouch) {
    auto screen = std::make_shared<ControlsScreen>();
    window->setRootViewController(NavigationController::create(screen));
    auto console = makeConsole();
    ASSERT_TRUE(console->execute("switch Repeat")) << output;
    EXPECT_TRUE(screen->rowSwitch->isOn());
    // The switch is on from the command before, so this one must succeed without touching it. The
    // count of changes further down shows that no tap was made.
    ASSERT_TRUE(console->execute("switch 1 on"));
    EXPECT_TRUE(screen->rowSwitch->isOn()) << "already on";
    ASSERT_TRUE(console->execute("switch off"));
    EXPECT_FALSE(screen->rowSwitch->isOn()) << "the only switch on the screen";
    ASSERT_TRUE(console->execute("slide 7.5"));
    EXPECT_DOUBLE_EQ(screen->slider->value(), 7.5);
    ASSERT_TRUE(console->execute("segment Date"));
    EXPECT_EQ(screen->segments->selectedSegmentIndex(), 1);
    ASSERT_TRUE(console->execute("segment 3"));
    EXPECT_EQ(screen->segments->selectedSegmentIndex(), 2);
    ASSERT_TRUE(console->execute("pick Cyan"));
    // The number after the title picks the wheel, counted from 1. Without it the first wheel is
    // meant, as in the commands before and after.
    ASSERT_TRUE(console->execute("pick 30% 2"));
    ASSERT_TRUE(console->execute("pick Green"));
    EXPECT_EQ(screen->picked, (std::vector<std::string>{"Cyan", "30%", "Green"}));
    EXPECT_EQ(screen->changes, 2 + 4 + 2) << "two switch taps, a value at each of the drag's four moves, two segments";
    output.clear();
    ASSERT_TRUE(console->execute("screen"));
    // The picker prints the row each wheel stands on now, so Green has taken the place of Cyan
    // while the second wheel kept 30%.
    EXPECT_NE(output.find("Slider 7.5 [0..10]\nSegments [Name] [Date] [*Size*]\nPicker [Green] [30%]\n"),
              std::string::npos)
        << output;

    const std::pair<const char*, const char*> bad[] = {
        {"segment Week", "error: there is no segment Week\n"}, {"pick Mauve", "error: the wheel has no row Mauve\n"},
        {"pick Red 3", "error: there is no wheel 3\n"},        {"slide soon", "error: slide to what value? soon\n"},
        {"switch #4", "error: there is no switch at #4\n"},
    };
    for (auto [line, error] : bad) {
        output.clear();
        EXPECT_FALSE(console->execute(line)) << line;
        EXPECT_EQ(output, error) << line;
    }
    // Covered, none of them can be worked.
    auto cover = View::create(window->bounds());
    cover->setBackgroundColor(Color::whiteColor());
    window->addOverlay(cover);
    // Each of these worked while the controls were in reach. The values compared afterwards are
    // the last ones set before the cover: switch off, slider 7.5, third segment.
    for (const char* line : {"switch Repeat", "switch", "slide 1", "segment Name", "pick Red"})
        EXPECT_FALSE(console->execute(line)) << line;
    EXPECT_EQ(
        std::make_tuple(screen->rowSwitch->isOn(), screen->slider->value(), screen->segments->selectedSegmentIndex()),
        std::make_tuple(false, 7.5, int64_t(2)));
}

namespace {
// A list of files: a search bar above the rows (scrolled away at first, as a browser starts),
// rows that answer a long press and a swipe to delete, a tile under the rows whose name takes no
// touches, and a toolbar button that shows a picture only.
struct FilesScreen : ViewController, TableViewDataSource, TableViewDelegate, SearchBarDelegate {
    std::vector<std::string> files{"Alpha", "Beta", "Gamma"};
    std::vector<std::string> log;
    std::shared_ptr<TableView> table;
    std::shared_ptr<SearchBar> bar;
    void viewDidLoad() override {
        setTitle("Files");
        auto self = std::dynamic_pointer_cast<FilesScreen>(shared_from_this());
        table = TableView::create(view()->bounds());
        table->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        table->setDataSource(self);
        table->setDelegate(self);
        bar = SearchBar::create({0, 0, 320, 44});
        bar->setDelegate(self);
        // As the table's header the bar scrolls with the rows. It is 44 points high, and
        // viewWillAppear scrolls by exactly this much to hide it.
        table->setTableHeaderView(bar);
        auto tile = View::create({0, 0, 320, 60});
        auto name = Label::create({10, 10, 100, 20});
        name->setText("Tile");
        // A touch on the name goes through to the tile, which has the recognizer. This makes the
        // label a text the console can find but must hold by way of the view around it.
        name->setUserInteractionEnabled(false);
        tile->addSubview(name);
        tile->addGestureRecognizer(std::make_shared<LongPressGestureRecognizer>([this](GestureRecognizer& g) {
            if (g.state() == GestureState::Began) log.push_back("held Tile");
        }));
        table->setTableFooterView(tile);
        view()->addSubview(table);
        auto picture = Button::create(ButtonType::Custom, {0, 0, 30, 30});
        picture->setImage(ImageRef::named("NewFile.png"));
        picture->addTarget(TouchUpInside, [this](Control&) { log.push_back("new file"); });
        // The button has no title, so the image's file name is all that a command can call it by.
        setToolbarItems({BarButtonItem::withCustomView(picture)});
    }
    void viewWillAppear(bool) override {
        navigationController()->setToolbarHidden(false);
        table->reloadData();
        table->setContentOffset({0, 44});
    }
    int64_t numberOfRowsInSection(TableView&, int64_t) override { return int64_t(files.size()); }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath& ip) override {
        auto cell = TableViewCell::create(CellStyle::Default, "c");
        // The handler keeps a copy of the name, not the row number. A number would point to
        // another file once a row above it was deleted.
        const std::string file = files[size_t(ip.row)];
        cell->textLabel()->setText(file);
        cell->addGestureRecognizer(std::make_shared<LongPressGestureRecognizer>([this, file](GestureRecognizer& g) {
            // A recognizer goes through several states during one press. Logging only the first
            // gives one entry for each hold.
            if (g.state() == GestureState::Began) log.push_back("held " + file);
        }));
        return cell;
    }
    bool canEditRowAtIndexPath(TableView&, const IndexPath&) override { return true; }
    void commitEditingStyle(TableView&, CellEditingStyle, const IndexPath& ip) override {
        // The name is logged before the erase, while the index still points to it. The reload
        // afterwards brings the table's row count back in line with the list.
        log.push_back("deleted " + files[size_t(ip.row)]);
        files.erase(files.begin() + ip.row);
        table->reloadData();
    }
    bool commitsEditingStyle(TableView&) override { return true; }
    void searchBarTextDidBeginEditing(SearchBar& b) override { b.setShowsCancelButton(true); }
    void searchBarTextDidChange(SearchBar&, const std::string& text) override { log.push_back("search " + text); }
    // Clearing the text here does not come back as a change of the search text: the test expects
    // "search cancelled" to remain the last entry. Hiding the button is what makes a second "tap
    // Cancel" fail.
    void searchBarCancelButtonClicked(SearchBar& b) override {
        log.push_back("search cancelled");
        b.setText("");
        b.setShowsCancelButton(false);
        b.resignFirstResponder();
    }
};
}  // namespace

namespace {
// A long list whose rows can be held (a long press reports the row) and swiped to delete, over a
// picture that zooms.
struct Zooming : ScrollViewDelegate {
    std::shared_ptr<View> picture = View::create({0, 0, 320, 100});
    std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) override { return picture; }
};

struct GesturesScreen : ViewController, TableViewDataSource, TableViewDelegate {
    std::shared_ptr<TableView> table;
    // Lies directly below the table, which ends at 300, so gestures on one do not land on the
    // other.
    std::shared_ptr<ScrollView> zoom = ScrollView::create({0, 300, 320, 100});
    std::shared_ptr<Zooming> zooming = std::make_shared<Zooming>();
    std::vector<std::string> names;
    std::vector<std::string> held;
    void viewDidLoad() override {
        setTitle("Gestures");
        for (int i = 1; i <= 20; ++i) names.push_back("Item " + std::to_string(i));
        table = TableView::create({0, 0, 320, 300});
        auto self = std::dynamic_pointer_cast<GesturesScreen>(shared_from_this());
        table->setDataSource(self);
        table->setDelegate(self);
        // One recognizer serves the whole table, unlike the files screen with one for each cell.
        // The row is worked out from the point of the touch, and a press where there is no row
        // records nothing.
        auto press = std::make_shared<LongPressGestureRecognizer>([this](GestureRecognizer& g) {
            if (g.state() != GestureState::Began) return;
            if (auto ip = table->indexPathForRowAtPoint(g.locationInView())) held.push_back(names[size_t(ip->row)]);
        });
        table->addGestureRecognizer(press);
        zoom->setTag(7);
        zoom->addSubview(zooming->picture);
        zoom->setContentSize({320, 100});
        zoom->setZoomLimits(1, 3);
        zoom->setDelegate(zooming);
        view()->addSubview(table);
        view()->addSubview(zoom);
    }
    int64_t numberOfRowsInSection(TableView&, int64_t) override { return int64_t(names.size()); }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath& ip) override {
        auto cell = TableViewCell::create(CellStyle::Default, "c");
        cell->textLabel()->setText(names[size_t(ip.row)]);
        return cell;
    }
    void commitEditingStyle(TableView& t, CellEditingStyle, const IndexPath& ip) override {
        names.erase(names.begin() + ip.row);
        t.reloadData();
    }
    bool commitsEditingStyle(TableView&) override { return true; }
};
}  // namespace

TEST_F(ConsoleTest, LongPressSwipeSearchBarAndPictureButtonsAreReachedByTouch) {
    auto files = std::make_shared<FilesScreen>();
    window->setRootViewController(NavigationController::create(files));
    ConsoleOptions options;
    options.echo = true;
    auto console = makeConsole(options);
    // Confirms the starting point: the later "type abc" has to bring the bar into view by itself.
    ASSERT_FALSE(Driver().isReachable(*files->bar)) << "the bar starts scrolled away";

    ASSERT_TRUE(console->execute("tap NewFile.png")) << output;
    ASSERT_TRUE(console->execute("hold Beta")) << output;
    ASSERT_TRUE(console->execute("hold 3")) << output;
    ASSERT_TRUE(console->execute("hold Tile")) << "a name that takes no touches is held through its tile\n" << output;
    EXPECT_FALSE(console->execute("hold 9"));
    EXPECT_FALSE(console->execute("hold Files")) << "the title answers no long press";
    // The two refused holds lie before this check, so the list also proves that they triggered
    // nothing.
    EXPECT_EQ(files->log, (std::vector<std::string>{"new file", "held Beta", "held Gamma", "held Tile"}));

    // A swipe shows the row's Delete button; the tap on it deletes.
    files->log.clear();
    output.clear();
    ASSERT_TRUE(console->execute("swipe 1")) << output;
    EXPECT_NE(output.find("Cell \"Alpha\"\n    Button \"Delete\""), std::string::npos) << output;
    EXPECT_TRUE(files->log.empty()) << "nothing is deleted by the swipe alone";
    ASSERT_TRUE(console->execute("tap Delete")) << output;
    EXPECT_EQ(files->log, std::vector<std::string>{"deleted Alpha"});

    // Typing with no field on the screen goes to the search bar: the list is pulled down to it,
    // it is tapped, and the echo shows the text.
    files->log.clear();
    output.clear();
    ASSERT_TRUE(console->execute("type abc")) << output;
    // A single entry with the full word: the text arrives as one change, not letter by letter.
    EXPECT_EQ(files->log, std::vector<std::string>{"search abc"});
    EXPECT_TRUE(files->bar->isFirstResponder());
    EXPECT_EQ(files->bar->text(), "abc");
    EXPECT_NE(output.find("> type abc\n"), std::string::npos) << output;
    EXPECT_NE(output.find("SearchBar \"abc\" [Cancel]"), std::string::npos) << output;
    ASSERT_TRUE(console->execute("tap Cancel")) << "the bar's own Cancel button";
    EXPECT_EQ(files->log.back(), "search cancelled");
    EXPECT_FALSE(console->execute("tap Cancel")) << "gone with the search";
}

TEST_F(ConsoleTest, HoldSwipePanAndPinchGoWhereAFingerReaches) {
    auto screen = std::make_shared<GesturesScreen>();
    window->setRootViewController(NavigationController::create(screen));
    auto console = makeConsole();
    ASSERT_TRUE(console->execute("hold 2")) << output;
    // Held for only 0.2 seconds, the touch selects the row as a tap does and adds nothing to the
    // held list. Item 4 is row index 3.
    ASSERT_TRUE(console->execute("hold \"Item 4\" 0.2")) << "too short for a hold: a tap";
    EXPECT_EQ(screen->held, (std::vector<std::string>{"Item 2"}));
    EXPECT_EQ(screen->table->indexPathForSelectedRow(), (IndexPath{0, 3}));

    ASSERT_TRUE(console->execute("swipe 3 left"));
    output.clear();
    ASSERT_TRUE(console->execute("screen"));
    EXPECT_NE(output.find("Cell \"Item 3\"\n    Button \"Delete\""), std::string::npos) << output;
    ASSERT_TRUE(console->execute("tap Delete"));
    EXPECT_EQ(screen->names.size(), 19u);
    // With Item 3 gone, the entry at index 2 is the one that used to follow it.
    EXPECT_EQ(screen->names[2], "Item 4");

    // The finger starts on row 2 and moves 150 points up, so the content follows and the vertical
    // offset grows from 0 to 150.
    ASSERT_TRUE(console->execute("pan 2 0 -150"));
    EXPECT_EQ(screen->table->contentOffset(), (Point{0, 150}));
    // The scale starts at 1 and the view allows up to 3, so doubling gives exactly 2 with no
    // clamping.
    ASSERT_TRUE(console->execute("pinch #7 2"));
    EXPECT_DOUBLE_EQ(screen->zoom->zoomScale(), 2);

    // "sideways" is no direction, so it is taken as part of the row's name. The two errors about
    // #99 and #7 differ on purpose: the first tag does not exist, the second belongs to the
    // zooming view, which has no long press.
    const std::pair<const char*, const char*> bad[] = {
        {"swipe 1 sideways", "error: there is no row 1 sideways\n"},
        {"pinch #7 0", "error: pinch to what scale? 0 (0.05 to 20)\n"},
        {"pan 10", "error: pan DX DY or pan TARGET DX DY\n"},
        {"hold #99", "error: there is nothing at #99\n"},
        {"hold #7", "error: #7 does not answer a long press\n"},
        {"hold", "error: hold what? hold N, hold S.R or hold TEXT\n"},
    };
    for (auto [line, error] : bad) {
        output.clear();
        EXPECT_FALSE(console->execute(line)) << line;
        EXPECT_EQ(output, error) << line;
    }

    // Covered, nothing under the cover takes a finger.
    auto cover = View::create(window->bounds());
    cover->setBackgroundColor(Color::whiteColor());
    window->addOverlay(cover);
    for (const char* line : {"hold 2", "swipe 2 left", "pan #7 0 -50", "pinch #7 0.5"}) {
        output.clear();
        EXPECT_FALSE(console->execute(line)) << line;
    }
    // The state is compared with that from before the cover: one hold, no Delete button on any
    // row, 19 names and a scale of 2. A command that reported failure but still touched something
    // below would show here.
    EXPECT_EQ(screen->held.size(), 1u);
    EXPECT_FALSE(screen->table->deleteConfirmationRow());
    EXPECT_EQ(screen->names.size(), 19u);
    EXPECT_DOUBLE_EQ(screen->zoom->zoomScale(), 2);
}
