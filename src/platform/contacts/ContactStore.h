// ContactStore.h — the device's address book as this device keeps it: device/Contacts/ of the
// container, one index file (contacts.json) and one picture file per contact that has a picture.
//
// The index may be filled by hand: it is read and written as plain JSON (a member named "$ref",
// an object such as {"$date": "yesterday"}, a number beyond 64 bits are a person's members like
// any other), and the store lists only the entries it can use; a change writes the index again as
// it was, with only the changed entry's member different, so that what the store does not use (an
// entry it skips, a member of another type, a member of its own, a number as it was written) is
// never lost. A name that is not UTF-8 is kept as the settings keep such text, {"$bytes": ...}.
// A change is one save: the new index and picture are written atomically (temporary file, then
// rename), so a failed save leaves the contact as it was. Whether saves succeed is also a setting
// of this stand-in (a full or locked device), so that callers' failure paths can be tried.
// Thread-safe.
#pragma once
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Value.h"

namespace platform::contacts {

struct Contact {
    std::string identifier;
    std::string givenName;
    std::string familyName;
    std::vector<std::string> phoneNumbers;
    std::vector<std::string> emailAddresses;
    std::string birthday;  // "YYYY-MM-DD", "" for none
    bool hasImage = false;
    // The place of its entry in the index (counting every entry): two entries that share an
    // identifier are two people, and a change goes to the one chosen.
    size_t entry = 0;

    // "Given Family", the parts that are there.
    std::string fullName() const;
};

class ContactStore {
public:
    static constexpr const char* kErrorDomain = "CNErrorDomain";
    static constexpr int64_t kErrorSaveFailed = 500;
    static constexpr int64_t kErrorRecordDoesNotExist = 200;
    // No address book, or one that cannot be read: its description says which, for the person.
    static constexpr int64_t kErrorDataAccess = 2;

    // The store of the open container; null without one.
    static std::shared_ptr<ContactStore> shared();
    explicit ContactStore(std::filesystem::path folder);

    // Every contact, by family name, then given name; false, with why, when there is no address
    // book or it cannot be read (too large, not JSON, no array).
    [[nodiscard]] bool contacts(std::vector<Contact>& list, Error* error = nullptr) const;
    // The same list; empty also when there is no address book to read.
    std::vector<Contact> contacts() const;
    std::optional<Contact> contact(const std::string& identifier) const;
    // The contact's picture as stored (JPEG); empty when it has none.
    std::vector<uint8_t> imageData(const std::string& identifier) const;

    // Adds a contact (as the device's own address book would); answers it with its identifier.
    // None, and the index untouched, when an index is there that cannot be read.
    std::optional<Contact> addContact(Contact contact, Error* error = nullptr);
    // One save: the picture of `person` (the entry it was listed from, else the first of its
    // identifier) becomes `data` (empty removes it). False, and the contact unchanged, when it
    // does not exist or the store cannot be written.
    [[nodiscard]] bool setImageData(const Contact& person, const std::vector<uint8_t>& data, Error* error = nullptr);

    // The stand-in's setting: every save fails (as on a full device) while set.
    static void setSavesFail(bool fail);
    const std::filesystem::path& folder() const { return folder_; }

private:
    enum class Index { Read, Missing, Unreadable };
    // The index file is read and written with mutex_ held, so that one change never loses another.
    // Its entries as written; Unreadable when a file is there that is no JSON array, or too large
    // to be one (nothing may be written over it then), Missing with none when there is no file.
    [[nodiscard]] Index loadEntries(Value::Array& entries) const PZ_REQUIRES(mutex_);
    // The people of the entries that can be used, in the index's order.
    static std::vector<Contact> people(const Value::Array& entries);
    [[nodiscard]] bool save(const Value::Array& entries, Error* error) const PZ_REQUIRES(mutex_);
    std::filesystem::path imagePath(const std::string& identifier) const;

    std::filesystem::path folder_;
    mutable Mutex mutex_;
};

}  // namespace platform::contacts
