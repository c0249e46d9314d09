// MediaFixtures.h — pictures and videos made on the spot for tests, with libvips and the FFmpeg
// libraries, so no binary fixture lives in the tree.
#pragma once
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
}
#include <vips/vips8>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/Image.h"

// Fontconfig keeps its font cache for the life of the process, the HEIC encoder (x265) one table,
// and the GIF encoder's quantizer (libimagequant, under libvips' GIF writer) a megabyte once it has
// written a large picture; none is ours to free. Expanded in exactly one source file of a test
// program.
#define PZ_LSAN_IGNORE_MEDIA_LIBRARY_CACHES()                                     \
    extern "C" const char* __lsan_default_suppressions() {                        \
        return "leak:libfontconfig.so\nleak:libx265.so\nleak:libimagequant.so\n"; \
    }

namespace fixtures {

// A w x h picture whose stored quadrants are red (top left), green (top right), blue (bottom left)
// and white (bottom right), written in the type of the path's extension (jpg, png, gif, tif, bmp,
// ico, heic), with the EXIF orientation tag `exif` where the type keeps one. False on failure.
inline bool writeQuadrantPicture(const std::string& path, int w, int h, int exif = 1) {
    (void)platform::Image::filled(1, 1, platform::Color::blackColor());  // starts libvips
    try {
        auto quad = [](int qw, int qh, std::vector<double> c) {
            return vips::VImage::black(qw, qh, vips::VImage::option()->set("bands", 3)).new_from_image(c);
        };
        const int hw = w / 2, hh = h / 2;
        vips::VImage top = quad(hw, hh, {255, 0, 0}).join(quad(w - hw, hh, {0, 255, 0}), VIPS_DIRECTION_HORIZONTAL);
        vips::VImage bottom =
            quad(hw, h - hh, {0, 0, 255}).join(quad(w - hw, h - hh, {255, 255, 255}), VIPS_DIRECTION_HORIZONTAL);
        vips::VImage im = top.join(bottom, VIPS_DIRECTION_VERTICAL)
                              .cast(VIPS_FORMAT_UCHAR)
                              .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        if (exif != 1) im.set(VIPS_META_ORIENTATION, exif);
        const std::string ext = path.substr(path.rfind('.') + 1);
        if (ext == "ico") im.magicksave(path.c_str(), vips::VImage::option()->set("format", "ico"));
        else if (ext == "bmp") im.magicksave(path.c_str(), vips::VImage::option()->set("format", "bmp"));
        else im.write_to_file(path.c_str());
        return true;
    } catch (const vips::VError&) {
        return false;
    }
}

// How a picture is stored: grey or RGB, with an alpha band (opaque) or not, 8 or 16 bits a sample,
// and interlaced (a PNG's seven passes, a progressive JPEG's scans) or read top to bottom.
struct PictureForm {
    bool grey = false;
    bool alpha = false;
    bool sixteenBits = false;
    bool interlaced = false;
};

// A quadrant picture (writeQuadrantPicture: red, green, blue and white quarters) of w x h stored as
// `form` says, in the type of the path's extension (jpg, png, gif, tif, bmp, ico, heic), where that
// type keeps such pixels. False on failure.
inline bool writeQuadrantPictureAs(const std::string& path, int w, int h, PictureForm form) {
    (void)platform::Image::filled(1, 1, platform::Color::blackColor());  // starts libvips
    try {
        using vips::VImage;
        auto quad = [](int qw, int qh, std::vector<double> c) {
            return VImage::black(qw, qh, VImage::option()->set("bands", 3)).new_from_image(c);
        };
        const int hw = w / 2, hh = h / 2;
        VImage top = quad(hw, hh, {255, 0, 0}).join(quad(w - hw, hh, {0, 255, 0}), VIPS_DIRECTION_HORIZONTAL);
        VImage bottom =
            quad(hw, h - hh, {0, 0, 255}).join(quad(w - hw, h - hh, {255, 255, 255}), VIPS_DIRECTION_HORIZONTAL);
        VImage im = top.join(bottom, VIPS_DIRECTION_VERTICAL)
                        .cast(VIPS_FORMAT_UCHAR)
                        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        if (form.grey) im = im.colourspace(VIPS_INTERPRETATION_B_W);
        if (form.alpha) im = im.bandjoin_const({255});
        if (form.sixteenBits)
            im = (im.cast(VIPS_FORMAT_USHORT) * 257)
                     .cast(VIPS_FORMAT_USHORT)
                     .copy(VImage::option()->set("interpretation",
                                                 form.grey ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_RGB16));
        const std::string ext = path.substr(path.rfind('.') + 1);
        if (ext == "ico" || ext == "bmp") im.magicksave(path.c_str(), VImage::option()->set("format", ext.c_str()));
        else if (ext == "png") im.pngsave(path.c_str(), VImage::option()->set("interlace", form.interlaced));
        else if (ext == "jpg") im.jpegsave(path.c_str(), VImage::option()->set("interlace", form.interlaced));
        else im.write_to_file(path.c_str());
        return true;
    } catch (const vips::VError&) {
        return false;
    }
}

// A w x h picture of grey noise, written in the type of the path's extension: it decodes as slowly
// as a photograph of that size (a plain picture decodes many times faster). False on failure.
inline bool writeNoisePicture(const std::string& path, int w, int h) {
    (void)platform::Image::filled(1, 1, platform::Color::blackColor());  // starts libvips
    try {
        vips::VImage::gaussnoise(w, h, vips::VImage::option()->set("mean", 128.0)->set("sigma", 40.0))
            .cast(VIPS_FORMAT_UCHAR)
            .write_to_file(path.c_str());
        return true;
    } catch (const vips::VError&) {
        return false;
    }
}

// A black PNG of w x h pixels at one bit a pixel: a picture of a great many pixels in a small file
// (20000 x 20000 in about 50 KB). False on failure.
inline bool writeBlackBitmapPng(const std::string& path, int w, int h) {
    (void)platform::Image::filled(1, 1, platform::Color::blackColor());  // starts libvips
    try {
        vips::VImage::black(w, h).pngsave(path.c_str(), vips::VImage::option()->set("bitdepth", 1));
        return true;
    } catch (const vips::VError&) {
        return false;
    }
}

// How a declared picture stores its pixels: 8-bit RGB unless told (a PNG colour type of 6 is RGBA;
// 16 bits a sample doubles every byte; an interlaced PNG is decoded whole before anything is
// reduced; a TIFF may hold any number of samples a pixel).
struct DeclaredForm {
    uint8_t bitDepth = 8;
    uint8_t pngColourType = 2;
    bool interlaced = false;
    uint16_t tiffSamples = 3;
};

// A picture file of a few dozen bytes whose header declares w x h pixels and whose data stops just
// after it, as a damaged or a hostile file's does: a GIF (sides up to 65535), a PNG or a TIFF, by
// the path's extension. False on failure.
inline bool writeDeclaredPicture(const std::string& path, uint32_t w, uint32_t h, DeclaredForm form = {}) {
    auto le16 = [](uint32_t v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; };
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
    };
    std::string bytes;
    if (path.ends_with(".gif")) {
        if (w > 0xFFFF || h > 0xFFFF) return false;
        // Logical screen and one image of w x h, a two-colour table, and the first codes of its data.
        bytes = "GIF89a" + le16(w) + le16(h) + std::string("\x80\0\0\0\0\0\xFF\xFF\xFF", 9) + "\x2C" + le16(0) +
                le16(0) + le16(w) + le16(h) + std::string("\0\x02\x02\x44\x01\0\x3B", 7);
    } else if (path.ends_with(".png")) {
        auto crc = [](const std::string& data) {
            uint32_t c = 0xFFFFFFFFu;
            for (unsigned char b : data) {
                c ^= b;
                for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
            }
            return c ^ 0xFFFFFFFFu;
        };
        auto chunk = [&](const std::string& type, const std::string& data) {
            return be32(uint32_t(data.size())) + type + data + be32(crc(type + data));
        };
        // The pixels' form, then a compressed stream holding the first byte of the first row, and no end.
        const std::string pixels{char(form.bitDepth), char(form.pngColourType), 0, 0, char(form.interlaced ? 1 : 0)};
        bytes = "\x89PNG\r\n\x1A\n" + chunk("IHDR", be32(w) + be32(h) + pixels) +
                chunk("IDAT", std::string("\x78\x9C\x63\0\0\0\x01\0\x01", 9));
    } else if (path.ends_with(".tif")) {
        // A little-endian TIFF of w x h, `form.tiffSamples` samples a pixel of `form.bitDepth` bits,
        // uncompressed, its one strip cut off.
        auto le32 = [](uint32_t v) {
            return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
        };
        auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
            return le16(tag) + le16(type) + le32(count) +
                   (type == 3 && count == 1 ? le16(value) + le16(0) : le32(value));
        };
        const uint32_t samples = form.tiffSamples;
        const uint16_t entries = 9;
        const uint32_t ifd = 8, bitsAt = ifd + 2 + entries * 12 + 4, dataAt = bitsAt + 2 * samples;
        bytes = std::string("II*\0", 4) + le32(ifd) + le16(entries) + entry(256, 4, 1, w) + entry(257, 4, 1, h) +
                entry(258, 3, samples, samples == 1 ? form.bitDepth : bitsAt) + entry(259, 3, 1, 1) +
                entry(262, 3, 1, 1) + entry(273, 4, 1, dataAt) + entry(277, 3, 1, samples) + entry(278, 4, 1, h) +
                entry(279, 4, 1, 16) + le32(0);
        for (uint32_t i = 0; i < samples; ++i) bytes += le16(form.bitDepth);
        bytes += std::string(16, '\0');
    } else {
        return false;
    }
    std::ofstream f(path, std::ios::binary);
    f << bytes;
    return bool(f);
}

