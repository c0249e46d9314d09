// scripts/check-layering on a copy of the tree: it passes on the tree as it is and fails, naming
// the place, on each kind of back-edge planted in the copy.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "ScriptTree.h"

namespace {

// One back-edge planted at a time: the file it goes into, the line, and what the script must say
// about it (after "FILE:LINE: ").
struct PlantedInclude {
    const char* file;
    const char* line;
    const char* says;
};

// A copy of what the script reads (src/, fuzz/, bench/, the map in docs/) inside the test's container.
class LayeringScript : public ScriptTree {
protected:
    void SetUp() override { copyTree(); }
    void copyTree() { ScriptTree::copyTree({"src", "fuzz", "bench", "docs"}); }
    ScriptRun run() { return ScriptTree::run("check-layering"); }

    // Each case alone in the copy: planted, checked, taken out again.
    void expectEachFails(std::span<const PlantedInclude> cases) {
        for (const auto& planted : cases) {
            append(planted.file, planted.line);
            const ScriptRun result = run();
            restore(planted.file);
            EXPECT_EQ(result.status, 1) << planted.line << "\n" << result.output;
            EXPECT_NE(result.output.find(planted.says), std::string::npos) << "expected: " << planted.says << "\n"
                                                                           << result.output;
        }
    }
};

TEST_F(LayeringScript, PassesOnTheTreeAsItIs) {
    const ScriptRun result = run();
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("every include points down"), std::string::npos) << result.output;
}

TEST_F(LayeringScript, FailsOnAnIncludeThatPointsTheWrongWay) {
    const PlantedInclude cases[] = {
        // An engine that reaches for a screen.
        {"src/browser/engine/FindTextBase.cpp", "#include \"browser/FileManagerController.h\"",
         "browser/engine shows no screen and includes \"browser/FileManagerController.h\""},
        // An engine that holds its screens' folder inside its own, and reaches into it.
        {"src/editor/highlight/CodeFormatFactory.cpp", "#include \"editor/screen/EditorBaseController.h\"",
         "editor shows no screen and includes \"editor/screen/EditorBaseController.h\""},
        // The readers of the viewers and of the player, apart from the screens that show what they read.
        {"src/viewers/engine/MhtFormatParser.cpp", "#include \"viewers/mht/MhtViewController.h\"",
         "viewers/engine shows no screen and includes \"viewers/mht/MhtViewController.h\""},
        {"src/media/engine/ID3Tag.cpp", "#include \"media/ImageScrollView.h\"",
         "media/engine shows no screen and includes \"media/ImageScrollView.h\""},
        // The share server that asks the application's screens instead of its delegate interface.
        {"src/wifishare/server/WiFiShare.cpp", "#include \"app/shell/CommonApplication.h\"",
         "wifishare/server shows no screen and includes \"app/shell/CommonApplication.h\""},
        // A lower library that reaches up to an engine.
        {"src/Common/Utils/files/FileUtil.cpp", "#include \"browser/engine/FindTextBase.h\"",
         "Common/Utils includes \"browser/engine/FindTextBase.h\" of browser/engine, a higher layer"},
        // Across to a library of the same tier that is not linked.
        {"src/FileWatcher/DirectoryWatcher.cpp", "#include \"Common/Utils/files/FileUtil.h\"",
         "FileWatcher includes \"Common/Utils/files/FileUtil.h\" of Common/Utils, which it does not link"},
        // Inside Common/Utils, whose folders are tiers: text reaches up to files, files up to items.
        {"src/Common/Utils/text/StringUtil.cpp", "#include \"Common/Utils/files/FileUtil.h\"",
         "Common/Utils/text includes \"Common/Utils/files/FileUtil.h\" of Common/Utils/files, not a lower folder"},
        {"src/Common/Utils/files/FileMoveUtil.cpp", "#include \"Common/Utils/items/FileManagerUtil.h\"",
         "Common/Utils/files includes \"Common/Utils/items/FileManagerUtil.h\" of Common/Utils/items, not a lower "
         "folder"},
        // A benchmark that includes a screen.
        {"bench/bench_fileutil.cpp", "#include \"browser/FileManagerController.h\"",
         "includes \"browser/FileManagerController.h\" of the screens of browser"},
    };
    for (const auto& planted : cases) {
        const int line = append(planted.file, planted.line);
        const ScriptRun result = run();
        restore(planted.file);  // each case alone in the copy
        EXPECT_EQ(result.status, 1) << planted.file << "\n" << result.output;
        const std::string where = std::string(planted.file) + ":" + std::to_string(line) + ": ";
        EXPECT_NE(result.output.find(where + planted.says), std::string::npos)
            << "expected: " << where << planted.says << "\n"
            << result.output;
        EXPECT_NE(result.output.find("layering: 1 problem(s)"), std::string::npos) << result.output;
    }
}

