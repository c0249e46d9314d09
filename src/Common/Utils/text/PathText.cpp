/*
 * Splits names and extensions off paths and builds names that fit the file system's limit, working
 * on the text alone. The path functions first cut out the last component and then look for its
 * dot, while the name functions take the whole text as one name. The helpers return views into the
 * caller's string, which the public functions copy or convert before returning.
 */
#include "Common/Utils/text/PathText.h"

#include <limits.h>

#include <algorithm>
#include <string_view>

#include "platform/foundation/Ascii.h"
#include "platform/foundation/Utf.h"

namespace {
// The last component, looked up in place (trailing slashes are not part of it): listings ask for
// the extension of every item they write. A backslash is a character of a name, with or without a
// folder in front of it.
std::string_view lastComponent(const std::string& path) {
    // The loop stops at one character, so "///" shrinks to "/" and gives an empty view, while
    // "/a/b/" ends after "b".
    size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    if (end == 1 && path[0] == '/') return {};
    size_t start = end;
    while (start > 0 && path[start - 1] != '/') --start;
    return std::string_view(path.data() + start, end - start);
}

std::string_view extensionOfName(std::string_view name) {
    const size_t dot = name.rfind('.');
    // A trailing dot also gives an empty extension, so "a." counts as having none and keeps its
    // dot in the functions that strip one.
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

std::string_view extensionOf(const std::string& path) { return extensionOfName(lastComponent(path)); }
}  // namespace

std::string PathText::fileName(const std::string& path) { return std::string(lastComponent(path)); }

std::string PathText::fileExtension(const std::string& path) { return std::string(extensionOf(path)); }

std::string PathText::fileNameNoExtension(const std::string& path) {
    std::string name = fileName(path);
    std::string ext = fileExtension(name);
    if (ext.empty()) return name;
    // A non-empty extension proves there is a dot, so the subtraction can't wrap: "b.c.txt" keeps
    // 7 - 3 - 1 = 3 bytes.
    return name.substr(0, name.size() - ext.size() - 1);
}

std::string PathText::nameExtension(const std::string& name) { return std::string(extensionOfName(name)); }

std::string PathText::nameNoExtension(const std::string& name) {
    const size_t ext = extensionOfName(name).size();
    return ext ? name.substr(0, name.size() - ext - 1) : name;
}

std::string PathText::itemName(const std::string& path) { return fileName(path); }

std::string PathText::itemNameNoExtension(const std::string& path) { return nameNoExtension(itemName(path)); }

std::string PathText::lowerExtension(const std::string& path) { return platform::Ascii::lowered(extensionOf(path)); }

std::string PathText::trimmedSlashes(const std::string& text) {
    const size_t first = text.find_first_not_of('/');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of('/') - first + 1);
}

std::string PathText::fittedName(const std::string& stem, const std::string& tail) {
    // The second test keeps the subtraction below from reaching zero or wrapping. With the tail
    // ".zip", at most 251 bytes of the stem stay.
    if (stem.size() + tail.size() <= NAME_MAX || tail.size() >= NAME_MAX) return stem + tail;
    return platform::Utf::truncateUtf8(stem, NAME_MAX - tail.size()) + tail;
}

std::string PathText::numberedName(const std::string& stem, uint64_t n, const std::string& tail) {
    // The number belongs to the tail, so shortening a long stem never cuts it off.
    return fittedName(stem, " " + std::to_string(n) + tail);
}

std::string PathText::numberedItemName(const std::string& name, uint64_t n) {
    const std::string extension = nameExtension(name);
    if (extension.empty()) return numberedName(name, n, {});
    return numberedName(nameNoExtension(name), n, "." + extension);
}
