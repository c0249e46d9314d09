// ContactStoreTest.cpp — the address book stand-in: contacts by name, a picture set in one save,
// a failed save that leaves the contact as it was, and an index whose identifiers would lead out
// of the folder.
#include <gtest/gtest.h>

#include <fstream>

#include "TestContainer.h"
#include "platform/contacts/ContactStore.h"
#include "platform/foundation/Container.h"

using namespace platform::contacts;

namespace {
// Exercises the contact store against a folder on disk: contacts are added through the fixture's
// helper, changed through the store, then read back to see what was kept. The container member is
// declared before the store, so it is constructed first and destroyed last. The switch that makes
// saves fail is static and outlives a fixture, so teardown turns it off even when a test stops
// early.
struct ContactStoreTest : ::testing::Test {
    TestContainer container;
    std::shared_ptr<ContactStore> store = ContactStore::shared();
    void TearDown() override { ContactStore::setSavesFail(false); }
    Contact add(std::string given, std::string family) {
        Contact c;
        c.givenName = std::move(given);
        c.familyName = std::move(family);
        auto added = store->addContact(c);
        EXPECT_TRUE(added);
        // A failed EXPECT does not end the test, so an empty contact is returned rather than
        // reading an empty result.
        return added.value_or(Contact{});
    }
    static Contact unknown(std::string identifier) {
        Contact c;
        c.identifier = std::move(identifier);
        return c;
    }
};
}  // namespace

TEST_F(ContactStoreTest, ContactsAreListedByNameAndKeepTheirPictureAcrossStores) {
    ASSERT_TRUE(store);
    auto zoe = add("Zoe", "Adams");
    auto bob = add("Bob", "Young");
    add("Ann", "Adams");
    std::vector<std::string> names;
    for (auto& c : store->contacts()) names.push_back(c.fullName());
    // Family name decides first, then given name: Zoe was added before Ann, yet Ann Adams precedes
    // Zoe Adams, and Young comes last.
    EXPECT_EQ(names, (std::vector<std::string>{"Ann Adams", "Zoe Adams", "Bob Young"}));
    EXPECT_NE(zoe.identifier, bob.identifier);

    ASSERT_TRUE(store->setImageData(bob, {1, 2, 3}));
    // A second store object over the same folder checks that the picture can be found without
    // going through the first one.
    ContactStore again(platform::Container::device() / "Contacts");
    EXPECT_TRUE(again.contact(bob.identifier)->hasImage);
    EXPECT_EQ(again.imageData(bob.identifier), (std::vector<uint8_t>{1, 2, 3}));
    // Saving empty bytes removes the picture, so hasImage turns false again.
    ASSERT_TRUE(store->setImageData(bob, {}));
    EXPECT_FALSE(store->contact(bob.identifier)->hasImage);
    EXPECT_TRUE(store->imageData(bob.identifier).empty());
}

TEST_F(ContactStoreTest, AFailedSaveLeavesTheContactAsItWas) {
    auto ann = add("Ann", "Adams");
    ASSERT_TRUE(store->setImageData(ann, {7, 7}));
    ContactStore::setSavesFail(true);
    platform::Error error;
    EXPECT_FALSE(store->setImageData(ann, {9, 9, 9}, &error));
    EXPECT_EQ(error.code, ContactStore::kErrorSaveFailed);
    // Saves must work again here, so that the unknown identifier below is what produces the error.
    ContactStore::setSavesFail(false);
    EXPECT_EQ(store->imageData(ann.identifier), (std::vector<uint8_t>{7, 7})) << "the old picture stays";
    EXPECT_FALSE(store->setImageData(unknown("C999"), {1}, &error)) << "no such contact";
    EXPECT_EQ(error.code, ContactStore::kErrorRecordDoesNotExist);
}

TEST_F(ContactStoreTest, IdentifiersThatAreNoPlainNameAreIgnored) {
    std::filesystem::create_directories(platform::Container::device() / "Contacts");
    // The temporary stream closes at the end of this statement, so the index is fully written
    // before contacts() is called.
    std::ofstream(platform::Container::device() / "Contacts" / "contacts.json")
        << R"([{"identifier":"../../Documents/x","givenName":"Eve"},{"identifier":"C1","givenName":"Ann"}])";
    auto list = store->contacts();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].givenName, "Ann");
    EXPECT_FALSE(store->setImageData(unknown("../../Documents/x"), {1}));
}
