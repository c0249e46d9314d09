// PickSystemLanguageTest.cpp — the encoding picker in its four modes (default encoding, one file,
// announcement only, a receiving delegate): what is stored, what is announced, whether it closes;
// and which row starts checked.
#include <gtest/gtest.h>

#include <any>

#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/text/EncodingUtil.h"
#include "PreferencesScreens.h"
#include "app/preferences/PickSystemLanguage.h"
#include "app/screens/AppTableViewController.h"
#include "platform/foundation/NotificationCenter.h"

using namespace platform;
using namespace platform::ui;

namespace {
// Drives the encoding picker on screen and watches the three ways a choice can leave it: the
// stored settings, the change notification and a delegate. The fixture subscribes to the
// notification for the length of a test and collects the announced names, while Receiver collects
// what a delegate is given. A test configures a picker, shows it with open(), taps or inspects
// rows, and then compares the stores, both lists and the screen on top. The picker must be
// configured before open(), since its starting row is checked as soon as it is shown.
struct Receiver : PickSystemLangDelegate {
    std::vector<std::string> got;
    bool saveSystemLang(const std::string& encoding) override {
        got.push_back(encoding);
        return true;
    }
};

struct PickSystemLanguageTest : PreferencesScreens {
    void SetUp() override {
        PreferencesScreens::SetUp();
        token = NotificationCenter::defaultCenter().addObserver(PickSystemLanguage::kEncodingChangeNotification,
                                                                [this](const Notification& n) {
                                                                    // An object that is not a string is recorded as "?",
                                                                    // so a malformed announcement fails the comparison
                                                                    // instead of going unnoticed.
                                                                    auto* name = n.objectAs<std::string>();
                                                                    announced.push_back(name ? *name : "?");
                                                                });
    }
    void TearDown() override {
        // The observer captures this, so it is removed before the fixture goes away; a later post
        // would otherwise reach a destroyed object.
        NotificationCenter::defaultCenter().removeObserver(token);
        PreferencesScreens::TearDown();
    }
    // Pushed above a root (isModal false) or presented modally in a stack of its own.
    std::shared_ptr<PickSystemLanguage> open(std::shared_ptr<PickSystemLanguage> picker, bool modal) {
        // A fresh root lies under the picker each time, so that closing the picker leaves another
        // screen on top, which isOpen() can tell apart.
        root = AppTableViewController::instance();
        show(root);
        if (modal) {
            picker->setIsCanCanceled(true);
            root->presentViewController(NavigationController::create(picker), false);
        } else {
            nav->pushViewController(picker, false);
        }
        return picker;
    }
    // Position of a name in the picker's own list, or -1 when it is not there. Tests that need a
    // real row assert that the result is at least 0 before they use it.
    int64_t rowOf(const PickSystemLanguage& p, const std::string& name) {
        auto& names = p.languagesArray();
        auto it = std::find(names.begin(), names.end(), name);
        return it == names.end() ? -1 : int64_t(it - names.begin());
    }
    bool isOpen(const std::shared_ptr<PickSystemLanguage>& p) { return driver->topViewController() == p; }

    std::shared_ptr<AppTableViewController> root;
    NotificationCenter::Token token = 0;
    std::vector<std::string> announced;
};
}  // namespace

TEST_F(PickSystemLanguageTest, ListsTheEncodingsSortedWithTheirDescriptions) {
    auto picker = open(PickSystemLanguage::instance(), false);
    auto& names = picker->languagesArray();
    ASSERT_GT(names.size(), 10u);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(picker->title(), "Encoding");
    const int64_t utf8 = rowOf(*picker, "UTF-8");
    ASSERT_GE(utf8, 0);
    ASSERT_EQ(driver->table(), picker->tableView());
    // The row is scrolled to first because it may lie far down the sorted list, and its cell is
    // then asked for.
    picker->tableView()->scrollToRowAtIndexPath({0, utf8}, ScrollPosition::None, false);
    EXPECT_EQ(picker->tableView()->cellForRowAtIndexPath({0, utf8})->textLabel()->text(),
              EncodingUtil::getDefaultEncodingDescription("UTF-8"));
    EXPECT_EQ(picker->selectedIndex(), rowOf(*picker, "Automatic")) << "the default encoding is unset";
}

