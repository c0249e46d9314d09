// BrowserRenameTest.cpp — the renaming on its own, in front of a stand-in screen that records what
// the rename-many form asks of it: the rename of one item refused (a taken or invalid name, a
// missing item) with nothing changed, and done with the item's lock kept or its password changed;
// the form opened on the chosen items or on new folders, working through the screen; and a form
// whose screen has gone changing nothing.
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "StandInCollaboratorScreen.h"
#include "StandInScreenTest.h"
#include "TestFiles.h"
#include "browser/BrowserRename.h"
#include "browser/RenameMutipleController.h"

namespace {

namespace fs = std::filesystem;

// The screen the renaming serves: a listed folder and a presenting screen; what the form asks of
// it is recorded, and its renames are the renaming's own.
struct RenameStandIn : StandInCollaboratorScreen<BrowserRename::Screen> {
    std::shared_ptr<platform::ui::ViewController> root;
    std::shared_ptr<BrowserRename>* owner = nullptr;
    std::vector<std::string> renames;  // "old>new"
    std::vector<bool> batchEnds;
    int batchStarts = 0;
    std::vector<std::shared_ptr<platform::ui::ViewController>> shown;

    bool isTaken(const std::string& nameOrPath, bool isCreate) override {
        return fs::exists(isCreate ? folder + "/" + nameOrPath : nameOrPath);
    }
    bool createFolder(const std::string& name, const std::optional<std::string>&, platform::Error*) override {
        return fs::create_directory(folder + "/" + name);
    }
    bool renameItem(const std::string& newName, const std::string& oldName, const std::string& password,
                    bool isPassword, const std::string& directory, platform::Error* error) override {
        renames.push_back(oldName + ">" + newName);
        return BrowserRename::renameItem(newName, oldName, password, isPassword, directory, error);
    }
    void batchStarted() override { ++batchStarts; }
    void batchEnded(bool anyDone) override { batchEnds.push_back(anyDone); }
    void setEditing(bool) override {}
    void stopJob() override {}
    void presentForm(const std::shared_ptr<platform::ui::ViewController>& form) override {
        shown.push_back(form);
        root->presentViewController(form, false);
    }
    std::weak_ptr<BrowserRename> tied() override { return owner ? *owner : nullptr; }
};

class BrowserRenameTest : public StandInScreenTest<RenameStandIn> {
protected:
    void SetUp() override {
        StandInScreenTest::SetUp();
        screen.owner = &renaming;
    }
    // The form on top, working on the main thread.
    std::shared_ptr<RenameMutipleController> shownForm() {
        if (screen.shown.empty()) return nullptr;
        auto form = std::dynamic_pointer_cast<RenameMutipleController>(screen.shown.back());
        if (form) form->setIsMainThread(true);
        driver.pump();
        return form;
    }
    std::string in(const std::string& name) const { return path("In/" + name); }
    std::vector<std::string> namesIn() const {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(screen.folder)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    std::shared_ptr<BrowserRename> renaming = std::make_shared<BrowserRename>(screen);
};

}  // namespace

TEST_F(BrowserRenameTest, ARenameIsRefusedWithNothingChangedOrDoneWithTheLockFollowing) {
    write("In/a.txt", "a");
    write("In/b.txt", "b");
    write("In/F/inside.txt");
    lock("In/a.txt", "pa");
    lock("In/F", "pf");
    struct Case {
        const char* what;
        std::string newName, oldName, password;
        bool isPassword, ok;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"a taken name", "b.txt", "a.txt", "", false, false, {"F", "a.txt", "b.txt"}},
        {"a name that is not valid", "x/y", "a.txt", "", false, false, {"F", "a.txt", "b.txt"}},
        {"a missing item", "c.txt", "gone.txt", "", false, false, {"F", "a.txt", "b.txt"}},
        {"a free name", "c.txt", "a.txt", "", false, true, {"F", "b.txt", "c.txt"}},
        {"a folder with a new password", "G", "F", "new", true, true, {"G", "b.txt", "c.txt"}},
    };
    for (const auto& c : cases) {
        platform::Error error;
        EXPECT_EQ(BrowserRename::renameItem(c.newName, c.oldName, c.password, c.isPassword, screen.folder, &error),
                  c.ok)
            << c.what;
        EXPECT_EQ(namesIn(), c.names) << c.what;
        EXPECT_EQ(error.code != 0, !c.ok) << c.what << ": a refusal says why";
    }
    EXPECT_EQ(fixtures::readText(in("b.txt")), "b") << "nothing was replaced";
    EXPECT_EQ(FileManagerUtil::getFilePassword(in("c.txt")).value_or(""), "pa") << "a file keeps its lock";
    EXPECT_EQ(FileManagerUtil::getFilePassword(in("G")).value_or(""), "new");
    EXPECT_TRUE(fs::exists(in("G/inside.txt")));
}

TEST_F(BrowserRenameTest, TheFormWorksThroughTheScreenAndTellsItBeforeAndAfter) {
    write("In/a.txt");
    renaming->openRenameForm({});
    EXPECT_TRUE(screen.shown.empty()) << "no items, no form";

    renaming->openRenameForm({in("a.txt")});
    auto form = shownForm();
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->isCreate());
    ASSERT_EQ(form->numberOfGroups(), 1);
    ASSERT_TRUE(driver.typeIntoTag(RenameMutipleController::kNameFieldTag + 0, "b")) << driver.dumpScreen();
    form->save();
    driver.pump();
    EXPECT_EQ(screen.renames, std::vector<std::string>{"a.txt>b.txt"});
    EXPECT_EQ(screen.batchStarts, 1);
    EXPECT_EQ(screen.batchEnds, std::vector<bool>{true});
    EXPECT_EQ(namesIn(), std::vector<std::string>{"b.txt"});
    if (screen.root->presentedViewController()) screen.root->dismissViewController(false);

    renaming->openCreateForm();
    form = shownForm();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isCreate());
    EXPECT_EQ(form->title(), FileBundleLocalizedString("CreateFolder"));
    ASSERT_TRUE(driver.typeIntoTag(RenameMutipleController::kNameFieldTag + 0, "New")) << driver.dumpScreen();
    form->save();
    driver.pump();
    EXPECT_EQ(namesIn(), (std::vector<std::string>{"New", "b.txt"}));
}

// The form outlives the screen that opened it when the screen goes while the form is up: its work
// then reaches no screen and changes nothing.
TEST_F(BrowserRenameTest, AFormWhoseScreenHasGoneChangesNothing) {
    write("In/a.txt");
    renaming->openRenameForm({in("a.txt")});
    auto form = shownForm();
    ASSERT_TRUE(form);
    ASSERT_TRUE(driver.typeIntoTag(RenameMutipleController::kNameFieldTag + 0, "b")) << driver.dumpScreen();
    renaming.reset();  // the screen and its renaming are gone
    form->save();
    driver.pump();
    EXPECT_TRUE(screen.renames.empty());
    EXPECT_EQ(namesIn(), std::vector<std::string>{"a.txt"});
}
