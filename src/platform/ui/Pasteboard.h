// Pasteboard.h — the device's general pasteboard: what another application (or this one) copied,
// as text, as a list of pictures, or as one picture. The console fills it in place of another
// application ("pasteboard text ...", "pasteboard picture FILE").
//
// A list entry is a decoded picture or the bytes of a picture file as they were copied; an
// application saving them writes a picture as a new encoding and the bytes unchanged. An empty
// text counts as no text. Every change counts up `changeCount`.
//
// Thread-safe: a worker may read and clear it while the main thread looks at it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Mutex.h"
#include "platform/graphics/Image.h"

namespace platform::ui {

class Pasteboard {
public:
    // One entry of the picture list: a picture, or picture bytes (exactly one is set).
    struct Item {
        platform::Image picture;
        std::vector<uint8_t> data;
        bool isPicture() const { return !picture.isNull(); }
        bool isData() const { return picture.isNull() && !data.empty(); }
    };

    static Pasteboard& general();

    // The text; none when there is no text or it is empty.
    std::optional<std::string> string() const;
    // Replaces the text ("" clears it).
    void setString(const std::string& text);
    bool hasStrings() const;

    // The picture list; empty when there is none.
    std::vector<Item> images() const;
    void setImages(std::vector<Item> items);
    bool hasImages() const;

    // The single picture; the null picture when there is none.
    platform::Image image() const;
    void setImage(platform::Image picture);

    // Empties the text, the picture list and the picture.
    void clear();
    uint64_t changeCount() const;

private:
    mutable Mutex mutex_;
    std::string string_ PZ_GUARDED_BY(mutex_);
    std::vector<Item> images_ PZ_GUARDED_BY(mutex_);
    platform::Image image_ PZ_GUARDED_BY(mutex_);
    uint64_t changeCount_ PZ_GUARDED_BY(mutex_) = 0;
};

}  // namespace platform::ui
