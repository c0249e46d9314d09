// DLFPhotosPickerViewController.h — a picker of photo-library pictures and videos built as a split
// view: the albums on one side, the chosen album's grid on the other, one selection shared by
// both. It forwards the user's choices to its delegate. Main thread only.
#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "photolibrary/picker/DLFMasterViewController.h"
#include "platform/ui/controllers/SplitViewController.h"

// Declared ahead because the delegate's methods take the picker by reference before the class is
// defined.
class DLFPhotosPickerViewController;

// What the picker's owner hears. Every method has an empty body, so an implementer overrides just
// the ones it needs. The picker does not close itself before or after these calls; that is left to
// the delegate.
class DLFPhotosPickerViewControllerDelegate {
public:
    virtual ~DLFPhotosPickerViewControllerDelegate() = default;
    virtual void photosPickerDidCancel(DLFPhotosPickerViewController&) {}
    // Sent when the grid's Next button is tapped, with the assets the grid handed over; the
    // single-photo method below is sent when the grid reports one photo as selected.
    virtual void photosPickerDidSelectPhotos(DLFPhotosPickerViewController&, DLFDetailViewController&,
                                             const std::vector<platform::photos::Asset>&) {}
    virtual void photosPickerDidSelectPhoto(DLFPhotosPickerViewController&, DLFDetailViewController&,
                                            const platform::photos::Asset&) {}
    // A chance to adjust a grid cell for the given item index and asset.
    virtual void photosPickerConfigureCell(DLFPhotosPickerViewController&, DLFDetailViewController&, DLFPhotoCell&,
                                           int64_t, const platform::photos::Asset&) {}
};

// One object acts as delegate to the split view, the albums and the grid, so all their events meet
// here before they go on.
class DLFPhotosPickerViewController : public platform::ui::ViewController,
                                      public platform::ui::SplitViewControllerDelegate,
                                      public DLFMasterViewControllerDelegate {
public:
    // The way to make a picker: one built by the constructor alone has no split view, and
    // viewDidLoad() uses splitVC_ without a check.
    static std::shared_ptr<DLFPhotosPickerViewController> create();

    bool multipleSelections() const { return multipleSelections_; }
    // Only stores the value. Grids read it through multipleSelectionsInDetailViewController(), so
    // a change counts from the next time one asks.
    void setMultipleSelections(bool on) { multipleSelections_ = on; }
    void setPhotosPickerDelegate(std::weak_ptr<DLFPhotosPickerViewControllerDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<platform::ui::SplitViewController>& splitVC() const { return splitVC_; }
    // The first child screen: the split view.
    std::shared_ptr<platform::ui::SplitViewController> splitViewController() const;
    std::shared_ptr<DLFMasterViewController> masterViewController() const;

    // ---- Split view ----
    bool showDetailViewController(platform::ui::SplitViewController&,
                                  const std::shared_ptr<platform::ui::ViewController>&,
                                  platform::ui::ViewController*) override;
    bool collapseSecondaryViewController(platform::ui::SplitViewController&, platform::ui::ViewController& secondary,
                                         platform::ui::ViewController& primary) override;

    // ---- Forwarding ----
    void masterViewControllerDidTapCancelButton(DLFMasterViewController&) override;
    // The optional could be empty, but this picker always gives a definite answer.
    std::optional<bool> multipleSelectionsInDetailViewController(DLFDetailViewController&) override {
        return multipleSelections_;
    }
    void detailViewControllerDidSelectPhoto(DLFDetailViewController&, const platform::photos::Asset&) override;
    void detailViewControllerDidTapNextButton(DLFDetailViewController&,
                                              const std::vector<platform::photos::Asset>&) override;
    void detailViewControllerConfigureCell(DLFDetailViewController&, DLFPhotoCell&, int64_t item,
                                           const platform::photos::Asset&) override;

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    // The split view is the one direct child, and it is reported as soon as create() has set it,
    // even before the view is loaded. The albums and the grid belong to the split view and are not
    // listed here.
    std::vector<std::shared_ptr<platform::ui::ViewController>> visibleChildViewControllers() const override {
        if (splitVC_) return {splitVC_};
        return {};
    }
    std::string className() const override { return "DLFPhotosPickerViewController"; }

private:
    // Makes the picker the delegate of the albums or grid screen at the root of each container.
    void adoptRoots(const std::vector<std::shared_ptr<platform::ui::ViewController>>& containers);
    bool multipleSelections_ = true;
    std::shared_ptr<platform::ui::SplitViewController> splitVC_;
    // Weak, so that an owner that holds the picker and is also its delegate does not form a cycle.
    // Each call locks it first and is skipped once the delegate is gone.
    std::weak_ptr<DLFPhotosPickerViewControllerDelegate> delegate_;
};
