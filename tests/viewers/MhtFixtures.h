// MhtFixtures.h — small MHT files written by the tests: parts with their headers and bodies, joined
// with a boundary and a line end of the test's choice, with or without the closing delimiter.
#pragma once
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TestFiles.h"
#include "platform/foundation/Base64.h"

namespace mht_test {

namespace fs = std::filesystem;

struct Part {
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // as it stands in the file (already transfer-encoded)
};

struct Mht {
    std::string boundary = "----=_NextPart_000_0000";
    std::string type = "multipart/related";
    std::vector<Part> parts;
    bool closing = true;

    std::string text(const std::string& rc = "\r\n") const {
        std::string out = "From: <Saved by a browser>" + rc + "Subject: A page" + rc + "MIME-Version: 1.0" + rc +
                          "Content-Type: " + type + ";" + rc + "\tboundary=\"" + boundary + "\"" + rc + rc +
                          "This is a multi-part message in MIME format." + rc + rc;
        for (const auto& p : parts) {
            out += "--" + boundary + rc;
            for (const auto& [name, value] : p.headers) out += name + ": " + value + rc;
            out += rc + p.body + rc;
        }
        if (closing) out += "--" + boundary + "--" + rc;
        return out;
    }
};

// A body in Base64 cut into lines of 76 characters.
inline std::string base64Lines(const std::string& bytes, const std::string& rc = "\r\n") {
    return platform::Base64::encode(bytes, platform::Base64::Lines{76, rc, false});
}

inline void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every regular file below `root`, relative to it, in sorted order.
inline std::set<std::string> tree(const fs::path& root) {
    std::set<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file()) out.insert(fs::relative(it->path(), root).string());
    return out;
}

// Bytes that no charset reads as text: a picture stands in for one.
inline std::string pictureBytes() {
    std::string png = "\x89PNG\r\n\x1a\n";
    for (int i = 0; i < 64; ++i) png.push_back(static_cast<char>(i * 7));
    return png;
}

}  // namespace mht_test
