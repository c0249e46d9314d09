/*
 * Chooses and builds the highlighter for a file extension. The extension goes through the table of
 * CodeFactory to a class name and a cache key; the class name picks a pair of makers here, and the
 * key decides whether the highlighter is built on a definition already read or reads its own and
 * leaves it in the cache. Each call makes a new highlighter, while definitions are shared through
 * one process-wide cache that is touched only under its mutex.
 */
#include "editor/highlight/CodeFormatFactory.h"

#include <functional>
#include <unordered_map>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/CodeFactory.h"
#include "editor/languages/AsaxFormatParser.h"
#include "editor/languages/AshxFormatParser.h"
#include "editor/languages/AsmFormatParser.h"
#include "editor/languages/AspFormatParser.h"
#include "editor/languages/CFormatParser.h"
#include "editor/languages/CppFormatParser.h"
#include "editor/languages/CsFormatParser.h"
#include "editor/languages/CssFormatParser.h"
#include "editor/languages/ErlangFormatParser.h"
#include "editor/languages/JSFormatParser.h"
#include "editor/languages/JavaFormatParser.h"
#include "editor/languages/JsonFormatParser.h"
#include "editor/languages/JspFormatParser.h"
#include "editor/languages/ObjcFormatParser.h"
#include "editor/languages/OtherTextFileFormatParser.h"
#include "editor/languages/PerlFormatParser.h"
#include "editor/languages/PhpFormatParser.h"
#include "editor/languages/PythonFormatParser.h"
#include "editor/languages/RubyFormatParser.h"
#include "editor/languages/SqlFormatParser.h"
#include "editor/languages/VbNetFormatParser.h"
#include "editor/languages/VbsFormatParser.h"
#include "editor/markup/AspHtmlFormatParser.h"
#include "editor/markup/AspxHtmlFormatParser.h"
#include "editor/markup/HtcFormatParser.h"
#include "editor/markup/HtmlFormatParser.h"
#include "editor/markup/JspHtmlFormatParser.h"
#include "editor/markup/PhpHtmlFormatParser.h"
#include "editor/markup/ShtmlFormatParser.h"
#include "editor/markup/XmlFormatParser.h"
#include "editor/markup/XslFormatParser.h"
#include "platform/foundation/Ascii.h"
#include "platform/foundation/Mutex.h"

