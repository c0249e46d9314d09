// CodeFormatFactory.h — the highlighter registry: makes the highlighter a text gets from the
// extension table of CodeFactory (Common), and keeps one parsed syntax definition per table key
// for the life of the process.
//
// The tables live in Common, the lowest library that reads them; making highlighters is the
// editor's work, so it lives here.
//
// Thread-safe: the editor asks on the main thread, its scans (for their nested languages) and a
// document decoder on workers; the syntax cache is guarded by one mutex, and a definition once read
// is never changed.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/highlight/CodeFormatParser.h"
#include "editor/syntax/StxParser.h"

class CodeFormatFactory {
public:
    CodeFormatFactory() = delete;

    // Files larger than this never get a scanning highlighter.
    static constexpr uint64_t kMaxHighlightedFileSize = 1048576;

    // A new highlighter for a file, never null: the plain-text one (cache key "txt") for a file over
    // the size limit or an extension without a highlighter; for "erb" the one of the inner
    // extension ("html" when none) with embedded Ruby.
    static std::shared_ptr<CodeFormatParser> codeFormatParserWithExtension(
        const std::string& extension, const std::optional<std::string>& inExtension, const std::string& filePath);
    // The highlighter of a nested language or a text without a file (path "Untitle.<ext>").
    static std::shared_ptr<CodeFormatParser> codeFormatParserWithExtension(const std::string& extension);
    // A new highlighter of `className` on the definition cached under `cacheKey`, reading the
    // class's own definition (and caching it) the first time the key is asked for.
    static std::shared_ptr<CodeFormatParser> getFormatParser(const std::string& cacheKey, const std::string& className,
                                                             int32_t containsLanguageType, const std::string& filePath);

    // A copy of the syntax cache.
    static std::map<std::string, std::shared_ptr<const StxParser>> codeFormatContainer();
    static std::shared_ptr<const StxParser> getStxParser(const std::string& cacheKey);
    // Keeps the first definition stored under a key.
    static void saveStxParser(const std::string& cacheKey, std::shared_ptr<const StxParser> parser);

    // The highlighter classes the table may name.
    static std::vector<std::string> highlighterClassNames();
    // A new highlighter of the class on its own definition file (no cache); null for an unknown
    // class.
    static std::shared_ptr<CodeFormatParser> instanceOfClass(const std::string& className);
};
