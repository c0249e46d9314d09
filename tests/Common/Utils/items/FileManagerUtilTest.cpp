// Passwords of single items: storage, lookups, and keeping them in step with the folder tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "Common/Utils/data/PasswordCipherUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"

namespace {

namespace fs = std::filesystem;

// The relative part is appended as plain text, so it must bring its own leading slash. A trailing
// slash is kept, which lets the tests pass both spellings of one item.
std::string doc(const std::string& relative) { return platform::Container::documents().string() + relative; }

// The stored keys in the order the table yields them; the tests compare them with sorted lists. A
// missing table gives an empty list just as an empty one would, so tests that care whether the
// table is gone check getPasswordHashTable() for nullopt instead.
std::vector<std::string> keys() {
    std::vector<std::string> out;
    if (auto table = FileManagerUtil::getPasswordHashTable())
        for (const auto& [k, v] : *table) out.push_back(k);
    return out;
}

// Follows one lock from no table at all, through storing and lookup, to the table's removal. The
// password has a non-ASCII letter so that its exact bytes have to survive enciphering and
// deciphering.
TEST(FileManagerUtilPasswords, LockingStoresTheEncipheredPasswordUnderTheRelativePath) {
    TestContainer container;
    EXPECT_EQ(FileManagerUtil::getPasswordHashTable(), std::nullopt);
    EXPECT_EQ(FileManagerUtil::getFilePassword(doc("/.Trip")), std::nullopt);
    EXPECT_FALSE(FileManagerUtil::isPasswordFile(doc("/.Trip")));

    ASSERT_TRUE(FileManagerUtil::saveFilePassword(doc("/.Trip"), "pässword"));
    auto table = FileManagerUtil::getPasswordHashTable();
    ASSERT_TRUE(table.has_value());
    ASSERT_EQ(table->size(), 1u);
    EXPECT_EQ(table->begin()->first, "/.Trip");
    // Comparing with a fresh encrypt() works only while the cipher gives the same output for the
    // same text each time; a random salt in it would break this line.
    EXPECT_EQ(table->begin()->second, platform::Value(PasswordCipherUtil::encrypt("pässword")));
    {
        // Looks at the settings on disk, not through the API. Finding the key first shows that the
        // entry was really written, so the missing plain password below means something.
        std::string file = fixtures::readText(platform::UserDefaults::standard().filePath());
        EXPECT_NE(file.find("/.Trip"), std::string::npos);
        EXPECT_EQ(file.find("pässword"), std::string::npos) << "the plain password never reaches the settings";
    }

    // Looked up with a trailing slash, saved without: both spellings must lead to the one entry.
    EXPECT_EQ(FileManagerUtil::getFilePassword(doc("/.Trip/")), "pässword");
    EXPECT_TRUE(FileManagerUtil::isPasswordFile(doc("/.Trip")));
    EXPECT_FALSE(FileManagerUtil::isPasswordFile(doc("/.Trip/a.jpg"))) << "only the item itself is locked";
    EXPECT_TRUE(FileManagerUtil::isSamePasswordFile(doc("/.Trip"), "pässword"));
    EXPECT_FALSE(FileManagerUtil::isSamePasswordFile(doc("/.Trip"), "Pässword"));
    EXPECT_FALSE(FileManagerUtil::isSamePasswordFile(doc("/.Trip"), ""));

    // An empty password unlocks; the table goes when nothing is locked.
    EXPECT_TRUE(FileManagerUtil::saveFilePassword(doc("/.Trip"), ""));
    EXPECT_EQ(FileManagerUtil::getPasswordHashTable(), std::nullopt);
    // The entry is already gone, so removing reports false: the result tells whether there was a
    // lock to remove.
    EXPECT_FALSE(FileManagerUtil::removeFilePassword(doc("/.Trip")));
    // Outside Documents nothing can be keyed.
    EXPECT_FALSE(FileManagerUtil::saveFilePassword(container.home().string() + "/x", "pw"));
    // The Documents folder itself leaves no relative path to serve as a key, so it is refused like
    // a path outside.
    EXPECT_FALSE(FileManagerUtil::saveFilePassword(platform::Container::documents().string(), "pw"));
    EXPECT_EQ(FileManagerUtil::getPasswordHashTable(), std::nullopt);
}

// The typed text comes first, the password it is held against second. An empty password means no
// lock, so whatever is typed matches, while empty input never matches a real one. The second
// argument may be plain or enciphered: "abc" matches both "abc" and its cipher text.
TEST(FileManagerUtilPasswords, ComparisonRule) {
    TestContainer container;
    const std::string stored = PasswordCipherUtil::encrypt("abc");
    struct Case {
        const char* typed;
        std::string password;
        bool same;
    };
    const Case cases[] = {
        {"anything", "", true}, {"", "", true},        {"abc", "abc", true},    {"ABC", "abc", false},
        {"", "abc", false},     {"abc", stored, true}, {"abcd", stored, false}, {"ab", "abc", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileManagerUtil::isSamePassword(c.typed, c.password), c.same) << c.typed << " vs " << c.password;
}

// Being locked depends on the entry's presence, not on whether it can be read. If a damaged entry
// counted as no password, the empty-password rule of isSamePassword would open the item to anyone.
TEST(FileManagerUtilPasswords, AnEntryThatDoesNotDecipherKeepsTheItemLocked) {
    TestContainer container;
    // Written straight into the settings, because saveFilePassword would encipher the text and so
    // never leave such an entry.
    platform::UserDefaults::standard().setObject(
        platform::Value(platform::Value::Dictionary{{"/.Old", platform::Value("not-a-cipher")}}),
        "SYSTEM_FILE_PASSWORD");
    EXPECT_TRUE(FileManagerUtil::isPasswordFile(doc("/.Old")));
    EXPECT_FALSE(FileManagerUtil::isSamePasswordFile(doc("/.Old"), ""));
    EXPECT_FALSE(FileManagerUtil::isSamePasswordFile(doc("/.Old"), "guess"));
    // isSamePassword accepts two equal plain texts, so the raw entry must not simply be handed to
    // it: whoever could read the settings could then type what stands there.
    EXPECT_FALSE(FileManagerUtil::isSamePasswordFile(doc("/.Old"), "not-a-cipher")) << "not even its stored text";
    // Carried as it stands by a move: still locked at the new place.
    EXPECT_TRUE(FileManagerUtil::cutFileAndPassword(doc("/.Old"), doc("/.New")));
    EXPECT_EQ(keys(), std::vector<std::string>{"/.New"});
    EXPECT_TRUE(FileManagerUtil::isPasswordFile(doc("/.New")));
}

// These lookups must compare whole path components. "/.Trip2" starts with the text "/.Trip" but is
// its sibling, and a bare prefix test would mix up their locks.
TEST(FileManagerUtilTree, NearestLockedAncestorAndSubtreeListing) {
    TestContainer container;
    EXPECT_EQ(FileManagerUtil::isExistsPasswordInPathComponents("/.Trip/x/y"), std::nullopt);
    ASSERT_TRUE(FileManagerUtil::saveFilePassword(doc("/.Trip"), "one"));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword(doc("/.Trip2"), "two"));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword(doc("/.Trip/x/y/z.jpg"), "three"));

