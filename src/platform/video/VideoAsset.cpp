#include "platform/video/VideoAsset.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdarg>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Utf.h"

namespace {
constexpr const char* kLogClass = "VideoAsset";
}  // namespace

namespace platform {

namespace {

struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;

// FFmpeg's own messages ("moov atom not found", decoder warnings) go to our log at the matching
// level instead of standard error, so that --log governs them. A message may come in pieces: the
// pieces of one thread are joined until its line ends.
void logFromFFmpeg(void* context, int level, const char* format, va_list args) {
    LogLevel ours = level <= AV_LOG_ERROR     ? LogLevel::Error
                    : level <= AV_LOG_WARNING ? LogLevel::Warning
                    : level <= AV_LOG_INFO    ? LogLevel::Info
                                              : LogLevel::Debug;
    thread_local std::string pending;
    thread_local int printPrefix = 1;
    char piece[1024];
    av_log_format_line2(context, level, format, args, piece, sizeof piece, &printPrefix);
    pending += piece;
    if (pending.empty() || pending.back() != '\n') return;
    pending.pop_back();
    if (Log::enabled(ours) && !pending.empty()) Log::write(ours, "FFmpeg", "log", pending);
    pending.clear();
}

void ensureFFmpegLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_INFO);
        av_log_set_callback(logFromFFmpeg);
    });
}

FormatPtr openInput(const std::string& path) {
    ensureFFmpegLog();
    // FFmpeg opens the file by its path itself, and would wait there for a pipe's writer.
    if (path.empty() || !FileDescriptor::opensAsFile(path)) return nullptr;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return nullptr;
    FormatPtr fmt(raw);
    if (avformat_find_stream_info(fmt.get(), nullptr) < 0) return nullptr;
    return fmt;
}

double durationOf(const AVFormatContext* fmt, int videoStream) {
    if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0) return double(fmt->duration) / AV_TIME_BASE;
    if (videoStream >= 0) {
        const AVStream* st = fmt->streams[videoStream];
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0) return double(st->duration) * av_q2d(st->time_base);
    }
    return 0;
}

// The turn, clockwise in quarter turns, that shows the stored frames upright.
Image::Orientation displayOrientation(const AVStream* st) {
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t)) return Image::Orientation::Up;
    double ccw = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(ccw)) return Image::Orientation::Up;
    int cw = int(std::lround(-ccw / 90.0)) % 4;
    if (cw < 0) cw += 4;
    switch (cw) {
        case 1:
            return Image::Orientation::Right;
        case 2:
            return Image::Orientation::Down;
        case 3:
            return Image::Orientation::Left;
        default:
            return Image::Orientation::Up;
    }
}

Image frameToImage(const AVFrame* frame) {
    if (frame->width <= 0 || frame->height <= 0) return {};
    SwsContext* sws =
        sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
                       frame->height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws) return {};
    const int stride = frame->width * 3;
    std::vector<uint8_t> rgb(size_t(stride) * frame->height);
    uint8_t* dst[4] = {rgb.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {stride, 0, 0, 0};
    int rows = sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    sws_freeContext(sws);
    if (rows != frame->height) return {};
    return Image::fromPixels(frame->width, frame->height, 3, rgb.data(), size_t(stride));
}

}  // namespace

const std::set<std::string>& VideoAsset::videoExtensions() {
    static const std::set<std::string> extensions{"mp4", "mov", "m4v", "3gp"};
    return extensions;
}

