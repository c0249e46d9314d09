// HostileMedia.h — small files made on the spot that ask a decoder for far more than their size:
// gigabytes of memory, minutes of processor time, or another file's content. Each is a valid file
// of its type (or names itself as one), as a person could put it in an album, a zip or an upload.
// Header only; zlib for the compressed ones.
#pragma once
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "PdfFixtures.h"

namespace hostile {

namespace detail {

inline std::string be16(uint32_t v) { return {char((v >> 8) & 0xFF), char(v & 0xFF)}; }
inline std::string be32(uint32_t v) {
    return {char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
}
inline std::string le16(uint32_t v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
inline std::string le32(uint32_t v) {
    return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

inline bool writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(f);
}

// `size` zero bytes deflated (zlib format), made in pieces so that no large buffer is held.
inline std::string deflatedZeros(uint64_t size) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, 15, 9, Z_RLE) != Z_OK) return {};
    const std::vector<unsigned char> zeros(1 << 20, 0);
    std::string out;
    std::vector<unsigned char> chunk(1 << 16);
    uint64_t left = size;
    int flush = Z_NO_FLUSH;
    do {
        const uInt piece = uInt(std::min<uint64_t>(left, zeros.size()));
        z.next_in = const_cast<unsigned char*>(zeros.data());
        z.avail_in = piece;
        left -= piece;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = chunk.data();
            z.avail_out = uInt(chunk.size());
            deflate(&z, flush);
            out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - z.avail_out);
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    return out;
}

// Bits of JPEG entropy-coded data, a 0 byte stuffed after every 0xFF.
class JpegBits {
public:
    void put(uint32_t bits, int count) {
        for (int i = count - 1; i >= 0; --i) {
            byte_ = uint8_t((byte_ << 1) | ((bits >> i) & 1));
            if (++filled_ == 8) emit();
        }
    }
    std::string finish() {
        while (filled_ != 0) put(1, 1);  // padded with ones
        return std::move(out_);
    }

private:
    void emit() {
        out_ += char(byte_);
        if (byte_ == 0xFF) out_ += '\0';
        byte_ = 0;
        filled_ = 0;
    }
    std::string out_;
    uint8_t byte_ = 0;
    int filled_ = 0;
};

}  // namespace detail

// A progressive JPEG of w x h black pixels (three components, every coefficient zero) with the
// longest list of scans the format allows: each of the 63 AC coefficients of each component in a
// band of its own, first at a point transform of 13 and then refined bit by bit down to 0 (2,647
// scans). A decoder goes through every block of the picture once a scan: at 16384 x 8192 that is
// billions of steps, while the file, its data all end-of-band runs, stays near a megabyte. With
// `rounds` over 1 the list of scans comes again that many times, as the format does not allow but
// decoders take with a warning: a picture of a few megapixels then takes minutes too.
inline bool writeSlowProgressiveJpeg(const std::string& path, uint32_t w, uint32_t h, int rounds = 1) {
    using namespace detail;
    auto segment = [](uint8_t marker, const std::string& body) {
        return std::string{char(0xFF), char(marker)} + be16(uint32_t(body.size() + 2)) + body;
    };
    std::string out{char(0xFF), char(0xD8)};
    out += segment(0xDB, std::string(1, '\0') + std::string(64, '\1'));  // one table, all ones
    std::string frame = std::string(1, char(8)) + be16(h) + be16(w) + char(3);
    for (int c = 1; c <= 3; ++c) frame += std::string{char(c), char(0x11), 0};
    out += segment(0xC2, frame);
    // DC: one code, "0", for a difference of zero. AC: the end-of-band runs EOB0..EOB14, four bits
    // each, EOB14 (a run of 16384 to 32767 blocks) first so that it is "0000".
    std::string dc = std::string(1, char(0x00)) + char(1) + std::string(15, '\0') + char(0x00);
    std::string ac = std::string(1, char(0x10)) + std::string(3, '\0') + char(15) + std::string(12, '\0');
    ac += char(0xE0);
    for (int n = 0; n < 14; ++n) ac += char(n << 4);
    out += segment(0xC4, dc + ac);
    const uint64_t blocks = uint64_t((w + 7) / 8) * uint64_t((h + 7) / 8);
    // The DC scan of the three components together: a zero difference for every block.
    {
        std::string scan = std::string(1, char(3));
        for (int c = 1; c <= 3; ++c) scan += std::string{char(c), char(0x00)};
        scan += std::string{0, 0, 0};
        out += segment(0xDA, scan);
        JpegBits bits;
        for (uint64_t b = 0; b < blocks * 3; ++b) bits.put(0, 1);
        out += bits.finish();
    }
    // Every AC coefficient alone, each component alone, first at Al 13 then refined to Al 0: each
    // scan's data is end-of-band runs over all the blocks.
    for (int round = 0; round < rounds; ++round)
        for (int k = 1; k <= 63; ++k)
            for (int c = 1; c <= 3; ++c)
                for (int al = 13; al >= 0; --al) {
                    const int ah = al == 13 ? 0 : al + 1;
                    out += segment(0xDA, std::string{1, char(c), char(0x00), char(k), char(k), char((ah << 4) | al)});
                    JpegBits bits;
                    for (uint64_t left = blocks; left > 0;) {
                        const uint64_t run = std::min<uint64_t>(left, 32767);
                        int n = 0;
                        while ((uint64_t(2) << n) <= run) ++n;
                        const uint32_t code = n == 14 ? 0 : uint32_t(n + 1);  // its place in the table
                        bits.put(code, 4);
                        if (n > 0) bits.put(uint32_t(run - (uint64_t(1) << n)), n);
                        left -= run;
                    }
                    out += bits.finish();
                }
    out += std::string{char(0xFF), char(0xD9)};
    return writeAll(path, out);
}

