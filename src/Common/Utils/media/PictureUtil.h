// PictureUtil.h — picture helpers: a picture scaled or clipped with rounded corners, the pad
// variant of a bundle picture, and the icon the browser shows for a file type.
#pragma once
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

class PictureUtil {
public:
    PictureUtil() = delete;

    // The picture stretched into exactly `size`, at scale 1.
    static platform::Image scaleToSize(const platform::Image& img, platform::Size size);
    // The picture at `size` pixels clipped to a rectangle with quarter-oval corners of `arcSize`.
    static platform::Image createRoundedRectImage(const platform::Image& image, platform::Size size,
                                                  platform::Size arcSize);
    static platform::Image createRoundedRectImage(const platform::Image& image, platform::Size arcSize);
    // On a pad, the name with "~ipad" before its last "."; otherwise the name unchanged.
    static std::string getIpadImageName(const std::string& name);
    // The main bundle's picture of that name after getIpadImageName; null when absent.
    static platform::Image initWithImageNameContainsIPad(const std::string& name);
    // The icon of a file type: the bundle's picture named by the lower-cased extension, else the
    // one its icon alias names, else "text.png" for plain text, "exec.png" for executables and
    // "unknow.png" for the rest (and for no extension).
    static platform::Image getFileTypeImageByExtension(const std::string& extension);
    // The bundle name of that picture ("txt.png", "unknow.png").
    static std::string getFileTypeImageNameByExtension(const std::string& extension);
    static platform::Image getFileTypeImageByName(const std::string& path);
};
