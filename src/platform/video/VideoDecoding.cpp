#include "platform/video/VideoDecoding.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/foundation/Log.h"
#include "platform/foundation/Utf.h"
#include "platform/graphics/Image.h"

namespace {
constexpr const char* kLogClass = "VideoDecoding";
}  // namespace

namespace platform::decode {

namespace {

// The containers of the albums' videos (mp4, mov, m4v, 3gp): FFmpeg reads them all with one
// demuxer, under these names.
constexpr const char* kAlbumContainers = "mov,mp4,m4a,3gp,3g2,mj2";
constexpr int kReadBuffer = 64 * 1024;
// What reading a video stream's first frames holds, as a share of its frameBytes (streamReadBytes).
constexpr uint64_t kStreamReadShare = 2;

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

struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

int readFromFile(void* opaque, uint8_t* buffer, int size) {
    const int fd = *static_cast<int*>(opaque);
    ssize_t n;
    do n = ::read(fd, buffer, size_t(size));
    while (n < 0 && errno == EINTR);
    if (n == 0) return AVERROR_EOF;
    return n < 0 ? AVERROR(errno) : int(n);
}

int64_t seekInFile(void* opaque, int64_t offset, int whence) {
    const int fd = *static_cast<int*>(opaque);
    if (whence & AVSEEK_SIZE) {
        struct stat st {};
        return ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
    }
    const off_t at = ::lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : int64_t(at);
}

// Every other file or address a container names (a playlist's parts, a movie's references) is
// refused: only what the descriptor holds is read.
int openNothingElse(AVFormatContext*, AVIOContext**, const char* url, int, AVDictionary**) {
    PZ_LOG_DEBUG(kLogClass, __func__, "refused {}", url ? url : "");
    return AVERROR(EPERM);
}

// What a decoded frame of these dimensions holds, counted as a picture's pixels are.
uint64_t frameBytes(int64_t width, int64_t height) { return uint64_t(width) * uint64_t(height) * 4; }

// What the decode of a first frame of `frameBytes` may hold at its most: the decoder's frames,
// their conversion to RGB and the pixels answered. Measured as the helper's peak resident size less
// its size at rest, on MPEG-4 videos of 3840 x 2160 and 7680 x 4320: 2.2 to 2.4 times frameBytes.
uint64_t frameHeldBytes(uint64_t frameBytes) { return frameBytes / 2 * 5; }

// Why a frame of these dimensions is not decoded, or "".
std::string frameRefusal(int64_t width, int64_t height) {
    if (width <= 0 || height <= 0) return "its frames have no size";
    if (width > Image::kLongestSide || height > Image::kLongestSide)
        return fmt::format("{}x{} frames have a side longer than {}", width, height, Image::kLongestSide);
    const uint64_t bytes = frameBytes(width, height);
    if (bytes > kMostDecodedBytes)
        return fmt::format("{}x{} frames take {} bytes, more than the {} a decode may take", width, height, bytes,
                           kMostDecodedBytes);
    return {};
}

// What a stream of `frameBytes` may hold while its first frames are decoded to read its parameters:
// its decoder keeps the frames it refers to besides the one it decodes. Measured as the helper's
// peak resident size less its size at rest, reading H.264, HEVC (8 and 10 bits) and MPEG-4 videos of
// 1920 x 1080 to 7680 x 4320 and 4000 x 4000 in 4:4:4: at most 1.1 times frameBytes.
uint64_t streamReadBytes(uint64_t frameBytes) { return frameBytes * kStreamReadShare; }

// What any stream's reading holds whatever its size: its decoder's context and tables, an audio
// stream's frames.
constexpr uint64_t kStreamBytes = uint64_t(2) << 20;

// The most that reading a file's streams and decoding one first frame may hold: what one stream of
// the largest frames a decode takes holds. A file of more streams, or larger ones, is refused
// before any is read (a movie of hundreds of tracks sharing one large frame would hold gigabytes).
constexpr uint64_t kMostStreamsBytes = kStreamBytes + kMostDecodedBytes * kStreamReadShare + kMostDecodedBytes / 2 * 5;

// The side a video stream is counted at when its container does not say (a stream whose size only
// its first frame tells).
constexpr int64_t kUnknownSide = 4096;

// What reading the streams of `fmt` and, when `decodesAFrame`, decoding the first frame of one may
// hold, by what its container declares, and the processor time that allows; refused (thrown) when
// one of its video streams' frames would pass the bounds of a decode, or when all of them together
// would take more than the largest decode may hold.
Admission streamsAdmission(const AVFormatContext* fmt, bool decodesAFrame) {
    uint64_t reading = 0, largestFrame = 0, frames = 0;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVCodecParameters* par = fmt->streams[i]->codecpar;
        reading += kStreamBytes;
        if (par->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        const int64_t w = par->width > 0 ? par->width : kUnknownSide, h = par->height > 0 ? par->height : kUnknownSide;
        if (const std::string why = frameRefusal(w, h); !why.empty()) throw why;
        reading += streamReadBytes(frameBytes(w, h));
        frames += frameBytes(w, h);
        // A cover picture is read with the streams, but its frame is never the one decoded.
        if (!(fmt->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC))
            largestFrame = std::max(largestFrame, frameBytes(w, h));
    }
    const uint64_t held = reading + (decodesAFrame ? frameHeldBytes(largestFrame) : 0);
    if (held > kMostStreamsBytes)
        throw fmt::format("its {} streams take {} bytes to read, more than the {} a decode may take", fmt->nb_streams,
                          held, kMostStreamsBytes);
    return {held, processorSecondsFor(frames)};
}

// The container opened on the descriptor, its streams found.
class Input {
public:
    // Reads the container's header, then, once the program has room for what reading its streams
    // and decoding a first frame may hold (admitted), reads its streams.
    Input(int fd, bool anyContainer, bool decodesAFrame, const Admit& admit) : fd_(fd) {
        if (::lseek(fd_, 0, SEEK_SET) != 0) throw std::string("the file cannot be read");
        auto* buffer = static_cast<unsigned char*>(av_malloc(kReadBuffer));
        if (!buffer) throw std::string("out of memory");
        io_ = avio_alloc_context(buffer, kReadBuffer, 0, &fd_, readFromFile, nullptr, seekInFile);
        if (!io_) {
            av_free(buffer);
            throw std::string("out of memory");
        }
        format_ = avformat_alloc_context();
        if (!format_) throw std::string("out of memory");
        format_->pb = io_;
        format_->flags |= AVFMT_FLAG_CUSTOM_IO;
        format_->io_open = openNothingElse;
        AVDictionary* options = nullptr;
        if (!anyContainer) av_dict_set(&options, "format_whitelist", kAlbumContainers, 0);
        int rc = avformat_open_input(&format_, nullptr, nullptr, &options);
        av_dict_free(&options);
        if (rc < 0) throw fmt::format("not a video it can read ({})", errorText(rc));
        // Reading the streams decodes the first frames of each (a decoder's parameters are known once
        // it has decoded): what that holds is asked for by what the container declares, before it
        // starts.
        const Admission admission = streamsAdmission(format_, decodesAFrame);
        if (admit) admit(admission);
        if ((rc = avformat_find_stream_info(format_, nullptr)) < 0)
            throw fmt::format("its streams cannot be read ({})", errorText(rc));
    }
    ~Input() {
        if (format_) avformat_close_input(&format_);
        if (io_) {
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
    }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    AVFormatContext* get() const { return format_; }

    static std::string errorText(int rc) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(rc, text, sizeof text);
        return text;
    }

private:
    int fd_;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
};

double durationOf(const AVFormatContext* fmt, int videoStream) {
    if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0) return double(fmt->duration) / AV_TIME_BASE;
    if (videoStream >= 0) {
        const AVStream* st = fmt->streams[videoStream];
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0) return double(st->duration) * av_q2d(st->time_base);
    }
    return 0;
}

