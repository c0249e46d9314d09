// The browser core's side of its file actions (FileActions: paste, delete, the writing of a text
// file; the screen as they see it is in FileManagerControllerWiring.cpp), and the screens it opens
// for them.
#include "Common/Utils/settings/CommonUtil.h"
#include "browser/FileManagerController.h"
#include "browser/FileTransferController.h"
#include "browser/PropertyViewController.h"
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

// ---- The destination picker and the properties screen ----

std::shared_ptr<platform::ui::ViewController> FileManagerController::createTransferManager() {
    auto picker = FileTransferController::instance();
    picker->setTransferType(transferType());
    picker->setDelegate(selfController());
    picker->setFolder("");
    // The picker reaches what this screen reaches: the locks given here are given there.
    picker->setGivenLocks(givenLocks());
    return picker;
}

std::shared_ptr<platform::ui::ViewController> FileManagerController::createPropertyController(const std::string& path) {
    auto screen = PropertyViewController::instance();
    screen->setFilePath(path);
    return screen;
}
