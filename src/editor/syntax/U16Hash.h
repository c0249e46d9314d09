// U16Hash.h — hash maps keyed by UTF-16 text that can be probed with a string view, so that a
// word of the scanned text is looked up without copying it.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

struct U16Hash {
    using is_transparent = void;
    size_t operator()(std::u16string_view s) const noexcept { return std::hash<std::u16string_view>{}(s); }
    size_t operator()(const std::u16string& s) const noexcept { return (*this)(std::u16string_view(s)); }
};

struct U16Equal {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const noexcept { return a == b; }
};

template <typename V>
using U16Map = std::unordered_map<std::u16string, V, U16Hash, U16Equal>;
