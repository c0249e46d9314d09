// BrowserListingTest.cpp — the rows of a listing on their own, without a screen: what a folder's
// reading leaves out, the hits of a search listed whatever they are, the grid's one section, and
// the item at an index path. The four orders as a screen shows them are in
// FileManagerBaseControllerTest.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "TestContainer.h"
#include "browser/BrowserListing.h"

namespace fs = std::filesystem;
using platform::ui::IndexPath;

namespace {

using Sections = std::vector<std::vector<std::string>>;

struct BrowserListingTest : ::testing::Test {
    TestContainer container;
    fs::path folder = container.home() / "listed";
    BrowserListing listing{{.documents = {"txt"}, .media = {"mp3"}, .pictures = {"jpg"}}};

    void SetUp() override {
        for (const char* dir : {"Inbox", "Album", "__MACOSX"}) fs::create_directories(folder / dir);
        for (const char* file : {".DS_Store", "b.txt", "A.JPG", "c.mp3", "d.bin"}) std::ofstream(folder / file) << "x";
    }
    // The names listed, section by section.
    Sections names() const {
        Sections out;
        for (const auto& section : listing.sections()) {
            out.emplace_back();
            for (const auto& path : section) out.back().push_back(fs::path(path).filename().string());
        }
        return out;
    }
};

}  // namespace

TEST_F(BrowserListingTest, AFolderListsWhatItsFilterLeaves) {
    const BrowserListing::Arrangement byType{.order = BrowserListing::kType, .ascending = true, .grid = false};
    struct Case {
        const char* what;
        bool atRoot, withoutFolders;
        std::vector<std::string> extensions;  // empty: no filter
        size_t count;
        Sections sections;
    };
    const Case cases[] = {
        {"a folder below the root lists its Inbox",
         false,
         false,
         {},
         6,
         {{"Album", "Inbox"}, {"b.txt"}, {"c.mp3"}, {"A.JPG"}, {"d.bin"}}},
        {"the root leaves out Open-in's drop folder",
         true,
         false,
         {},
         5,
         {{"Album"}, {"b.txt"}, {"c.mp3"}, {"A.JPG"}, {"d.bin"}}},
        {"without folders", false, true, {}, 4, {{"b.txt"}, {"c.mp3"}, {"A.JPG"}, {"d.bin"}}},
        {"an extension filter keeps the folders and takes any case of the extension",
         false,
         false,
         {"jpg"},
         3,
         {{"Album", "Inbox"}, {"A.JPG"}}},
    };
    for (const auto& c : cases) {
        BrowserListing::Filter filter;
        filter.atRoot = c.atRoot;
        filter.withoutFolders = c.withoutFolders;
        if (!c.extensions.empty()) filter.extensions.emplace(c.extensions.begin(), c.extensions.end());
        EXPECT_EQ(listing.readFolder(folder.string(), filter, byType), c.count) << c.what;
        EXPECT_EQ(names(), c.sections) << c.what;
    }
    EXPECT_EQ(listing.readFolder((folder / "missing").string(), BrowserListing::Filter(), byType), 0u);
    EXPECT_TRUE(listing.sections().empty());
    EXPECT_EQ(listing.titles(), std::vector<std::string>{});
}

TEST_F(BrowserListingTest, SearchHitsAndTheGridAreOneSectionWithoutTitles) {
    // Hits are listed as given, a vanished one too (it lists as a file, with no date: the oldest).
    const std::vector<std::string> hits{(folder / "b.txt").string(), (folder / "gone.txt").string(),
                                        (folder / "Album").string()};
    EXPECT_EQ(listing.readPaths(hits, {.order = BrowserListing::kDate, .ascending = true, .grid = false}), 3u);
    EXPECT_EQ(names(), (Sections{{"gone.txt", "Album", "b.txt"}}));  // the folder was made first
    EXPECT_EQ(listing.titles(), std::nullopt);

    // The grid's name order is one section by full path, case ignored, either way round.
    BrowserListing::Filter atRoot;
    atRoot.atRoot = true;
    listing.readFolder(folder.string(), atRoot, {.order = BrowserListing::kName, .ascending = true, .grid = true});
    EXPECT_EQ(names(), (Sections{{"A.JPG", "Album", "b.txt", "c.mp3", "d.bin"}}));
    listing.readFolder(folder.string(), atRoot, {.order = BrowserListing::kName, .ascending = false, .grid = true});
    EXPECT_EQ(names(), (Sections{{"d.bin", "c.mp3", "b.txt", "Album", "A.JPG"}}));
    EXPECT_EQ(listing.titles(), std::nullopt);
}

TEST_F(BrowserListingTest, WhatTheOneListingMayNotSeeIsNeitherListedNorCounted) {
    // The screen's question about each path, as the access gate answers it: here no ".mp3".
    std::vector<std::string> asked;
    auto listable = [&asked](const std::string& path) {
        asked.push_back(fs::path(path).filename().string());
        return fs::path(path).extension() != ".mp3";
    };
    const BrowserListing::Arrangement byName{.order = BrowserListing::kName, .ascending = true, .grid = true};
    BrowserListing::Filter filter;
    filter.atRoot = true;
    filter.listable = listable;
    EXPECT_EQ(listing.readFolder(folder.string(), filter, byName), 4u);
    EXPECT_EQ(names(), (Sections{{"A.JPG", "Album", "b.txt", "d.bin"}}));
    // Asked by full path, and only about what the rest of the filter lets through.
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{"A.JPG", "Album", "b.txt", "c.mp3", "d.bin"}));

    // A search's hits are asked the same.
    const std::vector<std::string> hits{(folder / "b.txt").string(), (folder / "c.mp3").string()};
    EXPECT_EQ(listing.readPaths(hits, byName, listable), 1u);
    EXPECT_EQ(names(), (Sections{{"b.txt"}}));
}

TEST_F(BrowserListingTest, TheItemAtAnIndexPathAndThePlaceOfAnItem) {
    listing.setSections({{"/a", "/b"}, {"/c"}}, std::vector<std::string>{"A", "B"});
    EXPECT_EQ(listing.item({1, 0}), "/c");
    EXPECT_EQ(listing.find("/b"), (IndexPath{0, 1}));
    for (const IndexPath ip : {IndexPath{-1, 0}, IndexPath{0, 2}, IndexPath{2, 0}, IndexPath{0, -1}})
        EXPECT_EQ(listing.item(ip), "") << ip.toString();
    EXPECT_EQ(listing.find("/d"), std::nullopt);
}
