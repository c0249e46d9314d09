// The picture helpers of CommonUtil.
#include <cmath>

#include "Common/Utils/CommonUtil.h"
#include "Common/Utils/UIImageCategory.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"

using platform::Image;
using platform::Size;

Image CommonUtil::scaleToSize(const Image& img, Size size) { return UIImageCategory::imageForceToSize(img, size); }

// Rounds the size to whole pixels first, so 99.6 by 50.2 is drawn as 100 by 50, and the clip then
// uses those same numbers. A failed drawing gives an empty image.
Image CommonUtil::createRoundedRectImage(const Image& image, Size size, Size arcSize) {
    const int w = int(std::lround(size.width)), h = int(std::lround(size.height));
    Image drawn = image.drawnInto(w, h, platform::Rect(0, 0, w, h));
    if (!drawn) return {};
    // A zero in either direction makes both radii 0: an arc of 8 by 0 gives square corners.
    const bool plain = arcSize.width == 0 || arcSize.height == 0;
    return drawn.clippedToRoundedRect(platform::Rect(0, 0, w, h), plain ? 0 : arcSize.width, plain ? 0 : arcSize.height);
}

Image CommonUtil::createRoundedRectImage(const Image& image, Size arcSize) {
    const Size s{double(image.upright().pixelWidth()), double(image.upright().pixelHeight())};
    return createRoundedRectImage(image, s, arcSize);
}

std::string CommonUtil::getIpadImageName(const std::string& name) {
    // The last dot counts: on a Pad "icon.v2.png" becomes "icon.v2~ipad.png".
    const size_t dot = name.rfind('.');
    if (platform::Device::idiom() != platform::UserInterfaceIdiom::Pad || dot == std::string::npos) return name;
    return name.substr(0, dot) + "~ipad" + name.substr(dot);
}

Image CommonUtil::initWithImageNameContainsIPad(const std::string& name) {
    const std::string file = getIpadImageName(name);
    // Only a plain file name goes on, since a slash or ".." would lead out of the resource folder.
    if (file.empty() || file.find('/') != std::string::npos || file == "." || file == "..") return {};
    return Image::contentsOfFile((platform::Bundle::main().resourcePath() / file).string());
}
