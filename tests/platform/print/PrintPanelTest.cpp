// PrintPanelTest.cpp — the print panel worked with a finger: copies, page range and two-sided
// printing reach the job and its ticket in device/Prints; Cancel, a tap beside the tablet's
// popover and a range that is no range print nothing, and Cancel stops a print under way; the pages
// a printed text fills.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "PdfFixtures.h"
#include "UITestEnvironment.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Device.h"
#include "platform/print/PrintInteractionController.h"
#include "platform/print/PrintPanelController.h"
#include "platform/print/TextPrintFormatter.h"
#include "platform/ui/Driver.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/BarItemView.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/PopoverController.h"
#include "platform/ui/controllers/Window.h"
#include "platform/ui/views/Switch.h"

namespace fs = std::filesystem;
using namespace platform;
using namespace platform::print;

namespace {

struct PrintPanel : UITestEnvironment {
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> screen = std::make_shared<ui::ViewController>();
    std::shared_ptr<ui::BarButtonItem> actionItem = ui::BarButtonItem::withSystemItem(ui::SystemItem::Action);
    std::unique_ptr<ui::Driver> driver;
    std::vector<bool> completions;

    void SetUp() override {
        UITestEnvironment::SetUp();
        PrintInteractionController::reset();
        window = ui::Window::create();
        screen->setToolbarItems({actionItem});
        auto nav = ui::NavigationController::create(screen);
        nav->setToolbarHidden(false);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        driver = std::make_unique<ui::Driver>(window);
    }
    void TearDown() override {
        PrintInteractionController::reset();
        Device::reset();
        UITestEnvironment::TearDown();
    }
    std::shared_ptr<PrintInteractionController> prepare(const std::string& name, PrintDuplex duplex, bool range) {
        const fs::path file = Container::documents() / name;
        std::ofstream(file, std::ios::binary) << "%PDF-1.4 pages";
        auto pc = PrintInteractionController::sharedPrintController();
        pc->setPrintInfo({name, PrintOutputType::General, duplex});
        pc->setShowsPageRange(range);
        pc->setPrintingItem(file.string());
        return pc;
    }
    PrintInteractionController::Completion record() {
        return [this](bool printed) { completions.push_back(printed); };
    }
    std::vector<fs::path> prints() const {
        std::vector<fs::path> out;
        std::error_code ec;
        for (auto& e : fs::directory_iterator(PrintInteractionController::printsFolder(), ec)) out.push_back(e.path());
        std::sort(out.begin(), out.end());
        return out;
    }
    bool panelShown() const { return driver->dumpScreen().find("\"Printer Options\"") != std::string::npos; }
};

nlohmann::json readTicket(const fs::path& p) {
    std::ifstream in(p);
    return nlohmann::json::parse(in, nullptr, false);
}

}  // namespace

TEST_F(PrintPanel, CopiesRangeAndOneSideReachTheJobAndItsTicket) {
    PrintInteractionController::setPrinterName("Hall Printer");
    auto pc = prepare("manual.pdf", PrintDuplex::LongEdge, true);
    pc->presentAnimated(true, record());
    driver->pump();
    ASSERT_TRUE(panelShown()) << driver->dumpScreen();
    const std::string panel = driver->dumpScreen();
    EXPECT_NE(panel.find("Printer: Hall Printer"), std::string::npos) << panel;
    EXPECT_NE(panel.find("Double-sided"), std::string::npos) << panel;
    EXPECT_NE(panel.find("Switch [on]"), std::string::npos) << "the job asked for both sides\n" << panel;

    ASSERT_TRUE(driver->tapButton("+"));
    ASSERT_TRUE(driver->tapButton("+"));
    ASSERT_TRUE(driver->tapButton("-"));
    EXPECT_NE(driver->dumpScreen().find("Copies: 2"), std::string::npos);
    ASSERT_TRUE(driver->typeInto("All Pages", " 2 - 4 "));
    ASSERT_TRUE(driver->setSwitch(std::static_pointer_cast<ui::Switch>(driver->findView(
                                      [](ui::View& v) { return v.tag() == PrintPanelController::kDuplexTag; })),
                                  false));
    ASSERT_TRUE(driver->tapBarItem("Print"));
    // The copy is written on the print's job; the panel closes once it is in place.
    ASSERT_TRUE(driver->runUntil([&] { return !completions.empty(); })) << driver->dumpScreen();

    EXPECT_FALSE(panelShown()) << "Print closes the panel";
    EXPECT_EQ(completions, std::vector<bool>{true});
    const auto files = prints();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].filename(), "manual.pdf");
    EXPECT_EQ(files[1].filename(), "manual.pdf.job");
    const auto ticket = readTicket(files[1]);
    EXPECT_EQ(ticket.value("printer", ""), "Hall Printer");
    EXPECT_EQ(ticket.value("copies", 0), 2);
    EXPECT_EQ(ticket.value("pages", ""), "2-4");
    EXPECT_EQ(ticket.value("duplex", ""), "none") << "the switch was turned off";
    EXPECT_EQ(ticket.value("document", ""), "manual.pdf");
}

