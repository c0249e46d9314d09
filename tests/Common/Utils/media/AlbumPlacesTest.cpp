// AlbumPlacesTest.cpp — what an album would not show of a folder put into it: the first such item
// in path order, at any depth, named by its path inside the folder; a link counts, as an album
// lists none; a folder of pictures, videos and folders holds none.
#include "Common/Utils/media/AlbumPlaces.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestContainer.h"
#include "TestFiles.h"

namespace fs = std::filesystem;

TEST(AlbumPlaces, TheFirstItemAnAlbumWouldHideIsFoundInPathOrderAtAnyDepth) {
    TestContainer container;
    const struct {
        const char* what;
        std::vector<std::string> files;                          // made with some bytes ("x/" an empty folder)
        std::vector<std::pair<std::string, std::string>> links;  // link -> where it leads
        std::string first;
    } cases[] = {
        {"pictures, videos and folders only", {"a.jpg", "B.PNG", "sub/c.mov", "empty/"}, {}, ""},
        {"a document beside the pictures", {"a.jpg", "n.txt", "z.jpg"}, {}, "n.txt"},
        {"the first in path order", {"z.txt", "a/b/c.pdf", "a/b.jpg", "m.doc"}, {}, "a/b/c.pdf"},
        {"deep inside", {"a.jpg", "sub/deeper/x.jpg", "sub/deeper/notes"}, {}, "sub/deeper/notes"},
        {"a link, even to a picture", {"a.jpg"}, {{"b.jpg", "a.jpg"}}, "b.jpg"},
        {"a link to a folder is not walked", {"pics/a.jpg"}, {{"more", "pics"}}, "more"},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = container.home() / ("folder" + std::to_string(round++));
        fs::create_directories(folder);
        for (const auto& f : c.files) {
            if (f.back() == '/') fs::create_directories(folder / f);
            else fixtures::writeText(folder / f, "bytes");
        }
        for (const auto& [link, to] : c.links) fs::create_symlink(folder / to, folder / link);
        EXPECT_EQ(AlbumPlaces::firstItemAlbumsHide(folder.string()), c.first);
    }
}
