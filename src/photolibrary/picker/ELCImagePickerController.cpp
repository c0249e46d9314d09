/*
 * Passes a cancel or a finished choice on to a weakly held delegate, closing the picker itself
 * only after a choice.
 */
#include "photolibrary/picker/ELCImagePickerController.h"

std::shared_ptr<ELCImagePickerController> ELCImagePickerController::create(
    const std::shared_ptr<platform::ui::ViewController>& root) {
    auto picker = std::make_shared<ELCImagePickerController>();
    // Without a root the stack stays empty.
    if (root) picker->setViewControllers({root}, false);
    return picker;
}

void ELCImagePickerController::cancelImagePicker() {
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->elcImagePickerControllerDidCancel(*this);
}

void ELCImagePickerController::selectedAssets(const std::vector<platform::photos::Asset>& assets) {
    // Dismissing or the delegate may release the last outside reference; this keeps the picker
    // valid until the end.
    auto keep = shared_from_this();
    popToRootViewController(false);
    if (auto presenter = presentingViewController()) presenter->dismissViewController(true);
    if (auto d = delegate_.lock()) d->elcImagePickerControllerDidFinishPickingMediaWithInfo(*this, assets);
}
