// ConsoleReachTest.cpp — the console reaches a row or a grid tile by its title wherever it lies
// in the list, as by its number: every command that names one scrolls to it first. What a finger
// cannot reach it does not reach either, and it says what is in the way: the keyboard over the
// toolbar, an overlay over the screen. Its echo masks only the texts that fill a secure field.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UITestEnvironment.h"
#include "platform/console/Console.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/AlertRegistry.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/Window.h"
#include "platform/ui/input/LongPressGestureRecognizer.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/views/Switch.h"
#include "platform/ui/views/TableViewCell.h"
#include "platform/ui/views/TextView.h"

using namespace platform;
using namespace platform::ui;

namespace {
// A grid tile of the reach tests: a picture's place with the name under it.
struct ReachTile : View {
    std::vector<std::string>* log = nullptr;
    std::shared_ptr<Label> name;
    ReachTile(const std::string& text, std::vector<std::string>* sink) : View({0, 0, 75, 75}), log(sink) {
        name = Label::create({0, 50, 75, 25});
        name->setText(text);
        name->setUserInteractionEnabled(false);
        addSubview(name);
    }
    void attach() {
        addGestureRecognizer(std::make_shared<LongPressGestureRecognizer>([this](GestureRecognizer& g) {
            if (g.state() == GestureState::Began) log->push_back("held " + name->text());
        }));
    }
    bool touchUpInside() override {
        log->push_back("tapped " + name->text());
        return true;
    }
    ViewRole role() const override { return ViewRole::GridTile; }
    std::string describeSelf() const override { return "Tile"; }
};

// A long list: 100 rows "Row 1x" to "Row 100x" (a number last would be a hold's seconds) with a
// detail button, a long press and a swipe to delete; a row that shows its title with a count; a
// row with a switch; and rows of grid tiles at its end. What each command reaches goes to the
// log; a row's tap opens a screen of its title.
struct ReachListScreen : ViewController, TableViewDataSource, TableViewDelegate {
    std::shared_ptr<TableView> table;
    std::vector<std::string> rows;
    std::vector<std::vector<std::shared_ptr<ReachTile>>> tileRows;
    std::shared_ptr<Switch> lights = Switch::create();
    std::vector<std::string> log;
    void viewDidLoad() override {
        setTitle("Reach");
        for (int i = 1; i <= 100; ++i) rows.push_back("Row " + std::to_string(i) + "x");
        rows.insert(rows.begin() + 60, "Trip (7)");
        rows.insert(rows.begin() + 80, "Lights");
        for (int r = 0; r < 3; ++r) {
            tileRows.emplace_back();
            for (int c = 0; c < 4; ++c) {
                auto tile = std::make_shared<ReachTile>("tile" + std::to_string(r * 4 + c), &log);
                tile->attach();
                tileRows.back().push_back(tile);
            }
        }
        table = TableView::create({0, 0, 320, 300});
        auto self = std::dynamic_pointer_cast<ReachListScreen>(shared_from_this());
        table->setDataSource(self);
        table->setDelegate(self);
        view()->addSubview(table);
    }
    int64_t numberOfRowsInSection(TableView&, int64_t) override { return int64_t(rows.size() + tileRows.size()); }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath& ip) override {
        auto cell = TableViewCell::create(CellStyle::Default, "c");
        if (size_t(ip.row) >= rows.size()) {
            // The tiles lie in the row itself, 4 points apart.
            double x = 4;
            for (auto& tile : tileRows[size_t(ip.row) - rows.size()]) {
                tile->setFrame({x, 2, 75, 75});
                cell->addSubview(tile);
                x += 79;
            }
            return cell;
        }
        const std::string text = rows[size_t(ip.row)];
        cell->textLabel()->setText(text);
        if (text == "Lights") {
            cell->setAccessoryView(lights);
            return cell;
        }
        cell->setAccessoryType(AccessoryType::DetailDisclosureButton);
        cell->addGestureRecognizer(std::make_shared<LongPressGestureRecognizer>([this, text](GestureRecognizer& g) {
            if (g.state() == GestureState::Began) log.push_back("held " + text);
        }));
        return cell;
    }
    std::optional<double> heightForRowAtIndexPath(TableView&, const IndexPath& ip) override {
        if (size_t(ip.row) >= rows.size()) return 79.0;
        return std::nullopt;
    }
    void didSelectRowAtIndexPath(TableView&, const IndexPath& ip) override {
        if (size_t(ip.row) >= rows.size()) return;
        auto opened = std::make_shared<ViewController>();
        opened->setTitle(rows[size_t(ip.row)]);
        navigationController()->pushViewController(opened, false);
    }
    void accessoryButtonTappedForRowWithIndexPath(TableView&, const IndexPath& ip) override {
        log.push_back("detail " + rows[size_t(ip.row)] +
                      (rows[size_t(ip.row)] == "Twin" ? " at " + std::to_string(ip.row + 1) : ""));
    }
    bool canEditRowAtIndexPath(TableView&, const IndexPath& ip) override { return size_t(ip.row) < rows.size(); }
    bool commitsEditingStyle(TableView&) override { return true; }
};

