// ContactStore.h — the device's address book as this device keeps it: device/Contacts/ of the
// container, one index file (contacts.json) and one picture file per contact that has a picture.
//
// A change is one save: the new index and picture are written atomically (temporary file, then
// rename), so a failed save leaves the contact as it was. Whether saves succeed is also a setting
// of this stand-in (a full or locked device), so that callers' failure paths can be tried.
// Thread-safe.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Mutex.h"

namespace platform::contacts {

struct Contact {
    std::string identifier;
    std::string givenName;
    std::string familyName;
    std::vector<std::string> phoneNumbers;
    std::vector<std::string> emailAddresses;
    std::string birthday;  // "YYYY-MM-DD", "" for none
    bool hasImage = false;

    // "Given Family", the parts that are there.
    std::string fullName() const;
};

class ContactStore {
public:
    static constexpr const char* kErrorDomain = "CNErrorDomain";
    static constexpr int64_t kErrorSaveFailed = 500;
    static constexpr int64_t kErrorRecordDoesNotExist = 200;

    // The store of the open container; null without one.
    static std::shared_ptr<ContactStore> shared();
    explicit ContactStore(std::filesystem::path folder);

    // Every contact, by family name, then given name.
    std::vector<Contact> contacts() const;
    std::optional<Contact> contact(const std::string& identifier) const;
    // The contact's picture as stored (JPEG); empty when it has none.
    std::vector<uint8_t> imageData(const std::string& identifier) const;

    // Adds a contact (as the device's own address book would); answers it with its identifier.
    std::optional<Contact> addContact(Contact contact, Error* error = nullptr);
    // One save: the contact's picture becomes `data` (empty removes it). False, and the contact
    // unchanged, when it does not exist or the store cannot be written.
    bool setImageData(const std::string& identifier, const std::vector<uint8_t>& data, Error* error = nullptr);

    // The stand-in's setting: every save fails (as on a full device) while set.
    static void setSavesFail(bool fail);
    const std::filesystem::path& folder() const { return folder_; }

private:
    // The index file is read and written with mutex_ held, so that one change never loses another.
    std::vector<Contact> load() const PZ_REQUIRES(mutex_);
    bool save(const std::vector<Contact>& contacts, Error* error) const PZ_REQUIRES(mutex_);
    std::filesystem::path imagePath(const std::string& identifier) const;

    std::filesystem::path folder_;
    mutable Mutex mutex_;
};

}  // namespace platform::contacts
