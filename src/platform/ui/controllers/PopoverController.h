// PopoverController.h — a screen shown in a panel that points at what the user tapped (a bar
// button, or a place in a view), as a tablet shows pickers and the sharing screen. The panel is as
// large as the screen asks (preferredContentSize, else 320 x 480) and lies under the anchor, moved
// into the window where needed. While it is up, a tap outside the panel dismisses it and tells the
// delegate; the screens behind stay visible but take no touch.
//
// The screen in the panel appears and disappears with it, and a screen that closes itself
// (ViewController::dismissViewController) while it has no presenter closes its popover.
// Main thread only.
#pragma once
#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/ui/controllers/ViewController.h"

namespace platform::ui {

class BarButtonItem;
class PopoverController;

class PopoverControllerDelegate {
public:
    virtual ~PopoverControllerDelegate() = default;
    // The user dismissed the popover by tapping outside it (not called for dismissPopoverAnimated).
    virtual void popoverControllerDidDismissPopover(PopoverController&) {}
};

class PopoverController : public std::enable_shared_from_this<PopoverController> {
public:
    static constexpr double kDefaultWidth = 320;
    static constexpr double kDefaultHeight = 480;

    static std::shared_ptr<PopoverController> create(std::shared_ptr<ViewController> content);
    ~PopoverController();

    const std::shared_ptr<ViewController>& contentViewController() const { return content_; }
    void setDelegate(std::weak_ptr<PopoverControllerDelegate> d) { delegate_ = std::move(d); }

    // Shows the panel under the item's place on its bar (the key window's bars are searched);
    // without the item on screen, at the top of the window.
    void presentFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item, bool animated);
    // Shows the panel under `rect` of `inView` (its coordinates).
    void presentFromRect(Rect rect, const std::shared_ptr<View>& inView, bool animated);
    bool isPopoverVisible() const;
    // Removes the panel; the delegate is not told.
    void dismissPopoverAnimated(bool animated);
    // Where the panel points, in window coordinates (the anchor's rectangle).
    Rect anchorRect() const { return anchor_; }

    // The popover that shows `vc` now (or a container of it); none when it is not in one.
    static std::shared_ptr<PopoverController> containing(const ViewController& vc);

private:
    void present(Rect anchorInWindow, const std::shared_ptr<class Window>& window, bool animated);
    void outsideTapped();

    std::shared_ptr<ViewController> content_;
    std::weak_ptr<PopoverControllerDelegate> delegate_;
    std::shared_ptr<View> cover_;
    Rect anchor_{};
};

}  // namespace platform::ui
