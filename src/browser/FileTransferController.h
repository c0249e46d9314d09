// FileTransferController.h — the destination browser of "Copy To..." and "Cut To...": the user
// browses the folder tree from the Documents root, may make folders, and presses Paste in the
// folder that should receive the items; the clipboard the opener stored is pasted there (copy or
// move by its own flag) and the whole picker closes. Every level shows the prompt "Copy From
// <folder>" (or "Cut From ..."). Cancel closes it without pasting; the clipboard stays. A paste
// the folder check refuses leaves the picker open. Main thread only.
#pragma once
#include <memory>
#include <string>

#include "browser/FileManagerController.h"

class FileTransferController : public FileManagerController {
public:
    static std::shared_ptr<FileTransferController> instance() { return std::make_shared<FileTransferController>(); }

    // The screen that opened the picker (not owned).
    void setDelegate(std::weak_ptr<FileManagerController> d) { delegate_ = std::move(d); }
    std::shared_ptr<FileManagerController> delegate() const { return delegate_.lock(); }

    // The Paste item: pastes the clipboard into the browsed folder.
    void saveCategory();
    void pasteActionEnd(bool isCopy) override;
    void completedAct() { cancelAct(); }

    void createToolbarItems(const std::shared_ptr<platform::ui::Toolbar>& toolbar) override;
    void setToolbarItems() override;
    using FileManagerController::setToolbarItems;
    std::shared_ptr<FileManagerController> createFileManager() override;
    void handleLongPress(platform::ui::LongPressGestureRecognizer&) override {}
    bool isSupportSearch() override { return false; }
    bool isAddWifiBarItem() override { return false; }
    bool isPickDirectory() const override { return true; }

    void viewDidLoad() override;
    std::string className() const override { return "FileTransferController"; }

private:
    std::weak_ptr<FileManagerController> delegate_;
    ToolItems pickerItems_;
};
