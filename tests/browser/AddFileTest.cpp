// AddFileTest.cpp — the new-text-file form as the browser opens it when no editor is registered:
// the name as the form builds it from its two fields, the text written as UTF-8, the refusals
// ("NameNotNull", "FileExists") that keep the form, and the edit mode's Action, Done, Confirm.
#include "BrowserScreenFixture.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "LogCapture.h"
#include "TestFiles.h"
#include "browser/screens/AddFile.h"
#include "platform/ui/views/TextView.h"

#include <atomic>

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
        return driver.runUntil([&] { return !form->isSaving() && !form->isSearching(); });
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
        ASSERT_TRUE(driver.runUntil([&] { return driver.topViewController() == screen; })) << driver.dumpScreen();
        EXPECT_EQ(fixtures::readText(path(c.file)), "caf\u00E9 \U0001F600\nline two") << "written as UTF-8";
    }
}

TEST_F(AddFileTest, AnEmptyNameOrATakenOneKeepsTheFormAndWritesNothing) {
    write("taken.txt", "old");
    auto form = openForm();
    ASSERT_TRUE(form);
    form->filenameTxt()->setText("   ");
    form->extensionField()->setText("");
    ASSERT_TRUE(save(form));
    ASSERT_TRUE(driver.runUntil([&] { return driver.topAlert() != nullptr; }));
    EXPECT_EQ(alertMessage().empty() ? alertTitle() : alertMessage(), FileBundleLocalizedString("NameNotNull"));
    answer(FileBundleLocalizedString("OK"));

    form->filenameTxt()->setText("taken");
    form->extensionField()->setText("txt");
    form->fileContent()->setText("new");
    ASSERT_TRUE(save(form));
    ASSERT_TRUE(driver.runUntil([&] { return driver.topAlert() != nullptr; }));
    const std::string shown = alertMessage().empty() ? alertTitle() : alertMessage();
    EXPECT_EQ(shown, FileBundleLocalizedString("FileExists"));
    answer(FileBundleLocalizedString("OK"));
    EXPECT_EQ(driver.topViewController(), form) << "the form stays";
    EXPECT_EQ(fixtures::readText(path("taken.txt")), "old");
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
    EXPECT_EQ(fixtures::readText(path("doc.txt")), "before") << "Cancel does nothing";
    ASSERT_TRUE(driver.tapBarItem("Action"));
    ASSERT_TRUE(answer(FileBundleLocalizedString("Done")));
    ASSERT_TRUE(answer(FileBundleLocalizedString("Confirm"))) << driver.dumpScreen();
    ASSERT_TRUE(driver.runUntil([&] { return driver.topViewController() == screen; })) << driver.dumpScreen();
    EXPECT_EQ(fixtures::readText(path("doc.txt")), "after");
}

// The save writes on the form's worker; the browser's listing, its selection and its scroll
// target, the main thread's alone, learn of the new file there.
TEST_F(AddFileTest, TheBrowserLearnsOfTheNewFileOnTheMainThread) {
    LogCapture log(platform::LogLevel::Warning);
    auto form = openForm();
    ASSERT_TRUE(form) << driver.dumpScreen();
    form->filenameTxt()->setText("list");
    form->extensionField()->setText("txt");
    form->fileContent()->setText("milk");
    ASSERT_TRUE(save(form));
    ASSERT_TRUE(driver.runUntil([&] { return driver.topViewController() == screen; })) << driver.dumpScreen();
    EXPECT_EQ(fixtures::readText(path("list.txt")), "milk");
    EXPECT_NE(driver.dumpScreen().find("list.txt"), std::string::npos) << driver.dumpScreen();
    for (const auto& line : log.lines())
        EXPECT_EQ(line.find("runs on the main thread only"), std::string::npos) << line;
}

namespace {
// Writes through the browser, but only once the test lets it go on: the save is held mid-way.
struct HeldWriter : ICreateFile {
    std::weak_ptr<Browser> browser;
    Latch gate;
    bool CreateFile(const std::string& name, const std::string& content, int addType, const std::string& oldName,
                    platform::Error* error) override {
        gate.wait();
        auto b = browser.lock();
        return b && b->fileActions().writeTextFile(name, content, addType, oldName, error);
    }
};
// A view among the form's own: it goes with the form, and records on which thread.
struct DeathProbe : platform::ui::View {
    std::shared_ptr<std::atomic<int>> died = std::make_shared<std::atomic<int>>(0);  // 1 main, 2 elsewhere
    ~DeathProbe() override { *died = platform::RunLoop::isMainThread() ? 1 : 2; }
};
}  // namespace

// The user closes the form (its Cancel) while the save still runs: the save's worker then holds
// the form's last reference, and the form, a main-thread object, still dies on the main thread.
TEST_F(AddFileTest, AFormClosedWhileItsSaveRunsDiesOnTheMainThread) {
    auto form = openForm();
    ASSERT_TRUE(form) << driver.dumpScreen();
    auto writer = std::make_shared<HeldWriter>();
    writer->browser = std::dynamic_pointer_cast<Browser>(screen);
    form->setDelegate(writer);
    auto probe = std::make_shared<DeathProbe>();
    const auto died = probe->died;
    form->view()->addSubview(probe);
    probe.reset();
    form->filenameTxt()->setText("held");
    form->extensionField()->setText("txt");
    form->fileContent()->setText("kept");
    ASSERT_TRUE(driver.tapBarItem("Done"));
    ASSERT_TRUE(driver.runUntil([&] { return writer->gate.isReached(); }));
    ASSERT_TRUE(driver.tapBarItem("Cancel")) << driver.dumpScreen();
    ASSERT_TRUE(driver.runUntil([&] { return driver.topViewController() == screen; })) << driver.dumpScreen();
    driver.pump();
    form.reset();
    writer->gate.release();
    ASSERT_TRUE(driver.runUntil([&] { return died->load() != 0; })) << "the form is never let go";
    EXPECT_EQ(died->load(), 1) << "the form died on the save's worker";
    EXPECT_EQ(fixtures::readText(path("held.txt")), "kept") << "the save itself still completes";
}
