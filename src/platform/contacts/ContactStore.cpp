#include "platform/contacts/ContactStore.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <tuple>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/SafePath.h"
#include "platform/foundation/Value.h"

namespace {
constexpr const char* kLogClass = "ContactStore";
}  // namespace

namespace platform::contacts {

namespace fs = std::filesystem;

namespace {
std::atomic<bool> g_savesFail{false};
constexpr const char* kIndexName = "contacts.json";

// Larger than any address book a person keeps: a bigger file is not read into memory.
constexpr size_t kMaxIndexBytes = 32u << 20;

Error saveError(const std::string& why) {
    return Error::withDescription(ContactStore::kErrorDomain, ContactStore::kErrorSaveFailed, why);
}

// A text member: text as it is, or a text that is not UTF-8 as the settings keep it
// ({"$bytes": "B%E4ker"}, the form a book written here gives such a name); none for anything else.
std::optional<std::string> textOf(const Value& member) {
    if (const std::string* s = member.asString()) return *s;
    if (!member.isDictionary() || member.asDictionary()->size() != 1 || !member["$bytes"].isString())
        return std::nullopt;
    auto bytes = Value::fromJSON(member.toJSON(false, Value::JSONForm::Plain));
    if (const std::string* s = bytes ? bytes->asString() : nullptr) return *s;
    return std::nullopt;
}
}  // namespace

std::string Contact::fullName() const {
    if (givenName.empty()) return familyName;
    if (familyName.empty()) return givenName;
    return givenName + " " + familyName;
}

std::shared_ptr<ContactStore> ContactStore::shared() {
    static Mutex m;
    static std::shared_ptr<ContactStore> store PZ_GUARDED_BY(m);
    MutexLock lock(m);
    if (Container::home().empty()) return nullptr;
    const fs::path folder = Container::device() / "Contacts";
    if (!store || store->folder() != folder) store = std::make_shared<ContactStore>(folder);
    return store;
}

ContactStore::ContactStore(fs::path folder) : folder_(std::move(folder)) {}

void ContactStore::setSavesFail(bool fail) { g_savesFail = fail; }

fs::path ContactStore::imagePath(const std::string& identifier) const { return folder_ / (identifier + ".jpg"); }

ContactStore::Index ContactStore::loadEntries(Value::Array& entries) const {
    entries.clear();
    const fs::path index = folder_ / kIndexName;
    // Read as a file: a pipe in the index's place never holds the reader.
    Error error;
    const FileDescriptor file = FileDescriptor::openFile(index.string(), 0, &error);
    if (!file && error.code == ENOENT) return Index::Missing;
    const std::optional<std::string> bytes = file ? file.readToEnd(kMaxIndexBytes) : std::nullopt;
    // Plain JSON: the book is the person's, and no member of it is one of the settings' encodings.
    auto json = bytes ? Value::fromJSON(*bytes, Value::JSONForm::Plain) : std::nullopt;
    Value::Array* people = json ? json->asArray() : nullptr;
    if (!people) {
        PZ_LOG_WARN(kLogClass, __func__, "{} cannot be read", index.string());
        return Index::Unreadable;
    }
    entries = std::move(*people);
    return Index::Read;
}

std::vector<Contact> ContactStore::people(const Value::Array& entries) {
    // A member of another type than its own (a file filled by hand) reads as if it were missing.
    auto text = [](const Value& person, const char* key) { return textOf(person[key]).value_or(std::string()); };
    auto texts = [](const Value& person, const char* key) {
        std::vector<std::string> list;
        if (const Value::Array* items = person[key].asArray())
            for (const auto& item : *items)
                if (auto s = textOf(item)) list.push_back(std::move(*s));
        return list;
    };
    std::vector<Contact> out;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Value& person = entries[i];
        if (!person.isDictionary()) continue;
        Contact c;
        c.identifier = text(person, "identifier");
        // An identifier names a picture file: anything that is not one plain name is not listed.
        if (!SafePath::isSafeName(c.identifier)) continue;
        c.givenName = text(person, "givenName");
        c.familyName = text(person, "familyName");
        c.phoneNumbers = texts(person, "phoneNumbers");
        c.emailAddresses = texts(person, "emailAddresses");
        c.birthday = text(person, "birthday");
        const bool* hasImage = person["hasImage"].asBool();
        c.hasImage = hasImage && *hasImage;
        c.entry = i;
        out.push_back(std::move(c));
    }
    return out;
}

bool ContactStore::save(const Value::Array& entries, Error* error) const {
    if (g_savesFail) {
        if (error) *error = saveError("the address book cannot be written now");
        return false;
    }
    std::error_code ec;
    fs::create_directories(folder_, ec);
    // Plain JSON, every member as it was read; a name given that is not UTF-8 is written as the
    // settings write such text.
    return AtomicFile::write(folder_ / kIndexName, Value(entries).toJSON(true, Value::JSONForm::Plain), error);
}