// A PNG of w x h zero pixels of `bitDepth` bits in each sample of colour type `colourType` (2 RGB,
// 6 RGBA), interlaced or not, its data one deflated stream: a few hundred kilobytes for a picture
// that decodes to a gigabyte.
inline std::string zeroPng(uint32_t w, uint32_t h, int bitDepth, int colourType, bool interlaced) {
    using namespace detail;
    auto crc = [](const std::string& data) {
        return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
    };
    auto chunk = [&](const std::string& type, const std::string& data) {
        return be32(uint32_t(data.size())) + type + data + be32(crc(type + data));
    };
    const uint64_t samples = colourType == 6 ? 4 : colourType == 2 ? 3 : 1;
    const uint64_t pixelBits = samples * uint64_t(bitDepth);
    auto rowBytes = [&](uint64_t width) { return width == 0 ? 0 : 1 + (width * pixelBits + 7) / 8; };
    uint64_t raw = 0;
    if (!interlaced) {
        raw = uint64_t(h) * rowBytes(w);
    } else {
        // The seven passes of Adam7: start and step across and down.
        const int xs[] = {0, 4, 0, 2, 0, 1, 0}, dx[] = {8, 8, 4, 4, 2, 2, 1};
        const int ys[] = {0, 0, 4, 0, 2, 0, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
        for (int p = 0; p < 7; ++p) {
            const uint64_t pw = w > uint32_t(xs[p]) ? (w - xs[p] + dx[p] - 1) / dx[p] : 0;
            const uint64_t ph = h > uint32_t(ys[p]) ? (h - ys[p] + dy[p] - 1) / dy[p] : 0;
            raw += ph * rowBytes(pw);
        }
    }
    const std::string header =
        be32(w) + be32(h) + std::string{char(bitDepth), char(colourType), 0, 0, char(interlaced ? 1 : 0)};
    return "\x89PNG\r\n\x1A\n" + chunk("IHDR", header) + chunk("IDAT", deflatedZeros(raw)) + chunk("IEND", "");
}

inline bool writeZeroPng(const std::string& path, uint32_t w, uint32_t h, int bitDepth, int colourType,
                         bool interlaced) {
    return detail::writeAll(path, zeroPng(w, h, bitDepth, colourType, interlaced));
}

// A BMP of w x h pixels of one colour, run-length encoded (8 bits a pixel, runs of 255): about
// 80 bytes a row of 10000 pixels, for a picture its decoder holds at eight bytes a pixel.
inline bool writeRunLengthBmp(const std::string& path, uint32_t w, uint32_t h) {
    using namespace detail;
    std::string row;
    for (uint32_t left = w; left > 0;) {
        const uint32_t run = std::min<uint32_t>(left, 255);
        row += std::string{char(run), char(1)};
        left -= run;
    }
    row += std::string{0, 0};  // end of the row
    std::string data;
    data.reserve(row.size() * h + 2);
    for (uint32_t y = 0; y < h; ++y) data += row;
    data += std::string{0, 1};  // end of the picture
    const std::string palette = std::string{0, 0, 0, 0} + std::string{char(0xFF), 0, 0, 0};
    const uint32_t offset = 14 + 40 + uint32_t(palette.size());
    const std::string info = le32(40) + le32(w) + le32(h) + le16(1) + le16(8) + le32(1) + le32(uint32_t(data.size())) +
                             le32(2835) + le32(2835) + le32(2) + le32(0);
    return writeAll(path, "BM" + le32(offset + uint32_t(data.size())) + le32(0) + le32(offset) + info + palette + data);
}

// An icon file holding one picture, `png` (its entry says 256 x 256, as an icon's entry does for
// anything that large).
inline bool writeIconOfPng(const std::string& path, const std::string& png) {
    using namespace detail;
    const std::string entry = std::string{0, 0, 0, 0} + le16(1) + le16(32) + le32(uint32_t(png.size())) + le32(6 + 16);
    return writeAll(path, std::string{0, 0} + le16(1) + le16(1) + entry + png);
}

// A TIFF of w x h zero pixels with `samples` (3 or more) 8-bit samples each, deflated one row a
// strip, every strip the same few hundred bytes: tens of kilobytes for a picture of gigabytes.
inline bool writeZeroTiff(const std::string& path, uint32_t w, uint32_t h, uint16_t samples) {
    using namespace detail;
    const std::string strip = deflatedZeros(uint64_t(w) * samples);
    const uint16_t entries = 9;
    const uint32_t ifd = 8, bitsAt = ifd + 2 + entries * 12 + 4, offsetsAt = bitsAt + 2u * samples,
                   countsAt = offsetsAt + 4 * h, dataAt = countsAt + 4 * h;
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        return le16(tag) + le16(type) + le32(count) + (type == 3 && count == 1 ? le16(value) + le16(0) : le32(value));
    };
    std::string out = std::string("II*\0", 4) + le32(ifd) + le16(entries) + entry(256, 4, 1, w) + entry(257, 4, 1, h) +
                      entry(258, 3, samples, bitsAt) + entry(259, 3, 1, 8) + entry(262, 3, 1, 1) +
                      entry(273, 4, h, offsetsAt) + entry(277, 3, 1, samples) + entry(278, 4, 1, 1) +
                      entry(279, 4, h, countsAt) + le32(0);
    for (uint16_t i = 0; i < samples; ++i) out += le16(8);
    for (uint32_t i = 0; i < h; ++i) out += le32(dataAt);
    for (uint32_t i = 0; i < h; ++i) out += le32(uint32_t(strip.size()));
    return writeAll(path, out + strip);
}