    // Paths here are relative, like the keys. The item itself counts and the deepest lock wins:
    // "/.Trip/x/y/z.jpg" has locks on itself and on "/.Trip", and itself is the answer, while
    // "/.Trip/x/y" climbs two levels to "/.Trip".
    const std::pair<std::optional<std::string>, std::optional<std::string>> ancestors[] = {
        {"/.Trip/x/y", "/.Trip"}, {"/.Trip", "/.Trip"},         {"/.Trip/x/y/z.jpg", "/.Trip/x/y/z.jpg"},
        {"/.Trip2/a", "/.Trip2"}, {"/.Other/a", std::nullopt},  {"/", std::nullopt},
        {"", std::nullopt},       {std::nullopt, std::nullopt}, {"/.Trip/", "/.Trip"},
    };
    for (const auto& [path, locked] : ancestors)
        EXPECT_EQ(FileManagerUtil::isExistsPasswordInPathComponents(path), locked) << path.value_or("(none)");

    // The answers are full paths, not keys, and include the folder asked about when it is locked.
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(FileManagerUtil::getAllPasswordFileList(doc("/.Trip")),
              (std::vector<std::string>{doc("/.Trip"), doc("/.Trip/x/y/z.jpg")}))
        << "/.Trip2 merely shares the prefix";
    // The starting folder needs no lock of its own: only the file further down is listed.
    EXPECT_EQ(FileManagerUtil::getAllPasswordFileList(doc("/.Trip/x/")),
              std::vector<std::string>{doc("/.Trip/x/y/z.jpg")});
    EXPECT_EQ(FileManagerUtil::getAllPasswordFileList(platform::Container::documents().string()).size(), 3u);

