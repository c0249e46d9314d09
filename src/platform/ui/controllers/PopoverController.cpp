/*
 * Shows a screen's view in a panel on a window-wide cover and takes it down again. The two public
 * present calls turn their anchor into window coordinates and meet in present(), which sizes and
 * places the panel and enters the controller in a process-wide list. containing() reads that list
 * to get from a screen to its popover. cover_ is set while the popover is presented and reset by
 * dismissal, and an outside tap runs that same dismissal before telling the delegate.
 */
#include "platform/ui/controllers/PopoverController.h"

#include <algorithm>
#include <vector>

#include "platform/ui/controllers/Application.h"
#include "platform/ui/controllers/BarItemView.h"
#include "platform/ui/controllers/Window.h"

namespace platform::ui {

namespace {

// The popovers up now: a screen that closes itself finds its own here.
std::vector<std::weak_ptr<PopoverController>>& visiblePopovers() {
    // Holds weak pointers, so being listed does not keep a popover alive; expired entries are
    // dropped in containing() and on dismissal.
    static std::vector<std::weak_ptr<PopoverController>> list;
    return list;
}

// The window-wide layer behind the panel: clear, so the screens behind stay in sight, but it takes
// every touch that misses the panel.
class PopoverCover : public View {
public:
    PopoverCover(Rect frame, std::function<void()> onOutsideTap)
        : View(frame), onOutsideTap_(std::move(onOutsideTap)) {}
    bool touchUpInside() override {
        if (onOutsideTap_) onOutsideTap_();
        return true;
    }
    std::string className() const override { return "Popover"; }
    std::string describeSelf() const override { return "Popover"; }

private:
    std::function<void()> onOutsideTap_;
};

// The panel keeps taps that hit nothing inside it.
class PopoverPanel : public View {
public:
    using View::View;
    bool touchUpInside() override { return true; }
    std::string describeSelf() const override { return {}; }
};

// Depth-first search that returns the first match. Items are compared by address, so two items
// with equal titles stay distinct. A hidden match is passed over, but its subviews are still
// searched.
std::shared_ptr<BarItemView> findItemView(const View& root, const BarButtonItem& item) {
    for (auto& sub : root.subviews()) {
        if (auto v = std::dynamic_pointer_cast<BarItemView>(sub); v && v->item().get() == &item && !v->isHidden())
            return v;
        if (auto found = findItemView(*sub, item)) return found;
    }
    return nullptr;
}

}  // namespace

// The shared pointer must exist before presenting, since present() and dismissal rely on
// weak_from_this and shared_from_this. The content must not be null: present() uses it unchecked.
std::shared_ptr<PopoverController> PopoverController::create(std::shared_ptr<ViewController> content) {
    auto p = std::shared_ptr<PopoverController>(new PopoverController());
    p->content_ = std::move(content);
    return p;
}

// Whoever presents has to hold the controller, because the list and the cover refer to it only
// weakly; letting go takes the cover off the window. The full dismissal cannot run here, as
// shared_from_this would throw during destruction.
PopoverController::~PopoverController() {
    if (cover_) cover_->removeFromSuperview();
}

std::shared_ptr<PopoverController> PopoverController::containing(const ViewController& vc) {
    auto& list = visiblePopovers();
    // With the expired entries gone first, lock() in the loop below yields a live controller.
    list.erase(std::remove_if(list.begin(), list.end(), [](auto& w) { return w.expired(); }), list.end());
    for (auto& w : list) {
        auto p = w.lock();
        if (p->content_.get() == &vc) return p;
        // A screen inside the content (the top of a navigation stack shown in the popover).
        for (auto up = vc.parentViewController(); up; up = up->parentViewController())
            if (up == p->content_) return p;
    }
    return nullptr;
}

void PopoverController::presentFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item, bool animated) {
    auto window = Application::shared().keyWindow();
    if (!window) return;
    // Used when the item is null or not found: an empty anchor at the middle of the top edge. In a
    // window 1024 wide, a panel 320 wide then lies at x = 512 - 160 = 352, y = 0.
    Rect anchor{window->bounds().width() / 2, 0, 0, 0};
    if (item)
        if (auto view = findItemView(*window, *item)) {
            const Point origin = view->convertToWindow({0, 0});
            anchor = {origin.x, origin.y, view->frame().width(), view->frame().height()};
        }
    present(anchor, window, animated);
}

