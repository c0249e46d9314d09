// VideoAsset.h — what the picture code and the player need of a video or song: its length, its
// first frame, its streams and tags. Read with the FFmpeg libraries in a decode helper
// (DecodeService.h), never in the program: only what the file holds, within the decode's bounds,
// and given up at once when the calling job is abandoned. The calling thread waits for the helper:
// call them from a job, not the main loop. Thread-safe.
#pragma once
#include <set>
#include <string>

#include "platform/graphics/Image.h"

namespace platform {

class VideoAsset {
public:
    VideoAsset() = delete;

    struct FirstFrame {
        Image image;          // null when the file has no decodable video frame
        double duration = 0;  // seconds; 0 when unknown or unreadable
    };

    // The extensions (lower case) of the video files the albums take: the one table of video types.
    static const std::set<std::string>& videoExtensions();

    // The first decodable frame, turned as the stream's display matrix says (a phone video shot
    // upright is stored sideways), and the duration, from one opening of the file.
    static FirstFrame firstFrameAndDuration(const std::string& path);
    // The duration in seconds alone, without decoding (0 when the file cannot be read).
    static double duration(const std::string& path);

    // What a player needs to know before it plays a file: its streams, length and title tag, and
    // whether its main stream (the video, else the audio) decodes at all (its first frame is
    // decoded to tell).
    struct MediaInfo {
        bool decodable = false;
        std::string error;    // why not, for the log and the screen
        double duration = 0;  // seconds; 0 when unknown
        bool hasVideo = false;
        bool hasAudio = false;
        std::string title;   // the "title" tag as UTF-8, "" when none
        std::string artist;  // the "artist" tag as UTF-8, "" when none
    };
    static MediaInfo mediaInfo(const std::string& path);
};

}  // namespace platform
