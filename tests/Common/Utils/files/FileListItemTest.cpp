/*
 * Checks the nodes of a file tree: each is made from a path and reads type, size and date of that
 * entry, and nodes are compared and linked to parent and children.
 */
#include "Common/Utils/files/FileListItem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Common/Utils/files/FileUtil.h"
#include "TestContainer.h"

TEST(FileListItem, NodesReadTheirOwnEntry) {
    TestContainer box;
    const std::string d = FileUtil::documentDirectory();
    std::ofstream(d + "/b.txt") << "12345";
    std::filesystem::create_directory_symlink(d, d + "/link");
    auto file = FileListItem::instanceWithPath(d + "/b.txt");
    EXPECT_FALSE(file->isDirectory());
    EXPECT_EQ(file->totalBytes(), 5u);
    EXPECT_EQ(file->filename(), "b.txt");
    EXPECT_TRUE(file->lastModifiedDate());
    // The link points to a folder but is not followed, so it is no folder itself.
    EXPECT_FALSE(FileListItem::instanceWithPath(d + "/link")->isDirectory());
    EXPECT_TRUE(FileListItem::instanceWithPath(d)->isDirectory());

    // a.txt is never written: comparing needs no file on disk.
    auto other = FileListItem::instanceWithPath(d + "/a.txt");
    EXPECT_TRUE(file->isEqual(*FileListItem::instanceWithPath(d + "/b.txt")));
    EXPECT_FALSE(file->isEqual(*other));
    EXPECT_EQ(other->compare(*file), -1);
    EXPECT_EQ(file->compare(*other), 1);

    auto root = FileListItem::instanceWithPath(d);
    root->addChild(file);
    EXPECT_EQ(file->parent(), root);
    root->removeAllChildrens();
    EXPECT_TRUE(root->childrens().empty());
}
