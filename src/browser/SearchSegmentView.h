// SearchSegmentView.h — the header of every listing: an optional search bar above the segmented
// control that picks the display type ("Name", "Date", "Type", "Size"; segment index = display
// type). Main thread only.
#pragma once
#include <memory>

#include "platform/ui/views/SearchBar.h"
#include "platform/ui/views/SegmentedControl.h"
#include "platform/ui/views/View.h"

class SearchSegmentView : public platform::ui::View {
public:
    static constexpr double kSearchBarHeight = 44;

    // With `isSearch`, a search bar 44 points high at the top and the segment below it; else the
    // segment fills the frame.
    static std::shared_ptr<SearchSegmentView> create(platform::Rect frame, bool isSearch);
    SearchSegmentView(platform::Rect frame, bool isSearch);

    // None when made without search.
    const std::shared_ptr<platform::ui::SearchBar>& searchBar() const { return searchBar_; }
    const std::shared_ptr<platform::ui::SegmentedControl>& segment() const { return segment_; }
    void setSegmentVisibility(bool hidden) { segment_->setHidden(hidden); }
    // A quarter of the width plus 20 points: the "Size" segment on the phone in portrait.
    double getLastSize() const { return frame().width() / 4 + 20; }

    void layoutSubviews() override;
    std::string className() const override { return "SearchSegmentView"; }

private:
    void build(bool isSearch);  // once owned: subviews need their superview's shared owner

    std::shared_ptr<platform::ui::SearchBar> searchBar_;
    std::shared_ptr<platform::ui::SegmentedControl> segment_;
};
