// ViewersBrowserService.h — what the document viewers give the document browser: the web preview
// for every file no other viewer takes. Registered at start-up (BrowserServices::setViewers).
#pragma once
#include "browser/BrowserServices.h"

class ViewersBrowserService : public IBrowserViewerService {
public:
    // The web preview on the request's file, paging through its files (the browser presents it in
    // a navigation stack with a Cancel button).
    std::shared_ptr<platform::ui::ViewController> createWebPreview(const WebPreviewRequest& request) override;
};
