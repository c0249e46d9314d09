// EditorUtils.h — where the editor's resources lie: syntax definitions and new-file templates in
// the "Basic" bundle.
//
// Thread-safe.
#pragma once
#include <optional>
#include <string>

class EditorUtils {
public:
    EditorUtils() = delete;

    // The path of the "Basic" resource `name` ("html5.stx": base name and extension); none when
    // the name is empty or the bundle has no such resource.
    static std::optional<std::string> sourceURLWithName(const std::string& name);
    // The same with the two parts given ("template", "html").
    static std::optional<std::string> sourceURLWithName(const std::string& name, const std::string& ext);
};
