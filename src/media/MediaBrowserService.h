// MediaBrowserService.h — what the media library gives the document browser: the picture viewer
// for a picture opened from a folder, the player for a song and the movie player for a movie.
// Registered at start-up (BrowserServices::setMedia); making it also lets the picture viewer
// play its videos in the player (ImageViewScrollController::setVideoPlayerOpener).
#pragma once
#include "browser/BrowserServices.h"

class MediaBrowserService : public IBrowserMediaService {
public:
    MediaBrowserService();
    // The picture viewer's video player: the player over `viewer` on the one file.
    static void registerVideoPlayer();

    // The viewer on the request's pictures, starting at its current item, with a Cancel button
    // (the browser presents it in a navigation stack).
    std::shared_ptr<platform::ui::ViewController> createPictureViewer(const PictureViewerRequest& request) override;
    bool isPictureViewer(const platform::ui::ViewController& screen) const override;
    // The full-screen movie player, going on with the following entries of `files`.
    std::shared_ptr<platform::ui::ViewController> createMoviePlayer(const std::vector<std::string>& files,
                                                                    const std::string& path) override;
    // The audio and video player with `files` as its play list.
    std::shared_ptr<platform::ui::ViewController> createMusicPlayer(const std::vector<std::string>& files,
                                                                    const std::string& path) override;
};
