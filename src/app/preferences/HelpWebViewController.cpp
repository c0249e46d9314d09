/*
 * Fills the screen with a web view, which loads the address only if one was set before viewDidLoad
 * runs.
 */
#include "app/preferences/HelpWebViewController.h"

namespace ui = platform::ui;

void HelpWebViewController::viewDidLoad() {
    AppOtherUIViewController::viewDidLoad();
    webView_ = ui::WebView::create(view()->bounds());
    webView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    view()->addSubview(webView_);
    if (url_) webView_->loadRequest(*url_);
}
