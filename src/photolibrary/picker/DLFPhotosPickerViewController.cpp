/*
 * Builds the picker's two sides, each in its own navigation container inside a split view, and
 * makes the picker the delegate of both root screens. create() wires up the split view, and
 * viewDidLoad() then shows it, clears the shared selection and adopts the roots. When the split
 * view shows or collapses a screen, its roots are adopted again. What the user does in the albums
 * or the grid comes back through the delegate methods at the end and goes on to the picker's own
 * delegate, if it is still alive.
 */
#include "photolibrary/picker/DLFPhotosPickerViewController.h"

#include "photolibrary/picker/DLFPhotosLibrary.h"
#include "photolibrary/picker/DLFPhotosSelectionManager.h"
#include "platform/ui/controllers/NavigationController.h"

namespace ui = platform::ui;

std::shared_ptr<DLFPhotosPickerViewController> DLFPhotosPickerViewController::create() {
    auto picker = std::make_shared<DLFPhotosPickerViewController>();
    picker->splitVC_ = ui::SplitViewController::create();
    // The split view's delegate is the picker itself, which needs an owning pointer to it; that is
    // why this happens here and not in a constructor.
    picker->splitVC_->setDelegate(std::static_pointer_cast<ui::SplitViewControllerDelegate>(picker));
    auto master = DLFMasterViewController::create();
    auto grid = DLFDetailViewController::create(std::make_shared<DLFAssetsLayout>());
    // The order matters: masterViewController() looks for the albums in the first container. The
    // roots get their delegate later, in viewDidLoad().
    picker->splitVC_->setViewControllers(
        {ui::NavigationController::create(master), ui::NavigationController::create(grid)});
    return picker;
}

// Goes by the child list, so it gives null until viewDidLoad() has added the split view, while
// splitVC() already has it after create().
std::shared_ptr<ui::SplitViewController> DLFPhotosPickerViewController::splitViewController() const {
    const auto& children = childViewControllers();
    return children.empty() ? nullptr : std::dynamic_pointer_cast<ui::SplitViewController>(children.front());
}

// Goes through splitVC_ and not the child list, so it works before the view is loaded. A missing
// container, an empty stack or a root of another type each give null.
std::shared_ptr<DLFMasterViewController> DLFPhotosPickerViewController::masterViewController() const {
    if (!splitVC_ || splitVC_->viewControllers().empty()) return nullptr;
    auto nav = std::dynamic_pointer_cast<ui::NavigationController>(splitVC_->viewControllers().front());
    return nav && !nav->viewControllers().empty()
               ? std::dynamic_pointer_cast<DLFMasterViewController>(nav->viewControllers().front())
               : nullptr;
}

void DLFPhotosPickerViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    addChildViewController(splitVC_);
    splitVC_->view()->setFrame(view()->bounds());
    splitVC_->view()->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    view()->addSubview(splitVC_->view());
    // The selection lives in a shared instance that outlasts any picker, so without this a new
    // picker would open with the choices of the one before.
    DLFPhotosSelectionManager::sharedManager().removeAllAssets();
    splitVC_->setPreferredDisplayMode(ui::SplitViewControllerDisplayMode::AllVisible);
    DLFPhotosLibrary::sharedLibrary().startObserving();
    const auto& containers = splitVC_->viewControllers();
    // With two containers both roots are adopted; with any other number above zero, just the last
    // one's.
    if (containers.size() == 2) {
        adoptRoots(containers);
    } else if (!containers.empty()) {
        adoptRoots({containers.back()});
    }
}

void DLFPhotosPickerViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    DLFPhotosLibrary::sharedLibrary().stopObserving();
}

void DLFPhotosPickerViewController::adoptRoots(const std::vector<std::shared_ptr<ui::ViewController>>& containers) {
    auto self = std::static_pointer_cast<DLFPhotosPickerViewController>(shared_from_this());
    for (const auto& c : containers) {
        auto nav = std::dynamic_pointer_cast<ui::NavigationController>(c);
        // Takes a navigation container or a bare screen: for a container with screens the root is
        // the first of its stack, otherwise the controller itself is tried. A root that is neither
        // the albums nor a grid is left alone, so adopting the same screen twice does no harm.
        std::shared_ptr<ui::ViewController> root =
            nav && !nav->viewControllers().empty() ? nav->viewControllers().front() : c;
        if (auto master = std::dynamic_pointer_cast<DLFMasterViewController>(root)) master->setDelegate(self);
        if (auto grid = std::dynamic_pointer_cast<DLFDetailViewController>(root)) grid->setDelegate(self);
    }
}

bool DLFPhotosPickerViewController::showDetailViewController(ui::SplitViewController&,
                                                             const std::shared_ptr<ui::ViewController>& screen,
                                                             ui::ViewController*) {
    // A grid that comes in here may be new, and without the picker as its delegate its taps would
    // go nowhere.
    adoptRoots({screen});
    return false;  // the split view shows it
}

bool DLFPhotosPickerViewController::collapseSecondaryViewController(ui::SplitViewController&,
                                                                    ui::ViewController& secondary,
                                                                    ui::ViewController& primary) {
    // Both sides are adopted again before they are merged. As above, false leaves the work itself
    // to the split view.
    adoptRoots({secondary.shared_from_this(), primary.shared_from_this()});
    return false;
}

void DLFPhotosPickerViewController::masterViewControllerDidTapCancelButton(DLFMasterViewController&) {
    // The delegate may drop the last reference to the picker while it handles the call; `keep`
    // holds the picker until the call returns. The two selection methods below do the same.
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->photosPickerDidCancel(*this);
}

void DLFPhotosPickerViewController::detailViewControllerDidSelectPhoto(DLFDetailViewController& grid,
                                                                       const platform::photos::Asset& asset) {
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->photosPickerDidSelectPhoto(*this, grid, asset);
}

void DLFPhotosPickerViewController::detailViewControllerDidTapNextButton(
    DLFDetailViewController& grid, const std::vector<platform::photos::Asset>& assets) {
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->photosPickerDidSelectPhotos(*this, grid, assets);
}

void DLFPhotosPickerViewController::detailViewControllerConfigureCell(DLFDetailViewController& grid, DLFPhotoCell& cell,
                                                                      int64_t item,
                                                                      const platform::photos::Asset& asset) {
    if (auto d = delegate_.lock()) d->photosPickerConfigureCell(*this, grid, cell, item, asset);
}