struct ConsoleReachTest : UITestEnvironment {
    std::shared_ptr<Window> window;
    std::shared_ptr<ReachListScreen> screen;
    std::shared_ptr<NavigationController> nav;
    std::string output;

    void SetUp() override {
        UITestEnvironment::SetUp();
        showList();
    }
    // A window of its own showing the list from its top, and no alert.
    void showList() {
        AlertRegistry::shared().reset();
        screen = std::make_shared<ReachListScreen>();
        nav = NavigationController::create(screen);
        window = Window::create();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        output.clear();
    }
    std::shared_ptr<Console> makeConsole(bool echo = false) {
        ConsoleOptions options;
        options.echo = echo;
        return Console::create(
            -1, [this](std::string_view s) { output += s; }, options, window);
    }
    std::string swipedRow() const {
        auto ip = screen->table->deleteConfirmationRow();
        return ip ? screen->rows[size_t(ip->row)] : "";
    }
};
}  // namespace

TEST_F(ConsoleReachTest, EveryCommandReachesARowOrTileOutOfSightByItsTitle) {
    struct Case {
        const char* line;
        std::function<std::string(ConsoleReachTest&)> reached;
        const char* expected;
    };
    auto logged = [](ConsoleReachTest& t) { return t.screen->log.empty() ? "" : t.screen->log.back(); };
    const Case cases[] = {
        {"tap Row 99x", [](ConsoleReachTest& t) { return t.nav->topViewController()->title(); }, "Row 99x"},
        {"tap Trip", [](ConsoleReachTest& t) { return t.nav->topViewController()->title(); }, "Trip (7)"},
        {"detail Row 98x", logged, "detail Row 98x"},
        {"hold Row 97x", logged, "held Row 97x"},
        {"swipe Row 96x", [](ConsoleReachTest& t) { return t.swipedRow(); }, "Row 96x"},
        {"swipe Row 95x left", [](ConsoleReachTest& t) { return t.swipedRow(); }, "Row 95x"},
        {"switch Lights on", [](ConsoleReachTest& t) { return std::string(t.screen->lights->isOn() ? "on" : "off"); },
         "on"},
        {"tap tile11", logged, "tapped tile11"},
        {"hold tile10", logged, "held tile10"},
    };
    for (const auto& c : cases) {
        showList();
        auto console = makeConsole();
        // The list shows its first rows: the ones named lie far below.
        const auto shown = screen->table->indexPathsForVisibleRows();
        ASSERT_TRUE(!shown.empty() && shown.back().row < 50) << c.line;
        EXPECT_TRUE(console->execute(c.line)) << c.line << "\n" << output;
        EXPECT_EQ(c.reached(*this), c.expected) << c.line << "\n" << output;
    }
}

TEST_F(ConsoleReachTest, RowsInSightComeFirstAndATitleFoundNowhereLeavesTheListWhereItWas) {
    screen->rows[1] = "Twin";
    screen->rows[98] = "Twin";
    screen->table->reloadData();
    auto console = makeConsole();
    ASSERT_TRUE(console->execute("scroll down")) << output;
    const Point offset = screen->table->contentOffset();
    EXPECT_FALSE(console->execute("tap Nowhere"));
    EXPECT_NE(output.find("error: nothing titled \"Nowhere\" takes a tap"), std::string::npos) << output;
    EXPECT_FALSE(console->execute("detail Nowhere"));
    EXPECT_FALSE(console->execute("hold Nowhere"));
    EXPECT_EQ(screen->table->contentOffset(), offset) << "the list is put back after looking through it";
    EXPECT_TRUE(screen->log.empty());

    // Out of sight above the rows shown, the first of two rows of one title is reached; with the
    // list at its end, the one in sight is.
    ASSERT_TRUE(console->execute("detail Twin")) << output;
    EXPECT_TRUE(screen->table->cellForRowAtIndexPath({0, 1})) << "scrolled to the row reached";
    ASSERT_TRUE(console->execute("tap 100")) << output;
    ASSERT_TRUE(console->execute("back")) << output;
    ASSERT_TRUE(console->execute("detail Twin")) << output;
    EXPECT_EQ(screen->log, (std::vector<std::string>{"detail Twin at 2", "detail Twin at 99"}));
}

namespace {
// A screen of text with a toolbar item "Go" under it.
struct ReachTextScreen : ViewController {
    std::shared_ptr<TextView> text;
    int gone = 0;
    void viewDidLoad() override {
        setTitle("Text");
        text = TextView::create(view()->bounds());
        text->setText("some text");
        text->setEditable(true);
        view()->addSubview(text);
        setToolbarItems(
            {BarButtonItem::withTitle("Go", BarButtonItemStyle::Plain, [this](BarButtonItem&) { ++gone; })});
    }
};
}  // namespace

