// The browser core's side of its file actions (FileActions: paste, delete, the writing of a text
// file; the screen as they see it is in FileManagerControllerWiring.cpp), the rename of one item
// for the rename-many screen, and the screens it opens for them.
#include <cerrno>

#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "browser/FileManagerController.h"
#include "browser/FileTransferController.h"
#include "browser/PropertyViewController.h"
#include "browser/RenameMutipleController.h"
#include "browser/engine/DocumentItemService.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Pasteboard.h"

// ---- The file actions ----

void FileManagerController::pasteFile() {
    if (!FileActions::canPaste()) return;
    bool isCopy = true;
    auto clipboard = CommonUtil::getCopySystemPath(isCopy);
    if (clipboard && !clipboard->empty()) return paste();
    auto& board = platform::ui::Pasteboard::general();
    if (auto text = board.string()) return fileActions_->pasteText(*text);
    if (board.hasImages()) return fileActions_->pastePictures();
    // An empty clipboard list and nothing on the pasteboard: there is nothing left to offer.
    CommonUtil::saveCopySystemPath(std::nullopt);
    setPasteItemEnabled();
}

void FileManagerController::pasteAction() { fileActions_->pasteClipboard(); }

// ---- Rename of one item (for the rename-many screen) ----

bool FileManagerController::renameFile(const std::string& newName, const std::string& oldName,
                                       const std::string& password, bool isPassword, const std::string& directory,
                                       platform::Error* error) {
    return DocumentItemService::renameItem(directory, oldName, newName,
                                           isPassword ? std::optional<std::string>(password) : std::nullopt, error);
}

// ---- The rename-many form ----

namespace {

// The form's delegate: the screen that opened it. The form calls from its worker; every call is
// carried to the main thread, where the screen lives, and answered from there.
class BrowserRenameDelegate : public RenameMutipleDelegate {
public:
    explicit BrowserRenameDelegate(std::weak_ptr<FileManagerController> screen) : screen_(std::move(screen)) {}

    bool isExists(const std::string& nameOrPath, bool isCreate) override {
        bool answer = false;
        onScreen([&](FileManagerController& s) { answer = s.isExists(nameOrPath, isCreate); });
        return answer;
    }
    bool isDirectory(const std::string& path) override { return FileManagerBaseController::isDirectory(path); }
    std::string listedFolder() override {
        std::string folder;
        onScreen([&](FileManagerController& s) { folder = s.fullFolderPath(); });
        return folder;
    }
    bool createFolder(const std::string& name, const std::string& password, platform::Error* error) override {
        bool ok = false;
        if (!onScreen([&](FileManagerController& s) {
                ok =
                    s.createFolder(name, password.empty() ? std::nullopt : std::optional<std::string>(password), error);
            }))
            return platform::setError(error, platform::Error::posix(ECANCELED));
        return ok;
    }
    bool renameFile(const std::string& newName, const std::string& oldName, const std::string& password,
                    bool isPassword, const std::string& directory, platform::Error* error) override {
        bool ok = false;
        if (!onScreen([&](FileManagerController& s) {
                ok = s.renameFile(newName, oldName, password, isPassword, directory, error);
            }))
            return platform::setError(error, platform::Error::posix(ECANCELED));
        return ok;
    }
    void beginRenameMutiple() override {
        onScreen([](FileManagerController& s) { s.beginRenameMutiple(); });
    }
    void finishedMutipleAction(int64_t count) override {
        onScreen([count](FileManagerController& s) { s.finishedMutipleAction(count != 0); });
    }
    void setEditingOnMain(bool editing) override {
        onScreen([editing](FileManagerController& s) { s.setEditingOnMain(editing); });
    }
    void cancelAction() override {
        onScreen([](FileManagerController& s) { s.cancelAction(); });
    }

private:
    bool onScreen(const std::function<void(FileManagerController&)>& fn) {
        bool ran = false;
        platform::performOnMain(
            [&] {
                if (auto s = screen_.lock()) {
                    fn(*s);
                    ran = true;
                }
            },
            true);
        return ran;
    }

    std::weak_ptr<FileManagerController> screen_;
};

}  // namespace

std::shared_ptr<RenameMutipleController> FileManagerController::renameInstance() {
    auto form = RenameMutipleController::instance();
    form->setRenameDelegate(std::make_shared<BrowserRenameDelegate>(selfController()));
    return form;
}

void FileManagerController::openRenameController(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    auto form = renameInstance();
    form->setIsCreate(false);
    form->setFilesName(paths);
    presentScreen(form, false, true);
}

void FileManagerController::addFolder() {
    auto form = renameInstance();
    form->setIsCreate(true);
    form->setTitle(FileBundleLocalizedString("CreateFolder"));
    presentScreen(form, false, true);
}

// ---- The destination picker and the properties screen ----

std::shared_ptr<platform::ui::ViewController> FileManagerController::createTransferManager() {
    auto picker = FileTransferController::instance();
    picker->setTransferType(transferType());
    picker->setDelegate(selfController());
    picker->setFolder("");
    return picker;
}

std::shared_ptr<platform::ui::ViewController> FileManagerController::createPropertyController(const std::string& path) {
    auto screen = PropertyViewController::instance();
    screen->setFilePath(path);
    return screen;
}
