// PageScrollView.h — the strip of numbered page buttons under the PDF viewer: a touch on a
// button jumps to its page at once (on touch-down); a drag that starts on a button scrolls the
// strip. On screen it shows the buttons in sight on one line, the current page in brackets.
//
// A button is made only for a page in sight or within a strip's width of it, as the strip scrolls
// there, and goes once it is further: a document of a million pages costs a few dozen buttons, not
// a million, whatever page is shown.
//
// Main thread only.
#pragma once
#include <map>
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
    // The strip of `pageCount` pages, one button each (tag 20000 + index, titled with the page
    // number, at 54 x index), made for the pages in sight.
    void createButtons(int64_t pageCount);
    // The button of page `index`, made now when it was not; none outside the document.
    std::shared_ptr<platform::ui::Button> buttonForIndex(int64_t index);
    // Where the button of page `index` lies in the strip's content.
    static platform::Rect buttonFrame(int64_t index);
    // The strip's pages, a button each when in sight.
    int64_t buttonCount() const { return pageCount_; }
    // The buttons that exist now.
    size_t madeButtonCount() const { return buttons_.size(); }
    // The page whose button is lit (light grey); every other button is black.
    void setCurrentPage(int64_t index);

    // The touched view is a button: its page is asked for at once. Always lets the touch begin.
    bool touchesShouldBegin(platform::ui::View& view);
    // A drag that starts on a button scrolls the strip.
    bool touchesShouldCancelInContentView(platform::ui::View& view) const;

    // Makes the buttons of the pages in sight (and within a strip's width of it) and lets go of the
    // others.
    void layoutSubviews() override;
    std::string className() const override { return "PageScrollView"; }
    void describe(std::string& out, int indent) const override;

private:
    std::shared_ptr<platform::ui::Button> makeButton(int64_t index);

    std::weak_ptr<IPageScrollView> delegate_;
    int64_t pageCount_ = 0;
    int64_t currentPage_ = 0;
    std::map<int64_t, std::shared_ptr<platform::ui::Button>> buttons_;  // by page index
};
