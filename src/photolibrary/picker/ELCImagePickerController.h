// ELCImagePickerController.h — a navigation container for a picker of library items that reports
// a choice (and closes) or a cancel to its delegate. Main thread only.
#pragma once
#include <memory>
#include <vector>

#include "platform/photos/values/Asset.h"
#include "platform/ui/controllers/NavigationController.h"

class ELCImagePickerController;

class ELCImagePickerControllerDelegate {
public:
    virtual ~ELCImagePickerControllerDelegate() = default;
    virtual void elcImagePickerControllerDidFinishPickingMediaWithInfo(ELCImagePickerController&,
                                                                       const std::vector<platform::photos::Asset>&) = 0;
    virtual void elcImagePickerControllerDidCancel(ELCImagePickerController&) = 0;
};

class ELCImagePickerController : public platform::ui::NavigationController {
public:
    static std::shared_ptr<ELCImagePickerController> create(const std::shared_ptr<platform::ui::ViewController>& root);

    void setDelegate(std::weak_ptr<ELCImagePickerControllerDelegate> d) { delegate_ = std::move(d); }
    void cancelImagePicker();
    // Back to the root, the modal presentation closed, then the delegate hears of the assets.
    void selectedAssets(const std::vector<platform::photos::Asset>& assets);
    std::string className() const override { return "ELCImagePickerController"; }

private:
    std::weak_ptr<ELCImagePickerControllerDelegate> delegate_;
};
