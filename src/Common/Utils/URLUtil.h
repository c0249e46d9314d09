// URLUtil.h — percent-escaping of URL texts and the making of URLs from them.
#pragma once
#include <optional>
#include <string>

#include "platform/foundation/URL.h"

class URLUtil {
public:
    URLUtil() = delete;

    // The text with every byte that may not stand in a URL replaced by its UTF-8 percent escape;
    // characters that may stand in a URL (reserved ones and "%" too) are kept.
    static std::string stringPercentEscape(const std::string& text);
    // As stringPercentEscape, and a "%" that starts no escape is escaped as well.
    static std::string encodeString(const std::string& text);
    // The text as a URL when it is one; else its stringPercentEscape; else its encodeString;
    // none when all fail.
    static std::optional<platform::URL> urlWithStringPercentEscape(const std::string& text);
};
