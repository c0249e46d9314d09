/*
 * Checks how the names, links, permissions and data of archive entries become files below one
 * destination folder. The first tests call the static rules for names, links and modes without
 * touching the disk. The later ones open a writer on a folder and add items through createFile,
 * makeFolder and makeLink, then compare the returned status, the recorded paths and what is on
 * disk. A file takes its data through write and is finished by commit, which reports whether it
 * was kept. The last test lets the writer go before it looks at folder permissions and dates.
 */
#include "archive/core/ArchiveEntryWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "../ArchiveFixtures.h"
#include "TestContainer.h"

namespace fs = std::filesystem;
using Status = ArchiveEntryWriter::Status;

TEST(ArchiveEntryWriterNames, CleaningRule) {
    // Each row is a name and its cleaned form, or nullptr where it is refused. Empty and "." parts
    // are dropped, as is a leading slash, while a closing slash stays. A ".." part refuses the
    // whole name, even in "ok/..", and so does a name with nothing left.
    const std::pair<const char*, const char*> cases[] = {
        {"a/b/c.txt", "a/b/c.txt"},
        {"/abs.txt", "abs.txt"},
        {"C:/drive.txt", "C:/drive.txt"},
        {"b:roll.jpg", "b:roll.jpg"},
        {"./dot/./x.txt", "dot/x.txt"},
        {"a//b", "a/b"},
        {"folder/", "folder/"},
        {"../evil", nullptr},
        {"a/../../evil", nullptr},
        {"ok/..", nullptr},
        {"", nullptr},
        {"/", nullptr},
        {"./", nullptr},
    };
    for (auto [in, want] : cases) {
        auto got = ArchiveEntryWriter::cleanName(in);
        if (want) {
            ASSERT_TRUE(got) << in;
            EXPECT_EQ(*got, want) << in;
        } else {
            EXPECT_FALSE(got) << in << " -> " << got.value_or("");
        }
    }
    // Only "/" separates: a backslash is a character of the name, and so is a leading letter and
    // colon, unless the name comes from a system that writes "\\" between folders and a drive
    // before them, which its reader reads as "/" and drops first.
    const std::tuple<const char*, const char*, const char*> backslashes[] = {
        // name, cleaned as it stands, cleaned as read from such a system
        {"dir\\file.txt", "dir\\file.txt", "dir/file.txt"},
        {"c:\\x\\y", "c:\\x\\y", "x/y"},
        {"C:x.txt", "C:x.txt", "x.txt"},
        {"b:roll/one.jpg", "b:roll/one.jpg", "roll/one.jpg"},
        {"ab:c", "ab:c", "ab:c"},
        {"bs\\", "bs\\", "bs/"},
        {"..\\evil", "..\\evil", nullptr},
        {"Album/end\\.jpg", "Album/end\\.jpg", "Album/end/.jpg"},
        {"\\", "\\", nullptr},
    };
    // For instance "c:\x\y" passes unchanged as a plain name, while fromDriveSystem drops "c:\"
    // and turns the rest into "x/y". "ab:c" keeps its colon because two letters are no drive, and
    // "..\evil" is refused only once its backslash has become a slash.
    for (auto [in, asStands, slashed] : backslashes) {
        EXPECT_EQ(ArchiveEntryWriter::cleanName(in).value_or("(refused)"), asStands) << in;
        EXPECT_EQ(ArchiveEntryWriter::listedName(in).value_or("(refused)"), asStands) << in;
        EXPECT_EQ(ArchiveEntryWriter::cleanName(ArchiveEntryWriter::fromDriveSystem(in)).value_or("(refused)"),
                  slashed ? slashed : "(refused)")
            << in;
    }
    // The explicit length keeps the zero byte inside the string; without it the name would end at
    // "nul".
    EXPECT_FALSE(ArchiveEntryWriter::cleanName(std::string("nul\0name", 8)));
    EXPECT_FALSE(ArchiveEntryWriter::cleanName(std::string(5000, 'x')));
    // The finished name has only 601 bytes but 301 parts, so it aims at the depth limit, where the
    // 5000 bytes above are a single part.
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "d/";
    EXPECT_FALSE(ArchiveEntryWriter::cleanName(deep + "f"));

    // The writer's quick check of a name it is given answers what cleaning it again would, at the
    // caps too.
    std::vector<std::string> names;
    for (auto [in, want] : cases) names.emplace_back(in);
    for (auto [in, asStands, slashed] : backslashes) names.emplace_back(in);
    for (const char* more : {"a/b/",  "a//",    "a/./b", "./a", "a/.", "C:x",   "c:", "1:x",   "a:b", "a\\b",
                             "a/b\\", "a/b/c/", ".",     "..",  "...", "a/...", "//", "a/b//", " /x", "a /b"})
        names.emplace_back(more);
    names.emplace_back("nul\0name", 8);
    // Here the zero byte is the last one, right after a slash that would otherwise make this a
    // good folder name.
    names.emplace_back("dir/\0", 5);
    for (size_t length : {ArchiveEntryWriter::kMaxNameBytes - 1, ArchiveEntryWriter::kMaxNameBytes,
                          ArchiveEntryWriter::kMaxNameBytes + 1}) {
        names.emplace_back(length, 'x');
        names.push_back(std::string(length, 'x') + "/");
        // "d/" takes two bytes, so this name has exactly the tested length, but in two parts.
        names.push_back("d/" + std::string(length - 2, 'x'));
    }
    for (size_t depth :
         {ArchiveEntryWriter::kMaxDepth - 1, ArchiveEntryWriter::kMaxDepth, ArchiveEntryWriter::kMaxDepth + 1}) {
        std::string path;
        // The parts are joined without a closing slash, so a depth of 3 gives "d/d/d". The variant
        // with a slash is added separately.
        for (size_t i = 0; i < depth; ++i) path += i == 0 ? "d" : "/d";
        names.push_back(path);
        names.push_back(path + "/");
    }
    for (const std::string& name : names) {
        auto cleaned = ArchiveEntryWriter::cleanName(name);
        // The quick check must say yes exactly when cleaning changes nothing. "a/b" passes, "a//b"
        // does not because it cleans to "a/b", and a refused name never does.
        EXPECT_EQ(ArchiveEntryWriter::isCleanName(name), cleaned && *cleaned == name)
            << name.size() << " bytes: " << name.substr(0, 40);
        if (cleaned) {
            // Cleaning has to be final: its result must itself count as clean.
            EXPECT_TRUE(ArchiveEntryWriter::isCleanName(*cleaned)) << name.substr(0, 40);
        }
    }
}

