// VCardReader.h — reads contact cards (vCard 2.1, 3.0 and 4.0; several cards to a file) into what
// a contact preview shows: the name, then each field with its label ("phone (cell)", "e-mail
// (work)", "address (home)", ...) in the card's order. A damaged file gives what could be read,
// and names what could not: a line that is no property, text outside any card, a card cut short.
//
// One small interface, so the library that decodes the cards stays behind it. Thread-safe: a
// reader keeps no state between calls.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::quicklook {

struct VCardField {
    std::string label;  // "phone (cell)"
    std::string value;  // as the user reads it: escapes undone, parts of an address joined
};

struct VCard {
    std::string name;                 // the formatted name, else the parts of the name; may be ""
    std::vector<VCardField> fields;   // in the card's order
    std::vector<std::string> unread;  // what of this card could not be read, one sentence each
};

struct VCardFile {
    std::vector<VCard> cards;
    std::vector<std::string> unread;  // what of the file outside the cards could not be read
};

class VCardReader {
public:
    // Files larger than this are read up to it, and the rest is named as not read.
    static constexpr size_t kMaxBytes = 8 * 1024 * 1024;

    virtual ~VCardReader() = default;
    virtual VCardFile read(std::string_view bytes) const = 0;
    // The reader of this system.
    static std::unique_ptr<VCardReader> create();
};

}  // namespace platform::quicklook
