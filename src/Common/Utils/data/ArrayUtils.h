// ArrayUtils.h — reversed arrays (the listing's descending name order). Thread-safe (no state).
#pragma once
#include <vector>

class ArrayUtils {
public:
    ArrayUtils() = delete;

    // The elements in reverse order.
    template <typename T>
    static std::vector<T> reverseArray(const std::vector<T>& array) {
        return std::vector<T>(array.rbegin(), array.rend());
    }
    // The sections in reverse order, each section reversed too.
    template <typename T>
    static std::vector<std::vector<T>> reverseSectionsArray(const std::vector<std::vector<T>>& sections) {
        std::vector<std::vector<T>> out;
        out.reserve(sections.size());
        for (auto it = sections.rbegin(); it != sections.rend(); ++it) out.push_back(reverseArray(*it));
        return out;
    }
};