// Without a view, `rect` is taken as window coordinates of the key window.
void PopoverController::presentFromRect(Rect rect, const std::shared_ptr<View>& inView, bool animated) {
    std::shared_ptr<Window> window = inView ? inView->window() : nullptr;
    if (!window) window = Application::shared().keyWindow();
    if (!window) return;
    Rect anchor = rect;
    if (inView) {
        const Point origin = inView->convertToWindow(rect.origin);
        anchor = {origin.x, origin.y, rect.width(), rect.height()};
    }
    present(anchor, window, animated);
}

void PopoverController::present(Rect anchor, const std::shared_ptr<Window>& window, bool animated) {
    // Presenting again moves the popover: the old cover goes and the content gets its disappear
    // call before it appears anew.
    if (isPopoverVisible()) dismissPopoverAnimated(false);
    anchor_ = anchor;
    const Rect bounds = window->bounds();
    Size size = content_->preferredContentSize();
    // One missing dimension replaces both: 400 x 0 becomes 320 x 480.
    if (size.width <= 0 || size.height <= 0) size = {kDefaultWidth, kDefaultHeight};
    // Besides fitting the panel, this keeps the upper limits of the clamps below at 0 or more, as
    // std::clamp requires.
    size.width = std::min(size.width, bounds.width());
    size.height = std::min(size.height, bounds.height());
    // Under the anchor when it fits there, else above it; always inside the window.
    double y = anchor.maxY();
    // In a window 768 high with a panel of 480, an anchor from 600 to 644 gives 1124 below, so y
    // becomes 600 - 480 = 120. An anchor from 300 to 344 fits neither way: -180 is clamped to 0
    // and the panel covers it.
    if (y + size.height > bounds.height()) y = anchor.minY() - size.height;
    y = std::clamp(y, 0.0, bounds.height() - size.height);
    const double x = std::clamp(anchor.midX() - size.width / 2, 0.0, bounds.width() - size.width);

    std::weak_ptr<PopoverController> weak = weak_from_this();
    // The controller owns the cover and the cover owns this callback, so a strong capture would be
    // a cycle.
    cover_ = std::make_shared<PopoverCover>(bounds, [weak] {
        if (auto self = weak.lock()) self->outsideTapped();
    });
    auto panel = std::make_shared<PopoverPanel>(Rect{x, y, size.width, size.height});
    panel->setBackgroundColor(Color::whiteColor());
    cover_->addSubview(panel);
    const auto& contentView = content_->view();
    contentView->setFrame({0, 0, size.width, size.height});
    panel->addSubview(contentView);
    window->addSubview(cover_);
    // Listed before the content hears that it appears, so a screen that closes itself at that
    // moment already finds its popover.
    visiblePopovers().push_back(weak_from_this());
    content_->notifyAppear(animated);
}

bool PopoverController::isPopoverVisible() const { return cover_ && cover_->superview() != nullptr; }

void PopoverController::dismissPopoverAnimated(bool animated) {
    // Makes a second dismissal, or one before any presentation, do nothing.
    if (!cover_) return;
    // The calls into the content below may release the last outside reference to this controller.
    auto keep = shared_from_this();
    // What the content presented over itself goes first.
    if (content_->presentedViewController()) content_->dismissViewController(false);
    if (content_->isAppeared()) content_->notifyDisappear(animated);
    // Frees the content's view from the old panel, so that the screen can be shown again.
    if (content_->isViewLoaded()) content_->view()->removeFromSuperview();
    cover_->removeFromSuperview();
    cover_.reset();
    auto& list = visiblePopovers();
    list.erase(
        std::remove_if(list.begin(), list.end(), [this](auto& w) { return w.expired() || w.lock().get() == this; }),
        list.end());
}

void PopoverController::outsideTapped() {
    auto keep = shared_from_this();
    dismissPopoverAnimated(true);
    // Told last, when isPopoverVisible() is already false, so the delegate may present again or
    // drop the controller.
    if (auto d = delegate_.lock()) d->popoverControllerDidDismissPopover(*this);
}

}  // namespace platform::ui
