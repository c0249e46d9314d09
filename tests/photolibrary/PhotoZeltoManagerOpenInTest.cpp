// PhotoZeltoManagerOpenInTest.cpp — files handed over by another application (Open-in) are moved
// out of the container's own Inbox into the albums, and never from anywhere else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "LaunchedApplication.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/URL.h"

namespace fs = std::filesystem;
using platform::ui::Application;

namespace {

class PhotoZeltoManagerOpenIn : public LaunchedApplication {
protected:
    void SetUp() override {
        LaunchedApplication::SetUp();
        launch();
    }
    void handOver(const fs::path& file) {
        Application::shared().handleOpenURL(platform::URL::fileURLWithPath(file.string()).absoluteString(), "test");
        driver_.advance(1);
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

}  // namespace

TEST_F(PhotoZeltoManagerOpenIn, AFileOutsideTheContainerIsNeverMovedThroughALinkedInbox) {
    const fs::path docs = platform::Container::documents();
    const fs::path album = docs / ".Default Album";
    const fs::path outside = container_.home().parent_path() / (container_.home().filename().string() + "-outside");
    fs::create_directories(outside);
    std::ofstream(outside / "theirs.jpg") << "not ours";
    fs::create_directories(album);
    std::ofstream(album / "kept.jpg") << "ours";
    const struct {
        const char* what;
        fs::path target;
        fs::path file;
    } cases[] = {
        {"the Inbox a link to a folder outside the container", outside, outside / "theirs.jpg"},
        {"the Inbox a link to the default album", album, album / "kept.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(docs / "Inbox");
        fs::create_directory_symlink(c.target, docs / "Inbox");
        const std::string before = read(c.file);
        handOver(docs / "Inbox" / c.file.filename());
        EXPECT_EQ(read(c.file), before) << "left where it was";
        EXPECT_EQ(std::distance(fs::directory_iterator(album), fs::directory_iterator()), 1) << "nothing new in the album";
        fs::remove(docs / "Inbox");
    }
    fs::remove_all(outside);

    // A file in the real Inbox is taken into the default album.
    fs::create_directories(docs / "Inbox");
    std::ofstream(docs / "Inbox" / "given.jpg") << "given";
    handOver(docs / "Inbox" / "given.jpg");
    EXPECT_EQ(read(album / "given.jpg"), "given");
    EXPECT_FALSE(fs::exists(docs / "Inbox")) << "the emptied Inbox goes";
}
