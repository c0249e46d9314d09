// PhotoImportCommandTest.cpp — --import-photos in process: one line per file, the summary, and a
// stop between two files.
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

TEST(PhotoImportCommand, ImportsEveryFileAndStopsBetweenFilesWhenAsked) {
    TestContainer container;
    const fs::path src = fixtures::writePictures(container.home() / "src", 5);
    std::ostringstream out, err;
    EXPECT_EQ(PhotoImportCommand::run(src.string(), "Trip", {}, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("imported " + (src / "p100.png").string() + "\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("5 imported, 0 refused into the album Trip\n"), std::string::npos) << out.str();

    // A stop asked for while the third file is due: two are in, the rest are not.
    std::ostringstream out2;
    int asked = 0;
    auto stop = [&asked] { return ++asked == 3 ? SIGINT : 0; };
    EXPECT_EQ(PhotoImportCommand::run(src.string(), "", stop, out2, err), 128 + SIGINT);
    EXPECT_NE(out2.str().find("2 imported, 0 refused; stopped with 3 of 5 not imported\n"), std::string::npos)
        << out2.str();
    auto library = platform::photos::PhotoLibrary::shared();
    library->setAuthorizationStatus(platform::photos::AuthorizationStatus::Authorized);
    EXPECT_EQ(library->fetchAssets().size(), 7u);

    std::ostringstream out3, err3;
    EXPECT_EQ(PhotoImportCommand::run((container.home() / "missing").string(), "", {}, out3, err3),
              PhotoImportCommand::kBadFolder);
    EXPECT_NE(err3.str().find("is not a folder"), std::string::npos);
}