TEST_F(LayeringScript, FailsOnAFuzzTargetOrBenchmarkThatLinksAScreenLibrary) {
    append("fuzz/CMakeLists.txt", "pz_add_fuzz_target(planted planted.cpp browser)");
    append("bench/CMakeLists.txt", "target_link_libraries(bench_fileutil PRIVATE photolibrary)");
    // A fuzz target of a reader that links the screens' library again instead of the reader's own.
    append("fuzz/CMakeLists.txt", "pz_add_fuzz_target(epub_package epub_package.cpp viewers)");
    const ScriptRun result = run();
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("fuzz/CMakeLists.txt: fuzz_planted links the screen library browser"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("bench/CMakeLists.txt: bench_fileutil links the screen library photolibrary"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("fuzz/CMakeLists.txt: fuzz_epub_package links the screen library viewers"),
              std::string::npos)
        << result.output;
}

// One link planted at a time (a line added to a CMakeLists.txt, or an include to a source), and a
// line the script must print about it.
TEST_F(LayeringScript, FailsOnAnEngineOrProgramThatLinksTheUILayerFFmpegOrSQLite) {
    const PlantedInclude cases[] = {
        // An engine that links a screen library, or the screens' helpers of Common (the UI layer).
        {"src/CMakeLists.txt", "target_link_libraries(wifishare_server PRIVATE app)",
         "src/CMakeLists.txt: the engine wifishare_server links the screen library app"},
        // The photo flavour of the web interface, an engine over the photo library, that links the
        // album screens again, or the alerts that put the library's questions.
        {"src/CMakeLists.txt", "target_link_libraries(photolibrary_server PRIVATE browser)",
         "src/CMakeLists.txt: the engine photolibrary_server links the screen library browser"},
        {"src/CMakeLists.txt", "target_link_libraries(photolibrary_server PRIVATE platform_photos_ui)",
         "src/CMakeLists.txt: the engine photolibrary_server links platform_photos_ui of the UI layer"},
        // The photo library, or its helpers of Common, that show their questions themselves again.
        {"src/CMakeLists.txt", "target_link_libraries(platform_photos PRIVATE platform_ui)",
         "src/CMakeLists.txt: platform_photos, below the UI layer, links platform_ui of the UI layer"},
        {"src/CMakeLists.txt", "target_link_libraries(Common_photos PRIVATE Common_ui)",
         "src/CMakeLists.txt: Common_photos, below the UI layer, links Common_ui of the UI layer"},
        {"src/CMakeLists.txt", "target_link_libraries(archive_core PRIVATE Common_ui)",
         "src/CMakeLists.txt: the engine archive_core links Common_ui of the UI layer"},
        // An engine that makes no video frame links the thumbnail maker, and with it FFmpeg.
        {"src/CMakeLists.txt", "target_link_libraries(browser_engine PRIVATE Common_media)",
         "src/CMakeLists.txt: the engine browser_engine links platform_video (FFmpeg) and makes no video frame"},
        // An engine that reads no photo library links its index.
        {"src/CMakeLists.txt", "target_link_libraries(editor_engine PRIVATE platform_photos)",
         "src/CMakeLists.txt: the engine editor_engine links platform_photos (SQLite) and reads no photo library"},
        // A fuzz target that brings in FFmpeg; a benchmark of a helper that brings in the UI layer.
        {"fuzz/CMakeLists.txt", "pz_add_fuzz_target(planted planted.cpp Common_media)",
         "fuzz/CMakeLists.txt: fuzz_planted links platform_video (FFmpeg or SQLite)"},
        {"bench/CMakeLists.txt", "target_link_libraries(bench_fileutil PRIVATE platform_mail)",
         "bench/CMakeLists.txt: bench_fileutil links platform_ui of the UI layer"},
        // A header of a library that the Sharing screen reaches only through the server's PRIVATE link.
        {"src/wifishare/screens/FileShareController.cpp", "#include \"archive/core/ArchiveBase.h\"",
         "wifishare/screens includes \"archive/core/ArchiveBase.h\" of archive/core, which it does not link"},
    };
    expectEachFails(cases);
}

// SQLite links only where the photo library is read: any other library that reaches it, through
// whatever it links (a static library's private links reach the program too), fails.
TEST_F(LayeringScript, FailsOnALibraryOutsideThePhotoLibraryThatReachesSQLite) {
    const PlantedInclude cases[] = {
        // A screen outside the photo library that reaches SQLite: through the library's helpers, through
        // the picker (should it read the library itself again), or by a link of its own.
        {"src/CMakeLists.txt", "target_link_libraries(media PRIVATE Common_photos)",
         "src/CMakeLists.txt: media links SQLite through platform_photos, and only the photo library's own"},
        {"src/CMakeLists.txt", "target_link_libraries(platform_photos_ui PRIVATE platform_photos)",
         "src/CMakeLists.txt: app links SQLite through platform_photos, and only the photo library's own"},
        {"src/CMakeLists.txt", "target_link_libraries(wifishare PRIVATE SQLite::SQLite3)",
         "src/CMakeLists.txt: wifishare links SQLite directly, and only the photo library's own"},
    };
    expectEachFails(cases);
}

TEST_F(LayeringScript, FailsOnALibraryFolderWithNoTier) {
    append("src/newlibrary/Thing.cpp", "int thing() { return 1; }");
    const ScriptRun result = run();
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("src/newlibrary: a library folder with no tier"), std::string::npos) << result.output;
}

