// TabBarItem.h — a tab's title, picture, tag and badge. Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "platform/ui/views/ImageRef.h"

namespace platform::ui {

struct TabBarItem {
    std::string title;
    ImageRef image;
    int64_t tag = 0;
    std::string badgeValue;
};

}  // namespace platform::ui
