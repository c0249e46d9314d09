// DecodeService.h — every picture, video frame and media header of a person's file is decoded in a
// helper process (the program "photozelto-decode"), never in the program itself. Thread-safe.
//
// A decoder is a library call that runs for as long as its file makes it and takes what its header
// asks: a progressive JPEG of a few hundred kilobytes can hold one call for minutes, a video's
// sample table a few kilobytes long can ask for gigabytes, and a picture whose content names
// another file (an SVG, a PDF) makes its renderer read that file. None of that can be stopped or
// bounded from inside the call. A helper process can: it decodes only what the descriptor it is
// handed holds, with only the decoders of the types the albums list, refuses a decode whose
// pixels would pass decode::kMostDecodedBytes before it starts, is ended by the system when it has
// used the processor time its size allows (decode::processorSecondsFor) or more than
// decode::kHelperAddressSpace of memory, keeps whatever its decoders hold in that memory (no
// scratch file anywhere), and is killed at once when the job that waits for it is abandoned (its
// owner goes, the program quits). A decode given up answers "not decoded", as a damaged file does.
//
// Helpers are started on demand, one decode at a time each, and kept for the next decode while
// they are well; at most as many run at once as the machine has processors (a caller waits for one
// to come free, or for its job to be abandoned). What their decodes hold together is bounded too:
// each holds room in the budget of the decodes running at once (DecodeBudget) from before its helper
// has the request, a small one for reading the file's header (decode::headerRoomFor); once its
// header is accepted, it waits for room for what it may hold before it decodes a pixel. It is held
// to its room all along: its helper's own memory is watched from the request's start, and a helper
// grown past what the room allows (decode::mostGrowthFor) is ended, whatever the header said and
// whatever the decoder (a video's reading of its streams, ImageMagick's reading of a whole file),
// its decode failing as a damaged file's does. Helpers run in a session of their own, so that a
// signal to the terminal's process group (Ctrl-C) reaches the program only, which ends them. The
// helper is found beside the running program, else where the build put it.
#pragma once
#include <cstddef>
#include <string>

#include "platform/graphics/DecodeWire.h"

namespace platform {

class DecodeService {
public:
    DecodeService() = delete;

    // Decodes what `file` holds (a descriptor of a regular file or a memory file, read from its
    // start) as `request` asks, in a helper; `name` is for the log. A reply whose `ok` is false says
    // why in `error`: refused by its type or size, damaged, past its bounds, or given up because the
    // calling job was abandoned.
    static decode::Reply run(const decode::Request& request, int file, const std::string& name);
    // Whether the last decode the calling thread asked for failed for a reason that is not its
    // file's: no helper could be started, the helper was ended from outside (by any signal but a
    // fault of its decoder or one of its bounds, or waited for past the longest wait on a starved
    // machine), or the calling job was stopped, waiting for room among the running decodes too. A
    // placeholder shown for such a failure is not kept as the file's picture: the next request
    // tries again.
    static bool lastFailureWasNotTheFiles();

    // The helper program's path ("" when none is found).
    static std::string helperPath();
    // How many helpers are running now (for tests: none is left once the program ends its work).
    static size_t runningHelpers();
    // Ends every idle helper (the program ending; a test that counts processes).
    static void endIdleHelpers();
};

}  // namespace platform
