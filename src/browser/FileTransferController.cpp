/*
 * Lets the user pick the folder a copy or cut goes to, on top of the ordinary file browser. The
 * opener is reached through a weak delegate: its folder names the prompt, and it is refreshed once
 * the paste has ended. Each deeper level gets the same delegate, transfer type and locks, so a
 * paste ends alike at any depth.
 */
#include "browser/FileTransferController.h"

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/ui/BarItemUtil.h"
#include "Common/Utils/ui/ControlUtil.h"
#include "platform/ui/controllers/NavigationController.h"

namespace ui = platform::ui;

void FileTransferController::viewDidLoad() {
    FileManagerController::viewDidLoad();
    std::string from = "/";
    if (auto d = delegate()) {
        const std::string name = FileUtil::getFileName(d->fullFolderPath());
        // "/" stays when the opener is gone, its folderpath() is empty or the folder has no name.
        // With type 1 and a folder "Photos" the prompt reads "Copy From Photos"; any type but 1
        // reads "Cut".
        if (!d->folderpath().empty() && !name.empty()) from = name;
    }
    navigationItem().setPrompt(FileBundleLocalizedString(transferType() == 1 ? "Copy" : "Cut") + " " +
                               FileBundleLocalizedString("From") + " " + from);
    // The bar item belongs to this screen, so a strong pointer in its closure could keep the
    // screen alive through itself.
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    BarItemUtil::createRightSystemItem(
        *this,
        [weak] {
            if (auto s = weak.lock()) std::static_pointer_cast<BaseUIViewController>(s)->cancelAct();
        },
        ui::SystemItem::Cancel);
}

void FileTransferController::createToolbarItems(const std::shared_ptr<ui::Toolbar>& toolbar) {
    FileManagerController::createToolbarItems(toolbar);  // the order item and its key
    auto self = std::static_pointer_cast<FileTransferController>(selfController());
    std::weak_ptr<FileTransferController> weak = self;
    auto order = toolDictionary().at(kOrderItem);
    auto newFolder = ControlUtil::createCustomBarButtonItem("NewFolder.png", [weak] {
        if (auto s = weak.lock()) s->addFolder();
    });
    auto paste = ControlUtil::createCustomBarButtonItem("Paste.png", [weak] {
        if (auto s = weak.lock()) s->saveCategory();
    });
    // Kept as a member, since setToolbarItems() compares the shown items with these and puts them
    // back when they differ.
    pickerItems_ = {order, ControlUtil::createSpaceItem(), newFolder, ControlUtil::createSpaceItem(), paste};
    ViewController::setToolbarItems(pickerItems_);
}

void FileTransferController::setToolbarItems() {
    if (toolbarItems() != pickerItems_) ViewController::setToolbarItems(pickerItems_);
}

void FileTransferController::saveCategory() { pasteAction(); }

void FileTransferController::pasteActionEnd(bool isCopy) {
    (void)isCopy;
    // The opener is refreshed after a copy as well as a cut, and before the picker closes.
    if (auto d = delegate()) d->searchOrReload();
    cancelAct();
}

// Without the delegate a deeper level would show "/" in its prompt and leave the opener's listing
// as it was after a paste.
std::shared_ptr<FileManagerController> FileTransferController::createFileManager() {
    auto next = instance();
    next->setTransferType(transferType());
    next->setDelegate(delegate_);
    next->setGivenLocks(givenLocks());
    return next;
}
