/*
 * Turns a path into one request to the decode helper and copies the reply into the caller's
 * structure. Each reader goes through decodedElsewhere, which opens the file and hands its
 * descriptor over with the request. Nothing is kept between calls, so asking for a duration and
 * then a frame opens the file twice.
 */
#include "platform/video/VideoAsset.h"

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/DecodeService.h"

namespace {
constexpr const char* kLogClass = "VideoAsset";
}  // namespace

namespace platform {

namespace {

// What the decode helper answers for the file at `path` (a failed reply when it cannot be opened
// as a regular file: the media libraries never see a pipe).
decode::Reply decodedElsewhere(const std::string& path, decode::Kind kind, bool anyContainer, const char* op) {
    decode::Reply reply;
    Error error;
    // An empty path is not tried at all: it takes the failure branch below with `error` untouched.
    const FileDescriptor fd = path.empty() ? FileDescriptor() : FileDescriptor::openFile(path, 0, &error);
    if (!fd) {
        reply.error = "not a media file it can open";
        PZ_LOG_DEBUG(kLogClass, op, "path={} {}", path, error.localizedDescription());
        return reply;
    }
    decode::Request request;
    request.kind = kind;
    request.anyContainer = anyContainer ? 1 : 0;
    reply = DecodeService::run(request, fd.get(), path);
    if (!reply.ok) PZ_LOG_DEBUG(kLogClass, op, "not decoded {}: {}", path, reply.error);
    return reply;
}

}  // namespace

const std::set<std::string>& VideoAsset::videoExtensions() {
    static const std::set<std::string> extensions{"mp4", "mov", "m4v", "3gp"};
    return extensions;
}

VideoAsset::FirstFrame VideoAsset::firstFrameAndDuration(const std::string& path) {
    const decode::Reply reply = decodedElsewhere(path, decode::Kind::VideoFrame, false, __func__);
    FirstFrame result;
    // Copied without looking at `ok`: the helper sets the duration before it seeks a frame, so a
    // damaged video can give its length and no image.
    result.duration = reply.duration;
    result.image = Image::fromDecodeReply(reply);
    return result;
}

double VideoAsset::duration(const std::string& path) {
    return decodedElsewhere(path, decode::Kind::VideoDuration, false, __func__).duration;
}

VideoAsset::MediaInfo VideoAsset::mediaInfo(const std::string& path) {
    // Any container is accepted, since songs come here too: the album whitelist would turn an MP3
    // away.
    const decode::Reply reply = decodedElsewhere(path, decode::Kind::MediaInfo, true, __func__);
    MediaInfo info;
    // `ok` alone is not enough: the helper also sets it for a file it could not read, with the
    // reason in `error`.
    info.decodable = reply.ok && reply.decodable;
    info.error = reply.error;
    if (!info.decodable && info.error.empty()) info.error = "its data does not decode";
    info.duration = reply.duration;
    info.hasVideo = reply.hasVideo;
    info.hasAudio = reply.hasAudio;
    info.title = reply.title;
    info.artist = reply.artist;
    return info;
}

}  // namespace platform
