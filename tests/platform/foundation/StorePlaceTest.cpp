// StorePlaceTest.cpp — a record's store tells an item that is gone from a store that is away: a
// store bound from a folder of the same disk and not mounted (its mount point an empty folder with
// the store's device number), a store mounted over the item's folder since, and a store that comes
// back at another place, where the item is found again.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "FileSystemFaults.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/StorePlace.h"

namespace fs = std::filesystem;
using platform::StorePlace;
using Presence = StorePlace::Presence;

namespace {

const char* presenceName(Presence presence) {
    switch (presence) {
        case Presence::There:
            return "there";
        case Presence::Gone:
            return "gone";
        case Presence::Away:
            return "away";
    }
    return "?";
}

std::string presenceOf(const fs::path& item, const std::optional<StorePlace>& recorded) {
    return presenceName(StorePlace::presenceOf(item, recorded));
}

}  // namespace

TEST(StorePlace, AnItemNotFoundIsGoneOnlyWhereTheStoreThatHeldItAnswers) {
    TestContainer c;
    const fs::path disk = c.outside() / "disk";
    const fs::path documents = c.outside() / "Documents";
    // Bound from a folder of the same disk: its empty mount point has the store's device number.
    testfaults::AwayStore store(disk, documents);
    if (!store.mounted()) GTEST_SKIP() << store.whyNot();
    ASSERT_EQ(platform::FileStatus::target(disk.string())->st_dev,
              platform::FileStatus::target(c.outside().string())->st_dev);
    fs::create_directories(documents / ".Trip" / "Day");
    fixtures::writeText(documents / ".Trip" / "a.jpg", "a");
    const fs::path album = documents / ".Trip", picture = album / "a.jpg", day = album / "Day";
    const auto ofAlbum = StorePlace::holding(album), ofPicture = StorePlace::holding(picture);
    const auto ofDay = StorePlace::holding(day);
    ASSERT_TRUE(ofAlbum && ofPicture && ofDay);
    EXPECT_EQ(ofAlbum->mountPoint(), fs::canonical(documents));
    EXPECT_EQ(StorePlace::fromText(ofPicture->text()), ofPicture) << ofPicture->text();

    EXPECT_EQ(presenceOf(picture, ofPicture), "there");
    store.goAway();
    EXPECT_EQ(presenceOf(album, ofAlbum), "away") << "an empty mount point is not the store";
    EXPECT_EQ(presenceOf(picture, ofPicture), "away");
    EXPECT_EQ(presenceOf(album, std::nullopt), "gone") << "a record without its store cannot tell";

    // A store mounted over the item's folder since hides what the one that held it has there.
    {
        testfaults::AwayStore over(c.outside() / "other disk", documents);
        ASSERT_TRUE(over.mounted()) << over.whyNot();
        EXPECT_EQ(presenceOf(album, ofAlbum), "away");
    }

    // Back where it was, it answers for its items again.
    ASSERT_TRUE(store.comeBack()) << store.whyNot();
    EXPECT_EQ(presenceOf(picture, ofPicture), "there");
    fs::remove(picture);
    fs::remove(day);
    EXPECT_EQ(presenceOf(picture, ofPicture), "gone");
    EXPECT_EQ(presenceOf(day / "x.jpg", StorePlace::holding(day / "x.jpg")), "gone");
    fs::remove_all(album);
    EXPECT_EQ(presenceOf(day, ofDay), "gone") << "its folder gone too, the store still answers";

    // An album that is a store of its own: its locked folder is away with it, though the album's
    // folder is there.
    fs::create_directories(documents / ".Far");
    testfaults::AwayStore far(c.outside() / "far disk", documents / ".Far");
    ASSERT_TRUE(far.mounted()) << far.whyNot();
    fs::create_directories(documents / ".Far" / "Locked");
    const auto ofLocked = StorePlace::holding(documents / ".Far" / "Locked");
    ASSERT_TRUE(ofLocked);
    EXPECT_EQ(ofLocked->mountPoint(), fs::canonical(documents / ".Far"));
    far.goAway();
    EXPECT_EQ(presenceOf(documents / ".Far" / "Locked", ofLocked), "away");
}

TEST(StorePlace, AStoreBackAtAnotherPlaceIsFoundThere) {
    TestContainer c;
    const fs::path documents = c.outside() / "Documents";
    fs::create_directories(documents / ".C");
    testfaults::AwayStore store(c.outside() / "disk", documents / ".B");
    if (!store.mounted()) GTEST_SKIP() << store.whyNot();
    const fs::path copy = documents / ".B" / ".copy-1" / "secret.jpg";
    fs::create_directories(copy.parent_path());
    fixtures::writeText(copy, "secret");
    const auto place = StorePlace::holding(copy.parent_path());
    ASSERT_TRUE(place);
    EXPECT_TRUE(place->mountedElsewhere().empty());

    ASSERT_TRUE(store.comeBack(documents / ".C")) << store.whyNot();
    EXPECT_EQ(presenceOf(copy.parent_path(), place), "away");
    const auto elsewhere = place->mountedElsewhere();
    ASSERT_EQ(elsewhere, std::vector<fs::path>{fs::canonical(documents / ".C")});
    const fs::path there = place->movedTo(copy.parent_path(), elsewhere.front());
    EXPECT_EQ(there, fs::canonical(documents / ".C") / ".copy-1");
    EXPECT_EQ(fixtures::readText(there / "secret.jpg"), "secret");
    EXPECT_TRUE(place->movedTo(c.outside() / "elsewhere", elsewhere.front()).empty()) << "not on the store";
}
