// AlbumListing.h — the reading of a local album for its grid, and the making of its missing
// thumbnails: what the album grid's model (AlbumGridModel) does off the main thread. No screen.
// Thread-safe (functions of their arguments and the thumbnail cache).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"

class AlbumListing {
public:
    AlbumListing() = delete;

    // One entry of a listing.
    struct Item {
        std::string path;
        bool isDirectory = false;
    };
    // The orders of the album's pictures and videos.
    enum class Order { Name, Date, Size };
    // What a listing reads: the folder, the order and its direction. A listing is applied only while
    // its generation is the newest asked for.
    struct Request {
        uint64_t generation = 0;
        std::string folder;
        Order order = Order::Name;
        bool asc = true;
        bool headFirst = false;  // the first batch is wanted ahead of the rest (nothing shows yet)
    };
    // The count of items a first batch holds: enough for the first screen of the largest screen.
    static constexpr size_t kFirstBatch = 256;

    // Sub-folders (by path, capitals first), then the album's pictures and videos in the requested
    // order. An unreadable folder lists nothing. With `head`, a listing longer than kFirstBatch hands
    // its first kFirstBatch items to `head` before the rest is sorted.
    static std::vector<Item> list(const Request& request, const std::function<void(std::vector<Item>)>& head = {});

    // Whether the album counts `path` as a video.
    static bool isVideo(const std::string& path);
    // Whether a file of that name is a picture or video an album shows (its extension, any case).
    static bool isAlbumMedia(const std::string& name);
    // Which of `pictures` have no thumbnail yet (or an empty one, what a power cut can leave of one
    // being written): their indexes, in order. Stops, answering what it found so far, once
    // `cancelled` says so.
    static std::vector<size_t> missingThumbnails(const std::vector<std::string>& pictures,
                                                 const std::function<bool()>& cancelled);
    // Makes the thumbnail and screen preview of `path` into the cache and answers the thumbnail; none
    // for a file of 0 bytes or one that cannot be read.
    static platform::Image makeThumbnail(const std::string& path);
    // The workers of a grid's thumbnail pool.
    static size_t thumbnailWorkers();
};
