// URL.h — a URL text the platform accepts: only characters that may stand in a URL, with
// well-formed percent escapes (no spaces, no raw non-ASCII).
#pragma once
#include <optional>
#include <string>

namespace platform {

class URL {
public:
    // None for an empty text or one with a character that must be escaped.
    static std::optional<URL> URLWithString(const std::string& text);
    static URL fileURLWithPath(const std::string& absolutePath);

    const std::string& absoluteString() const { return text_; }
    // The scheme in lower case ("http"); empty for a relative URL.
    std::string scheme() const;
    bool isFileURL() const { return scheme() == "file"; }

    bool operator==(const URL&) const = default;

private:
    explicit URL(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

}  // namespace platform
