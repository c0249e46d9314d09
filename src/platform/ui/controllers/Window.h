// Window.h — the root of the view tree: holds the root screen's view below anything laid on top,
// delivers touch events to the views they hit, and keeps its subviews in three layers, back to
// front:
//   1. the screens (the root screen's view, presented screens) and any other view added;
//   2. the keyboard (showKeyboard), in front of the screens;
//   3. the alerts (Window::showAlert, done by AlertController::show);
//   4. the overlays (addOverlay): views that cover the window, such as the application lock,
//      and stay in front of everything added after them for as long as they are up.
// What a view behind an overlay cannot be touched, the driver and the console cannot reach either,
// and the screen dump leaves out whatever the frontmost covering view hides. Main thread only.
#pragma once
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/input/Event.h"
#include "platform/ui/views/View.h"

namespace platform::ui {

class AlertController;
class GestureArena;
class GestureRecognizer;
class KeyboardView;

class Window : public View {
public:
    using View::View;
    // A window covering the device's screen.
    static std::shared_ptr<Window> create();
    static std::shared_ptr<Window> create(Rect frame) { return std::make_shared<Window>(frame); }

    const std::shared_ptr<ViewController>& rootViewController() const { return root_; }
    // Puts the screen's view at the bottom of the window, sized to it; it appears once the window
    // is visible.
    void setRootViewController(std::shared_ptr<ViewController> vc);
    // Makes this the application's key window and shows the root screen.
    void makeKeyAndVisible();
    bool isKeyWindow() const;

    // ---- Overlays ----
    // Lays `view` over the window (in its own frame) as an overlay: it stays the frontmost view of
    // the window, in front of every screen, alert and view added after it, until it is removed
    // (removeFromSuperview). An overlay added later lies in front of earlier ones; adding one that
    // is already up keeps its place. The keyboard focus leaves a field the overlay now hides, so
    // that nothing typed goes behind it.
    void addOverlay(const std::shared_ptr<View>& view);
    // Whether `view` is an overlay of this window now.
    bool isOverlay(const View& view) const;

    // ---- Alerts ----
    // Shows `alert` as an AlertView in front of the screens and behind the overlays; an alert whose
    // source view lies in an overlay (a question the overlay asks itself) goes right in front of
    // that overlay. Answers the view; AlertController::show calls it.
    std::shared_ptr<View> showAlert(const std::shared_ptr<AlertController>& alert);

    // ---- Keyboard ----
    // Raises the keyboard along the bottom edge for `owner` (an editable text view that took the
    // keyboard focus) with `accessory` above its keys, or gives the keyboard that is up this owner
    // and accessory. Observers hear KeyboardView::kWillShowNotification first when it comes up or
    // changes its height. An `inputView` takes the place of the keys.
    void showKeyboard(const std::shared_ptr<View>& owner, std::shared_ptr<View> accessory,
                      std::shared_ptr<View> inputView = nullptr);
    // Lowers the keyboard when `owner` has it (any owner when null); observers hear
    // KeyboardView::kWillHideNotification first.
    void hideKeyboard(const View* owner = nullptr);
    // The keyboard while it is up.
    std::shared_ptr<KeyboardView> keyboard() const;
    // Whether `view`, in this window, lies wholly under the keyboard that is up: nobody sees it,
    // and no finger reaches it (the bars along the bottom edge).
    bool isUnderKeyboard(const View& view) const;

    // ---- What can be seen ----
    // The frontmost visible subview that hides everything behind it: it covers the whole window
    // and its background is fully opaque. None when nothing covers the window.
    std::shared_ptr<View> coveringView() const;
    // The subviews that can be seen, back to front: the covering view and those in front of it.
    std::vector<std::shared_ptr<View>> visibleSubviews() const;

    // Every touch event of the application passes here. Each finger (Touch::id) gets its
    // hit-tested view on Began, kept for its later phases. When the first finger of a sequence
    // goes down, the nearest view up from it that follows moves (touchBegan) keeps the touch: it
    // hears the moves and the lift, and no gesture sees them. Otherwise the enabled gesture
    // recognisers of the view and its superviews follow the fingers (see GestureRecognizer.h),
    // refereed by the window's GestureArena. A lone finger lifted inside its view is a tap unless a
    // gesture that cancels touches took it: the view, or the nearest superview that takes it, gets
    // it (tapAt), held back while a double tap that might still claim it is undecided.
    virtual void sendEvent(Event& event);
    // `leaving` (and all inside it) is about to be taken from its superview, as a table takes a
    // row's cell to re-use it for another row: the gestures of its views that follow fingers now
    // are cancelled (or fail), the taps of fingers that went down in it are not delivered, and a
    // view of it that follows a finger loses the touch. The gestures of the views around it go on
    // (the list's own pan keeps scrolling). View calls it.
    void viewWillLeave(const View& leaving);

    // The window's size follows the interface orientation (driver's rotate).
    void layoutSubviews() override;
    std::string className() const override { return "Window"; }

protected:
    void subviewsDidChangeOrder() override;

private:
    // The layer order of a subview: screens 0, the keyboard 0.5, alerts 1, overlays from 2 on
    // (each overlay's own alerts just in front of it).
    double layerOf(const View& view) const;

    struct TrackedTouch {
        std::weak_ptr<View> view;      // where the finger went down
        std::weak_ptr<View> follower;  // the view following its moves, if one keeps the touch
        bool moved = false;
        bool viewLeft = false;  // the view was taken out under the finger: no tap for it
        Point last{};           // where the finger is now
    };
    void finishTouch(const Touch& touch);
    std::vector<std::shared_ptr<GestureRecognizer>> recognizersFor(const std::shared_ptr<View>& view) const;
    // A tap reaches the view or the nearest superview that takes it.
    void deliverTap(const std::shared_ptr<View>& view, Point location, int tapCount);

    std::shared_ptr<ViewController> root_;
    std::map<int, TrackedTouch> touches_;  // the fingers down now, by id
    size_t mostFingers_ = 0;               // fingers down at once in the current sequence
    std::shared_ptr<GestureArena> arena_;
    std::vector<std::weak_ptr<View>> overlays_;
    std::shared_ptr<KeyboardView> keyboard_;
};

}  // namespace platform::ui
