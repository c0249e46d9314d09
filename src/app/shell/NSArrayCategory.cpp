/*
 * Compares texts without regard to case through StringUtil's search, and joins lists.
 * containsString() rests on containsStringIndex(), which scans from the front.
 */
#include "app/shell/NSArrayCategory.h"

#include "Common/Utils/text/StringUtil.h"

namespace {
bool equalIgnoringCase(const std::string& a, const std::string& b) {
    // Empty texts are settled before the search: they equal only each other.
    if (a.empty() || b.empty()) return a.empty() && b.empty();
    // The match must span all of a, in UTF-16 units: "hell" is found in "Hello" at 0 but with
    // length 4, not 5, so they differ.
    const platform::Range r = StringUtil::rangeOfString(a, b, kCaseInsensitiveSearch);
    return r.location == 0 && r.length == StringUtil::utf16Length(a);
}
}  // namespace

bool NSArrayCategory::containsString(const std::vector<std::string>& array, const std::string& text) {
    return containsStringIndex(array, text) != kNotFound;
}

uint64_t NSArrayCategory::containsStringIndex(const std::vector<std::string>& array, const std::string& text) {
    for (size_t i = 0; i < array.size(); ++i)
        if (equalIgnoringCase(array[i], text)) return i;
    return kNotFound;
}

std::string NSArrayCategory::join(const std::vector<std::string>& array, const std::string& separator) {
    std::string out;
    for (size_t i = 0; i < array.size(); ++i) {
        if (i) out += separator;
        out += array[i];
    }
    return out;
}