namespace {

// The two ways to build one highlighter class. getFormatParser uses fromFile on a cache miss and
// fromStx on a hit, so both must make the same class.
struct Maker {
    // On the class's own definition file.
    std::function<std::shared_ptr<CodeFormatParser>()> fromFile;
    // On a cached definition.
    std::function<std::shared_ptr<CodeFormatParser>(std::shared_ptr<const StxParser>)> fromStx;
};

template <typename T>
Maker maker() {
    return {[] { return CodeFormatParser::instance<T>(); },
            [](std::shared_ptr<const StxParser> stx) {
                return CodeFormatParser::instanceWithStxParser<T>(std::move(stx));
            }};
}

// Built once, on first use, and only read afterwards, so it needs no lock. A highlighter class
// missing here is replaced by the plain-text one in getFormatParser and gives null in
// instanceOfClass.
const std::unordered_map<std::string, Maker>& makers() {
    static const std::unordered_map<std::string, Maker> table = {
        {"JSFormatParser", maker<JSFormatParser>()},
        {"JsonFormatParser", maker<JsonFormatParser>()},
        {"HtmlFormatParser", maker<HtmlFormatParser>()},
        {"HtcFormatParser", maker<HtcFormatParser>()},
        {"ShtmlFormatParser", maker<ShtmlFormatParser>()},
        {"CssFormatParser", maker<CssFormatParser>()},
        {"CsFormatParser", maker<CsFormatParser>()},
        {"AspxHtmlFormatParser", maker<AspxHtmlFormatParser>()},
        {"AspHtmlFormatParser", maker<AspHtmlFormatParser>()},
        {"AspFormatParser", maker<AspFormatParser>()},
        {"PhpHtmlFormatParser", maker<PhpHtmlFormatParser>()},
        {"PhpFormatParser", maker<PhpFormatParser>()},
        {"JavaFormatParser", maker<JavaFormatParser>()},
        {"JspHtmlFormatParser", maker<JspHtmlFormatParser>()},
        {"JspFormatParser", maker<JspFormatParser>()},
        {"CppFormatParser", maker<CppFormatParser>()},
        {"ObjcFormatParser", maker<ObjcFormatParser>()},
        {"AsmFormatParser", maker<AsmFormatParser>()},
        {"SqlFormatParser", maker<SqlFormatParser>()},
        {"VbNetFormatParser", maker<VbNetFormatParser>()},
        {"VbsFormatParser", maker<VbsFormatParser>()},
        {"AshxFormatParser", maker<AshxFormatParser>()},
        {"AsaxFormatParser", maker<AsaxFormatParser>()},
        {"PerlFormatParser", maker<PerlFormatParser>()},
        {"PythonFormatParser", maker<PythonFormatParser>()},
        {"RubyFormatParser", maker<RubyFormatParser>()},
        {"ErlangFormatParser", maker<ErlangFormatParser>()},
        {"XslFormatParser", maker<XslFormatParser>()},
        {"XmlFormatParser", maker<XmlFormatParser>()},
        {"OtherTextFileFormatParser", maker<OtherTextFileFormatParser>()},
        {"CFormatParser", maker<CFormatParser>()},
    };
    return table;
}

// The definitions read so far, by cache key; the editors of every thread share them.
struct ParserCache {
    platform::Mutex mutex;
    std::map<std::string, std::shared_ptr<const StxParser>> parsers PZ_GUARDED_BY(mutex);
};

ParserCache& parserCache() {
    static ParserCache c;
    return c;
}

// Keeps the root as a folder: "/a/b.js" gives "/a", "/b.js" gives "/", and a bare "b.js" gives an
// empty string.
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A path that ends in a slash gives an empty name.
std::string lastComponent(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The class and cache key the table gives `extension` (the plain-text one when none).
std::pair<std::string, std::string> entryFor(const std::string& extension) {
    // The extension is looked up as it is given; choose() has already lowered its case.
    const auto& table = CodeFactory::supportFormats();
    auto it = table.find(extension);
    if (it == table.end()) return {"OtherTextFileFormatParser", "txt"};
    return {it->second.className, it->second.cacheKey};
}

// The inner extension matters for "erb" alone; for other extensions it is worked out and then not
// used.
std::shared_ptr<CodeFormatParser> choose(const std::string& extension, const std::optional<std::string>& inExtension,
                                         const std::string& filePath) {
    std::string ext = platform::Ascii::lowered(extension);
    std::string inner = platform::Ascii::lowered(inExtension.value_or(""));
    if (inner.empty()) inner = "html";
    int32_t contains = 0;
    // An "erb" file with the inner extension "js" becomes a "js" look-up plus the Ruby flag. The
    // flag is set on the highlighter and is not part of the cache key, so files with and without
    // embedded Ruby share one definition.
    if (ext == "erb") {
        ext = inner;
        contains = CodeFormatParser::kRuby;
    }
    const auto [className, key] = entryFor(ext);
    return CodeFormatFactory::getFormatParser(key, className, contains, filePath);
}

}  // namespace

std::shared_ptr<CodeFormatParser> CodeFormatFactory::codeFormatParserWithExtension(
    const std::string& extension, const std::optional<std::string>& inExtension, const std::string& filePath) {
    // The test is strict: a file of exactly 1048576 bytes still goes through the extension table,
    // one byte more gives plain text whatever the extension.
    if (FileUtil::getFileSize(filePath) > kMaxHighlightedFileSize)
        return getFormatParser("txt", "OtherTextFileFormatParser", 0, filePath);
    return choose(extension, inExtension, filePath);
}

std::shared_ptr<CodeFormatParser> CodeFormatFactory::codeFormatParserWithExtension(const std::string& extension) {
    // No file stands behind a nested language, so there is no size to check.
    return choose(extension, std::nullopt, "Untitle." + extension);
}

std::shared_ptr<CodeFormatParser> CodeFormatFactory::getFormatParser(const std::string& cacheKey,
                                                                     const std::string& className,
                                                                     int32_t containsLanguageType,
                                                                     const std::string& filePath) {
    // An unknown class falls back to plain text but keeps the cache key it was asked with. The
    // fallback entry must stay in the table, since at() throws without it.
    auto it = makers().find(className);
    const Maker& make = it != makers().end() ? it->second : makers().at("OtherTextFileFormatParser");
    std::shared_ptr<CodeFormatParser> parser;
    {
        // One lock for the look-up and the first read, so that a key's definition is read once
        // even when two threads ask at the same time.
        auto& cache = parserCache();
        // Both makers run while this lock is held, so a slow first read of one definition also
        // holds up look-ups of other keys.
        platform::MutexLock lock(cache.mutex);
        auto cached = cache.parsers.find(cacheKey);
        if (cached != cache.parsers.end()) {
            // The key alone selects the definition; the class name only decides which highlighter
            // is put on top of it. Two classes asked for under one key therefore share the
            // definition that was stored first.
            parser = make.fromStx(cached->second);
        } else {
            parser = make.fromFile();
            cache.parsers.emplace(cacheKey, parser->stxParser());
        }
    }
    // The lock is already released here: the highlighter is new and no other thread can reach it
    // yet.
    parser->setContainsLanguageType(containsLanguageType);
    parser->setExtTag(cacheKey);
    parser->setFolderPath(folderOf(filePath));
    parser->setFileName(lastComponent(filePath));
    return parser;
}

std::map<std::string, std::shared_ptr<const StxParser>> CodeFormatFactory::codeFormatContainer() {
    auto& cache = parserCache();
    platform::MutexLock lock(cache.mutex);
    // The map is copied under the lock, but its entries still point to the shared definitions; a
    // definition added later does not show up in the copy.
    return cache.parsers;
}

// Only looks: a key that has not been read yet gives null and is not loaded.
std::shared_ptr<const StxParser> CodeFormatFactory::getStxParser(const std::string& cacheKey) {
    auto& cache = parserCache();
    platform::MutexLock lock(cache.mutex);
    auto it = cache.parsers.find(cacheKey);
    return it == cache.parsers.end() ? nullptr : it->second;
}

void CodeFormatFactory::saveStxParser(const std::string& cacheKey, std::shared_ptr<const StxParser> parser) {
    // A stored null would count as a hit in getFormatParser and keep it from reading the class's
    // own definition for that key.
    if (!parser) return;
    auto& cache = parserCache();
    platform::MutexLock lock(cache.mutex);
    cache.parsers.emplace(cacheKey, std::move(parser));
}

std::vector<std::string> CodeFormatFactory::highlighterClassNames() {
    std::vector<std::string> names;
    for (const auto& [name, make] : makers()) names.push_back(name);
    // The hash table has no fixed order, so sorting is what makes the answer the same from run to
    // run.
    std::sort(names.begin(), names.end());
    return names;
}

// Unlike getFormatParser, this has no plain-text fallback and sets no extension tag, folder or
// file name.
std::shared_ptr<CodeFormatParser> CodeFormatFactory::instanceOfClass(const std::string& className) {
    auto it = makers().find(className);
    return it == makers().end() ? nullptr : it->second.fromFile();
}
