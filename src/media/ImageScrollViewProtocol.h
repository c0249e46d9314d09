// ImageScrollViewProtocol.h — what a viewer page asks of the screen that holds it.
//
// getFullItem, isVideo, isSystem and CreateImageByIndex are thread-safe: a page reads its picture
// on the viewer's worker thread. Everything else is main thread only.
#pragma once
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "media/ImageViewerItem.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace platform::ui {
class ViewController;
}

// "No entry": a page that shows nothing, a slide-show page not yet placed.
inline constexpr uint64_t kNoImageIndex = std::numeric_limits<uint64_t>::max();

class IUMoviePlayer;

class ImageScrollViewProtocol {
public:
    virtual ~ImageScrollViewProtocol() = default;

    // ---- Thread-safe ----
    // The entry at `index`; none past the end.
    virtual std::optional<ImageViewerItem> getFullItem(uint64_t index) const = 0;
    virtual bool isVideo(uint64_t index) const = 0;
    virtual bool isSystem() const = 0;
    // A library entry's picture fitted into the screen; null for files and unreadable items.
    virtual platform::Image CreateImageByIndex(uint64_t index) const = 0;

    // ---- Main thread ----
    virtual platform::Size currentScreen() const = 0;
    // "3 of 10 - name.jpg": how the screen text names the entry.
    virtual std::string captionForIndex(uint64_t index) const = 0;
    // The file of the entry to play or print; none when it has none.
    virtual std::optional<std::string> getItemURL(uint64_t index) const = 0;
    virtual bool isAutoPlay() const = 0;
    virtual void startAutoPlay() = 0;
    virtual void showHoverView() = 0;
    virtual void pausePhoto() = 0;
    // Opens the movie player on `path` over the viewer, reporting its end to `delegate`.
    virtual void playVideoFile(const std::string& path, std::weak_ptr<IUMoviePlayer> delegate) = 0;
    // The busy overlay and its progress (a library video being exported).
    virtual void startAnimating(const std::string& title, bool isProgress) = 0;
    virtual void stopAnimating() = 0;
    virtual void setProgressTotal(float total) = 0;
    virtual void setProgress(float value) = 0;
};
