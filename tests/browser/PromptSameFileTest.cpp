// PromptSameFileTest.cpp — the same-name conflict prompt: its seven choices and their codes, left
// out choices, apply-to-all, and the cancel that leaves closing to the delegate.
#include "BrowserScreenFixture.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "browser/transfer/PromptSameFileController.h"
#include "platform/ui/views/Switch.h"
#include "platform/ui/views/TableViewCell.h"

using namespace browser_test;

namespace {
// Keeps every answer in order as an index, code and apply-to-all tuple, so a test can check how
// many came as well as what each said.
struct Answers : IPromptSameFileController {
    std::vector<std::tuple<int64_t, int64_t, bool>> got;
    void selectedIndex(int64_t index, int64_t code, bool all) override { got.emplace_back(index, code, all); }
};

class PromptSameFileTest : public BrowserScreenTest {
public:
    // Path, delegate and left-out choices are set before the mount, so the first display already
    // has them. `removed` holds codes, not rows: {2, 3, 4} leaves 1, 5, 6 and 7.
    std::shared_ptr<PromptSameFileController> open(std::vector<int64_t> removed = {}) {
        auto p = PromptSameFileController::instance();
        p->setFilepath("/some/where/report.pdf");
        p->setDelegate(answers);
        p->setRemoveOptions(std::move(removed));
        mount(p);
        return p;
    }
    std::shared_ptr<Answers> answers = std::make_shared<Answers>();
};
}  // namespace

TEST_F(PromptSameFileTest, EachOfTheSevenChoicesAnswersItsRowAndCode) {
    const char* keys[] = {"FTPOverrideFile",
                          "FTPOverrideIfSourceFileNewer",
                          "FTPOverrideIfSizeDiff",
                          "FTPOverrideIfSizeDiffOrFileNewer",
                          "FTPResumeIfTheFileIsSame",
                          "FTPRenameFile",
                          "FTPSkipFile"};
    auto p = open();
    EXPECT_EQ(p->title(), FileBundleLocalizedString("FTPTransferSameFile"));
    EXPECT_EQ(p->tableView()->dataSource()->titleForHeaderInSection(*p->tableView(), 1).value_or(""), "report.pdf");
    // The keys stand in row order and a code is its row plus one, so row 4,
    // "FTPResumeIfTheFileIsSame", must answer (4, 5, false). The size check catches a tap that
    // answers twice or not at all.
    for (int64_t row = 0; row < 7; ++row) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(driver.tapRowWithText(FileBundleLocalizedString(keys[row]))) << driver.dumpScreen();
        driver.pump();
        ASSERT_EQ(answers->got.size(), size_t(row + 1));
        EXPECT_EQ(answers->got.back(), std::make_tuple(row, row + 1, false));
    }
    EXPECT_TRUE(p->isSelected());
    ASSERT_TRUE(driver.tapRowWithText(FileBundleLocalizedString("ApplyToAll")));
    EXPECT_EQ(answers->got.size(), 7u) << "the switch row answers nothing";
}

TEST_F(PromptSameFileTest, LeftOutChoicesApplyToAllAndCancel) {
    auto p = open({2, 3, 4});
    EXPECT_EQ(p->objectArray(), (std::vector<int64_t>{1, 5, 6, 7}));
    auto sw = std::dynamic_pointer_cast<platform::ui::Switch>(
        driver.findReachableView([](platform::ui::View& v) { return v.className() == "Switch"; }));
    ASSERT_TRUE(sw) << driver.dumpScreen();
    ASSERT_TRUE(driver.setSwitch(sw, true));
    // With 2, 3 and 4 left out, row 1 of section 1 holds code 5. The answer is therefore (1, 5):
    // the index counts the rows shown, while the code keeps its meaning whatever is left out.
    ASSERT_TRUE(driver.tapRow(1, 1));
    driver.pump();
    ASSERT_EQ(answers->got.size(), 1u);
    EXPECT_EQ(answers->got[0], std::make_tuple(int64_t(1), int64_t(5), true));
    // Cancel answers -1 for both index and code, and still passes the switch's state, which is on
    // from the step above.
    ASSERT_TRUE(driver.tapBarItem("Cancel"));
    ASSERT_EQ(answers->got.size(), 2u);
    EXPECT_EQ(answers->got[1], std::make_tuple(int64_t(-1), int64_t(-1), true));
    EXPECT_EQ(driver.topViewController(), p) << "the delegate closes the screen, not the cancel";
}
