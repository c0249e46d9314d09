// PropertyList.h — values (dictionaries, arrays, text, numbers, booleans, dates, data) as XML
// property-list files: the platform's dictionary file writer and reader. Writes are atomic
// (AtomicFile); a file that is not a property list reads as none.
//
// Thread-safe (no shared state).
#pragma once
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace platform {

class PropertyList {
public:
    PropertyList() = delete;
    // The XML text of `value` (a null value is written as an empty string).
    static std::string toXML(const Value& value);
    static std::optional<Value> fromXML(const std::string& xml);
    [[nodiscard]] static bool writeToFile(const Value& value, const std::string& path, Error* error = nullptr);
    static std::optional<Value> readFromFile(const std::string& path);
};

}  // namespace platform
