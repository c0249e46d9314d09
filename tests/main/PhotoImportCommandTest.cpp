// PhotoImportCommandTest.cpp — --import-photos in process: one line per file, the summary, a stop
// between two files, and a run again that imports each file once (into the album asked for).
#include "TestFiles.h"
#include "main/PhotoImportCommand.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestContainer.h"
#include "platform/graphics/Image.h"
#include "platform/photos/PhotoLibrary.h"

namespace fs = std::filesystem;

namespace {}  // namespace

TEST(PhotoImportCommand, ImportsEveryFileOnceAndStopsBetweenFilesWhenAsked) {
    TestContainer container;
    const fs::path src = fixtures::writePictures(container.home() / "src", 5);
    // A stop asked for while the third file is due: two are in, the rest are not.
    std::ostringstream out, err;
    int asked = 0;
    auto stop = [&asked] { return ++asked == 3 ? SIGINT : 0; };
    EXPECT_EQ(PhotoImportCommand::run(src.string(), "Trip", stop, out, err), 128 + SIGINT) << err.str();
    EXPECT_NE(out.str().find("imported " + (src / "p100.png").string() + "\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("2 imported, 0 refused into the album Trip; stopped with 3 of 5 not imported\n"),
              std::string::npos)
        << out.str();

    // Run again, the two imported before are skipped and the rest imported; once more, all skipped.
    std::ostringstream out2;
    EXPECT_EQ(PhotoImportCommand::run(src.string(), "Trip", {}, out2, err), 0) << err.str();
    EXPECT_NE(out2.str().find("skipped  " + (src / "p101.png").string() + "\n"), std::string::npos) << out2.str();
    EXPECT_NE(out2.str().find("imported " + (src / "p102.png").string() + "\n"), std::string::npos) << out2.str();
    EXPECT_NE(out2.str().find("3 imported, 0 refused, 2 skipped as imported before into the album Trip\n"),
              std::string::npos)
        << out2.str();
    std::ostringstream out3;
    EXPECT_EQ(PhotoImportCommand::run(src.string(), "", {}, out3, err), 0) << err.str();
    EXPECT_NE(out3.str().find("0 imported, 0 refused, 5 skipped as imported before\n"), std::string::npos)
        << out3.str();
    auto library = platform::photos::PhotoLibrary::shared();
    library->setAuthorizationStatus(platform::photos::AuthorizationStatus::Authorized);
    EXPECT_EQ(library->fetchAssets().size(), 5u);

    // A file changed since (another size or time) is another source; two files alike are two.
    fs::create_directories(src / "twin");
    fs::copy_file(src / "p100.png", src / "twin" / "p100.png");
    fs::last_write_time(src / "twin" / "p100.png", fs::last_write_time(src / "p100.png"));
    { std::ofstream(src / "p104.png", std::ios::app) << "more"; }
    std::ostringstream out4;
    EXPECT_EQ(PhotoImportCommand::run(src.string(), "", {}, out4, err), 0) << err.str();
    EXPECT_NE(out4.str().find("2 imported, 0 refused, 4 skipped as imported before\n"), std::string::npos)
        << out4.str();
    EXPECT_EQ(library->fetchAssets().size(), 7u);

    // Run again into an album, the six files imported before join it, each once, and nothing is
    // imported ("Trip" holds the earlier p104.png too).
    const auto albumSize = [&](const std::string& title) {
        const auto album = library->albumWithTitle(title);
        return album ? library->fetchAssetsInCollection(*album).size() : 0u;
    };
    const std::pair<const char*, size_t> albums[] = {{"Trip", 7}, {"Trip", 7}, {"Later", 6}};
    for (const auto& [album, size] : albums) {
        std::ostringstream again;
        EXPECT_EQ(PhotoImportCommand::run(src.string(), album, {}, again, err), 0) << err.str();
        EXPECT_NE(again.str().find("0 imported, 0 refused, 6 skipped as imported before into the album " +
                                   std::string(album) + "\n"),
                  std::string::npos)
            << again.str();
        EXPECT_EQ(albumSize(album), size) << album;
    }
    EXPECT_EQ(library->fetchAssets().size(), 7u);

    std::ostringstream out5, err5;
    EXPECT_EQ(PhotoImportCommand::run((container.home() / "missing").string(), "", {}, out5, err5),
              PhotoImportCommand::kBadFolder);
    EXPECT_NE(err5.str().find("is not a folder"), std::string::npos);
}
