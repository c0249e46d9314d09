// Html.h — text put into HTML, XML or Pango markup: the five characters that could end a text or a
// quoted attribute value early, written as character references. Thread-safe (no state).
#pragma once
#include <string>
#include <string_view>

namespace platform {

class Html {
public:
    Html() = delete;

    // `text` safe inside element text and inside an attribute value in double or single quotes:
    // "&" "<" ">" "\"" "'" become "&amp;" "&lt;" "&gt;" "&quot;" "&#39;"; every other byte (UTF-8
    // sequences too) stays as it is.
    static std::string escaped(std::string_view text);
};

}  // namespace platform
