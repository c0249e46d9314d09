// ImageManager.h — pictures, data and video files of library assets, as the platform hands them
// out: answered on a thread of its own, or inline with the synchronous option. An asynchronous
// request runs on a job of the manager's; cancelling it sets that thread's cancelled flag, and its
// handler then gets no picture and "PHImageCancelledKey" in the information. The manager ends its
// requests before it goes. Thread-safe.
//
// Without authorization every request answers nothing (null picture, no data, no file).
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/JobOwner.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/photos/values/Asset.h"

namespace platform::photos {

enum class ContentMode : int { AspectFit = 0, AspectFill = 1 };

struct ImageRequestOptions {
    bool synchronous = false;
    bool networkAccessAllowed = false;  // every asset is on the device here
    int deliveryMode = 0;               // opportunistic (0), high quality (1), fast (2): one answer each
    int resizeMode = 0;
    int version = 0;  // current (0) or unadjusted: there are no edits here
};

// The target size that asks for the asset's full size.
inline constexpr Size kImageManagerMaximumSize{-1, -1};

class ImageManager {
public:
    using RequestID = int32_t;
    using ImageHandler = std::function<void(const Image& image, const Value& info)>;
    using DataHandler =
        std::function<void(const std::vector<uint8_t>& data, const std::string& filename, const Value& info)>;
    using VideoHandler = std::function<void(const std::string& path, const Value& info)>;

    static ImageManager& defaultManager();

    // The asset's picture (a video's poster frame) fitted into (AspectFit) or covering (AspectFill,
    // not cut) the target size in pixels, never enlarged; the full picture for the maximum size.
    RequestID requestImage(const Asset& asset, Size targetSize, ContentMode contentMode,
                           const ImageRequestOptions& options, ImageHandler handler);
    // The bytes of a picture's original file; none for a video.
    RequestID requestImageData(const Asset& asset, const ImageRequestOptions& options, DataHandler handler);
    // The path of a video's original file, on a thread of the platform; "" for a picture. The
    // handler may read the file, never change it.
    RequestID requestVideoFile(const Asset& asset, VideoHandler handler);
    // Cancels a request still running; its handler hears of the cancel.
    void cancelImageRequest(RequestID id);

    // The rendering itself, on the calling thread; null when nothing can be read.
    static Image renderImage(const Asset& asset, Size targetSize, ContentMode contentMode);

private:
    RequestID start(std::function<void(bool cancelled)> work);
    Mutex mutex_;
    std::map<RequestID, std::weak_ptr<Thread>> running_ PZ_GUARDED_BY(mutex_);
    RequestID next_ PZ_GUARDED_BY(mutex_) = 1;
    JobOwner jobs_{"PhotoImageRequest"};  // last: ends the requests before the rest goes
};

}  // namespace platform::photos
