// StandInPageDelegate.h — what a page of the picture viewer asks of its viewer, answered by a
// stand-in for the tests of the viewer's collaborators: no entries, nothing shown busy, a screen of
// 320x480. A test overrides what it follows (a video entry, the slide show's steps).
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "media/ImageScrollViewProtocol.h"

struct StandInPageDelegate : ImageScrollViewProtocol {
    std::optional<ImageViewerItem> getFullItem(uint64_t) const override { return std::nullopt; }
    bool isVideo(uint64_t) const override { return false; }
    bool isSystem() const override { return false; }
    platform::Image CreateImageByIndex(uint64_t) const override { return {}; }
    platform::Size currentScreen() const override { return {320, 480}; }
    std::string captionForIndex(uint64_t) const override { return {}; }
    std::optional<std::string> getItemURL(uint64_t) const override { return std::nullopt; }
    bool isAutoPlay() const override { return false; }
    void startAutoPlay() override {}
    void showHoverView() override {}
    void pausePhoto() override {}
    void playVideoFile(const std::string&, std::weak_ptr<IUMoviePlayer>) override {}
    void startAnimating(const std::string&, bool) override {}
    void stopAnimating() override {}
    void setProgressTotal(float) override {}
    void setProgress(float) override {}
};
