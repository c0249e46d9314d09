// Ascii.h — ASCII case mapping for protocol and file-system text (header and host names,
// extensions, commands): only "A"-"Z" change, every other byte (UTF-8 sequences too) stays as it
// is, whatever the process locale says. Thread-safe.
#pragma once
#include <string>
#include <string_view>

namespace platform {

class Ascii {
public:
    Ascii() = delete;

    static constexpr char toLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
    static constexpr char toUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

    // `text` with "A"-"Z" lowered / "a"-"z" raised.
    static std::string lowered(std::string_view text) {
        std::string out(text);
        for (char& c : out) c = toLower(c);
        return out;
    }
    static std::string uppered(std::string_view text) {
        std::string out(text);
        for (char& c : out) c = toUpper(c);
        return out;
    }
    // Whether `a` and `b` are the same but for the case of ASCII letters.
    static constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (toLower(a[i]) != toLower(b[i])) return false;
        return true;
    }
};

}  // namespace platform
