// The settings building blocks, driven as a user: the data-driven settings base with its control
// registry and tags, the number field whose picker replaces the keyboard, the close-time screen,
// and the colour picker handing its colour back.
#include <gtest/gtest.h>

#include <cmath>

#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/settings/SettingsStore.h"
#include "Common/Utils/text/DateUtil.h"
#include "PreferencesScreens.h"
#include "app/preferences/AppSettingsBaseController.h"
#include "app/preferences/AutoCloseTimingController.h"
#include "app/preferences/PickColorController.h"
#include "app/preferences/TextFieldPickView.h"
#include "app/screens/AppTableViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/KeyboardView.h"
#include "platform/ui/views/Switch.h"
#include "platform/ui/views/TableViewCell.h"

using namespace platform;
using namespace platform::ui;

namespace {
// Each test puts a screen in a window with show(), acts on it through the driver as a user would,
// and then reads the outcome from the table, the controls, the settings store or a delegate.
struct SettingsBlocksTest : PreferencesScreens {};

// Two sections; the first row's switch and a number field registered by key.
class DemoSettings : public AppSettingsBaseController {
public:
    // Call counters for the two hooks. initialised has to be exactly 1 once the screen is shown,
    // while processed is only compared with zero, so the test does not depend on how often the
    // table asks for its cells.
    int initialised = 0, processed = 0;
    // One entry per event run, in order. A tap on the row and a tap on its information button land
    // in the same list, so doing both on row {0, 1} leaves two equal entries.
    std::vector<IndexPath> tapped;
    // Held as members so that loadPreferences can put the same two objects into fresh records
    // after the old records are cleared.
    std::shared_ptr<Switch> sound;
    std::shared_ptr<TextFieldPickView> size;
    // The controls are made once and registered; every rebuild of the rows shows them again.
    void initParameter() override {
        ++initialised;
        sound = Switch::create();
        // The values checked in the first test fit 10000 + section * 10 + row: (2, 3) gives 10023
        // and (1, 4) gives 10014.
        sound->setTag(int64_t(generateControlTag(0, 0)));
        // The key is what getControlByKey looks up later; the test finds the switch and the number
        // field by these names.
        addControlToControlsInfo(sound, "sound");
        size = TextFieldPickView::create({0, 0, 100, 30});
        // From 10 to 30 by 10 the wheel offers 10, 20 and 30, each followed by " pt"; the default
        // of 20 is the middle one.
        size->setMinValue(10), size->setMaxValue(30), size->setStep(10), size->setAttachedString(" pt");
        size->setDefaultValue(20);
        addControlToControlsInfo(size, "size");
    }
    void loadPreferences() override {
        // The sections are appended below, so a second run without this line would show each of
        // them twice.
        preferences_.clear();
        std::vector<SettingsRowRecord> first(2);
        // The title sits on the first record of its section. The second section sets none, so
        // rows() answers four lines: one header and three rows.
        first[0].sectionTitle = "General";
        first[0].text = "Sound";
        first[0].control = sound;
        first[1].text = "Volume";
        first[1].detailText = "A long explanation of the volume that wraps over several lines of the row";
        // Lets this row grow with its long detail text; the test expects it above 44 while the
        // plain row {0, 0} stays at exactly 44.
        first[1].heightFollowsDetail = true;
        first[1].rowType = 4;
        // The event is stored in preferences_, which belongs to this screen, so a shared pointer
        // captured here would keep the screen alive through its own rows. shared_from_this also
        // requires the screen to be owned by a shared_ptr already, which is why the test makes it
        // with make_shared.
        std::weak_ptr<DemoSettings> weak = std::static_pointer_cast<DemoSettings>(shared_from_this());
        first[1].event = [weak](const IndexPath& ip) {
            if (auto self = weak.lock()) self->tapped.push_back(ip);
        };
        preferences_.push_back(std::move(first));
        std::vector<SettingsRowRecord> second(1);
        second[0].text = "Size";
        second[0].control = size;
        preferences_.push_back(std::move(second));
    }
    void processCell(TableViewCell&, const IndexPath&) override { ++processed; }
};

// Keeps each colour handed back with its tag, in order of arrival, so a test can check both what
// came and that nothing more came.
struct ColorReceiver : IPickerColorDelegate {
    std::vector<std::pair<Color, int64_t>> got;
    void pickerColor(const Color& c, int64_t tag) override { got.emplace_back(c, tag); }
};

// Compares all four components within a millionth, so rounding on the way through the picker does
// not count as a change, while a step of one hundredth does.
bool sameColor(const Color& a, const Color& b) {
    return std::abs(a.red - b.red) < 1e-6 && std::abs(a.green - b.green) < 1e-6 && std::abs(a.blue - b.blue) < 1e-6 &&
           std::abs(a.alpha - b.alpha) < 1e-6;
}
}  // namespace

