/*
 * Reads a video's opening frame together with its length, and formats a length as clock text.
 */
#include "Common/Utils/media/UAudioUtil.h"

#include <cmath>
#include <cstdio>

#include "platform/video/VideoAsset.h"

platform::Image UAudioUtil::getGenerateThumbNailDataWithVideo(const std::string& path, double* pDuration) {
    auto first = platform::VideoAsset::firstFrameAndDuration(path);
    // The duration is optional for the caller; null skips it.
    if (pDuration) *pDuration = first.duration;
    return first.image;
}

std::string UAudioUtil::getDurationText(double seconds) {
    // Negative, NaN or absurd lengths (damaged headers) read as 0:00 rather than overflow.
    const long long s = (std::isfinite(seconds) && seconds > 0 && seconds < 1e12) ? static_cast<long long>(seconds) : 0;
    char buf[48];
    // The fraction is already cut here, so 3599.9 reads "59:59" and 3600 is the first value with
    // hours, "1:00:00".
    if (s < 3600) std::snprintf(buf, sizeof buf, "%lld:%02lld", s / 60, s % 60);
    else std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
    return buf;
}
