/*
 * Reshapes pictures and picks the bundle picture that stands for a file type. An icon request
 * narrows from path to extension to picture name, and only then is the picture loaded, so the
 * choice of icon is made in one place, getFileTypeImageNameByExtension. The pad variant is purely
 * a change of name, made before the lookup.
 */
#include "Common/Utils/media/PictureUtil.h"

#include <cmath>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/media/UIImageCategory.h"
#include "Common/Utils/resources/CodeFactory.h"
#include "Common/Utils/resources/USupportFile.h"
#include "platform/foundation/Ascii.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/SafePath.h"

using platform::Image;
using platform::Size;

Image PictureUtil::scaleToSize(const Image& img, Size size) { return UIImageCategory::imageForceToSize(img, size); }

Image PictureUtil::createRoundedRectImage(const Image& image, Size size, Size arcSize) {
    const int w = int(std::lround(size.width)), h = int(std::lround(size.height));
    Image drawn = image.drawnInto(w, h, platform::Rect(0, 0, w, h));
    if (!drawn) return {};
    // A zero in either direction leaves no oval to draw, so both radii become 0 and the corners
    // stay square.
    const bool plain = arcSize.width == 0 || arcSize.height == 0;
    return drawn.clippedToRoundedRect(platform::Rect(0, 0, w, h), plain ? 0 : arcSize.width,
                                      plain ? 0 : arcSize.height);
}

Image PictureUtil::createRoundedRectImage(const Image& image, Size arcSize) {
    // Measured after turning, so a 400x300 bitmap drawn transposed gives 300x400 and is not
    // stretched out of shape.
    const Size s{double(image.upright().pixelWidth()), double(image.upright().pixelHeight())};
    return createRoundedRectImage(image, s, arcSize);
}

std::string PictureUtil::getIpadImageName(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (platform::Device::idiom() != platform::UserInterfaceIdiom::Pad || dot == std::string::npos) return name;
    // "a.b.png" becomes "a.b~ipad.png".
    return name.substr(0, dot) + "~ipad" + name.substr(dot);
}

Image PictureUtil::initWithImageNameContainsIPad(const std::string& name) {
    const std::string file = getIpadImageName(name);
    // The name is joined to the resource folder, so it must stay a single component. On a pad the
    // plain name is not tried as a second choice; getPlayBackgroundName does that itself.
    if (!platform::SafePath::isSafeName(file)) return {};
    return Image::contentsOfOwnFile((platform::Bundle::main().resourcePath() / file).string());
}

std::string PictureUtil::getFileTypeImageNameByExtension(const std::string& extension) {
    if (extension.empty()) return "unknow.png";
    std::string ext = extension;
    ext = platform::Ascii::lowered(ext);
    // Extensions come from file names: one that would climb out of the bundle names no icon.
    if (platform::SafePath::isSafeName(ext) && ext.find('\\') == std::string::npos) {
        // The picture is loaded here just to learn whether the bundle has it. A picture named
        // after the extension wins over the tables below, whose order also counts for an extension
        // listed in more than one.
        if (UIImageCategory::bundleImageName(ext + ".png")) return ext + ".png";
    }
    const auto& aliases = USupportFile::directlyDisplayType();
    if (auto it = aliases.find(ext); it != aliases.end()) return it->second;
    if (CodeFactory::allSupportTextExtensions().count(ext)) return "text.png";
    if (USupportFile::execType().count(ext)) return "exec.png";
    return "unknow.png";
}

Image PictureUtil::getFileTypeImageByExtension(const std::string& extension) {
    return UIImageCategory::bundleImageName(getFileTypeImageNameByExtension(extension));
}

Image PictureUtil::getFileTypeImageByName(const std::string& path) {
    return getFileTypeImageByExtension(FileUtil::getFileExtension(path));
}