// The map of the tree loses the line of a library, then the line of a tier of Common: each is named.
TEST_F(LayeringScript, FailsOnALibraryFolderTheMapDoesNotList) {
    const struct {
        const char* row;
        const char* says;
    } cases[] = {
        {"| `platform/quicklook` |", "src/platform/quicklook: a library folder that docs/layout.md does not list"},
        {"| `Common/Utils/items` |", "src/Common/Utils/items: a library folder that docs/layout.md does not list"},
    };
    const std::filesystem::path map = tree_ / "docs" / "layout.md";
    for (const auto& c : cases) {
        std::string text = fixtures::readText(map);
        const size_t row = text.find(c.row);
        ASSERT_NE(row, std::string::npos) << c.row;
        text.erase(row, text.find('\n', row) + 1 - row);
        fixtures::writeText(map, text);
        const ScriptRun result = run();
        restore("docs/layout.md");
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_NE(result.output.find(c.says), std::string::npos) << c.says << "\n" << result.output;
        EXPECT_NE(result.output.find("layering: 1 problem(s)"), std::string::npos) << result.output;
    }
}

// The map's "May include" column is the rule: a library that links another and includes it, with no
// word of it in its row (nor in the rows its row names), fails, as does a row that names what is no
// library. Each case is planted alone: lines appended to files, or a row of the map edited.
TEST_F(LayeringScript, FailsOnAnIncludeItsRowOfTheMapDoesNotName) {
    const struct {
        const char* link;     // appended to src/CMakeLists.txt, or null
        const char* file;     // a source, or docs/layout.md
        const char* text;     // the include appended, or the text of the row replaced ...
        const char* replace;  // ... by this
        const char* says;
    } cases[] = {
        // The MP3 tag reader links the PDF library and includes it, and its row is left as it was.
        {"target_link_libraries(media_engine PUBLIC platform_pdf)", "src/media/engine/ID3Tag.cpp",
         "#include \"platform/pdf/PdfDocument.h\"", nullptr,
         "media/engine includes \"platform/pdf/PdfDocument.h\" of platform/pdf, which its row of docs/layout.md "
         "does not name under \"May include\""},
        // The player screens' row loses the address book their picture viewer asks.
        {nullptr, "docs/layout.md", "| media/engine, browser, platform/contacts,", "| media/engine, browser,",
         "media includes \"platform/contacts/PeoplePickerNavigationController.h\" of platform/contacts, which its "
         "row of docs/layout.md does not name under \"May include\""},
        // A row that names a library the tree does not have.
        {nullptr, "docs/layout.md", "| `FileWatcher` | the directory watcher (inotify) | platform/foundation |",
         "| `FileWatcher` | the directory watcher (inotify) | platform/foundation, platform/watch |",
         "docs/layout.md: the row of FileWatcher names \"platform/watch\" under \"May include\", which is no library "
         "folder"},
    };
    for (const auto& c : cases) {
        if (c.link) append("src/CMakeLists.txt", c.link);
        if (c.replace) {
            const std::filesystem::path path = tree_ / c.file;
            std::string text = fixtures::readText(path);
            const size_t at = text.find(c.text);
            ASSERT_NE(at, std::string::npos) << c.text;
            text.replace(at, std::string(c.text).size(), c.replace);
            fixtures::writeText(path, text);
        } else {
            append(c.file, c.text);
        }
        const ScriptRun result = run();
        if (c.link) restore("src/CMakeLists.txt");
        restore(c.file);
        EXPECT_EQ(result.status, 1) << c.says << "\n" << result.output;
        EXPECT_NE(result.output.find(c.says), std::string::npos) << "expected: " << c.says << "\n" << result.output;
    }
}

}  // namespace
