#include "archive/core/ZipEntry.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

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

namespace {

// Whether every folder below `root` counts exactly the entries below it and their sizes.
void expectTotalsOfEveryFolderRecounted(const std::shared_ptr<ZipEntry>& root) {
    struct Count {
        int64_t number = 0;
        uint64_t size = 0;
    };
    // Children before their parents: each folder's count is the sum of its children's.
    std::vector<const ZipEntry*> order{root.get()};
    for (size_t i = 0; i < order.size(); ++i)
        for (const auto& c : order[i]->children()) order.push_back(c.get());
    std::map<const ZipEntry*, Count> counted;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const ZipEntry* node = *it;
        Count own;
        for (const auto& c : node->children()) {
            own.number += 1 + counted[c.get()].number;
            own.size += c->isLeaf() ? c->uncompressedSize() : counted[c.get()].size;
        }
        counted[node] = own;
        if (node->isLeaf()) continue;
        EXPECT_EQ(node->totalNumber(), own.number) << node->path();
        EXPECT_EQ(node->totalSize(), own.size) << node->path();
    }
}

}  // namespace

// A folder made on the way keeps its name and makes its path from its parent's: below the root
// "/a/", below a folder the archive listed that folder's path and its name. Entries placed in any
// order, deep chains made at once among them, leave every folder counting what it holds.
TEST(ZipEntryTree, FoldersMadeOnTheWayMakeTheirPathsAndCountWhatTheyHold) {
    auto root = ZipEntry::rootEntry();
    add(root, "p/q/r/s/one.txt", 1);
    add(root, "x/");
    add(root, "p/q/two.txt", 2);
    add(root, "x/a/b/three.txt", 4);
    add(root, "p/t/u/four.txt", 8);
    add(root, "p/q/r/s/v/w/five.txt", 16);
    add(root, "p/");
    add(root, "six.txt", 32);
    const std::tuple<const char*, const char*, const char*> paths[] = {
        // the folders walked to, the node's path, its leading path
        {"p", "/p/", ""}, {"p/q/r/s", "/p/q/r/s/", "/p/q/r"}, {"p/q/r/s/v/w", "/p/q/r/s/v/w/", "/p/q/r/s/v"},
        {"x", "x/", ""},  {"x/a/b", "x/a/b/", "x/a"},
    };
    for (auto [walk, want, leading] : paths) {
        std::shared_ptr<ZipEntry> node = root;
        std::string rest = walk;
        while (node && !rest.empty()) {
            const size_t slash = rest.find('/');
            node = node->findDirEntryCheckLeaf(rest.substr(0, slash));
            rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
        }
        ASSERT_TRUE(node) << walk;
        EXPECT_EQ(node->path(), want);
        EXPECT_EQ(node->leadingPath(), leading);
    }
    EXPECT_EQ(root->totalNumber(), 17);
    EXPECT_EQ(root->totalSize(), 63u);
    expectTotalsOfEveryFolderRecounted(root);
}

// An archive's entries, each in a chain of folders of its own: names of a letter a folder make
// more folders than a tree makes for names that short, and the archive is refused at the entry
// that would pass the bound, nothing of that entry made; names of many letters make as many
// folders and all of them are placed.
TEST(ZipEntryTree, NamesThatWouldMakeMoreFoldersThanTheySpellOutAreRefused) {
    constexpr int kEntries = 300;
    constexpr int kDepth = 255;
    const struct {
        size_t letters;  // of each folder's name
        bool refused;
    } cases[] = {{1, true}, {15, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.letters);
        auto root = ZipEntry::rootEntry();
        int placed = 0;
        for (int i = 0; i < kEntries; ++i) {
            std::string name = "e" + std::to_string(1000 + i) + "/";
            for (int d = 1; d < kDepth; ++d) name += std::string(k.letters, 'a') + "/";
            if (!ZipEntry::create(name + "f.txt", {})->addToRootEntry(root)) break;
            ++placed;
        }
        EXPECT_EQ(root->refusedFolders(), k.refused);
        EXPECT_EQ(placed == kEntries, !k.refused) << placed;
        EXPECT_GT(placed, 0);
        // Every entry placed whole, with its chain; the one refused left nothing behind.
        ASSERT_EQ(root->children().size(), size_t(placed));
        for (const auto& top : root->children()) EXPECT_EQ(top->totalNumber(), kDepth) << top->name();
        EXPECT_EQ(root->totalNumber(), int64_t(placed) * (kDepth + 1));
        // Emptied, the tree takes names again.
        root->clear();
        EXPECT_FALSE(root->refusedFolders());
        EXPECT_TRUE(ZipEntry::create("a/b/c.txt", {})->addToRootEntry(root));
    }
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
