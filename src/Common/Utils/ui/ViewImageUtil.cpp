/*
 * Draws a view tree into one picture by recursion: drawView() paints a view's own layers from back
 * to front, then calls itself for each visible subview and lays the result on top. Sizes and
 * positions are points times the screen's scale, so the surface is in pixels until imageFromView()
 * marks the result with that scale.
 */
#include "Common/Utils/ui/ViewImageUtil.h"

#include <cmath>

#include "Common/Utils/media/UIImageCategory.h"
#include "platform/foundation/Device.h"
#include "platform/ui/views/ImageView.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/views/View.h"

using platform::Image;
using platform::Rect;

namespace {

// An image held in the reference wins over its name; with neither the result is null, which
// callers test before drawing.
Image pictureOf(const platform::ui::ImageRef& ref) {
    if (ref.image) return *ref.image;
    return ref.name.empty() ? Image() : UIImageCategory::bundleImageName(ref.name);
}

// The view and its visible subviews on a surface of its bounds size times `scale`.
Image drawView(const platform::ui::View& view, double scale) {
    const int w = int(std::lround(view.bounds().width() * scale));
    const int h = int(std::lround(view.bounds().height() * scale));
    // A side that rounds to nothing ends the branch: 0.2 points at scale 2 is 0.4 pixels, so 0.
    // The parent skips the null picture, and the subviews in it are not drawn either.
    if (w <= 0 || h <= 0) return {};
    Image canvas = Image::filled(w, h, view.backgroundColor());
    if (const Image tile = pictureOf(view.backgroundPatternImage())) {
        const Image one = tile.upright();
        const int tw = int(std::lround(one.size().width * scale)), th = int(std::lround(one.size().height * scale));
        // A tile rounded to 0 pixels would keep the loops below from advancing.
        if (tw > 0 && th > 0) {
            const Image scaled = one.drawnInto(tw, th, Rect(0, 0, tw, th));
            for (int y = 0; y < h; y += th)
                for (int x = 0; x < w; x += tw) canvas = canvas.compositing(scaled, {double(x), double(y)});
        }
    }
    if (auto imageView = dynamic_cast<const platform::ui::ImageView*>(&view); imageView && imageView->hasImage()) {
        if (const Image picture = pictureOf(imageView->image()))
            canvas = canvas.compositing(picture.drawnInto(w, h, Rect(0, 0, w, h)), {0, 0});
    }
    if (auto label = dynamic_cast<const platform::ui::Label*>(&view); label && !label->text().empty()) {
        using A = Image::TextAlignment;
        const auto align = label->textAlignment();
        const A a = align == platform::ui::TextAlignment::Center  ? A::Center
                    : align == platform::ui::TextAlignment::Right ? A::Right
                                                                  : A::Left;
        canvas =
            canvas.drawingText(label->text(), Rect(0, 0, w, h), label->font().pointSize * scale, label->textColor(), a);
    }
    // Subview frames count from the bounds origin, which moves when a view scrolls: with origin y
    // 100, a subview at y 120 lands at 40 pixels at scale 2.
    const platform::Point origin = view.bounds().origin;
    for (const auto& sub : view.subviews()) {
        if (!sub || sub->isHidden() || sub->alpha() <= 0) continue;
        if (const Image drawn = drawView(*sub, scale)) {
            const platform::Point at{(sub->frame().origin.x - origin.x) * scale,
                                     (sub->frame().origin.y - origin.y) * scale};
            canvas = canvas.compositing(drawn, at);
        }
    }
    return canvas;
}

}  // namespace

Image ViewImageUtil::imageFromView(const platform::ui::View& view) {
    const double scale = platform::Device::screenScale();
    Image picture = drawView(view, scale);
    return picture ? picture.withScale(scale) : picture;
}
