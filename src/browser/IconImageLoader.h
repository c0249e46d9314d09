// IconImageLoader.h — the thumbnail loader of one listing: makes the thumbnails of pictures one
// at a time, in the order they were asked for, on a pool of its own, with a short pause before
// each, and hands each to its delegate on the pool's thread. Every loader drops its pending work on
// "IconImageLoaderNotification" (posted when any listing leaves its navigation stack) and when it is destroyed.
//
// Thread-safe. Delegates are not owned: one that has gone gets nothing.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/JobPool.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/ui/views/IndexPath.h"

class ShowItemsIcon;

// What a loader tells; every operation is optional (the default does nothing). Called on the
// loader's thread.
class IconImageLoadDelegate {
public:
    virtual ~IconImageLoadDelegate() = default;
    // The thumbnail of `path` for the list row at `indexPath`.
    virtual void onIconImageLoadFinisehd(const std::string& path, const platform::ui::IndexPath& indexPath,
                                         const platform::Image& image) {
        (void)path, (void)indexPath, (void)image;
    }
    // The thumbnail of `path` for a grid tile.
    virtual void onIconImageLoadFinisehd(const std::string& path, const std::shared_ptr<ShowItemsIcon>& icon,
                                         const platform::Image& image) {
        (void)path, (void)icon, (void)image;
    }
    // No thumbnail could be made for `path` (`image` is null).
    virtual void onIconImageLoadNotFinisehd(const std::string& path, const platform::Image& image) {
        (void)path, (void)image;
    }
};

class IconImageLoader : public std::enable_shared_from_this<IconImageLoader> {
public:
    static constexpr const char* kCancelNotification = "IconImageLoaderNotification";
    // The pause before each file, so that a cancel takes effect before the next one starts.
    static constexpr double kPauseSeconds = 0.01;
    using ImageMaker = std::function<platform::Image(const std::string& path)>;

    // A loader listening to the cancel notification.
    static std::shared_ptr<IconImageLoader> instance();
    IconImageLoader();
    ~IconImageLoader();
    IconImageLoader(const IconImageLoader&) = delete;
    IconImageLoader& operator=(const IconImageLoader&) = delete;

    // Queues the thumbnail of `path` for a list row / for a grid tile.
    void loadImage(const std::string& path, const platform::ui::IndexPath& indexPath,
                   std::weak_ptr<IconImageLoadDelegate> delegate);
    void loadImage(const std::string& path, const std::shared_ptr<ShowItemsIcon>& icon,
                   std::weak_ptr<IconImageLoadDelegate> delegate);
    // Drops every queued load; the one being made reports nothing.
    void cancel();
    // Loads queued or running.
    size_t operationCount() const { return pool_.count(); }
    // What makes a thumbnail: the thumbnail cache (ThumbnailCache::getThumbnailImage) unless set.
    void setImageMaker(ImageMaker maker);

private:
    void add(std::string path, std::optional<platform::ui::IndexPath> indexPath, std::weak_ptr<ShowItemsIcon> icon,
             std::weak_ptr<IconImageLoadDelegate> delegate);

    mutable platform::Mutex mutex_;  // the loader's lock: cancel, and the maker
    ImageMaker maker_ PZ_GUARDED_BY(mutex_);
    platform::NotificationCenter::Token observer_ = 0;
    platform::JobPool pool_{"IconImageLoader", 1, platform::JobPool::Order::OldestFirst};  // last: ends first
};