// An MP4 (QuickTime by its boxes) of one video track declaring `samples` samples of one byte in
// one chunk, a few hundred bytes long: a reader that keeps an index entry a sample takes gigabytes.
inline bool writeDeclaredMovie(const std::string& path, uint32_t samples) {
    using namespace detail;
    auto box = [](const char* type, const std::string& body) { return be32(uint32_t(body.size() + 8)) + type + body; };
    auto full = [&](const char* type, uint32_t flags, const std::string& body) {
        return box(type, be32(flags) + body);
    };
    const std::string matrix =
        be32(0x10000) + be32(0) + be32(0) + be32(0) + be32(0x10000) + be32(0) + be32(0) + be32(0) + be32(0x40000000);
    const std::string mvhd = full("mvhd", 0,
                                  be32(0) + be32(0) + be32(1000) + be32(samples) + be32(0x10000) + be16(0x100) +
                                      std::string(10, '\0') + matrix + std::string(24, '\0') + be32(2));
    const std::string tkhd = full("tkhd", 7,
                                  be32(0) + be32(0) + be32(1) + be32(0) + be32(samples) + std::string(8, '\0') +
                                      be16(0) + be16(0) + be16(0) + be16(0) + matrix + be32(16 << 16) + be32(16 << 16));
    const std::string mdhd = full("mdhd", 0, be32(0) + be32(0) + be32(1000) + be32(samples) + be16(0x55C4) + be16(0));
    const std::string hdlr = full("hdlr", 0, be32(0) + "vide" + std::string(12, '\0') + std::string(1, '\0'));
    const std::string vmhd = full("vmhd", 1, std::string(8, '\0'));
    const std::string dinf = box("dinf", full("dref", 0, be32(1) + full("url ", 1, "")));
    const std::string entry = std::string(6, '\0') + be16(1) + std::string(16, '\0') + be16(16) + be16(16) +
                              be32(0x480000) + be32(0x480000) + be32(0) + be16(1) + std::string(32, '\0') + be16(0x18) +
                              be16(0xFFFF);
    const std::string stbl =
        box("stbl", full("stsd", 0, be32(1) + box("mp4v", entry)) + full("stts", 0, be32(1) + be32(samples) + be32(1)) +
                        full("stsc", 0, be32(1) + be32(1) + be32(samples) + be32(1)) +
                        full("stsz", 0, be32(1) + be32(samples)) + full("stco", 0, be32(1) + be32(48)));
    const std::string moov =
        box("moov", mvhd + box("trak", tkhd + box("mdia", mdhd + hdlr + box("minf", vmhd + dinf + stbl))));
    const std::string ftyp = box("ftyp", std::string("qt  ") + be32(0x200) + "qt  ");
    return writeAll(path, ftyp + box("mdat", std::string(16, '\0')) + moov);
}

