// UAudioUtil.h — the first frame and the length of a video file, and the length as badge text.
#pragma once
#include <string>

#include "platform/graphics/Image.h"

class UAudioUtil {
public:
    UAudioUtil() = delete;

    // The video's first frame, upright as it is shown; its duration in seconds goes to
    // `pDuration` (0 when the file cannot be read). Null when there is no frame.
    static platform::Image getGenerateThumbNailDataWithVideo(const std::string& path, double* pDuration);
    // "m:ss" under an hour ("0:07", "12:05"), else "h:mm:ss" ("1:02:03"); seconds cut toward zero.
    static std::string getDurationText(double seconds);
};
