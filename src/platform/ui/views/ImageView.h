// ImageView.h — shows one picture. Main thread only.
#pragma once
#include <vector>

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
    // Pictures shown in turn over `animationDuration` seconds while animating (nothing moves on
    // screen here: the state is what a reader of the screen sees).
    const std::vector<ImageRef>& animationImages() const { return animationImages_; }
    void setAnimationImages(std::vector<ImageRef> images) { animationImages_ = std::move(images); }
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
    void startAnimating() { animating_ = !animationImages_.empty(); }
    void stopAnimating() { animating_ = false; }
    bool isAnimating() const { return animating_; }
    std::string className() const override { return "ImageView"; }
    std::string describeSelf() const override { return hasImage() ? "Image " + image_.label() : std::string(); }

private:
    ImageRef image_;
    std::vector<ImageRef> animationImages_;
    double animationDuration_ = 0;
    bool animating_ = false;
};

}  // namespace platform::ui
