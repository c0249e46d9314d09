// MhtLocation.h — the address a part of an MHT file was saved from (its Content-Location), read
// into the pieces the decoder places files by: scheme, host and path. An address that is no
// well-formed URL is read as a file path (after a leading "file://"). Thread-safe (a value).
#pragma once
#include <string>

struct MhtLocation {
    std::string scheme;  // lower case; "file" for a file path
    std::string host;    // "" when none
    std::string path;    // escapes decoded
    bool endsWithSlash = false;

    static MhtLocation parse(const std::string& text);
    bool isFileURL() const { return scheme == "file"; }
    // The same address without its last path component (unless it ended with "/").
    MhtLocation folder() const;
    // The last path component without leading or trailing "/"; "" when none.
    std::string lastPathComponent() const;
};