    // The rest keeps its leading slash, so it can be appended to another folder. An empty answer
    // is ambiguous: it stands for the same path as well as for one that is not below the base.
    EXPECT_EQ(FileManagerUtil::getRelativeTo(doc("/.Trip"), doc("/.Trip/x/y")), "/x/y");
    EXPECT_EQ(FileManagerUtil::getRelativeTo(doc("/.Trip"), doc("/.Trip")), "");
    EXPECT_EQ(FileManagerUtil::getRelativeTo(doc("/.Trip"), doc("/.Trip2/x")), "");
}

// None of these items exists on disk: the calls work on the password table alone, and moving the
// files themselves is a separate step.
TEST(FileManagerUtilTree, CopyAndMoveCarryTheLocksOfTheWholeSubtree) {
    TestContainer container;
    ASSERT_TRUE(FileManagerUtil::saveFilePassword(doc("/.Trip"), "album"));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword(doc("/.Trip/x"), "inner"));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword(doc("/.Trip2"), "other"));

    EXPECT_TRUE(FileManagerUtil::copyFileAndPassword(doc("/.Trip"), doc("/.Copy")));
    EXPECT_EQ(keys(), (std::vector<std::string>{"/.Copy", "/.Copy/x", "/.Trip", "/.Trip/x", "/.Trip2"}));
    EXPECT_EQ(FileManagerUtil::getFilePassword(doc("/.Copy/x")), "inner");

    // Each key swaps its old prefix for the new one: "/.Trip/x" becomes "/.Old/.Trip" plus "/x".
    // The count stays at five, where the copy had raised it from three.
    EXPECT_TRUE(FileManagerUtil::cutFileAndPassword(doc("/.Trip"), doc("/.Old/.Trip")));
    EXPECT_EQ(keys(), (std::vector<std::string>{"/.Copy", "/.Copy/x", "/.Old/.Trip", "/.Old/.Trip/x", "/.Trip2"}));
    EXPECT_EQ(FileManagerUtil::getFilePassword(doc("/.Old/.Trip")), "album");
    EXPECT_EQ(FileManagerUtil::getFilePassword(doc("/.Old/.Trip/x")), "inner");

    // A new name with a new password: the carried entry is replaced.
    EXPECT_TRUE(FileManagerUtil::cutFileAndPassword(doc("/.Trip2"), doc("/.Travel")));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword(doc("/.Travel"), "new"));
    EXPECT_EQ(FileManagerUtil::getFilePassword(doc("/.Travel")), "new");
    EXPECT_EQ(FileManagerUtil::getFilePassword(doc("/.Trip2")), std::nullopt);

    // Nothing locked below the source: nothing changes.
    auto before = FileManagerUtil::getPasswordHashTable();
    // Having nothing to carry counts as success, unlike removing a lock that isn't there, which
    // reports false.
    EXPECT_TRUE(FileManagerUtil::cutFileAndPassword(doc("/plain"), doc("/elsewhere")));
    EXPECT_EQ(FileManagerUtil::getPasswordHashTable(), before);
}

TEST(FileManagerUtilTree, RemovingSubtrees) {
    TestContainer container;
    EXPECT_FALSE(FileManagerUtil::removeFileAndChildrenPassword(doc("/.A")));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword(doc("/.A"), "1"));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword(doc("/.A/b"), "2"));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword(doc("/.A/c"), "3"));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword(doc("/.AB"), "4"));

    // An empty list removes nothing, not even the lock of the folder named, and reports false.
    EXPECT_FALSE(FileManagerUtil::removeFileAndChildrenPassword(doc("/.A"), {}));
    EXPECT_EQ(keys().size(), 4u);
    EXPECT_TRUE(FileManagerUtil::removeFileAndChildrenPassword(doc("/.A"), {doc("/.A/b")}));
    EXPECT_EQ(keys(), std::vector<std::string>{"/.AB"}) << "the list missed /.A and /.A/c: removed anyway";

    // Only the child is locked now, so the removal below has to search beneath "/.A" even though
    // that folder has no entry.
    ASSERT_TRUE(FileManagerUtil::saveFilePassword(doc("/.A/b"), "2"));
    EXPECT_TRUE(FileManagerUtil::removeFileAndChildrenPassword(doc("/.A")));
    EXPECT_FALSE(FileManagerUtil::removeFileAndChildrenPassword(doc("/.A")));
    EXPECT_EQ(keys(), std::vector<std::string>{"/.AB"});
    EXPECT_TRUE(FileManagerUtil::removeAllFilesPassword());
    EXPECT_EQ(FileManagerUtil::getPasswordHashTable(), std::nullopt);
}

