// AddFileTest.cpp — the new-text-file form as the browser opens it when no editor is registered:
// the name as the form builds it from its two fields, the text written as UTF-8, the refusals
// ("NameNotNull", "FileExists") that keep the form, and the edit mode's Action, Done, Confirm.
#include "BrowserScreenFixture.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "browser/screens/AddFile.h"
#include "platform/ui/views/TextView.h"

using namespace browser_test;

namespace {
class AddFileTest : public BrowserScreenTest {
public:
    std::shared_ptr<AddFile> openForm() {
        if (!screen) show();
        EXPECT_TRUE(driver.tapBarItem("NewFile.png")) << driver.dumpScreen();
        auto buttons = alertButtons();
        EXPECT_FALSE(buttons.empty());
        if (!buttons.empty()) answer(buttons.front());
        return std::dynamic_pointer_cast<AddFile>(driver.topViewController());
    }
    bool save(const std::shared_ptr<AddFile>& form) {
        if (!driver.tapBarItem("Done")) return false;
        return driver.runUntil([&] { return !form->isSaving() && !form->isSearching(); }, 10);
    }
    static std::string read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};
}  // namespace

TEST_F(AddFileTest, TheFormsNameAndTextBecomeAUtf8File) {
    struct Case {
        const char* name;
        const char* ext;
        const char* file;
    } cases[] = {{"  notes ", "txt", "notes.txt"}, {"", "md", ".md"}, {"readme", "", "readme"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.file);
        restart();
        auto form = openForm();
        ASSERT_TRUE(form) << driver.dumpScreen();
        form->filenameTxt()->setText(c.name);
        form->extensionField()->setText(c.ext);
        form->fileContent()->setText("caf\u00E9 \U0001F600\nline two");
        ASSERT_TRUE(save(form));
        ASSERT_TRUE(driver.runUntil([&] { return driver.topViewController() == screen; }, 10)) << driver.dumpScreen();
        EXPECT_EQ(read(path(c.file)), "caf\u00E9 \U0001F600\nline two") << "written as UTF-8";
    }
}

TEST_F(AddFileTest, AnEmptyNameOrATakenOneKeepsTheFormAndWritesNothing) {
    write("taken.txt", "old");
    auto form = openForm();
    ASSERT_TRUE(form);
    form->filenameTxt()->setText("   ");
    form->extensionField()->setText("");
    ASSERT_TRUE(save(form));
    ASSERT_TRUE(driver.runUntil([&] { return driver.topAlert() != nullptr; }, 10));
    EXPECT_EQ(alertMessage().empty() ? alertTitle() : alertMessage(), FileBundleLocalizedString("NameNotNull"));
    answer(FileBundleLocalizedString("OK"));

    form->filenameTxt()->setText("taken");
    form->extensionField()->setText("txt");
    form->fileContent()->setText("new");
    ASSERT_TRUE(save(form));
    ASSERT_TRUE(driver.runUntil([&] { return driver.topAlert() != nullptr; }, 10));
    const std::string shown = alertMessage().empty() ? alertTitle() : alertMessage();
    EXPECT_EQ(shown, FileBundleLocalizedString("FileExists"));
    answer(FileBundleLocalizedString("OK"));
    EXPECT_EQ(driver.topViewController(), form) << "the form stays";
    EXPECT_EQ(read(path("taken.txt")), "old");
}

TEST_F(AddFileTest, EditModeSavesThroughActionDoneAndConfirm) {
    write("doc.txt", "before");
    show();
    auto form = AddFile::instance();
    form->setAddType(1);
    form->setFullpath(path("doc.txt"));
    form->setMynewFileName("doc");
    form->setExtension("txt");
    form->setOldName("doc.txt");
    form->setDelegate(screen->createFileDelegate());
    screen->myPresentModalViewController(platform::ui::NavigationController::create(form), false);
    driver.pump();
    EXPECT_EQ(form->fileContent()->text(), "before");
    form->fileContent()->setText("after");
    ASSERT_TRUE(driver.tapBarItem("Action")) << driver.dumpScreen();
    ASSERT_TRUE(answer(FileBundleLocalizedString("Cancel")));
    EXPECT_EQ(read(path("doc.txt")), "before") << "Cancel does nothing";
    ASSERT_TRUE(driver.tapBarItem("Action"));
    ASSERT_TRUE(answer(FileBundleLocalizedString("Done")));
    ASSERT_TRUE(answer(FileBundleLocalizedString("Confirm"))) << driver.dumpScreen();
    ASSERT_TRUE(driver.runUntil([&] { return driver.topViewController() == screen; }, 10)) << driver.dumpScreen();
    EXPECT_EQ(read(path("doc.txt")), "after");
}
