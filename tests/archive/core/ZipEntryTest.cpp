#include "archive/core/ZipEntry.h"

#include <gtest/gtest.h>

#include "TestContainer.h"

namespace {

std::shared_ptr<ZipEntry> add(const std::shared_ptr<ZipEntry>& root, const std::string& path, uint64_t size = 0,
                              std::optional<platform::Date> date = std::nullopt) {
    ZipEntry::Info info;
    info.uncompressedSize = size;
    info.compressedSize = size / 2;
    info.date = date;
    auto e = ZipEntry::create(path, info);
    e->addToRootEntry(root);
    return e;
}

}  // namespace

TEST(ZipEntryTree, FoldersAreMadeOnTheWayAndCountEverythingBelow) {
    auto root = ZipEntry::rootEntry();
    add(root, "a/b/c.txt", 10);
    ASSERT_EQ(root->children().size(), 1u);
    auto a = root->children()[0];
    auto b = a->children()[0];
    EXPECT_EQ(a->path(), "/a/");
    EXPECT_EQ(b->path(), "/a/b/");
    EXPECT_EQ(root->totalNumber(), 3);
    EXPECT_EQ(a->totalNumber(), 2);
    EXPECT_EQ(b->totalNumber(), 1);
    EXPECT_EQ(root->totalSize(), 10u);
    EXPECT_EQ(root->compressTotalSize(), 5u);
    EXPECT_EQ(b->children()[0]->name(), "c.txt");
    EXPECT_EQ(b->children()[0]->parent(), b);
}

TEST(ZipEntryTree, ListedFolderAfterItsFileTakesTheDateAndDuplicatesAreDropped) {
    auto root = ZipEntry::rootEntry();
    add(root, "a/x.txt", 4);
    ZipEntry::Info dated;
    dated.date = platform::Date(1000);
    EXPECT_FALSE(ZipEntry::create("a/", dated)->addToRootEntry(root));
    ASSERT_EQ(root->children().size(), 1u);
    EXPECT_EQ(root->children()[0]->date(), platform::Date(1000));
    ZipEntry::Info twice;
    twice.uncompressedSize = 4;
    EXPECT_FALSE(ZipEntry::create("a/x.txt", twice)->addToRootEntry(root));
    EXPECT_EQ(root->totalNumber(), 2);
    EXPECT_EQ(root->totalSize(), 4u);
}

TEST(ZipEntryTree, AFolderNeededOnTheWayStandsBesideAFileOfItsNameAndIsFoundAgain) {
    auto root = ZipEntry::rootEntry();
    add(root, "a", 1);
    add(root, "a/x.txt", 2);
    add(root, "a/y.txt", 3);
    ZipEntry::Info dated;
    dated.date = platform::Date(1000);
    // A later file of either name is dropped, and the file of the name, listed first, takes the date.
    EXPECT_FALSE(ZipEntry::create("a", dated)->addToRootEntry(root));
    ASSERT_EQ(root->children().size(), 2u);
    EXPECT_TRUE(root->children()[0]->isLeaf());
    EXPECT_EQ(root->children()[0]->date(), platform::Date(1000));
    const auto folder = root->children()[1];
    EXPECT_FALSE(folder->isLeaf());
    EXPECT_EQ(root->findDirEntryCheckLeaf("a"), folder);
    EXPECT_EQ(folder->children().size(), 2u) << "both files went into the one folder made";
    EXPECT_EQ(root->totalNumber(), 4);
    // Emptied, the tree takes the same names again.
    root->clear();
    EXPECT_FALSE(root->findDirEntryCheckLeaf("a"));
    add(root, "a/x.txt", 2);
    ASSERT_EQ(root->children().size(), 1u);
    EXPECT_EQ(root->findDirEntryCheckLeaf("a"), root->children()[0]);
    EXPECT_EQ(root->totalNumber(), 2);
}

TEST(ZipEntryTree, EmptyRootAndLeavesRefuseChildren) {
    auto root = ZipEntry::rootEntry();
    EXPECT_TRUE(root->isRootEntry());
    EXPECT_EQ(root->totalNumber(), 0);
    EXPECT_EQ(root->totalSize(), 0u);
    auto leaf = ZipEntry::create("f.txt", {});
    EXPECT_TRUE(leaf->isLeaf());
    EXPECT_FALSE(leaf->addChildEntry(ZipEntry::create("g", {})));
    EXPECT_FALSE(ZipEntry::create("dir/", {})->isLeaf());
}

TEST(ZipEntryTree, SizesAreSixtyFourBit) {
    auto root = ZipEntry::rootEntry();
    add(root, "big1.bin", 5000000000ull);
    add(root, "big2.bin", 5000000000ull);
    EXPECT_EQ(root->totalSize(), 10000000000ull);
}

TEST(ZipEntryTree, AVeryDeepTreeIsDestroyedWithoutRecursion) {
    auto root = ZipEntry::rootEntry();
    auto node = root;
    // Children added without a parent link: no totals to update, so the chain is quick to build.
    for (int i = 0; i < 200000; ++i) {
        auto child = ZipEntry::create("d/", {});
        ASSERT_TRUE(node->addChildEntry(child));
        node = child;
    }
    node.reset();
    root->clear();
    EXPECT_TRUE(root->children().empty());
    EXPECT_EQ(root->totalNumber(), 0);
}

TEST(ZipEntryTree, TextsOfSizesAndDates) {
    TestContainer container;
    ZipEntry::Info sizes;
    sizes.compressedSize = 512;
    sizes.uncompressedSize = 1536;
    auto e = ZipEntry::create("f.bin", sizes);
    EXPECT_EQ(e->filesizeString(), "1.5K/1536 bytes");
    EXPECT_EQ(e->compressedString(), "512B/512 bytes");
    EXPECT_EQ(e->modifiedString(), "");
    auto root = ZipEntry::rootEntry();
    EXPECT_LT(ZipEntry::create("apple", {})->compare(*ZipEntry::create("Banana", {})), 0);
    EXPECT_EQ(ZipEntry::create("ABC", {})->compare(*ZipEntry::create("abc", {})), 0);
}