// Checks the tag arithmetic on its own first, then shows DemoSettings and follows one screen
// through its rows, events, registry and keyboard focus. The later steps depend on the state the
// earlier ones leave behind.
TEST_F(SettingsBlocksTest, SettingsBaseBuildsRowsRunsEventsAndKnowsItsControls) {
    EXPECT_EQ(AppSettingsBaseController::generateControlTag(2, 3), 10023u);
    EXPECT_EQ(AppSettingsBaseController::generateControlTag(IndexPath{1, 4}), 10014u);
    AppSettingsBaseController::Sections sections(2);
    sections[1].resize(3);
    // Two sections with three rows in the last give the same tag as generateControlTag(2, 3). The
    // counts go in, not the last indexes, which would be 1 and 2 and give 10012.
    EXPECT_EQ(AppSettingsBaseController::generateControlTagWithArray(sections), 10023u);
    EXPECT_EQ(AppSettingsBaseController::generateControlTagWithArray({}), 0u);

    auto screen = std::make_shared<DemoSettings>();
    show(screen);
    EXPECT_EQ(screen->initialised, 1);
    EXPECT_EQ(screen->tableView()->contentInset().bottom, 250);
    auto shown = rows(*screen->tableView());
    // Fatal, because the lines below index into the list.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0], "# General");
    EXPECT_EQ(shown[1], "Sound");
    EXPECT_GT(screen->processed, 0);
    EXPECT_GT(*screen->heightForRowAtIndexPath(*screen->tableView(), {0, 1}), 44.0 + 0.1);
    EXPECT_EQ(*screen->heightForRowAtIndexPath(*screen->tableView(), {0, 0}), 44.0);
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // "A long"; a missing text becomes "" and fails the check.
    EXPECT_EQ(screen->getDetailText({0, 1}).value_or("").rfind("A long", 0), 0u);

    // A row with an event selects grey and runs it; the information button does the same; a row
    // without one does nothing.
    auto cell = screen->tableView()->cellForRowAtIndexPath({0, 1});
    EXPECT_EQ(cell->selectionStyle(), CellSelectionStyle::Gray);
    EXPECT_EQ(screen->tableView()->cellForRowAtIndexPath({0, 0})->selectionStyle(), CellSelectionStyle::None);
    ASSERT_TRUE(driver->tapRow(0, 1));
    ASSERT_TRUE(driver->tapAccessory(0, 1));
    // The result of this tap is not checked; that tapped still holds just the two entries from row
    // {0, 1} shows that it ran nothing.
    driver->tapRow(0, 0);
    EXPECT_EQ(screen->tapped, (std::vector<IndexPath>{{0, 1}, {0, 1}}));

    // The registry: by key, in order; rebuilding the rows keeps it.
    EXPECT_EQ(screen->controlsItems().size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<Switch>(screen->getControlByKey("sound")));
    EXPECT_FALSE(screen->getControlByKey("missing"));
    // Four lines again after the reload shows that the sections were replaced and not added to the
    // old ones.
    screen->reloadData();
    EXPECT_EQ(rows(*screen->tableView()).size(), 4u);

    // The number field takes the focus; resigning the controls lowers its picker.
    auto field = std::static_pointer_cast<TextFieldPickView>(screen->getControlByKey("size"));
    screen->tableView()->scrollToRowAtIndexPath({1, 0}, ScrollPosition::None, false);
    ASSERT_TRUE(driver->tapView(field)) << driver->dumpScreen();
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(window->keyboard());
    // The screen is asked, not the field: it has to find the focused control itself, and the
    // keyboard leaves the window along with the focus.
    screen->resignControlsFirstResponder();
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(window->keyboard());
}

