// View.h — a rectangle of the screen with its subviews: the node of the headless view tree.
//
// Nothing is drawn. A view keeps what the user would see (frame, visibility, colours, texts in the
// subclasses) and describes itself as text, one line per visible view, so that tests and the
// console can read a screen. All calls on the main thread.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/views/ImageRef.h"

namespace platform::ui {

class GestureRecognizer;
class ViewController;
class Window;

// Which of a view's edges and sizes follow its superview's size.
enum AutoresizingMask : uint32_t {
    AutoresizingNone = 0,
    FlexibleLeftMargin = 1 << 0,
    FlexibleWidth = 1 << 1,
    FlexibleRightMargin = 1 << 2,
    FlexibleTopMargin = 1 << 3,
    FlexibleHeight = 1 << 4,
    FlexibleBottomMargin = 1 << 5,
    FlexibleAll = 0x3f,
};

// What a view is to the user beyond its kind, for those who find views as a user does (the
// driver): a tile of a grid is known by the name under it, or by the name its screen line shows.
enum class ViewRole { None, GridTile };

class View : public std::enable_shared_from_this<View> {
public:
    View() = default;
    explicit View(Rect frame) : frame_(frame) {}
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    static std::shared_ptr<View> create(Rect frame = {}) { return std::make_shared<View>(frame); }

    // The frame in the superview's coordinates; changing its size resizes the subviews by their
    // autoresizing masks and asks for a new layout.
    const Rect& frame() const { return frame_; }
    virtual void setFrame(const Rect& frame);
    // The view's own coordinates: origin is the scrolled offset (zero except in scroll views).
    Rect bounds() const { return {boundsOrigin_, frame_.size}; }
    Point center() const { return {frame_.midX(), frame_.midY()}; }
    void setCenter(Point c);

    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    double alpha() const { return alpha_; }
    void setAlpha(double alpha) { alpha_ = alpha; }
    const Color& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const Color& c) { backgroundColor_ = c; }
    // A picture repeated over the whole background, above the background colour; none: the colour.
    const ImageRef& backgroundPatternImage() const { return backgroundPattern_; }
    void setBackgroundPatternImage(ImageRef image) { backgroundPattern_ = std::move(image); }
    int64_t tag() const { return tag_; }
    void setTag(int64_t tag) { tag_ = tag; }
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r) { cornerRadius_ = r; }
    double borderWidth() const { return borderWidth_; }
    const Color& borderColor() const { return borderColor_; }
    void setBorder(double width, const Color& color) { borderWidth_ = width, borderColor_ = color; }
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips) { clipsToBounds_ = clips; }
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool on) { userInteractionEnabled_ = on; }
    uint32_t autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(uint32_t mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }
    int64_t contentMode() const { return contentMode_; }
    void setContentMode(int64_t mode) { contentMode_ = mode; }

    // The tree. Adding a view that has a superview moves it; adding it again brings it to the front.
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    std::shared_ptr<View> superview() const { return superview_.lock(); }
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, size_t index);
    void insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    bool isDescendantOfView(const View* view) const;
    // This view or the first descendant (depth first, in subview order) with `tag`.
    std::shared_ptr<View> viewWithTag(int64_t tag);
    // The window the view is in, if any.
    std::shared_ptr<Window> window() const;
    // The screen whose own view this is (set when the screen loads it); none for other views.
    std::shared_ptr<ViewController> viewController() const { return viewController_.lock(); }
    void setViewController(std::weak_ptr<ViewController> vc) { viewController_ = std::move(vc); }

    // The deepest visible, touchable view under `point` (in this view's coordinates), front first.
    virtual std::shared_ptr<View> hitTest(Point point);
    virtual bool pointInside(Point point) const { return bounds().contains(point); }
    // A finger lifted inside this view after going down in it, with no gesture taking the touch:
    // controls send their actions, cells select their rows. Answers whether the view handled it
    // (otherwise the window asks the superview).
    virtual bool touchUpInside() { return false; }
    // The same tap with the point where the finger lifted (this view's coordinates), for views
    // whose parts answer differently (a segmented control); the default is touchUpInside.
    virtual bool tapAt(Point point) {
        (void)point;
        return touchUpInside();
    }
    // A finger that went down in this view and moves: a view that follows it (a slider's thumb, a
    // picker's wheel) answers true to touchBegan and then hears every move and the lift, wherever
    // the finger goes (points in this view's coordinates); a touch that moved is then no tap.
    virtual bool touchBegan(Point point) {
        (void)point;
        return false;
    }
    virtual void touchMoved(Point point) { (void)point; }
    virtual void touchEnded(Point point) { (void)point; }
    // A point of this view in window coordinates, and back.
    Point convertToWindow(Point point) const;
    Point convertFromWindow(Point point) const;
    // Visible on screen: this view and every superview not hidden and not transparent.
    bool isVisibleOnScreen() const;

    // The keyboard focus: at most one view of the process holds it.
    virtual bool canBecomeFirstResponder() const { return false; }
    // Takes the focus from the current holder (which resigns first); false when it cannot.
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    static std::shared_ptr<View> currentFirstResponder();

    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestures_; }

    // Layout: setNeedsLayout marks the view; layoutIfNeeded runs layoutSubviews of the marked views
    // of this subtree (the window does it before it is read or touched), and of the views that lay
    // out on every pass (the bars, which follow their screens' items).
    void setNeedsLayout() { needsLayout_ = true; }
    bool needsLayout() const { return needsLayout_; }
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    // The size the view wants within `size`; a plain view keeps its own.
    virtual Size sizeThatFits(Size size) const;
    void sizeToFit();

    // The view's kind as the screen dump names it.
    virtual std::string className() const { return "View"; }
    virtual ViewRole role() const { return ViewRole::None; }
    // One line of what the user sees of this view alone ("Label \"Hello\""); empty lines are left
    // out of the dump but the subviews still appear.
    virtual std::string describeSelf() const;
    // This view and its visible subviews, indented by depth.
    virtual void describe(std::string& out, int indent) const;
    std::string description() const;

protected:
    // Called after the view got a new superview (or none).
    virtual void didMoveToSuperview() {}
    // Called after a subview was added, moved in front or behind (not after a removal).
    virtual void subviewsDidChangeOrder() {}
    // Reorders the subviews by `rank`, lowest at the back; equal ranks keep their order.
    void stableSortSubviews(const std::function<double(const View&)>& rank);
    // Whether layoutSubviews runs on every layout pass, marked or not. Such a view must make its
    // layout idempotent (it runs whenever the window is read or touched).
    virtual bool laysOutEveryPass() const { return false; }
    // Describes the visible subviews one level deeper.
    void describeSubviews(std::string& out, int indent) const;
    Point boundsOrigin_{};

private:
    void resizeSubviews(Size oldSize);
    void detachFromParent();

    Rect frame_{};
    bool hidden_ = false;
    double alpha_ = 1.0;
    Color backgroundColor_ = Color::clearColor();
    ImageRef backgroundPattern_;
    int64_t tag_ = 0;
    bool opaque_ = true;
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    Color borderColor_ = Color::blackColor();
    bool clipsToBounds_ = false;
    bool userInteractionEnabled_ = true;
    uint32_t autoresizingMask_ = AutoresizingNone;
    bool autoresizesSubviews_ = true;
    int64_t contentMode_ = 0;
    bool needsLayout_ = true;
    std::vector<std::shared_ptr<View>> subviews_;
    std::weak_ptr<View> superview_;
    std::vector<std::shared_ptr<GestureRecognizer>> gestures_;
    std::weak_ptr<ViewController> viewController_;
};

}  // namespace platform::ui
