// Every picture the code asks the bundles for by name is shipped. The names are read from the
// sources themselves (each string literal that names a .png picture, comments left out), so a
// picture named in new code but never drawn fails here instead of leaving an empty button.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Common/Utils/media/UIImageCategory.h"
#include "Common/Utils/resources/USupportFile.h"
#include "Common/Utils/ui/ControlUtil.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "platform/foundation/Device.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSource = PZ_SOURCE_DIR;

// Literals ending in ".png" that are no picture of a bundle, and where the file really is.
// An empty place: the name is part of a file name the program makes itself.
const std::map<std::string, std::string> kNotBundlePictures = {
    {"_cover.png", ""},                    // suffix of the cover beside a music file
    {"_nocover.png", ""},                  // suffix of the marker of a music file without cover
    {"Default1.png", ""},                  // the user's own background, in the backgrounds folder
    {"archive.png", "resources/docroot"},  // the web page's own icon of an archive
};

// The source text with comments blanked out; string literals are kept whole.
std::string withoutComments(const std::string& text) {
    std::string out = text;
    size_t i = 0;
    while (i < out.size()) {
        const char c = out[i];
        if (c == '/' && i + 1 < out.size() && out[i + 1] == '/') {
            while (i < out.size() && out[i] != '\n') out[i++] = ' ';
        } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '*') {
            const size_t end = out.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? out.size() : end + 2;
            for (; i < stop; ++i)
                if (out[i] != '\n') out[i] = ' ';
        } else if (c == 'R' && i + 1 < out.size() && out[i + 1] == '"') {
            // A raw literal: up to its closing delimiter, whatever it holds.
            const size_t open = out.find('(', i + 2);
            if (open == std::string::npos) break;
            const std::string close = ")" + out.substr(i + 2, open - i - 2) + "\"";
            const size_t end = out.find(close, open);
            i = end == std::string::npos ? out.size() : end + close.size();
        } else if (c == '"' || c == '\'') {
            for (++i; i < out.size() && out[i] != c; ++i)
                if (out[i] == '\\') ++i;
            ++i;
        } else {
            ++i;
        }
    }
    return out;
}

struct PictureNames {
    std::map<std::string, std::string> names;  // picture name -> a file that asks for it
    std::set<std::string> skinNames;           // names asked for through the bar skin
};

PictureNames namesInSources() {
    static const std::regex literal(R"re("([A-Za-z0-9_~-]+\.png)")re");
    static const std::regex skinCall(R"re(imageSkin\s*\(\s*(?:"([^"]+)"|([A-Za-z_]\w*)))re");
    PictureNames found;
    for (const auto& entry : fs::recursive_directory_iterator(kSource / "src")) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        const std::string code = withoutComments(fixtures::readText(entry.path()));
        const std::string where = fs::relative(entry.path(), kSource).string();
        for (std::sregex_iterator it(code.begin(), code.end(), literal), end; it != end; ++it)
            found.names.emplace((*it)[1].str(), where);
        for (std::sregex_iterator it(code.begin(), code.end(), skinCall), end; it != end; ++it) {
            if ((*it)[1].matched) {
                found.skinNames.insert((*it)[1].str());
                continue;
            }
            // A constant: its value in the same file.
            const std::regex value("\\b" + (*it)[2].str() + R"re(\s*(?:\[\])?\s*=\s*"([^"]+)")re");
            std::smatch m;
            if (std::regex_search(code, m, value)) found.skinNames.insert(m[1].str());
        }
    }
    return found;
}

}  // namespace

TEST(BundlePictures, EveryPictureTheCodeNamesIsShippedAtEveryScale) {
    TestContainer tc;
    const PictureNames found = namesInSources();
    // The scan itself works: it finds names that are asked for directly and through the skin.
    ASSERT_TRUE(found.names.count("Folder.png"));
    ASSERT_TRUE(found.skinNames.count("nav_bar.png"));
    for (double scale : {1.0, 2.0, 3.0}) {
        platform::Device::setScreenScale(scale);
        for (const auto& [name, where] : found.names) {
            if (auto it = kNotBundlePictures.find(name); it != kNotBundlePictures.end()) {
                if (!it->second.empty()) {
                    EXPECT_TRUE(fs::is_regular_file(kSource / it->second / name)) << name << " asked for in " << where;
                }
                continue;
            }
            const std::string asked = found.skinNames.count(name) ? ControlUtil::imageSkinPath(name, 0) : name;
            const platform::Image picture = UIImageCategory::bundleImageName(asked);
            EXPECT_FALSE(picture.isNull()) << asked << " asked for in " << where << " is not in the bundle";
            if (picture) {
                EXPECT_EQ(picture.scale(), scale) << asked << " has no picture for the scale " << scale;
            }
        }
    }
}

TEST(BundlePictures, TypeIconsThatStandForOthersAreShipped) {
    TestContainer tc;
    for (const auto& [extension, picture] : USupportFile::directlyDisplayType())
        EXPECT_FALSE(UIImageCategory::bundleImageName(picture).isNull()) << extension << " -> " << picture;
}