// A short MPEG-4 video in an MP4 (or MOV, by the extension) file: `frames` frames of w x h spread
// evenly over `seconds`, the left half of every frame light and the right half dark, with a
// display matrix turning it `rotationCw` degrees clockwise when not 0. False on failure.
inline bool writeTestVideo(const std::string& path, int w, int h, int seconds, int rotationCw = 0, int frames = 2) {
    AVFormatContext* fmt = nullptr;
    if (avformat_alloc_output_context2(&fmt, nullptr, nullptr, path.c_str()) < 0 || !fmt) return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVStream* st = codec ? avformat_new_stream(fmt, nullptr) : nullptr;
    AVCodecContext* enc = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    bool ok = st && enc && frame && pkt;
    const int step = frames > 1 ? std::max(1, (seconds - 1) / (frames - 1)) : 1;
    if (ok) {
        enc->width = w;
        enc->height = h;
        enc->pix_fmt = AV_PIX_FMT_YUV420P;
        enc->time_base = {1, 1};
        enc->framerate = {1, 1};
        enc->gop_size = 1;
        if (fmt->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(enc, codec, nullptr) >= 0 && avcodec_parameters_from_context(st->codecpar, enc) >= 0;
        st->time_base = enc->time_base;
    }
    if (ok && rotationCw != 0) {
        auto* m =
            reinterpret_cast<int32_t*>(av_stream_new_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
        ok = m != nullptr;
        if (ok)
            av_display_rotation_set(m,
                                    rotationCw);  // "clockwise" as this FFmpeg sets it: an upright phone video holds 90
    }
    ok = ok && avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(fmt, nullptr) >= 0;
    auto drain = [&](bool flush) {
        if (avcodec_send_frame(enc, flush ? nullptr : frame) < 0) return false;
        while (avcodec_receive_packet(enc, pkt) == 0) {
            pkt->duration = 1;
            av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
            pkt->stream_index = st->index;
            if (av_interleaved_write_frame(fmt, pkt) < 0) return false;
        }
        return true;
    };
    if (ok) {
        frame->format = enc->pix_fmt;
        frame->width = w;
        frame->height = h;
        ok = av_frame_get_buffer(frame, 0) >= 0;
        for (int i = 0; ok && i < frames; ++i) {
            ok = av_frame_make_writable(frame) >= 0;
            for (int y = 0; ok && y < h; ++y)
                for (int x = 0; x < w; ++x) frame->data[0][y * frame->linesize[0] + x] = x < w / 2 ? 235 : 16;
            for (int p = 1; ok && p < 3; ++p)
                for (int y = 0; y < h / 2; ++y)
                    for (int x = 0; x < w / 2; ++x) frame->data[p][y * frame->linesize[p] + x] = 128;
            frame->pts = i == frames - 1 ? seconds - 1 : int64_t(i) * step;
            ok = ok && drain(false);
        }
        ok = ok && drain(true) && av_write_trailer(fmt) >= 0;
    }
    if (fmt && fmt->pb) avio_closep(&fmt->pb);
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    avformat_free_context(fmt);
    return ok;
}

// One w x h frame coded as H.264 (x264) in `pixelFormat` (YUV420P or YUV444P), light on the left
// and dark on the right: `avcC` the decoder's configuration as an MP4 sample entry carries it, and
// `frame` the coded frame as an MP4 sample holds it (each NAL unit after its 4-byte length). False
// on failure.
inline bool encodeH264Frame(int w, int h, AVPixelFormat pixelFormat, std::string& avcC, std::string& frame) {
    // The NAL units of an Annex B stream (each after a start code 0 0 1 or 0 0 0 1).
    auto units = [](const uint8_t* data, size_t size) {
        std::vector<std::string> found;
        size_t at = 0, start = std::string::npos;
        while (at + 3 <= size) {
            if (data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 1) {
                if (start != std::string::npos) {
                    size_t end = at;
                    while (end > start && data[end - 1] == 0) --end;
                    found.emplace_back(reinterpret_cast<const char*>(data + start), end - start);
                }
                at += 3;
                start = at;
            } else {
                ++at;
            }
        }
        if (start != std::string::npos && start < size)
            found.emplace_back(reinterpret_cast<const char*>(data + start), size - start);
        return found;
    };
    auto be = [](size_t v, int bytes) {
        std::string out;
        for (int i = bytes - 1; i >= 0; --i) out += char((v >> (8 * i)) & 0xFF);
        return out;
    };
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    AVCodecContext* enc = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* picture = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    bool ok = enc && picture && pkt;
    if (ok) {
        enc->width = w;
        enc->height = h;
        enc->pix_fmt = pixelFormat;
        enc->time_base = {1, 25};
        enc->gop_size = 1;
        enc->max_b_frames = 0;
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "preset", "ultrafast", 0);
        ok = avcodec_open2(enc, codec, &options) >= 0 && enc->extradata_size > 0;
        av_dict_free(&options);
    }
    if (ok) {
        std::string sps, pps;
        for (const auto& unit : units(enc->extradata, size_t(enc->extradata_size))) {
            if ((unit[0] & 0x1F) == 7) sps = unit;
            if ((unit[0] & 0x1F) == 8) pps = unit;
        }
        ok = sps.size() > 3 && !pps.empty();
        if (ok)
            avcC = std::string{1, sps[1], sps[2], sps[3], char(0xFF), char(0xE1)} + be(sps.size(), 2) + sps + char(1) +
                   be(pps.size(), 2) + pps;
    }
    if (ok) {
        picture->format = pixelFormat;
        picture->width = w;
        picture->height = h;
        ok = av_frame_get_buffer(picture, 0) >= 0;
        const bool full = pixelFormat == AV_PIX_FMT_YUV444P;
        for (int p = 0; ok && p < 3; ++p) {
            const int pw = p == 0 || full ? w : w / 2, ph = p == 0 || full ? h : h / 2;
            for (int y = 0; y < ph; ++y)
                for (int x = 0; x < pw; ++x)
                    picture->data[p][y * picture->linesize[p] + x] = p > 0 ? 128 : x < pw / 2 ? 235 : 16;
        }
        picture->pts = 0;
    }
    frame.clear();
    for (AVFrame* sent : {picture, static_cast<AVFrame*>(nullptr)}) {
        if (!ok || avcodec_send_frame(enc, sent) < 0) {
            ok = false;
            break;
        }
        while (avcodec_receive_packet(enc, pkt) == 0) {
            for (const auto& unit : units(pkt->data, size_t(pkt->size))) frame += be(unit.size(), 4) + unit;
            av_packet_unref(pkt);
        }
    }
    av_packet_free(&pkt);
    av_frame_free(&picture);
    avcodec_free_context(&enc);
    return ok && !frame.empty();
}

// A motion-JPEG video in a MOV (or MP4, by the extension) file of one w x h frame: the JPEG file at
// `jpeg` as it is (a picture that decodes slowly gives a video whose first frame does). False on
// failure.
inline bool writeMotionJpegMovie(const std::string& path, const std::string& jpeg, int w, int h) {
    std::ifstream in(jpeg, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return false;
    AVFormatContext* fmt = nullptr;
    if (avformat_alloc_output_context2(&fmt, nullptr, nullptr, path.c_str()) < 0 || !fmt) return false;
    AVStream* st = avformat_new_stream(fmt, nullptr);
    AVPacket* pkt = av_packet_alloc();
    bool ok = st && pkt;
    if (ok) {
        st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        st->codecpar->codec_id = AV_CODEC_ID_MJPEG;
        st->codecpar->codec_tag = 0;
        st->codecpar->width = w;
        st->codecpar->height = h;
        st->codecpar->format = AV_PIX_FMT_YUVJ444P;
        st->time_base = {1, 1};
        ok = avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(fmt, nullptr) >= 0;
    }
    ok = ok && av_new_packet(pkt, int(bytes.size())) >= 0;
    if (ok) {
        std::copy(bytes.begin(), bytes.end(), pkt->data);
        pkt->pts = pkt->dts = 0;
        pkt->duration = 1;
        pkt->flags |= AV_PKT_FLAG_KEY;
        pkt->stream_index = st->index;
        av_packet_rescale_ts(pkt, AVRational{1, 1}, st->time_base);
        ok = av_interleaved_write_frame(fmt, pkt) >= 0 && av_write_trailer(fmt) >= 0;
    }
    if (fmt && fmt->pb) avio_closep(&fmt->pb);
    av_packet_free(&pkt);
    avformat_free_context(fmt);
    return ok;
}

// A short silent audio file of about `seconds`, its type by the extension (mp3, m4a), with a
// "title" tag when `title` is not empty and, in an mp3, the `cover` bytes (a PNG) as its attached
// picture, in an ID3 tag of version `id3Version` (3 or 4; 0 writes no such tag). False on failure.
inline bool writeTestAudio(const std::string& path, double seconds, const std::string& title = {},
                           const std::vector<uint8_t>& cover = {}, int id3Version = 4) {
    AVFormatContext* fmt = nullptr;
    if (avformat_alloc_output_context2(&fmt, nullptr, nullptr, path.c_str()) < 0 || !fmt) return false;
    const bool mp3 = path.size() > 4 && path.substr(path.size() - 4) == ".mp3";
    const AVCodec* codec = avcodec_find_encoder(mp3 ? AV_CODEC_ID_MP3 : AV_CODEC_ID_AAC);
    AVStream* st = codec ? avformat_new_stream(fmt, nullptr) : nullptr;
    AVCodecContext* enc = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    AVStream* pic = nullptr;
    bool ok = st && enc && frame && pkt;
    if (ok) {
        enc->sample_rate = 44100;
        enc->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&enc->ch_layout, 1);
        enc->bit_rate = 64000;
        enc->time_base = {1, enc->sample_rate};
        if (fmt->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(enc, codec, nullptr) >= 0 && avcodec_parameters_from_context(st->codecpar, enc) >= 0;
        st->time_base = enc->time_base;
    }
    if (ok && !title.empty()) av_dict_set(&fmt->metadata, "title", title.c_str(), 0);
    if (ok && mp3 && !cover.empty()) {
        pic = avformat_new_stream(fmt, nullptr);
        ok = pic != nullptr;
        if (ok) {
            pic->disposition = AV_DISPOSITION_ATTACHED_PIC;
            pic->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
            pic->codecpar->codec_id = AV_CODEC_ID_PNG;
            pic->codecpar->width = 4;
            pic->codecpar->height = 4;
            pic->time_base = {1, 90000};
            av_dict_set(&pic->metadata, "title", "Cover", 0);
            av_dict_set(&pic->metadata, "comment", "Cover (front)", 0);
        }
    }
    AVDictionary* options = nullptr;
    if (mp3) av_dict_set_int(&options, "id3v2_version", id3Version, 0);
    ok = ok && avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(fmt, &options) >= 0;
    av_dict_free(&options);
    if (ok && pic) {
        AVPacket* p = av_packet_alloc();
        ok = p && av_new_packet(p, int(cover.size())) >= 0;
        if (ok) {
            std::copy(cover.begin(), cover.end(), p->data);
            p->stream_index = pic->index;
            p->flags |= AV_PKT_FLAG_KEY;
            ok = av_interleaved_write_frame(fmt, p) >= 0;
        }
        av_packet_free(&p);
    }
    int64_t pts = 0;
    auto drain = [&](bool flush) {
        if (avcodec_send_frame(enc, flush ? nullptr : frame) < 0) return false;
        while (avcodec_receive_packet(enc, pkt) == 0) {
            av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
            pkt->stream_index = st->index;
            if (av_interleaved_write_frame(fmt, pkt) < 0) return false;
        }
        return true;
    };
    if (ok) {
        frame->format = enc->sample_fmt;
        frame->nb_samples = enc->frame_size > 0 ? enc->frame_size : 1024;
        ok = av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout) >= 0 && av_frame_get_buffer(frame, 0) >= 0;
        const int64_t total = int64_t(seconds * enc->sample_rate);
        while (ok && pts < total) {
            ok = av_frame_make_writable(frame) >= 0;
            for (int c = 0; ok && c < 8 && frame->extended_data[c]; ++c)
                std::fill_n(frame->extended_data[c], frame->linesize[0], uint8_t(0));
            frame->pts = pts;
            pts += frame->nb_samples;
            ok = ok && drain(false);
        }
        ok = ok && drain(true) && av_write_trailer(fmt) >= 0;
    }
    if (fmt && fmt->pb) avio_closep(&fmt->pb);
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    avformat_free_context(fmt);
    return ok;
}

// Appends an ID3 version 1 tag (the 128 bytes at the end of an MP3) with the title and artist as
// given, each cut to its 30-byte field: that tag's text is Latin-1 by its format. The FFmpeg
// libraries read it only when the file's other tags hold nothing (writeTestAudio with `id3Version`
// 0, which writes no other tag). False on failure.
inline bool appendId3v1Tag(const std::string& path, const std::string& title, const std::string& artist) {
    std::string tag = "TAG";
    for (auto [text, size] : {std::pair<std::string, size_t>{title, 30}, {artist, 30}, {"", 30}, {"", 4}, {"", 30}}) {
        text.resize(size, '\0');
        tag += text;
    }
    tag += char(0xFF);  // no genre
    std::ofstream f(path, std::ios::binary | std::ios::app);
    f << tag;
    return bool(f);
}

}  // namespace fixtures