// An MP4 of `tracks` video tracks of w x h, each holding one frame: the same `frame` (an H.264
// access unit, its NAL units each after its 4-byte length), stored once, which every track's sample
// table points at; `avcC` is the decoder's configuration its sample entry carries. A reader that
// decodes a frame of each track to learn its streams holds `tracks` frames at once: hundreds of
// megabytes a hundred tracks of a large frame, from a file of a few hundred kilobytes.
inline bool writeTracksSharingAFrame(const std::string& path, const std::string& avcC, const std::string& frame,
                                     uint16_t w, uint16_t h, uint32_t tracks) {
    using namespace detail;
    auto box = [](const char* type, const std::string& body) { return be32(uint32_t(body.size() + 8)) + type + body; };
    auto full = [&](const char* type, uint32_t flags, const std::string& body) {
        return box(type, be32(flags) + body);
    };
    const std::string matrix =
        be32(0x10000) + be32(0) + be32(0) + be32(0) + be32(0x10000) + be32(0) + be32(0) + be32(0) + be32(0x40000000);
    const std::string ftyp = box("ftyp", std::string("isom") + be32(0x200) + "isomiso2avc1mp41");
    const uint32_t frameAt = uint32_t(ftyp.size() + 8);
    std::string traks;
    for (uint32_t t = 1; t <= tracks; ++t) {
        const std::string tkhd =
            full("tkhd", 3,
                 be32(0) + be32(0) + be32(t) + be32(0) + be32(1000) + std::string(8, '\0') + be16(0) + be16(0) +
                     be16(0) + be16(0) + matrix + be32(uint32_t(w) << 16) + be32(uint32_t(h) << 16));
        const std::string mdhd = full("mdhd", 0, be32(0) + be32(0) + be32(1000) + be32(1000) + be16(0x55C4) + be16(0));
        const std::string hdlr = full("hdlr", 0, be32(0) + "vide" + std::string(12, '\0') + std::string(1, '\0'));
        const std::string vmhd = full("vmhd", 1, std::string(8, '\0'));
        const std::string dinf = box("dinf", full("dref", 0, be32(1) + full("url ", 1, "")));
        const std::string entry = std::string(6, '\0') + be16(1) + std::string(16, '\0') + be16(w) + be16(h) +
                                  be32(0x480000) + be32(0x480000) + be32(0) + be16(1) + std::string(32, '\0') +
                                  be16(0x18) + be16(0xFFFF) + box("avcC", avcC);
        const std::string stbl =
            box("stbl",
                full("stsd", 0, be32(1) + box("avc1", entry)) + full("stts", 0, be32(1) + be32(1) + be32(1000)) +
                    full("stsc", 0, be32(1) + be32(1) + be32(1) + be32(1)) +
                    full("stsz", 0, be32(uint32_t(frame.size())) + be32(1)) + full("stco", 0, be32(1) + be32(frameAt)));
        traks += box("trak", tkhd + box("mdia", mdhd + hdlr + box("minf", vmhd + dinf + stbl)));
    }
    const std::string mvhd = full("mvhd", 0,
                                  be32(0) + be32(0) + be32(1000) + be32(1000) + be32(0x10000) + be16(0x100) +
                                      std::string(10, '\0') + matrix + std::string(24, '\0') + be32(tracks + 1));
    return writeAll(path, ftyp + box("mdat", frame) + box("moov", mvhd + traks));
}

