// ImageRef.h — what an image view or a button shows: a picture named in a bundle, or a picture
// object, with stretch caps; its size when known.
#pragma once
#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"

namespace platform {
class Image;
}

namespace platform::ui {

struct ImageRef {
    std::string name;                              // bundle picture name ("now_play.png"); may be empty
    std::shared_ptr<const platform::Image> image;  // a decoded picture, when one was given
    Size size;                                     // points; zero when unknown
    EdgeInsets capInsets;                          // stretchable picture caps

    static ImageRef named(std::string name, Size size = {}) { return {std::move(name), nullptr, size, {}}; }
    bool isEmpty() const { return name.empty() && !image; }
    // The name, or "image" for an unnamed picture object; empty when none.
    std::string label() const { return !name.empty() ? name : image ? "image" : ""; }
};

}  // namespace platform::ui