TEST_F(PickSystemLanguageTest, StartingRow) {
    const std::string file = container_.home().string() + "/Documents/a.txt";
    struct Case {
        const char* what;
        std::string preset, fullpath, remembered;
        std::string expected;  // "" = no row
    };
    // The order matters: the last two cases share one file, and nothing forgets its encoding
    // between them. The case without a remembered encoding must therefore run before the one that
    // saves Shift_JIS.
    const Case cases[] = {
        {"preset in another letter case", "utf-8", "", "", "UTF-8"},
        {"a file without a remembered encoding", "", file, "", ""},
        {"a file with one", "", file, "Shift_JIS", "Shift_JIS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.remembered.empty()) EncodingUtil::saveFileEncoding(file, c.remembered);
        auto picker = PickSystemLanguage::instance();
        picker->setSystemLanguage(c.preset);
        picker->setFullpath(c.fullpath);
        open(picker, false);
        const int64_t want = c.expected.empty() ? -1 : rowOf(*picker, c.expected);
        if (!c.expected.empty()) {
            // Without this check a name missing from the list would give -1, which is also the
            // value expected for "no row".
            ASSERT_GE(want, 0);
        }
        EXPECT_EQ(picker->selectedIndex(), want);
        auto sel = picker->tableView()->indexPathForSelectedRow();
        EXPECT_EQ(sel.has_value(), want >= 0) << "the row is selected when it appears";
        const std::vector<std::string> marked = checked(*picker->tableView());
        if (want >= 0) {
            // Exactly one checkmark, on the selected row: with want at 4, the list must hold just
            // the path of section 0, row 4.
            EXPECT_EQ(marked, std::vector<std::string>(1, IndexPath{0, want}.toString()));
        } else {
            EXPECT_TRUE(marked.empty());
        }
    }
}

TEST_F(PickSystemLanguageTest, FourModes) {
    const std::string file = container_.home().string() + "/Documents/b.txt";
    struct Case {
        const char* what;
        bool modal, notifyOnly, withDelegate;
        std::string fullpath;
        bool defaultStored, fileStored, announces, closes;
    };
    // The second and third cases differ only in notifyOnly: both have a file path and are modal,
    // yet only the second may store the encoding for the file. The flag therefore takes precedence
    // over the path.
    const Case cases[] = {
        {"default encoding: stored, announced, stays open", false, false, false, "", true, false, true, false},
        {"one file: stored for it, announced, closes", true, false, false, file, false, true, true, true},
        {"announcement only: nothing stored, closes", true, true, false, file, false, false, true, true},
        {"delegate: it gets the name, nothing else", true, false, true, file, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round clears what the previous one left, so a GBK found afterwards can only come
        // from this round's tap.
        CommonUtil::saveSystemDefaultEncoding("Automatic");
        EncodingUtil::removeFileEncoding(file);
        announced.clear();
        auto picker = PickSystemLanguage::instance();
        picker->setFullpath(c.fullpath);
        picker->setIsNotification(c.notifyOnly);
        // Made anew for each case, and attached only in the delegate case; in the others its list
        // must stay empty.
        auto receiver = std::make_shared<Receiver>();
        if (c.withDelegate) picker->setDelegate(receiver);
        open(picker, c.modal);
        const int64_t row = rowOf(*picker, "GBK");
        ASSERT_GE(row, 0);
        ASSERT_TRUE(driver->tapRow(0, row));
        // Time is moved on before looking, so that a closing picker has left the screen.
        driver->advance(1);
        EXPECT_EQ(CommonUtil::getSystemDefaultEncoding() == "GBK", c.defaultStored);
        // A file with no stored encoding gives an empty optional, which compares unequal to GBK
        // and so counts as not stored.
        EXPECT_EQ(EncodingUtil::getFileEncoding(file) == std::optional<std::string>("GBK"), c.fileStored);
        EXPECT_EQ(announced, c.announces ? std::vector<std::string>{"GBK"} : std::vector<std::string>{});
        EXPECT_EQ(receiver->got, c.withDelegate ? std::vector<std::string>{"GBK"} : std::vector<std::string>{});
        EXPECT_EQ(!isOpen(picker), c.closes);
        // A picker that stays open must move its checkmark to the tapped row; for the delegate
        // case the mark is not examined.
        if (!c.closes && !c.withDelegate) {
            EXPECT_EQ(checked(*picker->tableView()), std::vector<std::string>(1, IndexPath{0, row}.toString()));
        }
    }
}
