// CachedPictures.h — where the thumbnail cache keeps what the program made of a person's picture,
// and what such a picture shows: an end-to-end test reads the files a run left, as the next launch
// would. Header only; libvips reads them.
#pragma once
#include <vips/vips8>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"

namespace fixtures {

// Where the thumbnail cache keeps the thumbnail, or with `screen` the screen preview, of the picture
// `name` of the album `album` (a folder ".album" of Documents).
inline std::filesystem::path cachedPictureOf(const std::filesystem::path& home, const std::string& album,
                                             const std::string& name, bool screen = false) {
    return home / "Library" / "Application Support" / "System" / "LocalThumbnail" / ("." + album) / (name + "_thumb") /
           (std::filesystem::path(name).stem().string() + (screen ? "_screen.jpg" : "_75_75.jpg"));
}

inline std::filesystem::path cachedThumbnailOf(const std::filesystem::path& home, const std::string& album,
                                               const std::string& name) {
    return cachedPictureOf(home, album, name);
}

// The colour of the picture at `path` at the middle of its top left quarter; none when it cannot be
// read.
inline std::vector<double> colourAtTopLeft(const std::filesystem::path& path) {
    (void)platform::Image::filled(1, 1, platform::Color::blackColor());  // starts libvips
    try {
        const vips::VImage picture = vips::VImage::new_from_file(path.c_str());
        return picture.getpoint(picture.width() / 4, picture.height() / 4);
    } catch (const vips::VError&) {
        return {};
    }
}

// Whether the picture at `path` is red at the middle of its top left quarter, as a thumbnail of a
// quadrant picture (writeQuadrantPicture) is, and no placeholder.
inline bool isRedAtTopLeft(const std::filesystem::path& path) {
    const std::vector<double> colour = colourAtTopLeft(path);
    return colour.size() >= 3 && colour[0] > 200 && colour[1] + colour[2] < 100;
}

}  // namespace fixtures
