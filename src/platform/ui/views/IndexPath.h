// IndexPath.h — a row's place in a table: section and row. Thread-safe (a value).
#pragma once
#include <compare>
#include <cstdint>
#include <string>

namespace platform::ui {

struct IndexPath {
    int64_t section = 0;
    int64_t row = 0;
    auto operator<=>(const IndexPath&) const = default;
    std::string toString() const { return std::to_string(section) + "." + std::to_string(row); }
};

}  // namespace platform::ui
