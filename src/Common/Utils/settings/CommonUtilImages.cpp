// The picture helpers of CommonUtil.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "Common/Utils/resources/CodeFactory.h"
#include "platform/foundation/Ascii.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/USupportFile.h"
#include "Common/Utils/media/UIImageCategory.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/SafePath.h"
#include "Common/Utils/ui/ControlUtil.h"
#include "Common/Utils/ui/ScreenUtil.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/views/ImageView.h"

using platform::Image;
using platform::Size;

// Resizes and rounds pictures, picks the icon for a file type, and sets pictures as screen or view
// backgrounds. An icon lookup runs from a path to its extension, from there to a picture name, and
// then to the bundle's image. The choice of the name is separate from the loading, so
// getFileTypeImageNameByExtension can be used alone. Rounded pictures are first drawn at the
// target size and then clipped.
Image CommonUtil::scaleToSize(const Image& img, Size size) { return UIImageCategory::imageForceToSize(img, size); }

Image CommonUtil::createRoundedRectImage(const Image& image, Size size, Size arcSize) {
    // Sizes are rounded to whole pixels, and the same whole numbers serve for drawing and clipping
    // so that the two rectangles match.
    const int w = int(std::lround(size.width)), h = int(std::lround(size.height));
    Image drawn = image.drawnInto(w, h, platform::Rect(0, 0, w, h));
    if (!drawn) return {};
    // A zero in either direction means square corners, so both radii are then passed as 0.
    const bool plain = arcSize.width == 0 || arcSize.height == 0;
    return drawn.clippedToRoundedRect(platform::Rect(0, 0, w, h), plain ? 0 : arcSize.width, plain ? 0 : arcSize.height);
}

Image CommonUtil::createRoundedRectImage(const Image& image, Size arcSize) {
    // Measured on the upright picture: one stored sideways would otherwise be drawn with width and
    // height exchanged.
    const Size s{double(image.upright().pixelWidth()), double(image.upright().pixelHeight())};
    return createRoundedRectImage(image, s, arcSize);
}

// On a Pad "icon.png" becomes "icon~ipad.png". A name without a dot has no place for the suffix
// and comes back unchanged, as does any name on other devices.
std::string CommonUtil::getIpadImageName(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (platform::Device::idiom() != platform::UserInterfaceIdiom::Pad || dot == std::string::npos) return name;
    return name.substr(0, dot) + "~ipad" + name.substr(dot);
}

Image CommonUtil::initWithImageNameContainsIPad(const std::string& name) {
    const std::string file = getIpadImageName(name);
    if (!platform::SafePath::isSafeName(file)) return {};
    return Image::contentsOfFile((platform::Bundle::main().resourcePath() / file).string());
}

std::string CommonUtil::getFileTypeImageNameByExtension(const std::string& extension) {
    if (extension.empty()) return "unknow.png";
    std::string ext = extension;
    ext = platform::Ascii::lowered(ext);
    // Extensions come from file names: one that would climb out of the bundle names no icon.
    if (platform::SafePath::isSafeName(ext) && ext.find('\\') == std::string::npos) {
        if (UIImageCategory::bundleImageName(ext + ".png")) return ext + ".png";
    }
    // The order decides the icon: a bundle picture named after the extension comes first, then the
    // alias table, text types, executable types and at last the unknown icon.
    const auto& aliases = USupportFile::directlyDisplayType();
    if (auto it = aliases.find(ext); it != aliases.end()) return it->second;
    if (CodeFactory::allSupportTextExtensions().count(ext)) return "text.png";
    if (USupportFile::execType().count(ext)) return "exec.png";
    return "unknow.png";
}

Image CommonUtil::getFileTypeImageByExtension(const std::string& extension) {
    return UIImageCategory::bundleImageName(getFileTypeImageNameByExtension(extension));
}

Image CommonUtil::getFileTypeImageByName(const std::string& path) {
    return getFileTypeImageByExtension(FileUtil::getFileExtension(path));
}

void CommonUtil::setUIViewBackGround(platform::ui::ViewController& screen, const std::string& imageName) {
    // The picture replaces the screen's view, so subviews belong on it after this call, not
    // before. Its frame is taken from the bounds at this moment.
    auto picture = platform::ui::ImageView::create(ScreenUtil::currentBounds());
    picture->setImage(ControlUtil::bundleImage(imageName));
    picture->setUserInteractionEnabled(true);
    screen.setView(picture);
}

// Unlike setUIViewBackGround, this keeps the view and its subviews and only changes what is
// painted behind them.
void CommonUtil::setIndexBackGroundColor(platform::ui::View& view, const std::string& imageName) {
    view.setBackgroundPatternImage(ControlUtil::bundleImage(imageName));
}
