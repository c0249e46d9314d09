/*
 * Builds the viewer and player screens that the document browser opens, and hands them back as
 * plain view controllers so that the browser needs no media types. Constructing the service also
 * installs the picture viewer's static video opener, which must be in place before a viewer plays
 * a video.
 */
#include "media/MediaBrowserService.h"

#include "media/ImageViewScrollController.h"
#include "media/UMoviePlayController.h"
#include "media/UMoviePlayer.h"
#include "media/ViewUtil.h"

MediaBrowserService::MediaBrowserService() { registerVideoPlayer(); }

void MediaBrowserService::registerVideoPlayer() {
    ImageViewScrollController::setVideoPlayerOpener(
        [](ImageViewScrollController& viewer, const std::string& path, std::weak_ptr<IUMoviePlayer> delegate) {
            // The play list holds just this one path, so the player has no following entry to go
            // on to.
            ViewUtil::openMediaController(path, {path}, viewer, std::move(delegate));
            return true;
        });
}

std::shared_ptr<platform::ui::ViewController> MediaBrowserService::createPictureViewer(
    const PictureViewerRequest& request) {
    auto viewer = ImageViewScrollController::instance();
    viewer->setIsCanCanceled(true);
    viewer->setDisplayType(request.displayType);
    viewer->setCurrentItem(ImageViewerItem::file(request.currentItem));
    std::vector<ImageViewerItem> items;
    items.reserve(request.items.size());
    // Made by path like the current item above: two such entries are the same only when their path
    // strings match exactly.
    for (const auto& path : request.items) items.push_back(ImageViewerItem::file(path));
    viewer->setElcAssets(std::move(items));
    return viewer;
}

bool MediaBrowserService::isPictureViewer(const platform::ui::ViewController& screen) const {
    // Casting the address gives null for another kind of screen, where a reference cast would
    // throw.
    return dynamic_cast<const ImageViewScrollController*>(&screen) != nullptr;
}

std::shared_ptr<platform::ui::ViewController> MediaBrowserService::createMoviePlayer(
    const std::vector<std::string>& files, const std::string& path) {
    return UMoviePlayController::instanceWithFiles(files, path);
}

std::shared_ptr<platform::ui::ViewController> MediaBrowserService::createMusicPlayer(
    const std::vector<std::string>& files, const std::string& path) {
    return UMoviePlayer::instanceWithFiles(files, path);
}
