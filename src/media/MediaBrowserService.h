// MediaBrowserService.h — what the media library gives the document browser: the picture viewer
// for a picture opened from a folder. Registered at start-up (BrowserServices::setMedia).
#pragma once
#include "browser/BrowserServices.h"

class MediaBrowserService : public IBrowserMediaService {
public:
    // The viewer on the request's pictures, starting at its current item, with a Cancel button
    // (the browser presents it in a navigation stack).
    std::shared_ptr<platform::ui::ViewController> createPictureViewer(const PictureViewerRequest& request) override;
    bool isPictureViewer(const platform::ui::ViewController& screen) const override;
};
