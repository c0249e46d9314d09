// TestFiles.h — the small file chores of tests: writing and reading a file whole, the names in a
// folder and the paths below one, a folder of small pictures. Header only; any thread.
#pragma once
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "platform/graphics/Image.h"

namespace fixtures {

// Writes `text` as the whole file, making the folders above it.
inline void writeText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The whole file; "" when it cannot be read.
inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names directly in `folder`, sorted; none when it cannot be read.
inline std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(folder, ec)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Every path below `root` (folders included), relative to it; none when nothing is there. A job may
// still be deleting below it: an entry that vanishes is skipped, never thrown at, and the names are
// cut lexically, as resolving them on disk would throw for one that vanished.
inline std::set<std::string> pathsBelow(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::set<std::string> out;
    std::error_code ec;
    if (!fs::exists(root, ec)) return out;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        out.insert(it->path().lexically_relative(root).string());
    return out;
}

// `n` small black PNG pictures, p100.png, p101.png, ..., in `folder` (made when missing); the folder.
inline std::filesystem::path writePictures(const std::filesystem::path& folder, int n) {
    std::filesystem::create_directories(folder);
    const auto png = platform::Image::filled(4, 4, platform::Color::blackColor()).pngData();
    for (int i = 0; i < n; ++i) {
        std::ofstream out(folder / ("p" + std::to_string(100 + i) + ".png"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    return folder;
}

}  // namespace fixtures