// The turn, clockwise in quarter turns, that shows the stored frames upright.
int quarterTurns(const AVStream* st) {
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t)) return 0;
    const double ccw = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(ccw)) return 0;
    int cw = int(std::lround(-ccw / 90.0)) % 4;
    return cw < 0 ? cw + 4 : cw;
}

// The first frame of stream `index` decoded, or none; `why` says why not.
std::unique_ptr<AVFrame, FrameFreer> firstFrame(AVFormatContext* fmt, int index, const AVCodec* codec,
                                                std::string& why) {
    const AVStream* st = fmt->streams[index];
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
        if (why = frameRefusal(st->codecpar->width, st->codecpar->height); !why.empty()) return nullptr;
    std::unique_ptr<AVCodecContext, CodecFreer> dec(avcodec_alloc_context3(codec));
    if (!dec || avcodec_parameters_to_context(dec.get(), st->codecpar) < 0) {
        why = "its decoder cannot be opened";
        return nullptr;
    }
    dec->thread_count = 1;  // one frame: threads would only add start-up cost
    if (avcodec_open2(dec.get(), codec, nullptr) < 0) {
        why = "its decoder cannot be opened";
        return nullptr;
    }
    std::unique_ptr<AVPacket, PacketFreer> pkt(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!pkt || !frame) {
        why = "out of memory";
        return nullptr;
    }
    bool draining = false;
    // A damaged file could feed packets forever without a frame: give up after a bounded number.
    for (int packets = 0; packets < 2000;) {
        int rc = avcodec_receive_frame(dec.get(), frame.get());
        if (rc == 0) {
            if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
                if (why = frameRefusal(frame->width, frame->height); !why.empty()) return nullptr;
            return frame;
        }
        if (rc != AVERROR(EAGAIN) || draining) break;
        rc = av_read_frame(fmt, pkt.get());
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
    why = "its data does not decode";
    return nullptr;
}

// The frame as 8-bit RGB, turned upright by `turns` quarter turns clockwise, in the reply's memory file.
bool frameInto(const AVFrame* frame, int turns, Reply& reply, std::string& why) {
    const int w = frame->width, h = frame->height;
    SwsContext* sws = sws_getContext(w, h, static_cast<AVPixelFormat>(frame->format), w, h, AV_PIX_FMT_RGB24,
                                     SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws) {
        why = "its frames cannot be converted";
        return false;
    }
    const int stride = w * 3;
    std::vector<uint8_t> rgb(size_t(stride) * size_t(h));
    uint8_t* dst[4] = {rgb.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {stride, 0, 0, 0};
    const int rows = sws_scale(sws, frame->data, frame->linesize, 0, h, dst, dstStride);
    sws_freeContext(sws);
    if (rows != h) {
        why = "its frames cannot be converted";
        return false;
    }
    const bool across = turns % 2 == 1;
    const int outW = across ? h : w, outH = across ? w : h;
    void* at = nullptr;
    Error error;
    FileDescriptor memory = makeMemoryFile(rgb.size(), &at, &error);
    if (!memory) {
        why = error.localizedDescription();
        return false;
    }
    auto* out = static_cast<uint8_t*>(at);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int ox = x, oy = y;
            switch (turns) {
                case 1:  // clockwise
                    ox = h - 1 - y;
                    oy = x;
                    break;
                case 2:
                    ox = w - 1 - x;
                    oy = h - 1 - y;
                    break;
                case 3:
                    ox = y;
                    oy = w - 1 - x;
                    break;
                default:
                    break;
            }
            std::memcpy(out + (size_t(oy) * size_t(outW) + size_t(ox)) * 3, rgb.data() + size_t(y) * stride + x * 3, 3);
        }
    ::munmap(at, rgb.size());
    reply.width = outW;
    reply.height = outH;
    reply.bands = 3;
    reply.pixels = std::move(memory);
    return true;
}

Reply videoFrame(const Input& input) {
    Reply reply;
    AVFormatContext* fmt = input.get();
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    reply.duration = durationOf(fmt, index);
    if (index < 0 || !codec) {
        reply.error = "no video stream it can decode";
        return reply;
    }
    std::string why;
    auto frame = firstFrame(fmt, index, codec, why);
    if (!frame || !frameInto(frame.get(), quarterTurns(fmt->streams[index]), reply, why)) {
        reply.error = why;
        return reply;
    }
    reply.ok = true;
    return reply;
}

Reply mediaInfo(const Input& input) {
    Reply reply;
    AVFormatContext* fmt = input.get();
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
    reply.title = tag("title");
    reply.artist = tag("artist");
    const AVCodec* videoCodec = nullptr;
    const AVCodec* audioCodec = nullptr;
    int video = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &videoCodec, 0);
    // A cover picture travels as a one-frame video stream: it does not make a file a video.
    if (video >= 0 && (fmt->streams[video]->disposition & AV_DISPOSITION_ATTACHED_PIC)) video = -1;
    const int audio = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &audioCodec, 0);
    reply.hasVideo = video >= 0;
    reply.hasAudio = audio >= 0;
    reply.duration = durationOf(fmt, video);
    const int index = video >= 0 ? video : audio;
    const AVCodec* codec = video >= 0 ? videoCodec : audioCodec;
    reply.ok = true;
    if (index < 0 || !codec) {
        reply.error = "no audio or video stream it can decode";
        return reply;
    }
    std::string why;
    reply.decodable = firstFrame(fmt, index, codec, why) != nullptr;
    if (!reply.decodable) reply.error = why;
    return reply;
}

}  // namespace

void prepareVideoDecoding() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_INFO);
        av_log_set_callback(logFromFFmpeg);
        av_max_alloc(size_t(kMostVideoAllocation));
    });
}

Reply decodeVideo(const Request& request, int file, const Admit& admit) {
    prepareVideoDecoding();
    try {
        const Input input(file, request.anyContainer != 0, request.kind != Kind::VideoDuration, admit);
        switch (request.kind) {
            case Kind::VideoFrame:
                return videoFrame(input);
            case Kind::MediaInfo:
                return mediaInfo(input);
            case Kind::VideoDuration: {
                Reply reply;
                reply.duration =
                    durationOf(input.get(), av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0));
                reply.ok = true;
                return reply;
            }
            default:
                break;
        }
        Reply reply;
        reply.error = "not a video request";
        return reply;
    } catch (const std::string& why) {
        Reply reply;
        reply.error = why;
        // The player shows why a file does not play: a file it cannot open at all says so.
        if (request.kind == Kind::MediaInfo) reply.ok = true;
        return reply;
    }
}

}  // namespace platform::decode
