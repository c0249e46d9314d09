// VipsSetup.h — libvips started once per process, with only the loaders that process may use.
// Thread-safe.
//
// The program decodes in itself only the pictures it wrote or ships (its thumbnail cache, its
// bundle): JPEG and PNG, and the SVG masks it draws shapes with from memory; nothing else is
// loaded there. The decode helper decodes a person's
// pictures with the loaders of the types the albums list (JPEG, PNG, GIF, TIFF, HEIC; BMP and ICO
// through ImageMagick, asked only once the file's first bytes say it is one of those): libvips
// otherwise chooses its loader by the content, and a file named .jpg that holds an SVG or a PDF
// would reach a renderer that reads the other files it names.
#pragma once
#include <string>

namespace vips {
class VError;
class VImage;
}  // namespace vips

namespace platform::vipsSetup {

// The helper says so before any picture is touched; the loaders chosen are then its own.
void setDecodeHelper();
// Starts libvips for this process when it is not started yet, and empties its error buffer for the
// operation about to run.
void ensure();
// The text of libvips's error buffer without its line break; the buffer is emptied.
std::string lastError();
// The text of a failed operation, without the line break libvips ends it with; the buffer is
// emptied for the next operation.
std::string failure(const vips::VError& error);
// The picture as 8-bit sRGB with 3 bands, or 4 with alpha, whatever it held (grey, CMYK, 16-bit,
// palette, more bands): the one form of the pixels a picture keeps.
vips::VImage normalised(vips::VImage image);

}  // namespace platform::vipsSetup