// The HEIC file `heic` with the size its pictures declare (every `ispe` property of its `meta`
// box) rewritten to w x h, whatever its coded pictures hold: a header saying 64 x 64 over a coded
// picture of 4096 x 4096 asks for a few kilobytes and decodes to a hundred megabytes. "" when the
// file has no such property.
inline std::string heicDeclaring(std::string heic, uint32_t w, uint32_t h) {
    using namespace detail;
    auto be32At = [&heic](size_t at) {
        return uint32_t(uint8_t(heic[at])) << 24 | uint32_t(uint8_t(heic[at + 1])) << 16 |
               uint32_t(uint8_t(heic[at + 2])) << 8 | uint32_t(uint8_t(heic[at + 3]));
    };
    bool rewritten = false;
    // The boxes between `from` and `to`; the containers on the way to the properties are entered (a
    // full box's version and flags skipped).
    auto walk = [&](auto& self, size_t from, size_t to) -> void {
        while (from + 8 <= to) {
            uint64_t size = be32At(from);
            const std::string type = heic.substr(from + 4, 4);
            size_t head = 8;
            if (size == 1 && from + 16 <= to) {
                size = uint64_t(be32At(from + 8)) << 32 | be32At(from + 12);
                head = 16;
            } else if (size == 0) {
                size = to - from;
            }
            if (size < head || size > to - from) return;
            const size_t end = from + size_t(size);
            if (type == "meta") self(self, from + head + 4, end);
            else if (type == "iprp" || type == "ipco") self(self, from + head, end);
            else if (type == "ispe" && size >= head + 12) {
                heic.replace(from + head + 4, 8, be32(w) + be32(h));
                rewritten = true;
            }
            from = end;
        }
    };
    walk(walk, 0, heic.size());
    return rewritten ? heic : std::string();
}

// A PDF whose one page draws a form that draws the form below it ten times, nine forms deep: a
// billion drawings from two kilobytes, for a renderer that reads it (a PDF named as a picture).
inline bool writeNestedDrawingsPdf(const std::string& path) {
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /X10 14 0 R "
        ">> >> /Contents 4 0 R >>");
    const std::string page = "/X10 Do";
    objects.push_back("<< /Length " + std::to_string(page.size()) + " >>\nstream\n" + page + "\nendstream");
    // Object 5: the first form, a line; objects 6..14 each draw the one before ten times.
    const std::string line = "0 0 m 612 792 l S";
    objects.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Length " + std::to_string(line.size()) +
                      " >>\nstream\n" + line + "\nendstream");
    for (int level = 1; level <= 9; ++level) {
        std::string body;
        for (int i = 0; i < 10; ++i) body += "q 1 0 0 1 " + std::to_string(i) + " 0 cm /X Do Q\n";
        objects.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /XObject << /X " +
                          std::to_string(4 + level) + " 0 R >> >> /Length " + std::to_string(body.size()) +
                          " >>\nstream\n" + body + "endstream");
    }
    return detail::writeAll(path, fixtures::pdfOfObjects(objects));
}

}  // namespace hostile