TEST_F(PrintPanel, CancelAndARangeThatIsNoRangePrintNothing) {
    auto pc = prepare("a.pdf", PrintDuplex::None, true);
    pc->presentAnimated(true, record());
    driver->pump();
    EXPECT_EQ(driver->dumpScreen().find("Double-sided"), std::string::npos) << "no two-sided row for a one-sided job";
    ASSERT_TRUE(driver->typeInto("All Pages", "4-2"));
    ASSERT_TRUE(driver->tapBarItem("Print"));
    EXPECT_TRUE(panelShown()) << "a wrong range keeps the panel up";
    EXPECT_NE(driver->dumpScreen().find("is not one of the forms"), std::string::npos) << driver->dumpScreen();
    EXPECT_TRUE(prints().empty());
    ASSERT_TRUE(driver->tapBarItem("Cancel"));
    driver->pump();
    EXPECT_FALSE(panelShown());
    EXPECT_FALSE(pc->isPresented());
    EXPECT_EQ(completions, std::vector<bool>{false});
    EXPECT_TRUE(prints().empty()) << "Cancel writes nothing";
}

// A PDF whose catalog nests an array 200,000 deep keeps poppler counting its pages for a while, on
// the print's job: the tap on Print comes back at once, the panel saying it is printing, and Cancel
// closes it at once, the job left to end by itself and no job recorded; the printer holds no part of
// a copy.
TEST_F(PrintPanel, CancelWhileTheJobCountsThePagesClosesThePanelAtOnce) {
    auto pc = prepare("deep.pdf", PrintDuplex::None, true);
    ASSERT_TRUE(fixtures::writePdfWithDeepArray(*pc->printingItem(), 200000));
    pc->presentAnimated(true, record());
    driver->pump();
    ASSERT_TRUE(driver->typeInto("All Pages", "1"));
    ASSERT_TRUE(driver->tapBarItem("Print"));
    EXPECT_NE(driver->dumpScreen().find("Printing..."), std::string::npos) << driver->dumpScreen();
    ASSERT_TRUE(driver->tapBarItem("Cancel")) << driver->dumpScreen();
    driver->pump();
    EXPECT_FALSE(panelShown());
    EXPECT_EQ(completions, std::vector<bool>{false});
    waitForJobsToEnd();
    EXPECT_TRUE(pc->jobs().empty());
    // The count ends long after the Cancel, and the job then stops; a copy put in place before the
    // Cancel came would be whole, with its ticket.
    const auto files = prints();
    if (!files.empty()) {
        ASSERT_EQ(files.size(), 2u);
        EXPECT_EQ(fs::file_size(files[0]), fs::file_size(*pc->printingItem()));
    }
}

TEST_F(PrintPanel, OnATabletThePanelPointsAtTheItemAndATapBesideItCancels) {
    Device::setIdiom(UserInterfaceIdiom::Pad);
    auto pc = prepare("b.pdf", PrintDuplex::None, false);
    // The toolbar is laid out, as it is on screen before a finger reaches its item.
    window->layoutIfNeeded();
    driver->pump();
    pc->presentFromBarButtonItem(actionItem, true, record());
    driver->pump();
    const std::string shown = driver->dumpScreen();
    ASSERT_NE(shown.find("Popover"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("All Pages"), std::string::npos) << "no range where the job shows none";
    auto popover = ui::PopoverController::containing(*pc->panel());
    ASSERT_TRUE(popover);
    // The Action item's own view on the toolbar (the panel's bar has items of its own).
    auto item = driver->findView([&](ui::View& v) {
        auto bar = dynamic_cast<ui::BarItemView*>(&v);
        return bar && bar->item() == actionItem;
    });
    ASSERT_TRUE(item);
    EXPECT_EQ(popover->anchorRect().origin, item->convertToWindow({0, 0})) << "it points at the Action item";

    // A finger beside the panel.
    auto cover = driver->findView([](ui::View& v) { return v.className() == "Popover"; });
    ASSERT_TRUE(driver->tapAt(cover, {2, 2}));
    driver->pump();
    EXPECT_EQ(driver->dumpScreen().find("Popover"), std::string::npos);
    EXPECT_EQ(completions, std::vector<bool>{false});
    EXPECT_TRUE(prints().empty());
}

TEST(PrintPageRange, ParsesTheFormsThePanelTakes) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "all"},    {"  ", "all"},    {"3", "3"},         {"2-5", "2-5"},           {" 2 - 5 ", "2-5"},
        {"7-7", "7"},   {"0", nullptr},   {"5-2", nullptr},   {"-3", nullptr},          {"2-", nullptr},
        {"a", nullptr}, {"1,2", nullptr}, {"1-2-3", nullptr}, {"99999999999", nullptr},
    };
    for (auto [text, expected] : cases) {
        auto r = PageRange::parse(text);
        if (!expected) {
            EXPECT_FALSE(r) << text;
            continue;
        }
        ASSERT_TRUE(r) << text;
        EXPECT_EQ(r->toString(), expected) << text;
    }
}

TEST(PrintTextPages, TextFillsPagesOfSixtyLinesOfEightyCharacters) {
    const std::string full(80, 'x'), over(81, 'x');
    std::string accents;  // 80 characters of two bytes each
    for (int i = 0; i < 80; ++i) accents += "\xC3\xA9";
    auto lines = [](int n, const std::string& line) {
        std::string out;
        for (int i = 0; i < n; ++i) out += line + "\n";
        return out;
    };
    const std::pair<std::string, int64_t> cases[] = {
        {"", 1},
        {"one line", 1},
        {lines(60, "a"), 1},
        {lines(61, "a"), 2},
        {lines(30, over), 1},  // each runs on to a second line: 60 lines
        {lines(31, over), 2},
        {lines(60, full), 1},
        {lines(60, full) + "\xC3\xA9", 2},  // a 61st line
        {lines(60, accents), 1},            // characters, not bytes
        {std::string(60, '\n'), 1},
        {std::string(61, '\n'), 2},
    };
    for (const auto& [text, pages] : cases)
        EXPECT_EQ(TextPrintFormatter::pagesOf(text), pages) << text.size() << " bytes";
}
