// PictureDecoding.h — the decode of a person's picture itself: only the decode helper (the program
// photozelto-decode) calls this, never the program, which asks DecodeService. Thread-safe, though
// the helper runs one decode at a time.
//
// The picture is read from a descriptor with the loader of its content, among the types the albums
// list only (PNG named .jpg still decodes; an SVG or a PDF named so is refused), and its header
// decides before a pixel is decoded: a side over Image::kLongestSide is refused, and so is a decode
// whose pixels would take more than decode::kMostDecodedBytes (width x height x samples a pixel x
// bytes a sample; a baseline JPEG reduced while it is read counts at the size it is read at, a
// progressive one's coefficients at two bytes a sample, and what ImageMagick decodes (BMP, ICO) at
// the eight bytes a pixel it holds).
#pragma once
#include "platform/graphics/DecodeWire.h"

namespace platform::decode {

// Answers a Picture, Thumbnail or PictureSize request for what `file` holds. The pixels (8-bit
// sRGB, 3 or 4 bands) come in a memory file; a Picture's are as stored, with its orientation tag,
// a Thumbnail's upright. `admit` is told what the decode may hold and the processor time of its size
// once its header is accepted, and returns when the decode may go on.
Reply decodePicture(const Request& request, int file, const Admit& admit);

}  // namespace platform::decode
