#include "media/MediaBrowserService.h"

#include "media/ImageViewScrollController.h"

std::shared_ptr<platform::ui::ViewController> MediaBrowserService::createPictureViewer(const PictureViewerRequest& request) {
    auto viewer = ImageViewScrollController::instance();
    viewer->setIsCanCanceled(true);
    viewer->setDisplayType(request.displayType);
    viewer->setCurrentItem(ImageViewerItem::file(request.currentItem));
    std::vector<ImageViewerItem> items;
    items.reserve(request.items.size());
    for (const auto& path : request.items) items.push_back(ImageViewerItem::file(path));
    viewer->setElcAssets(std::move(items));
    return viewer;
}

bool MediaBrowserService::isPictureViewer(const platform::ui::ViewController& screen) const {
    return dynamic_cast<const ImageViewScrollController*>(&screen) != nullptr;
}