VideoAsset::FirstFrame VideoAsset::firstFrameAndDuration(const std::string& path) {
    FirstFrame result;
    FormatPtr fmt = openInput(path);
    if (!fmt) return result;
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(fmt.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    result.duration = durationOf(fmt.get(), index);
    if (index < 0 || !codec) return result;
    AVStream* st = fmt->streams[index];

    std::unique_ptr<AVCodecContext, CodecFreer> dec(avcodec_alloc_context3(codec));
    if (!dec || avcodec_parameters_to_context(dec.get(), st->codecpar) < 0) return result;
    dec->thread_count = 1;  // one frame: threads would only add start-up cost
    if (avcodec_open2(dec.get(), codec, nullptr) < 0) return result;

    std::unique_ptr<AVPacket, PacketFreer> pkt(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!pkt || !frame) return result;

    bool draining = false;
    // A damaged file could feed packets forever without a frame: give up after a bounded number.
    for (int packets = 0; packets < 2000;) {
        int rc = avcodec_receive_frame(dec.get(), frame.get());
        if (rc == 0) {
            Image img = frameToImage(frame.get());
            if (img) result.image = img.withOrientation(displayOrientation(st)).upright();
            return result;
        }
        if (rc != AVERROR(EAGAIN) || draining) break;
        rc = av_read_frame(fmt.get(), pkt.get());
        if (rc < 0) {
            draining = true;
            avcodec_send_packet(dec.get(), nullptr);
            continue;
        }
        if (pkt->stream_index == index) {
            ++packets;
            avcodec_send_packet(dec.get(), pkt.get());
        }
        av_packet_unref(pkt.get());
    }
    PZ_LOG_DEBUG(kLogClass, __func__, "no frame path={}", path);
    return result;
}

double VideoAsset::duration(const std::string& path) {
    FormatPtr fmt = openInput(path);
    if (!fmt) return 0;
    return durationOf(fmt.get(), av_find_best_stream(fmt.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0));
}

VideoAsset::MediaInfo VideoAsset::mediaInfo(const std::string& path) {
    MediaInfo info;
    FormatPtr fmt = openInput(path);
    if (!fmt) {
        info.error = "not a media file it can open";
        return info;
    }
    // The libraries give a tag's text as UTF-8 where its format says how it is written (an ID3
    // version 2 frame names its encoding), and as its bytes where it does not: the ID3 version 1
    // tag at the end of an MP3, which is Latin-1 by its format. A text that is not UTF-8 is read as
    // Latin-1, so that a title on the screen always is; one that is UTF-8 stays as it is (Latin-1
    // words seldom read as UTF-8, and taggers that put UTF-8 into that tag are not rare).
    auto tag = [&](const char* key) {
        const AVDictionaryEntry* e = av_dict_get(fmt->metadata, key, nullptr, AV_DICT_IGNORE_SUFFIX);
        const std::string text = e && e->value ? std::string(e->value) : std::string();
        return Utf::isValidUtf8(text) ? text : Utf::fromLatin1(text);
    };
    info.title = tag("title");
    info.artist = tag("artist");
    const AVCodec* videoCodec = nullptr;
    const AVCodec* audioCodec = nullptr;
    int video = av_find_best_stream(fmt.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &videoCodec, 0);
    // A cover picture travels as a one-frame video stream: it does not make a file a video.
    if (video >= 0 && (fmt->streams[video]->disposition & AV_DISPOSITION_ATTACHED_PIC)) video = -1;
    const int audio = av_find_best_stream(fmt.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &audioCodec, 0);
    info.hasVideo = video >= 0;
    info.hasAudio = audio >= 0;
    info.duration = durationOf(fmt.get(), video);
    const int index = video >= 0 ? video : audio;
    const AVCodec* codec = video >= 0 ? videoCodec : audioCodec;
    if (index < 0 || !codec) {
        info.error = "no audio or video stream it can decode";
        return info;
    }
    std::unique_ptr<AVCodecContext, CodecFreer> dec(avcodec_alloc_context3(codec));
    if (!dec || avcodec_parameters_to_context(dec.get(), fmt->streams[index]->codecpar) < 0 ||
        avcodec_open2(dec.get(), codec, nullptr) < 0) {
        info.error = "its decoder cannot be opened";
        return info;
    }
    std::unique_ptr<AVPacket, PacketFreer> pkt(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!pkt || !frame) return info;
    bool draining = false;
    for (int packets = 0; packets < 500;) {
        int rc = avcodec_receive_frame(dec.get(), frame.get());
        if (rc == 0) {
            info.decodable = true;
            return info;
        }
        if (rc != AVERROR(EAGAIN) || draining) break;
        if (av_read_frame(fmt.get(), pkt.get()) < 0) {
            draining = true;
            avcodec_send_packet(dec.get(), nullptr);
            continue;
        }
        if (pkt->stream_index == index) {
            ++packets;
            avcodec_send_packet(dec.get(), pkt.get());
        }
        av_packet_unref(pkt.get());
    }
    info.error = "its data does not decode";
    return info;
}

}  // namespace platform
