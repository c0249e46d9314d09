// NSArrayCategory.h — case-insensitive search and joining of lists of texts.
// Thread-safe (pure functions of their arguments).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class NSArrayCategory {
public:
    NSArrayCategory() = delete;
    static constexpr uint64_t kNotFound = UINT64_MAX;

    // Whether any element equals the text, ignoring case.
    static bool containsString(const std::vector<std::string>& array, const std::string& text);
    // The index of the first element equal to the text ignoring case; kNotFound when none.
    static uint64_t containsStringIndex(const std::vector<std::string>& array, const std::string& text);
    // The elements with the separator between them; "" for none.
    static std::string join(const std::vector<std::string>& array, const std::string& separator);
};
