// Popover.h — a small panel with a title and a list of entries, shown over the window at a point
// (the path list of a listing's title). A tap on an entry reports its position; a tap anywhere
// else dismisses it. While it is up it covers the window, so nothing under it can be touched.
// All calls on the main thread.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/views/Button.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/views/View.h"

namespace platform::ui {

class Popover;
class Window;

class PopoverDelegate {
public:
    virtual ~PopoverDelegate() = default;
    // The user tapped entry `index`; the popover stays up (the delegate dismisses it).
    virtual void popoverDidSelectEntry(Popover&, int64_t index) { (void)index; }
    // The user dismissed it by tapping outside the panel.
    virtual void popoverDidDismiss(Popover&) {}
};

class Popover : public View {
public:
    static constexpr double kEntryHeight = 44;
    static constexpr double kPanelWidth = 320;

    Popover(std::string title, std::vector<std::string> entries);
    static std::shared_ptr<Popover> create(std::string title, std::vector<std::string> entries);

    const std::string& title() const { return title_; }
    const std::vector<std::string>& entries() const { return entries_; }
    void setDelegate(std::weak_ptr<PopoverDelegate> d) { delegate_ = std::move(d); }
    // The panel that holds the title and the entry buttons (tagged with their positions).
    const std::shared_ptr<View>& panel() const { return panel_; }

    // Covers `window` and shows the panel with its top left corner at `point` (window
    // coordinates), moved inside the window where needed.
    void presentFromPoint(Point point, Window& window);
    bool isPopoverVisible() const { return superview() != nullptr; }
    // Removes it from the window; no delegate call.
    void dismissPopoverAnimated(bool animated);

    // A tap outside the panel.
    bool touchUpInside() override;
    std::string className() const override { return "Popover"; }
    std::string describeSelf() const override { return "Popover \"" + title_ + "\""; }

private:
    void build();  // once owned: subviews need their superview's shared owner

    std::string title_;
    std::vector<std::string> entries_;
    std::weak_ptr<PopoverDelegate> delegate_;
    std::shared_ptr<View> panel_;
};

}  // namespace platform::ui
