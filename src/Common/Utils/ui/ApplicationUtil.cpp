/*
 * Answers questions about the screen, the system version and the interface orientation from the
 * platform's current values. The version questions go through compareVersions, which splits both
 * texts into numbers and compares those.
 */
#include "Common/Utils/ui/ApplicationUtil.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/foundation/Device.h"
#include "platform/ui/controllers/Application.h"

namespace {

// The numeric parts of a dotted version; a part's leading digits count ("3b1" is 3).
std::vector<uint64_t> versionParts(const std::string& v) {
    std::vector<uint64_t> parts;
    size_t i = 0;
    // The <= gives an empty text or a trailing dot a last part of 0: "7." yields 7 and 0.
    while (i <= v.size()) {
        size_t end = v.find('.', i);
        if (end == std::string::npos) end = v.size();
        uint64_t n = 0;
        for (size_t k = i; k < end && v[k] >= '0' && v[k] <= '9'; ++k) {
            // Stops before overflow; further digits of a huge part are ignored.
            if (n < UINT64_MAX / 10) n = n * 10 + static_cast<uint64_t>(v[k] - '0');
        }
        parts.push_back(n);
        i = end + 1;
    }
    return parts;
}

bool systemVersionNotBelow(const char* version) {
    return ApplicationUtil::compareVersions(platform::Device::systemVersion(), version) >= 0;
}

}  // namespace

bool ApplicationUtil::isRetinaScreen() { return platform::Device::screenScale() == 2.0; }

bool ApplicationUtil::isRetina3Screen() { return platform::Device::screenScale() == 3.0; }

// These four include the named version itself: 5.0 gives true here.
bool ApplicationUtil::isSystemVersionAfter5() { return systemVersionNotBelow("5.0"); }
bool ApplicationUtil::isSystemVersionAfter6() { return systemVersionNotBelow("6.0"); }
bool ApplicationUtil::isSystemVersionAfter7() { return systemVersionNotBelow("7.0"); }
bool ApplicationUtil::isSystemVersionAfter8() { return systemVersionNotBelow("8.0"); }

bool ApplicationUtil::isLandscape() {
    return platform::ui::isLandscape(platform::ui::Application::shared().statusBarOrientation());
}

// Missing parts count as 0, so "7" equals "7.0"; parts compare as numbers, so "10.0" is above
// "9.3".
int ApplicationUtil::compareVersions(const std::string& a, const std::string& b) {
    auto pa = versionParts(a), pb = versionParts(b);
    size_t n = std::max(pa.size(), pb.size());
    pa.resize(n, 0);
    pb.resize(n, 0);
    for (size_t i = 0; i < n; ++i)
        if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
    return 0;
}
