// DumpText.h — how texts appear in the screen dump: in double quotes, with a double quote, a
// backslash, line breaks, tabs and other control characters escaped the way the console reads
// them back (a backslash before the quote or backslash; \n, \r, \t; \xHH), so a name copied from
// the screen can be typed in a command as it stands. Thread-safe (a pure function).
#pragma once
#include <string>
#include <string_view>

namespace platform::ui {

std::string quotedText(std::string_view text);

}  // namespace platform::ui
