// ImageSlideUtil.h — the slide-show settings of the picture viewer (interval, repeat, transition and
// its direction) and the export format of pictures, in the user defaults. The preference screens
// write them; the picture viewer reads them when a show runs.
//
// The class lives with the preference screens rather than with the picture viewer because the
// viewer's library builds on this one, not the other way round.
#pragma once
#include <cstdint>
#include <string>

#include "platform/foundation/Error.h"

class ImageSlideUtil {
public:
    ImageSlideUtil() = delete;

    static constexpr const char* kSlideIntervalKey = "SYSTEM_SLIDE_INTERVAL";
    static constexpr const char* kSlideRepeatKey = "SYSTEM_SLIDE_REPEAT";
    static constexpr const char* kSlideTypeKey = "SYSTEM_SLIDE_TYPE";
    static constexpr const char* kSlideDirectionTypeKey = "SYSTEM_SLIDE_DIRECTION_TYPE";
    static constexpr const char* kExportPictureFormatKey = "SYSTEM_EXPORT_PICTURE_FORMAT";
    // The interval a fresh installation uses, and what a value below 1 is stored as.
    static constexpr int64_t kDefaultSlideInterval = 3;

    // Seconds each transition lasts; 3 while unset.
    static int64_t getSlideInterval();
    // Stores the seconds (a value below 1 as 3) and writes the store out.
    static void saveSlideInterval(int64_t seconds);

    // Whether the show starts again after the last entry; off while unset.
    static bool isRepeatShow();
    static void saveRepeateShow(bool repeat);
    // The same for the switch of the preferences: false, with why, when it could not be saved (the
    // setting then stays as it was).
    [[nodiscard]] static bool saveRepeateShow(bool repeat, platform::Error* error);

    // The transition kind 0-7 (0 while unset) and its localized name; any other value reads as
    // "Erase".
    static int64_t getSlideTypeInt();
    static int64_t getSlideTypeEnum() { return getSlideTypeInt(); }
    static void saveSlideType(int64_t type);
    static std::string getSlideTypeString(int64_t type);
    static std::string getSlideTypeString();

    // The direction 0-3 (0 while unset) and its localized name; any other value reads as "Top".
    static int64_t getSlideDirectionTypeInt();
    static int64_t getSlideDirectionTypeEnum() { return getSlideDirectionTypeInt(); }
    static void saveSlideDirectionType(int64_t direction);
    static std::string getSlideDirectionTypeString(int64_t direction);
    static std::string getSlideDirectionTypeString();

    // 1 (PNG) only when 1 is stored, otherwise 0 (JPG).
    static int64_t getExportPicureFormat();
    static void saveExportPictureFormat(int64_t format);
    // "PNG" for 1 and "JPG" for anything else; not localized.
    static std::string getExportPicureFormatString(int64_t format);
    static std::string getExportPicureFormatString();

    // The name keys of the transitions and directions, by value (the pickers list them).
    static const char* slideTypeKey(int64_t type);
    static const char* slideDirectionTypeKey(int64_t direction);
};
