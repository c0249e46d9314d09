// URL.h — a URL text the platform accepts: only characters that may stand in a URL, with
// well-formed percent escapes (no spaces, no raw non-ASCII). Thread-safe (a value).
#pragma once
#include <optional>
#include <string>
#include <string_view>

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
    // The path a file URL stands for, its escapes decoded: "file:///a%20b" and
    // "file://localhost/a%20b" give "/a b"; a query or fragment is no part of it. None for another
    // scheme or host, a malformed escape or an escaped NUL.
    std::optional<std::string> filePath() const { return filePathOf(text_); }
    // The same for a text that need not be a well-formed URL ("file:///a b").
    static std::optional<std::string> filePathOf(std::string_view text);

    bool operator==(const URL&) const = default;

private:
    explicit URL(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

}  // namespace platform
