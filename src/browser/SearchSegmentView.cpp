/*
 * Stacks a segmented control under an optional search bar and, on the phone, gives the last
 * segment a width of its own. create runs build straight after construction, and layoutSubviews
 * relies on that because it uses segment_ without a check.
 */
#include "browser/SearchSegmentView.h"

#include "Common/Utils/resources/BundleUtil.h"
#include "platform/foundation/Device.h"
#include "platform/ui/controllers/Application.h"

namespace ui = platform::ui;

namespace {

bool isPhone() { return platform::Device::idiom() == platform::UserInterfaceIdiom::Phone; }

}  // namespace

SearchSegmentView::SearchSegmentView(platform::Rect frame, bool) : View(frame) {}

void SearchSegmentView::build(bool isSearch) {
    const platform::Rect frame = this->frame();
    double top = 0;
    if (isSearch) {
        searchBar_ = ui::SearchBar::create({0, 0, frame.width(), kSearchBarHeight});
        searchBar_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight | ui::FlexibleTopMargin);
        addSubview(searchBar_);
        // The segment takes what is left: in a frame 88 high it starts at y = 44 and is 44 high,
        // and without search it starts at 0 with the full height.
        top = kSearchBarHeight;
    }
    segment_ = ui::SegmentedControl::create({BasicLocalizedString("Name"), BasicLocalizedString("Date"),
                                             BasicLocalizedString("Type"), BasicLocalizedString("Size")},
                                            {0, top, frame.width(), frame.height() - top});
    segment_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight | ui::FlexibleTopMargin);
    // Index 3 is "Size". This starting width is the portrait one; layoutSubviews sets it again by
    // orientation.
    if (isPhone()) segment_->setWidthForSegmentAtIndex(getLastSize(), 3);
    addSubview(segment_);
}

std::shared_ptr<SearchSegmentView> SearchSegmentView::create(platform::Rect frame, bool isSearch) {
    auto view = std::make_shared<SearchSegmentView>(frame, isSearch);
    view->build(isSearch);
    return view;
}

void SearchSegmentView::layoutSubviews() {
    if (!isPhone()) return;  // the pad keeps equal widths
    const bool portrait = !ui::isLandscape(ui::Application::shared().statusBarOrientation());
    // A width of 320 in portrait gives 80 + 20 = 100; 480 in landscape gives 120.
    segment_->setWidthForSegmentAtIndex(frame().width() / 4 + (portrait ? 20 : 0), 3);
}
