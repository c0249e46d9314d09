#include "platform/contacts/ContactStore.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <tuple>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileStatus.h"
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

Error saveError(const std::string& why) {
    return Error::withDescription(ContactStore::kErrorDomain, ContactStore::kErrorSaveFailed, why);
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

bool ContactStore::loadEntries(Value::Array& entries) const {
    entries.clear();
    const fs::path index = folder_ / kIndexName;
    if (!FileStatus::exists(index.string())) return true;
    std::ifstream in(index, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto json = in ? Value::fromJSON(bytes) : std::nullopt;
    Value::Array* people = json ? json->asArray() : nullptr;
    if (!people) {
        PZ_LOG_WARN(kLogClass, __func__, "{} cannot be read", index.string());
        return false;
    }
    entries = std::move(*people);
    return true;
}

std::vector<Contact> ContactStore::people(const Value::Array& entries) {
    // A member of another type than its own (a file filled by hand) reads as if it were missing.
    auto text = [](const Value& person, const char* key) {
        const std::string* s = person[key].asString();
        return s ? *s : std::string();
    };
    auto texts = [](const Value& person, const char* key) {
        std::vector<std::string> list;
        if (const Value::Array* items = person[key].asArray())
            for (const auto& item : *items)
                if (const std::string* s = item.asString()) list.push_back(*s);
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
    // Names are kept as they were given: one that is not UTF-8 is written as the settings write it.
    return AtomicFile::write(folder_ / kIndexName, Value(entries).toJSON(true), error);
}

std::vector<Contact> ContactStore::contacts() const {
    MutexLock lock(mutex_);
    Value::Array entries;
    if (!loadEntries(entries)) return {};
    auto list = people(entries);
    std::stable_sort(list.begin(), list.end(), [](const Contact& a, const Contact& b) {
        return std::tie(a.familyName, a.givenName) < std::tie(b.familyName, b.givenName);
    });
    return list;
}

std::optional<Contact> ContactStore::contact(const std::string& identifier) const {
    MutexLock lock(mutex_);
    Value::Array entries;
    if (!loadEntries(entries)) return std::nullopt;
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
    if (!loadEntries(entries)) {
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
    const bool readable = loadEntries(entries);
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
