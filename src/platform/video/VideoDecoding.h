// VideoDecoding.h — the reading of a person's video or song itself: only the decode helper (the
// program photozelto-decode) calls this, never the program, which asks VideoAsset. Thread-safe,
// though the helper runs one decode at a time.
//
// The media libraries read what the descriptor holds and open nothing else: a container that
// names other files or addresses (a playlist, a reference movie) reaches none of them. An album's
// video is read only as one of the containers the albums list (MP4, QuickTime, 3GP); a frame whose
// pixels would take more than decode::kMostDecodedBytes is not decoded, and no single allocation
// of the libraries may pass decode::kMostVideoAllocation (a sample table declaring millions of
// entries is refused, rather than taking gigabytes). Reading a file's streams decodes the first
// frames of each: it waits for room for them by what the container declares, and a file whose
// streams would together take more than the largest single stream a decode takes is refused
// before any is read.
#pragma once
#include "platform/graphics/DecodeWire.h"

namespace platform::decode {

// Sets the libraries' bounds and sends their messages to the log; once, before the first request.
void prepareVideoDecoding();
// Answers a VideoFrame, VideoDuration or MediaInfo request for what `file` holds. A frame comes
// upright (turned as the stream's display matrix says), 8-bit RGB, in a memory file. `admit` is told
// what reading the streams and decoding a frame may hold, and the processor time of their size, once
// the container's header is read and accepted, and returns when the reading may go on.
Reply decodeVideo(const Request& request, int file, const Admit& admit);

}  // namespace platform::decode
