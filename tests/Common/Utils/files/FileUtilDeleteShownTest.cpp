// FileUtilDeleteShownTest.cpp — a delete removes what the person was shown and nothing else: a file
// only while it is one, a link as the link itself, a folder only where a folder was shown; what
// stands in the place instead is left as it is, and the refusal says what is there now.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "Common/Utils/files/FileUtil.h"
#include "TestContainer.h"
#include "TestFiles.h"

namespace fs = std::filesystem;

namespace {
using Kind = FileUtil::ItemKind;

// What stands at the path when the delete comes.
enum class ShownPlace { File, LinkToAFile, LinkToAFolder, FolderWithFiles, Nothing };

void makeShownPlace(ShownPlace place, const fs::path& at, const fs::path& elsewhere) {
    switch (place) {
        case ShownPlace::File:
            fixtures::writeText(at, "the picture");
            break;
        case ShownPlace::LinkToAFile:
            fs::create_symlink(elsewhere / "kept.txt", at);
            break;
        case ShownPlace::LinkToAFolder:
            fs::create_directory_symlink(elsewhere, at);
            break;
        case ShownPlace::FolderWithFiles:
            fixtures::writeText(at / "theirs.txt", "another program's");
            fixtures::writeText(at / "deep" / "more.txt", "more");
            break;
        case ShownPlace::Nothing:
            break;
    }
}
}  // namespace

TEST(FileUtilDeleteShown, RemovesWhatWasShownAndLeavesWhatStandsInItsPlace) {
    const struct {
        const char* what;
        Kind shown;
        ShownPlace there;
        bool removed;
        std::optional<Kind> refusedFor;  // the kind found, when refused
    } cases[] = {
        {"a file shown, a file there", Kind::File, ShownPlace::File, true, std::nullopt},
        {"a file shown, a folder in its place", Kind::File, ShownPlace::FolderWithFiles, false, Kind::Folder},
        {"a file shown, a link in its place", Kind::File, ShownPlace::LinkToAFile, false, Kind::Link},
        {"a link shown, the link there", Kind::Link, ShownPlace::LinkToAFile, true, std::nullopt},
        {"a link to a folder shown, the link there", Kind::Link, ShownPlace::LinkToAFolder, true, std::nullopt},
        {"a link shown, a file in its place", Kind::Link, ShownPlace::File, false, Kind::File},
        {"a folder shown, the folder there", Kind::Folder, ShownPlace::FolderWithFiles, true, std::nullopt},
        {"a folder shown, a file in its place", Kind::Folder, ShownPlace::File, false, Kind::File},
        {"a folder shown, a link to a folder in its place", Kind::Folder, ShownPlace::LinkToAFolder, false, Kind::Link},
        {"a file shown, nothing there any more", Kind::File, ShownPlace::Nothing, true, std::nullopt},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        TestContainer c;
        const fs::path elsewhere = c.outside() / "elsewhere";
        fixtures::writeText(elsewhere / "kept.txt", "kept");
        const fs::path at = FileUtil::documentDirectory() + "/IMG_002.jpg";
        makeShownPlace(k.there, at, elsewhere);
        const auto before = fixtures::pathsBelow(FileUtil::documentDirectory());

        platform::Error error;
        const bool ok = FileUtil::deleteShownItem(at.string(), k.shown, &error);
        EXPECT_EQ(ok, k.removed) << error.localizedDescription();
        EXPECT_EQ(fs::exists(fs::symlink_status(at)), !k.removed);
        if (k.refusedFor) {
            EXPECT_EQ(error.domain, FileUtil::kNotAsShownDomain);
            EXPECT_EQ(error.code, int64_t(*k.refusedFor));
            EXPECT_EQ(FileUtil::itemKind(at.string()), k.refusedFor);
            EXPECT_EQ(fixtures::pathsBelow(FileUtil::documentDirectory()), before) << "left as it was";
        }
        // Never what a link leads to.
        EXPECT_EQ(fixtures::readText(elsewhere / "kept.txt"), "kept");
    }
}