TEST_F(ConsoleReachTest, TheToolbarUnderTheKeyboardIsSaidToBeThereAndItsItemsAnswerWhy) {
    auto text = std::make_shared<ReachTextScreen>();
    nav->pushViewController(text, false);
    nav->setToolbarHidden(false);
    auto console = makeConsole();
    ASSERT_TRUE(console->execute("tap Go")) << output;
    ASSERT_TRUE(console->execute("type more")) << output;  // the text view takes the keyboard
    ASSERT_TRUE(window->keyboard());
    output.clear();
    ASSERT_TRUE(console->execute("screen"));
    EXPECT_NE(output.find("Toolbar (under the keyboard)\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("[Go]"), std::string::npos) << output;
    for (const char* line : {"tap Go", "tap Toolbar Go"}) {
        output.clear();
        EXPECT_FALSE(console->execute(line)) << line;
        EXPECT_EQ(output, "error: \"Go\" is on the toolbar, under the keyboard: put the keyboard away first\n") << line;
    }
    EXPECT_EQ(text->gone, 1);
    text->text->resignFirstResponder();  // the screen's own way of putting the keyboard away
    ASSERT_FALSE(window->keyboard());
    output.clear();
    ASSERT_TRUE(console->execute("tap Toolbar Go")) << output;
    EXPECT_NE(output.find("Toolbar [Go]"), std::string::npos) << output;
    EXPECT_EQ(text->gone, 2);
}

TEST_F(ConsoleReachTest, WhatAnOverlayCoversIsNamedWithTheOverlay) {
    // A busy overlay laid over the list takes every touch on it.
    struct BusyOverlay : View {
        using View::View;
        std::string describeSelf() const override { return "Busy"; }
    };
    auto busy = std::make_shared<BusyOverlay>(screen->view()->bounds());
    busy->setBackgroundColor(Color::rgb(0, 0, 0, 0.35));
    screen->view()->addSubview(busy);
    auto console = makeConsole();
    const std::pair<const char*, const char*> cases[] = {
        {"tap Row 1x", "error: \"Row 1x\" lies under Busy, which takes the touch\n"},
        {"hold Row 2x", "error: \"Row 2x\" lies under Busy, which takes the touch\n"},
        {"tap tile11", "error: \"tile11\" lies under Busy, which takes the touch\n"},
        {"tap 3", "error: row 3 lies under Busy, which takes the touch\n"},
        {"detail Row 4x", "error: \"Row 4x\" lies under Busy, which takes the touch\n"},
        {"swipe Row 5x", "error: \"Row 5x\" lies under Busy, which takes the touch\n"},
        {"tap Nowhere", "error: nothing titled \"Nowhere\" takes a tap\n"},
    };
    for (auto [line, error] : cases) {
        output.clear();
        EXPECT_FALSE(console->execute(line)) << line;
        EXPECT_EQ(output, error) << line;
    }
    EXPECT_TRUE(screen->log.empty());
    EXPECT_EQ(nav->topViewController(), screen);
}

TEST_F(ConsoleReachTest, TheEchoMasksOnlyTheTextsThatFillASecureField) {
    enum class Alert { None, Up, BehindAnOverlay };
    struct Case {
        Alert alert;
        AlertViewStyle style;  // Default: an alert without fields
        const char* line;
        const char* echo;
    };
    const Case cases[] = {
        {Alert::None, AlertViewStyle::Default, "alert View File", "> alert View File\n"},
        {Alert::Up, AlertViewStyle::Default, "alert View File", "> alert View File\n"},
        {Alert::Up, AlertViewStyle::PlainTextInput, "alert OK some name", "> alert OK some name\n"},
        {Alert::Up, AlertViewStyle::LoginAndPasswordInput, "alert OK bob hunter2",
         "> alert OK bob \u2022\u2022\u2022\u2022\u2022\u2022\u2022\n"},
        // A button not known: where the texts begin is not known either.
        {Alert::Up, AlertViewStyle::LoginAndPasswordInput, "alert Okay bob hunter2",
         "> alert Okay \u2022\u2022\u2022 \u2022\u2022\u2022\u2022\u2022\u2022\u2022\n"},
        // Out of reach behind an overlay, the question still has the field the text was meant for.
        {Alert::BehindAnOverlay, AlertViewStyle::SecureTextInput, "alert OK hunter2",
         "> alert OK \u2022\u2022\u2022\u2022\u2022\u2022\u2022\n"},
    };
    for (const auto& c : cases) {
        showList();
        if (c.alert != Alert::None) {
            auto alert = AlertController::create(AlertStyle::Alert, "Question", std::nullopt);
            alert->setAlertViewStyle(c.style);
            alert->addButton("OK");
            alert->show();
        }
        if (c.alert == Alert::BehindAnOverlay) {
            auto cover = View::create(window->bounds());
            cover->setBackgroundColor(Color::whiteColor());
            window->addOverlay(cover);
        }
        auto console = makeConsole(true);
        console->execute(c.line);
        EXPECT_EQ(output.substr(0, output.find('\n') + 1), c.echo) << c.line << "\n" << output;
    }
}