TEST(FileManagerUtilTree, RemovePathDeletesTheItemAndThenItsLocks) {
    TestContainer container;
    fs::create_directories(doc("/.Album/sub"));
    std::ofstream(doc("/.Album/sub/a.jpg")) << "x";
    ASSERT_TRUE(FileManagerUtil::saveFilePassword(doc("/.Album"), "1"));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword(doc("/.Album/sub"), "2"));
    // This lock has no item on disk. removePath must leave it alone, both when asked for that very
    // path and when another item is removed.
    ASSERT_TRUE(FileManagerUtil::saveFilePassword(doc("/.Gone"), "3"));

    auto before = FileManagerUtil::getPasswordHashTable();
    FileManagerUtil::removePath(doc("/.Gone"));
    EXPECT_EQ(FileManagerUtil::getPasswordHashTable(), before) << "nothing there: nothing changes";

    const std::string thumb = ThumbnailCache::getThumbFileForPath(doc("/.Album"), false);
    // An empty path would let the later check pass for nothing, since no file exists under an
    // empty name.
    ASSERT_FALSE(thumb.empty());
    std::ofstream(thumb) << "cached";
    const std::string mirror = ThumbnailCache::getThumbMirrorDirectory(doc("/.Album"));
    fs::create_directories(mirror);

    FileManagerUtil::removePath(doc("/.Album"));
    EXPECT_FALSE(fs::exists(doc("/.Album")));
    EXPECT_EQ(keys(), std::vector<std::string>{"/.Gone"});
    EXPECT_FALSE(fs::exists(thumb)) << "the item's cache goes with it";
    EXPECT_FALSE(fs::exists(mirror)) << "and so do the caches of its children";
}

TEST(FileManagerUtilTree, LaunchPurgeDropsLocksOfItemsThatAreGone) {
    TestContainer container;
    FileManagerUtil::checkPasswordFileIsExists();  // no table: nothing to do
    EXPECT_EQ(FileManagerUtil::getPasswordHashTable(), std::nullopt);

    fs::create_directories(doc("/.Kept"));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword(doc("/.Kept"), "1"));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword(doc("/.Deleted"), "2"));
    // Nothing of this name is created on disk, yet its entry outlives the purge: the name is
    // exempt from the existence check.
    ASSERT_TRUE(FileManagerUtil::saveFilePassword(doc("/PhotoZelto_Local_Document"), "3"));
    FileManagerUtil::checkPasswordFileIsExists();
    EXPECT_EQ(keys(), (std::vector<std::string>{"/.Kept", "/PhotoZelto_Local_Document"}));

    fs::remove(doc("/.Kept"));
    // The purge would keep this entry, so it is removed by hand; "/.Kept" is then the last one,
    // and dropping it must take the table along.
    FileManagerUtil::removeFilePassword(doc("/PhotoZelto_Local_Document"));
    FileManagerUtil::checkPasswordFileIsExists();
    EXPECT_EQ(FileManagerUtil::getPasswordHashTable(), std::nullopt) << "emptied: removed altogether";
}

// All locks live in one table, so each edit reads, changes and writes back shared data. Without
// mutual exclusion two threads could start from the same table and the later write would drop the
// other's entry. Each thread keeps to its own folder, so any missing key is a lost update and not
// a clash of names.
TEST(FileManagerUtilConcurrency, ConcurrentEditsFromSeveralThreadsLoseNothing) {
    TestContainer container;
    constexpr int kThreads = 8, kEach = 12;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) {
                const std::string item = doc("/.T" + std::to_string(t) + "/" + std::to_string(i));
                EXPECT_TRUE(FileManagerUtil::saveFilePassword(item, "pw"));
                // Move every other one; the moves of all threads interleave with the saves.
                if (i % 2) {
                    EXPECT_TRUE(FileManagerUtil::cutFileAndPassword(item, item + "-moved"));
                }
            }
        });
    for (auto& th : threads) th.join();
    auto all = keys();
    // 8 threads with 12 items each give 96 entries. A move renames a key without adding one, so
    // the moves don't alter the total.
    ASSERT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kEach; ++i) {
            // Rebuilds the final name: item 3 of thread 2 is odd and was moved to "/.T2/3-moved",
            // while item 4 stays "/.T2/4".
            std::string item = doc("/.T" + std::to_string(t) + "/" + std::to_string(i)) + (i % 2 ? "-moved" : "");
            EXPECT_EQ(FileManagerUtil::getFilePassword(item), "pw") << item;
        }
}

// The list is edited in place: repeated names all go, and the remaining ones keep their order.
TEST(FileManagerUtilNames, IgnoredNames) {
    std::vector<std::string> names = {"a", ".DS_Store", "__MACOSX", "b", ".DS_Store"};
    FileManagerUtil::ignoreFile(names);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
