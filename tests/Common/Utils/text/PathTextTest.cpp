// The parts of a path read from its text alone: the extension lower-cased as extension tables hold
// them, and a path without the slashes around it.
#include <gtest/gtest.h>

#include "Common/Utils/text/PathText.h"

TEST(PathText, LowerExtensionIsTheExtensionOfTheLastComponentInLowerCase) {
    // A dot counts only inside the last component and not at its start, so "/a.B/noext" and
    // ".Profile" have no extension. A trailing slash is ignored before the component is taken,
    // which is why "/a/b.TXT/" still gives "txt".
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/Photo.JPG", "jpg"},        {"archive.Tar.GZ", "gz"}, {"/a.B/noext", ""}, {".Profile", ""},
        {"C:\\x\\Song.Mp3", "mp3"},       {"/a/b.TXT/", "txt"},     {"", ""},           {"name.", ""},
        {"\xC3\x89T\xC3\x89.PnG", "png"},
    };
    for (const auto& [path, ext] : cases) EXPECT_EQ(PathText::lowerExtension(path), ext) << path;
}

TEST(PathText, FileNameIsTheLastComponentAfterTheLastSlashABackslashACharacterOfIt) {
    // Trailing slashes are skipped first, so "/a/b//" gives "b", and a path of slashes alone gives
    // an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b", "b"},
        {"a\\b", "a\\b"},
        {"/a/b//", "b"},
        {"a/b\\", "b\\"},
        {"C:\\x\\Song.Mp3", "C:\\x\\Song.Mp3"},
        {"/", ""},
        {"\\", "\\"},
        {"//", ""},
        {"", ""},
        {"name", "name"},
        {"/name", "name"},
        {"x/", "x"},
        {"/a/x\\b.jpg", "x\\b.jpg"},
        {"/a\\b", "a\\b"},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(PathText::fileName(path), name) << path;
}

// A name is read alike whether it stands alone (a listing's entry) or after its folder (a move's
// path): a backslash before the extension leaves it a picture, never a hidden ".jpg".
TEST(PathText, ANameReadsAloneAsItReadsInItsPath) {
    // In "\\.png" the backslash is a character of the name, so the dot is not a leading one and
    // "png" is an extension. In "x.y\\z" the extension runs on past the backslash. Case is kept
    // here, unlike in lowerExtension.
    const struct {
        const char* name;
        const char* stem;
        const char* ext;
    } cases[] = {
        {"end\\.jpg", "end\\", "jpg"},
        {"a\\b.JPG", "a\\b", "JPG"},
        {"\\.png", "\\", "png"},
        {"x.y\\z", "x", "y\\z"},
        {"\\", "\\", ""},
    };
    for (const auto& c : cases) {
        // The folder ".A" holds a dot on purpose: for the name "\\", a search for the last dot
        // over the whole path would find that one and report an extension.
        for (const std::string& path : {std::string(c.name), "/Documents/.A/" + std::string(c.name)}) {
            EXPECT_EQ(PathText::fileName(path), c.name) << path;
            EXPECT_EQ(PathText::fileNameNoExtension(path), c.stem) << path;
            EXPECT_EQ(PathText::fileExtension(path), c.ext) << path;
        }
        EXPECT_EQ(PathText::nameExtension(c.name), c.ext) << c.name;
        EXPECT_EQ(PathText::nameNoExtension(c.name), c.stem) << c.name;
    }
}

TEST(PathText, ItemNameIsTheStoredNameAfterTheLastSlashBackslashesIncluded) {
    // A leading dot belongs to the stem, so ".Trip" is its own stem, while "b.c\\d" is cut at its
    // dot and leaves "b".
    const struct {
        const char* path;
        const char* name;
        const char* stem;
    } cases[] = {
        {"/a/x\\b.jpg", "x\\b.jpg", "x\\b"},
        {"/a/b.c\\d", "b.c\\d", "b"},
        {"a\\b", "a\\b", "a\\b"},
        {"/a/b//", "b", "b"},
        {"/", "", ""},
        {"//", "", ""},
        {"", "", ""},
        {"name.txt", "name.txt", "name"},
        {"/.Trip", ".Trip", ".Trip"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PathText::itemName(c.path), c.name) << c.path;
        EXPECT_EQ(PathText::itemNameNoExtension(c.path), c.stem) << c.path;
    }
}

TEST(PathText, TrimmedSlashesDropsTheSlashesAtBothEndsOnly) {
    // Slashes inside the text are not merged: "///a//b///" becomes "a//b".
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/", "a/b"}, {"///a//b///", "a//b"}, {"a", "a"}, {"/", ""}, {"///", ""}, {"", ""}, {"a/", "a"},
    };
    for (const auto& [text, trimmed] : cases) EXPECT_EQ(PathText::trimmedSlashes(text), trimmed) << text;
}
