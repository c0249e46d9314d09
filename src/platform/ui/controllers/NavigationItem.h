// NavigationItem.h — what a screen shows in the navigation bar while it is on top: title or title
// view, prompt, and the bar items on each side. Main thread only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/views/View.h"

namespace platform::ui {

// Plain storage: a setter only replaces the stored value and tells nobody, so a bar that is
// already drawn shows a change only after its owner reads the item again. The left and right sides
// are lists whose front entry doubles as the single item.
class NavigationItem {
public:
    using Items = std::vector<std::shared_ptr<BarButtonItem>>;

    const std::string& title() const { return title_; }
    void setTitle(std::string t) { title_ = std::move(t); }
    const std::shared_ptr<View>& titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<View> v) { titleView_ = std::move(v); }
    const std::string& prompt() const { return prompt_; }
    void setPrompt(std::string p) { prompt_ = std::move(p); }

    std::shared_ptr<BarButtonItem> leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
    // Replaces the whole side, not just its front: with [A, B] stored, setting C leaves [C], and
    // null leaves the side empty. The parameter holds its own reference, so clearing the list
    // first cannot release an item that is being set again.
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false) {
        (void)animated;
        left_.clear();
        if (item) left_.push_back(std::move(item));
    }
    const Items& leftBarButtonItems() const { return left_; }
    // Takes the list as given. Null entries are not dropped as in the single setter, so callers
    // pass only real items.
    void setLeftBarButtonItems(Items items) { left_ = std::move(items); }
    std::shared_ptr<BarButtonItem> rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false) {
        (void)animated;
        right_.clear();
        if (item) right_.push_back(std::move(item));
    }
    const Items& rightBarButtonItems() const { return right_; }
    void setRightBarButtonItems(Items items) { right_ = std::move(items); }
    const std::shared_ptr<BarButtonItem>& backBarButtonItem() const { return back_; }
    // Kept apart from the left items: setting it leaves leftBarButtonItem() unchanged.
    void setBackBarButtonItem(std::shared_ptr<BarButtonItem> item) { back_ = std::move(item); }
    bool hidesBackButton() const { return hidesBack_; }
    void setHidesBackButton(bool on) { hidesBack_ = on; }

private:
    std::string title_;
    std::shared_ptr<View> titleView_;
    std::string prompt_;
    Items left_;
    Items right_;
    std::shared_ptr<BarButtonItem> back_;
    bool hidesBack_ = false;
};

}  // namespace platform::ui
