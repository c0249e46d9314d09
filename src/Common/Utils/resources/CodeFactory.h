// CodeFactory.h — the text editor's fixed tables: which extensions open as text, which highlighter
// and syntax cache key each source extension gets, and the types offered for a new text file. Thread-safe.
//
// Only the tables live here, in the lowest library that reads them: the file-type tables, the
// browser and the editor all ask them. Making highlighters from the table is the editor's work.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

// One row of the highlighter table: the highlighter class by name and the key under which its
// parsed syntax definition is cached.
struct CodeFormatEntry {
    std::string className;
    std::string cacheKey;
    bool operator==(const CodeFormatEntry&) const = default;
};

class CodeFactory {
public:
    CodeFactory() = delete;

    // The extensions the editor opens as plain text, lower case, the empty text (a name without
    // extension) among them; built once and the same set on every call.
    static const std::set<std::string>& allSupportTextExtensions();
    // A newly built copy of the same set.
    static std::set<std::string> textExtension();
    // Extension (lower case) -> highlighter; lookups are exact.
    static const std::map<std::string, CodeFormatEntry>& supportFormats();
    // The 26 extensions offered for a new text file, in menu order.
    static const std::vector<std::string>& createTextFileFormat();
    // Whether the editor opens a file of this (already lower-cased) extension: a highlighter key or
    // a plain-text extension. The path is not consulted.
    static bool isSupportTextFormat(const std::string& extension, const std::string& filePath);
};