TEST(ArchiveEntryWriterNames, LinksMustStayInside) {
    // Each row is the link's name, its target and whether it stays inside. The target is read from
    // the folder holding the link, so "sub/up" to "../target.txt" reaches target.txt. A ".." after
    // a name is refused, since that name may itself be a link: "d/l1" leads to the top, and
    // "d/l1/.." would leave it.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"in", "target.txt", true},
        {"sub/up", "../target.txt", true},
        {"d/l1", "..", true},
        {"x", ".", true},
        {"out", "../outside.txt", false},
        {"sub/out", "../../x", false},
        {"abs", "/etc/passwd", false},
        {"l2", "d/l1/..", false},
        {"a/b/c", "../../x/../y", false},
        {"a/b/c", "../../x/y", true},
    };
    for (auto [name, target, inside] : cases)
        EXPECT_EQ(ArchiveEntryWriter::linkStaysInside(name, target), inside) << name << " -> " << target;
}

TEST(ArchiveEntryWriterNames, Permissions) {
    // A mode of 0 means nothing was stored and gives the defaults. Otherwise the owner always gets
    // read and write, on a folder also entry, and group and others lose write. So 0100444 gives
    // 0644 for a file and 0744 for a folder, and the special bits of 0104755 and 0102777
    // disappear.
    const std::tuple<uint32_t, uint32_t, uint32_t> cases[] = {
        // stored mode, file, folder
        {0, 0644, 0755},       {0100644, 0644, 0744}, {0100755, 0755, 0755}, {0104755, 0755, 0755},
        {0100000, 0600, 0700}, {0102777, 0755, 0755}, {0040000, 0600, 0700}, {0100444, 0644, 0744},
    };
    for (auto [mode, file, folder] : cases) {
        EXPECT_EQ(ArchiveEntryWriter::filePermissions(mode), file) << std::oct << mode;
        EXPECT_EQ(ArchiveEntryWriter::folderPermissions(mode), folder) << std::oct << mode;
    }
}

TEST(ArchiveEntryWriter, NeverWritesThroughALinkAndRemovesOversizedFiles) {
    TestContainer c;
    fs::path dest = c.home() / "dest";
    fs::path outside = c.home() / "outside";
    // The outside folder really exists, so writing through the link would succeed and leave a
    // trace there.
    fs::create_directories(outside);
    ArchiveEntryWriter w(dest.string());
    ASSERT_TRUE(w.open());
    // A link planted inside that points outside (as if an earlier step made it).
    fs::create_directory_symlink(outside, dest / "planted");
    Status st;
    EXPECT_EQ(w.createFile("planted/x.txt", 0, std::nullopt, 10, &st), nullptr);
    EXPECT_EQ(st, Status::CreateFailed);
    EXPECT_EQ(w.makeFolder("planted/sub/", 0, std::nullopt), Status::CreateFailed);
    // A file at the link's name replaces the link, it does not follow it.
    auto f = w.createFile("planted", 0, std::nullopt, 3, &st);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->write("abc", 3));
    EXPECT_EQ(f->commit(), Status::Ok);
    // The link itself was replaced by a regular file, and the three bytes did not reach its
    // target.
    EXPECT_FALSE(fs::is_symlink(dest / "planted"));
    EXPECT_TRUE(fs::is_empty(outside));

    // The 4 is the most this file may hold. Four bytes fill it exactly, the fifth fails, and from
    // then on the status stays TooLarge, so commit removes the file instead of keeping it.
    auto big = w.createFile("big.bin", 0, std::nullopt, 4, &st);
    ASSERT_TRUE(big);
    EXPECT_TRUE(big->write("1234", 4));
    EXPECT_FALSE(big->write("5", 1));
    EXPECT_EQ(big->status(), Status::TooLarge);
    EXPECT_EQ(big->commit(), Status::TooLarge);
    EXPECT_FALSE(fs::exists(dest / "big.bin"));

    EXPECT_EQ(w.createFile("../escape.txt", 0, std::nullopt, 1, &st), nullptr);
    // BadName means the name broke the rule, while CreateFailed above meant a good name that met a
    // link on disk.
    EXPECT_EQ(st, Status::BadName);
    EXPECT_FALSE(w.hasFreeSpace(1ull << 62));
    EXPECT_TRUE(w.hasFreeSpace(1));
}

