#include "Common/Utils/text/PathText.h"

#include <algorithm>

#include "platform/foundation/Ascii.h"

std::string PathText::fileName(const std::string& path) {
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (p == "/") return {};
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string PathText::fileExtension(const std::string& path) {
    std::string name = fileName(path);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

std::string PathText::fileNameNoExtension(const std::string& path) {
    std::string name = fileName(path);
    std::string ext = fileExtension(name);
    if (ext.empty()) return name;
    return name.substr(0, name.size() - ext.size() - 1);
}

std::string PathText::lowerExtension(const std::string& path) { return platform::Ascii::lowered(fileExtension(path)); }

std::string PathText::trimmedSlashes(const std::string& text) {
    const size_t first = text.find_first_not_of('/');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of('/') - first + 1);
}
