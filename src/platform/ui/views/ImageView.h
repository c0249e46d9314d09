// ImageView.h — shows one picture. Main thread only.
#pragma once
#include "platform/ui/views/ImageRef.h"
#include "platform/ui/views/View.h"

namespace platform::ui {

class ImageView : public View {
public:
    ImageView() { setUserInteractionEnabled(false); }
    explicit ImageView(Rect frame) : View(frame) { setUserInteractionEnabled(false); }
    static std::shared_ptr<ImageView> create(Rect frame = {}) { return std::make_shared<ImageView>(frame); }

    const ImageRef& image() const { return image_; }
    void setImage(ImageRef image) { image_ = std::move(image); }
    bool hasImage() const { return !image_.isEmpty(); }
    Size sizeThatFits(Size) const override { return image_.size; }
    std::string className() const override { return "ImageView"; }
    std::string describeSelf() const override { return hasImage() ? "Image " + image_.label() : std::string(); }

private:
    ImageRef image_;
};

}  // namespace platform::ui
