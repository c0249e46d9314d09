// LocaleUtil.h — the device's language and whether it, or its time zone, is mainland China's: what
// the encoding lists and the About screen choose by. Thread-safe (reads the device's facts only).
#pragma once
#include <string>

class LocaleUtil {
public:
    LocaleUtil() = delete;

    // The first preferred language, "en" when there is none.
    static std::string getSystemLanguage();
    // The first preferred language is "zh", "zh-Hans" or "zh-Hant" (any case).
    static bool isChinaAll();
    // The device's time zone is Shanghai, Beijing or Harbin.
    static bool isChinaInner();
    static bool isChina();
};
