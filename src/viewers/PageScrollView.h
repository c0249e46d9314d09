// PageScrollView.h — the strip of numbered page buttons under the PDF viewer: a touch on a
// button jumps to its page at once (on touch-down); a drag that starts on a button scrolls the
// strip. On screen it shows the buttons in sight on one line, the current page in brackets.
//
// Main thread only.
#pragma once
#include <memory>

#include "platform/ui/views/Button.h"
#include "platform/ui/views/ScrollView.h"

class IPageScrollView {
public:
    virtual ~IPageScrollView() = default;
    virtual void clickPageScrollPage(platform::ui::Button& button) = 0;
};

class PageScrollView : public platform::ui::ScrollView {
public:
    static constexpr double kButtonSide = 44;
    static constexpr double kButtonStep = 54;
    static constexpr int64_t kButtonTagBase = 20000;

    using ScrollView::ScrollView;
    static std::shared_ptr<PageScrollView> create(platform::Rect frame) {
        return std::make_shared<PageScrollView>(frame);
    }

    void setPageScrollViewDelegate(std::weak_ptr<IPageScrollView> d) { delegate_ = std::move(d); }
    // One button per page (tag 20000 + index, titled with the page number).
    void createButtons(int64_t pageCount);
    std::shared_ptr<platform::ui::Button> buttonForIndex(int64_t index) const;
    int64_t buttonCount() const { return int64_t(buttons_.size()); }

    // The touched view is a button: its page is asked for at once. Always lets the touch begin.
    bool touchesShouldBegin(platform::ui::View& view);
    // A drag that starts on a button scrolls the strip.
    bool touchesShouldCancelInContentView(platform::ui::View& view) const;

    std::string className() const override { return "PageScrollView"; }
    void describe(std::string& out, int indent) const override;

private:
    std::weak_ptr<IPageScrollView> delegate_;
    std::vector<std::shared_ptr<platform::ui::Button>> buttons_;
};
