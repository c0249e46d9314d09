// EditorScreenFixture.h — a phone window with a plain root screen from which the editor is
// presented in its own navigation stack, as the browser does; files are written into Documents
// and the editor is driven through the driver. The reading job and the scans of the text are
// waited for on real events.
#pragma once
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Common/Utils/files/FileUtil.h"
#include "TestFiles.h"
#include "UITestEnvironment.h"
#include "app/screens/AppOtherUIViewController.h"
#include "editor/screen/EditorBak.h"
#include "editor/screen/EditorBaseController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Utf.h"
#include "platform/ui/Driver.h"
#include "platform/ui/controllers/AlertRegistry.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/Window.h"

class EditorScreen : public UITestEnvironment {
protected:
    void SetUp() override {
        UITestEnvironment::SetUp();
        documents = FileUtil::documentDirectory();
        window = platform::ui::Window::create();
        root = AppOtherUIViewController::instance();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        driver = std::make_unique<platform::ui::Driver>(window);
    }
    void TearDown() override {
        if (editor) editor->cancelThread();
        waitForJob();
        editor.reset();
        UITestEnvironment::TearDown();
    }

    // Writes `bytes` to Documents/`name` and answers the path.
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = documents + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static bool exists(const std::string& path) {
        struct stat st;
        return ::lstat(path.c_str(), &st) == 0;
    }

    // The editor on `path`, presented and read, its text's colours in; `configure` runs before it
    // loads.
    std::shared_ptr<EditorBaseController> open(const std::string& path,
                                               const std::function<void(EditorBaseController&)>& configure = {}) {
        present(path, configure);
        waitForColours();
        return editor;
    }
    // The same until the text is read, its colours perhaps still on their way.
    std::shared_ptr<EditorBaseController> present(const std::string& path,
                                                  const std::function<void(EditorBaseController&)>& configure = {}) {
        driver->pump();  // a screen closing before lands first
        editor = EditorBaseController::instanceWithPath(path);
        editor->setIsCanCanceled(true);
        if (configure) configure(*editor);
        auto nav = platform::ui::NavigationController::create(editor);
        root->presentViewController(nav, false);
        waitForReading();
        return editor;
    }
    // Lets the reading (or online save) job end and its hand-over to the main thread land, then the
    // scan of the text.
    void waitForJob() {
        waitForReading();
        waitForColours();
    }
    void waitForReading() {
        if (!editor) return;
        auto job = editor->currentThread();
        driver->runUntil([&] { return !job || job->isFinished(); }, 30);
        driver->pump();
    }
    // Lets the scan of the text as it is land (as the console waits for it before it shows the
    // screen): what the highlighter answers next is about this text.
    void waitForColours() {
        if (!editor) return;
        driver->runUntil([&] { return !editor->isHighlighting(); }, 30);
        driver->pump();
    }
    // The editor's text in UTF-8.
    std::string text() const { return editor->textView()->text(); }
    bool isOpen() const { return editor && editor->isAppeared(); }
    // The text of the alert on top ("" when none), and its answer.
    std::string alertText() {
        driver->pump();
        auto a = driver->topAlert();
        if (!a) return "";
        return a->title().value_or("") + "|" + a->message().value_or("");
    }
    // Answers the alert or sheet on top once the queued ones have shown.
    bool answer(const std::string& button) {
        driver->pump();
        return driver->answerAlert(button);
    }
    // Starts editing and gives the text view the keyboard with the caret at `at`.
    void edit(uint64_t at) {
        if (!editor->isEditing()) {
            ASSERT_TRUE(driver->tapBarItem("Edit"));
        }
        ASSERT_TRUE(driver->selectText(editor->textView(), {at, 0}));
    }
    // Types at the caret, character by character; the scan of the text typed lands.
    void type(const std::string& s) {
        ASSERT_TRUE(driver->typeIntoTextView(editor->textView(), s));
        waitForColours();
    }
    // The file menu's (or share menu's) titles, the sheet left open.
    std::vector<std::string> sheetTitles() {
        std::vector<std::string> out;
        driver->pump();
        if (auto a = driver->topAlert())
            for (int64_t i = 0; i < a->numberOfButtons(); ++i) out.push_back(a->buttonTitleAtIndex(i));
        return out;
    }
    std::vector<std::string> backups() {
        std::vector<std::string> out;
        for (auto& p : FileUtil::getCurrentFilesFullPath(EditorBak::bakDirectory(false)))
            out.push_back(FileUtil::getFileName(p));
        std::sort(out.begin(), out.end());
        return out;
    }

    std::string documents;
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<AppOtherUIViewController> root;
    std::unique_ptr<platform::ui::Driver> driver;
    std::shared_ptr<EditorBaseController> editor;
};