TEST(ArchiveEntryWriter, AnItemNeverReplacesWhatTheSameExtractionWrote) {
    TestContainer c;
    const fs::path dest = c.home() / "dest";
    fs::create_directories(dest);
    fixtures::writeText(dest / "there.txt", "before");
    ArchiveEntryWriter w(dest.string());
    ASSERT_TRUE(w.open());
    // A name this extraction already used gets a number, whatever kind of item took it. "x/y.txt"
    // creates the folder x without an entry of its own, and that too makes a later file "x" land
    // at "x 2".
    const std::tuple<const char*, const char*, const char*> items[] = {
        // kind ("file", "folder", "link"), name, where it lands
        {"file", "a.jpg", "a.jpg"},
        {"file", "a.jpg", "a 2.jpg"},
        {"file", "a.jpg", "a 3.jpg"},
        {"folder", "d/", "d"},
        {"file", "d", "d 2"},
        {"file", "x/y.txt", "x/y.txt"},
        {"file", "x", "x 2"},
        {"link", "l", "l"},
        {"file", "l", "l 2"},
        {"file", "sub/a.jpg", "sub/a.jpg"},
        {"link", "sub/a.jpg", "sub/a 2.jpg"},
        // What was there before the extraction is replaced, as before.
        {"file", "there.txt", "there.txt"},
    };
    for (auto [kind, name, lands] : items) {
        // The text serves as the file's content as well as the message, and its length is exactly
        // the limit passed to createFile.
        const std::string what = std::string(kind) + " " + name;
        Status st = Status::Ok;
        if (std::string(kind) == "folder") {
            st = w.makeFolder(name, 0, std::nullopt);
        } else if (std::string(kind) == "link") {
            st = w.makeLink(name, "a.jpg", std::nullopt);
        } else if (auto f = w.createFile(name, 0, std::nullopt, what.size(), &st)) {
            ASSERT_TRUE(f->write(what.data(), what.size())) << what;
            st = f->commit();
        }
        EXPECT_EQ(st, Status::Ok) << what;
        // The recorded path is the final one, number included, so callers can find the item where
        // it really landed.
        EXPECT_EQ(w.writtenPaths().back(), (dest / lands).string()) << what;
        if (std::string(kind) == "file") {
            EXPECT_EQ(fixtures::readText(dest / lands), what) << what;
        }
    }
    EXPECT_EQ(fixtures::readText(dest / "a.jpg"), "file a.jpg");
    EXPECT_TRUE(fs::is_directory(dest / "d"));
    // The later file "l" neither replaced this link nor was written in its place.
    EXPECT_TRUE(fs::is_symlink(dest / "l"));
}

TEST(ArchiveEntryWriter, FolderPermissionsAndDatesAreAppliedAtTheEnd) {
    TestContainer c;
    fs::path dest = c.home() / "dest";
    {
        ArchiveEntryWriter w(dest.string());
        ASSERT_TRUE(w.open());
        // The stored mode has no write permission for the owner, yet a file has to be created
        // inside afterwards.
        EXPECT_EQ(w.makeFolder("ro/", 040500, platform::Date(1000000)), Status::Ok);
        Status st;
        auto f = w.createFile("ro/f.txt", 0100400, platform::Date(2000000), 1, &st);
        ASSERT_TRUE(f);
        ASSERT_TRUE(f->write("x", 1));
        EXPECT_EQ(f->commit(), Status::Ok);
        EXPECT_EQ(w.writtenPaths().size(), 2u);
    }
    struct stat st {};
    ASSERT_EQ(::stat((dest / "ro").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // Creating ro/f.txt changes the folder's own time, so the stored date can only survive if it
    // is set after that.
    EXPECT_EQ(st.st_mtime, 1000000);
    ASSERT_EQ(::stat((dest / "ro/f.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_mtime, 2000000);
}