// The first half reads the picker's rows straight from fields that are in no window; the second
// half puts one field on a screen and turns its wheel.
TEST_F(SettingsBlocksTest, NumberFieldOffersItsRangeInPlaceOfTheKeyboard) {
    struct Case {
        const char* what;
        // def is the default value and startRow the row getCurrentIndex has to answer for it,
        // counted from 0.
        int64_t min, max, step, def;
        std::vector<std::string> titles;
        int64_t startRow;
    };
    // From 1 to 10 by 4 the rows are 1, 5 and 9, as 13 would pass the maximum, and the default 9
    // is row 2. With step 0 only 7 is offered, so the default 9 matches no row and row 0 is
    // expected. With no rows at all the index is -2.
    const Case cases[] = {
        {"three steps with a unit", 0, 10, 5, 5, {"0%", "5%", "10%"}, 1},
        {"a range not a multiple of the step", 1, 10, 4, 9, {"1%", "5%", "9%"}, 2},
        {"step 0 set after creation: minValue alone", 7, 10, 0, 9, {"7%"}, 0},
        {"an inverted range offers nothing", 10, 0, 5, 0, {}, -2},
        {"negative values", -10, 10, 10, -10, {"-10%", "0%", "10%"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto field = TextFieldPickView::create({0, 0, 100, 30});
        // Has to come before setStep below, which replaces the initial step.
        EXPECT_EQ(field->step(), 1) << "a new field steps by one";
        field->setMinValue(c.min), field->setMaxValue(c.max), field->setStep(c.step), field->setDefaultValue(c.def);
        field->setAttachedString("%");
        auto picker = field->pickView();
        std::vector<std::string> titles;
        for (int64_t r = 0; r < picker->numberOfRowsInComponent(0); ++r) titles.push_back(picker->titleForRow(r, 0));
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(field->getCurrentIndex(), c.startRow);
        // Pasting would be a way to put in text that the wheel does not offer.
        EXPECT_FALSE(field->canPerformAction("paste:"));
    }

    // Driven: the picker comes up in place of the keys with a Done bar; a turn of the wheel puts
    // the number in the field as if typed; typed text is not taken; Done lowers it.
    auto root = AppTableViewController::instance();
    show(root);
    auto field = TextFieldPickView::create({10, 100, 100, 30});
    field->setMinValue(0), field->setMaxValue(10), field->setStep(5), field->setDefaultValue(5);
    // Counts EditingChanged, the event typing would send, so listeners need not know that a wheel
    // made the change.
    int edits = 0;
    field->addTarget(EditingChanged, [&](Control&) { ++edits; });
    root->view()->addSubview(field);
    ASSERT_TRUE(driver->tapView(field));
    field->pickerTextFieldDidBeginEditing();
    auto keyboard = window->keyboard();
    ASSERT_TRUE(keyboard);
    EXPECT_EQ(keyboard->inputView(), field->pickView());
    EXPECT_EQ(keyboard->height(), 244);
    // With rows 0, 5 and 10 the default 5 is row 1, so the wheel opens on the current number.
    EXPECT_EQ(field->pickView()->selectedRowInComponent(0), 1);
    // The picker comes directly under the keyboard in the dump, where the keys would otherwise be.
    EXPECT_NE(driver->dumpScreen().find("Keyboard\n  Picker ["), std::string::npos) << driver->dumpScreen();
    ASSERT_TRUE(driver->pick(field->pickView(), 0, 2));
    EXPECT_EQ(field->text(), "10");
    EXPECT_EQ(edits, 1);
    // The driver may refuse to type or the field may drop the text; either passes. The next line
    // then rules out any other change, such as "1099".
    EXPECT_FALSE(driver->typeIntoField(field, "99") && field->text() == "99");
    EXPECT_EQ(field->text(), "10");
    ASSERT_TRUE(driver->tapBarItem("Done"));
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(window->keyboard());
}

// Turns the two wheels of the count-down picker and follows the time into the settings store and
// back out into a second screen.
TEST_F(SettingsBlocksTest, CloseTimeIsStoredAsATimeOfDayAndAnnounced) {
    int posts = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(AutoCloseTimingController::kShutDownTimingNotification,
                                                                 [&](const Notification&) { ++posts; });
    auto screen = AutoCloseTimingController::instance();
    show(screen);
    auto picker = screen->datePickerView();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->datePickerMode(), DatePickerMode::CountDownTimer);
    EXPECT_EQ(picker->frame(), screen->pickerFrameWithSize());
    EXPECT_EQ(picker->countDownDuration(), 0);

    // Wheel 0 holds the hours and wheel 1 the minutes, both counted from 0, so rows 22 and 45 mean
    // 22:45. Each turn stores and announces by itself, hence two posts.
    ASSERT_TRUE(driver->pick(picker->wheels(), 0, 22));
    ASSERT_TRUE(driver->pick(picker->wheels(), 1, 45));
    EXPECT_EQ(posts, 2);
    auto stored = SettingsStore::value(CommonUtil::kAutoCloseTimeKey);
    // Fatal, since the checks below dereference the stored date.
    ASSERT_TRUE(stored && stored->isDate());
    EXPECT_EQ(DateUtil::stringDateFromDate(*stored->asDate(), "HH:mm:ss"), "22:45:00");

    // Stored as the platform stores a count-down picker's time of day.
    EXPECT_EQ(*stored->asDate(), *DateUtil::stringToDate("22:45:00", "HH:mm:ss"));

    // A screen opened later shows the stored time.
    auto again = AutoCloseTimingController::instance();
    // show() replaces the window, the navigation stack and the driver, so the second screen can
    // learn the time only from the store.
    show(again);
    // The picker counts in seconds: 79200 for the hours and 2700 for the minutes, 81900 together.
    EXPECT_EQ(again->datePickerView()->countDownDuration(), 22 * 3600 + 45 * 60);
    // The observer writes to the local posts, so it leaves the shared center while posts still
    // exists.
    NotificationCenter::defaultCenter().removeObserver(token);
}

// One receiver serves all the pickers here, so its list grows across the steps and each size check
// counts everything handed back so far.
TEST_F(SettingsBlocksTest, ColourPickerHandsBackTheChosenColourWithItsTag) {
    auto root = AppTableViewController::instance();
    show(root);
    auto receiver = std::make_shared<ColorReceiver>();

    // Done without touching the picker hands back the starting colour, exactly.
    auto screen = PickColorController::instance();
    const Color start{0.25, 0.5, 0.75, 1.0};
    screen->setDefaultColor(start);
    screen->setTag(7);
    screen->setDelegate(receiver);
    nav->pushViewController(screen, false);
    EXPECT_TRUE(sameColor(screen->colorChip()->backgroundColor(), start));
    ASSERT_TRUE(driver->tapBarItem("Done"));
    ASSERT_EQ(receiver->got.size(), 1u);
    EXPECT_TRUE(sameColor(receiver->got[0].first, start));
    EXPECT_EQ(receiver->got[0].second, 7);
    EXPECT_EQ(nav->topViewController(), root) << "Done goes back";

    // Moving the sliders changes the chip; Done hands that colour back.
    screen = PickColorController::instance();
    screen->setDefaultColor(start);
    // A negative tag has to come back unchanged too; the picker only carries it.
    screen->setTag(-3);
    screen->setDelegate(receiver);
    nav->pushViewController(screen, false);
    // Slider 0 is red and slider 2 is blue. Green is left alone and has to keep the 0.5 it started
    // with.
    ASSERT_TRUE(driver->slide(screen->colorPicker()->sliders()[0], 1.0));
    ASSERT_TRUE(driver->slide(screen->colorPicker()->sliders()[2], 0.0));
    // Read before Done, so the colour handed back can be compared with what the chip showed, not
    // with the slider positions.
    const Color picked = screen->colorChip()->backgroundColor();
    EXPECT_NEAR(picked.red, 1.0, 0.01);
    EXPECT_NEAR(picked.green, 0.5, 0.01);
    EXPECT_NEAR(picked.blue, 0.0, 0.01);
    ASSERT_TRUE(driver->tapBarItem("Done"));
    ASSERT_EQ(receiver->got.size(), 2u);
    EXPECT_TRUE(sameColor(receiver->got[1].first, picked));
    EXPECT_EQ(receiver->got[1].second, -3);

    // Without a default colour each opening starts from a random opaque colour of whole hundredths.
    std::vector<Color> starts;
    for (int i = 0; i < 4; ++i) {
        auto s = PickColorController::instance();
        // Asking for the view loads it without showing the screen, which is enough for the chip to
        // have its colour.
        s->view();
        starts.push_back(s->colorChip()->backgroundColor());
        EXPECT_EQ(starts.back().alpha, 1.0);
        // A component such as 0.37 gives 37 when multiplied by 100; the tolerance covers only
        // floating-point rounding.
        EXPECT_NEAR(starts.back().red * 100, std::round(starts.back().red * 100), 1e-9);
        EXPECT_LE(starts.back().red, 0.99);
    }
    bool differ = false;
    // One colour that differs from the first is enough, since single random draws may coincide.
    for (size_t i = 1; i < starts.size(); ++i) differ |= !sameColor(starts[i], starts[0]);
    EXPECT_TRUE(differ);
    // Shown modally, Cancel closes it and hands nothing back.
    auto modal = PickColorController::instance();
    modal->setDelegate(receiver);
    // The picker gets a navigation stack of its own, whose bar carries the Cancel button.
    nav->presentViewController(NavigationController::create(modal), false);
    ASSERT_TRUE(driver->tapBarItem("Cancel"));
    // Lets the dismissal finish before the presented controller is looked up.
    driver->pump();
    EXPECT_FALSE(nav->presentedViewController());
    EXPECT_EQ(receiver->got.size(), 2u) << "Cancel hands nothing back";
    EXPECT_FALSE(screen->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::LandscapeLeft));
    EXPECT_TRUE(screen->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::Portrait));
}
