#include <gtest/gtest.h>

#include "Common/Utils/media/PictureUtil.h"
#include "Common/Utils/media/UIImageCategory.h"
#include "TestContainer.h"

namespace {

// Two pictures are the same icon when their encoded pixels agree.
std::vector<uint8_t> pixels(const platform::Image& image) { return image ? image.pngData() : std::vector<uint8_t>{}; }

}  // namespace

TEST(PictureUtilIcons, FileTypeIconFallsBackThroughAliasesTextAndExecutables) {
    TestContainer container;
    const std::pair<const char*, const char*> cases[] = {
        {"PDF", "pdf.png"},     // its own picture, extension lower-cased
        {"jpg", "jpg.png"},     //
        {"3g2", "video.png"},   // no picture of its own: the icon alias
        {"sql", "text.png"},    // plain text the editor opens
        {"dmg", "exec.png"},    // an executable
        {"zzz", "unknow.png"},  // in no table
        {"", "unknow.png"},     // no extension
        {"..", "unknow.png"},   // never a path out of the bundle
    };
    for (auto [ext, icon] : cases) {
        auto expected = UIImageCategory::bundleImageName(icon);
        ASSERT_TRUE(expected) << icon;
        auto got = PictureUtil::getFileTypeImageByExtension(ext);
        ASSERT_TRUE(got) << ext;
        EXPECT_EQ(pixels(got), pixels(expected)) << ext << " should show " << icon;
    }
    EXPECT_EQ(pixels(PictureUtil::getFileTypeImageByName("/a/Report.Pdf")),
              pixels(UIImageCategory::bundleImageName("pdf.png")));
}
