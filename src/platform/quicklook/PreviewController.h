// PreviewController.h — the device's quick preview of a file, shown over the application with a
// Done button: a contact card file ("vcf") shows each card with its name and fields, and what of
// a damaged file could not be read; another kind of file shows its name and that it has no
// preview here. The items come from a data source; Done closes the preview and tells the
// delegate. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/controllers/NavigationController.h"

namespace platform::quicklook {

class PreviewController;

class PreviewControllerDataSource {
public:
    virtual ~PreviewControllerDataSource() = default;
    virtual int64_t numberOfPreviewItemsInPreviewController(PreviewController&) = 0;
    // The file shown at `index`; "" for none.
    virtual std::string previewItemAtIndex(PreviewController&, int64_t index) = 0;
};

class PreviewControllerDelegate {
public:
    virtual ~PreviewControllerDelegate() = default;
    virtual void previewControllerDidDismiss(PreviewController&) {}
};

class PreviewController : public ui::NavigationController {
public:
    static std::shared_ptr<PreviewController> create();

    void setDataSource(std::weak_ptr<PreviewControllerDataSource> d) { dataSource_ = std::move(d); }
    void setDelegate(std::weak_ptr<PreviewControllerDelegate> d) { delegate_ = std::move(d); }
    int64_t currentPreviewItemIndex() const { return current_; }
    void setCurrentPreviewItemIndex(int64_t index);
    // Reads the current item from the data source again.
    void reloadData();
    // The Done button.
    void done();

    void viewWillAppear(bool animated) override;
    std::string className() const override { return "PreviewController"; }

private:
    std::weak_ptr<PreviewControllerDataSource> dataSource_;
    std::weak_ptr<PreviewControllerDelegate> delegate_;
    int64_t current_ = 0;
};

}  // namespace platform::quicklook