bool ContactStore::contacts(std::vector<Contact>& list, Error* error) const {
    MutexLock lock(mutex_);
    list.clear();
    Value::Array entries;
    switch (loadEntries(entries)) {
        case Index::Missing:
            return setError(error, Error::withDescription(kErrorDomain, kErrorDataAccess,
                                                          "There is no address book on this device."));
        case Index::Unreadable:
            return setError(error,
                            Error::withDescription(kErrorDomain, kErrorDataAccess, "The address book cannot be read."));
        case Index::Read:
            break;
    }
    list = people(entries);
    std::stable_sort(list.begin(), list.end(), [](const Contact& a, const Contact& b) {
        return std::tie(a.familyName, a.givenName) < std::tie(b.familyName, b.givenName);
    });
    return true;
}

std::vector<Contact> ContactStore::contacts() const {
    std::vector<Contact> list;
    // Nobody to list either way; the picker, which says why, asks the other form.
    (void)contacts(list);
    return list;
}

std::optional<Contact> ContactStore::contact(const std::string& identifier) const {
    MutexLock lock(mutex_);
    Value::Array entries;
    if (loadEntries(entries) != Index::Read) return std::nullopt;
    for (auto& c : people(entries))
        if (c.identifier == identifier) return c;
    return std::nullopt;
}

std::vector<uint8_t> ContactStore::imageData(const std::string& identifier) const {
    MutexLock lock(mutex_);
    if (!SafePath::isSafeName(identifier)) return {};
    std::ifstream in(imagePath(identifier), std::ios::binary);
    if (!in) return {};
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

std::optional<Contact> ContactStore::addContact(Contact contact, Error* error) {
    MutexLock lock(mutex_);
    Value::Array entries;
    if (loadEntries(entries) == Index::Unreadable) {
        setError(error, saveError("the address book cannot be read"));
        return std::nullopt;
    }
    // "C1", "C2", ...: one more than the highest number given so far, by any entry.
    uint64_t highest = 0;
    for (const auto& entry : entries)
        if (const std::string* id = entry["identifier"].asString(); id && id->size() > 1 && (*id)[0] == 'C')
            highest = std::max<uint64_t>(highest, std::strtoull(id->c_str() + 1, nullptr, 10));
    contact.identifier = "C" + std::to_string(highest + 1);
    contact.hasImage = false;
    contact.entry = entries.size();
    auto texts = [](const std::vector<std::string>& list) { return Value(Value::Array(list.begin(), list.end())); };
    entries.push_back(Value::Dictionary{{"identifier", contact.identifier},
                                        {"givenName", contact.givenName},
                                        {"familyName", contact.familyName},
                                        {"phoneNumbers", texts(contact.phoneNumbers)},
                                        {"emailAddresses", texts(contact.emailAddresses)},
                                        {"birthday", contact.birthday},
                                        {"hasImage", false}});
    if (!save(entries, error)) return std::nullopt;
    return contact;
}

bool ContactStore::setImageData(const Contact& person, const std::vector<uint8_t>& data, Error* error) {
    MutexLock lock(mutex_);
    const std::string& identifier = person.identifier;
    Value::Array entries;
    const bool readable = loadEntries(entries) == Index::Read;
    // The entry the person was listed from; when the index changed since, the first of its identifier.
    auto holds = [&](const Value& entry) {
        const std::string* id = entry["identifier"].asString();
        return entry.isDictionary() && id && *id == identifier;
    };
    Value::Dictionary* chosen = nullptr;
    if (person.entry < entries.size() && holds(entries[person.entry])) chosen = entries[person.entry].asDictionary();
    for (size_t i = 0; !chosen && i < entries.size(); ++i)
        if (holds(entries[i])) chosen = entries[i].asDictionary();
    if (!readable || !chosen || !SafePath::isSafeName(identifier)) {
        return setError(error, Error::withDescription(kErrorDomain, kErrorRecordDoesNotExist, "no such contact"));
    }
    if (g_savesFail) {
        if (error) *error = saveError("the address book cannot be written now");
        return false;
    }
    std::error_code ec;
    fs::create_directories(folder_, ec);
    // The picture first, then the index that names it: a save cut short leaves the old index,
    // which still describes the contact as it was (a new picture file without its flag is unused).
    const fs::path picture = imagePath(identifier);
    if (!data.empty() &&
        !AtomicFile::write(picture, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), error))
        return false;
    // Only the flag changes; every other member of the entry, and every other entry, stays as written.
    (*chosen)["hasImage"] = !data.empty();
    if (!save(entries, error)) return false;
    if (data.empty()) fs::remove(picture, ec);
    return true;
}

}  // namespace platform::contacts
