/*
 * Turns the scroll view's delegate calls into endScroll on the custom delegate, through a small
 * forwarder object the web view owns.
 */
#include "viewers/CustomWebView.h"

namespace ui = platform::ui;

class CustomWebView::ScrollForwarder : public ui::ScrollViewDelegate {
public:
    explicit ScrollForwarder(CustomWebView* owner) : owner_(owner) {}
    void scrollViewDidScroll(ui::ScrollView&) override {
        if (owner_) owner_->scrollViewDidScroll();
    }
    CustomWebView* owner_;
};

CustomWebView::CustomWebView(platform::Rect frame)
    : WebView(frame), forwarder_(std::make_shared<ScrollForwarder>(this)) {
    scrollView()->setDelegate(forwarder_);
}

std::shared_ptr<CustomWebView> CustomWebView::create(platform::Rect frame) {
    auto view = std::make_shared<CustomWebView>(frame);
    view->didMoveToSuperview();
    return view;
}

CustomWebView::~CustomWebView() {
    // The scroll view was handed the forwarder too; with the owner cleared, a late report does
    // nothing instead of reaching a destroyed view.
    forwarder_->owner_ = nullptr;
    customDelegate_.reset();
}

void CustomWebView::scrollViewDidScroll() {
    if (auto d = customDelegate()) d->endScroll(*this);
}
