/*
 * Finds the path of a resource in the "Basic" bundle, answering none when the name, the bundle or
 * the resource is missing.
 */
#include "editor/syntax/EditorUtils.h"

#include "platform/foundation/Bundle.h"

std::optional<std::string> EditorUtils::sourceURLWithName(const std::string& name) {
    // The last dot splits, so "a.b.stx" gives "a.b" and "stx".
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return sourceURLWithName(name, "");
    return sourceURLWithName(name.substr(0, dot), name.substr(dot + 1));
}

std::optional<std::string> EditorUtils::sourceURLWithName(const std::string& name, const std::string& ext) {
    if (name.empty()) return std::nullopt;
    auto bundle = platform::Bundle::named("Basic");
    if (!bundle) return std::nullopt;
    auto path = bundle->pathForResource(name, ext);
    if (!path) return std::nullopt;
    return path->string();
}
