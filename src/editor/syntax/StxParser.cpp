/*
 * Reads a syntax definition into settings, keyword groups and one table of all keywords. parse()
 * collects "#NAME=value" lines and groups in a single pass, then derives the typed fields, and
 * only then builds the tables, which depend on the case setting. After that findKeyword answers
 * from the merged table with the index of a word's group.
 */
#include "editor/syntax/StxParser.h"

#include <limits>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/text/DetectorCharacter.h"
#include "Common/Utils/text/EncodingUtil.h"
#include "editor/syntax/CharClassUtil.h"
#include "editor/syntax/StxText.h"
#include "platform/foundation/Utf.h"

// A missing or undecodable file still yields a parser, one that has parsed nothing, so callers
// never get null.
std::shared_ptr<StxParser> StxParser::instanceWithStxFile(const std::optional<std::string>& path) {
    if (!path) return std::make_shared<StxParser>();
    auto text = readDefinitionFile(*path);
    if (!text) return std::make_shared<StxParser>();
    return instanceWithText(*text);
}

std::shared_ptr<StxParser> StxParser::instanceWithText(const std::u16string& text) {
    auto parser = std::make_shared<StxParser>();
    parser->parse(text);
    return parser;
}

std::optional<std::u16string> StxParser::readDefinitionFile(const std::string& path) {
    const auto data = FileUtil::readFileData(path, std::numeric_limits<uint64_t>::max());
    if (!data) return std::nullopt;
    std::optional<std::string> utf8 = EncodingUtil::decode(*data, EncodingUtil::kUTF8Encoding);
    // Detection is tried only when decoding as UTF-8 gives nothing.
    if (!utf8) utf8 = DetectorCharacter::detectorForData(*data);
    if (!utf8) return std::nullopt;
    return platform::Utf::toUtf16Lenient(*utf8);
}

void StxParser::parse(const std::u16string& text) {
    const std::u16string_view all(text);
    // One pass over the lines finds the settings and the group headers, as a line-anchored
    // pattern search over the whole text would.
    StxText::forEachLine(all, [&](std::u16string_view line) {
        // This subtraction requires each line to be a view into `all`, not a copy.
        const size_t start = static_cast<size_t>(line.data() - all.data());
        if (line.size() < 3 || line[0] != u'#') return;
        size_t k = 1;
        while (k < line.size() && line[k] != u'=' && line[k] != u'#') ++k;
        // Needs a name and an "=" before any further "#": "#=x" and "#a#b=c" are skipped, while
        // "#CASE=" passes with an empty value. Group bodies are visited by this pass too, and a
        // keyword such as "#include" drops out here.
        if (k == 1 || k == line.size() || line[k] != u'=') return;
        const std::u16string_view name = line.substr(1, k - 1);
        const std::u16string_view value = line.substr(k + 1);
        if (CharClassUtil::equalsIgnoreCase(name, u"KEYWORD")) {
            size_t bodyStart = start + line.size();
            if (bodyStart < all.size() && all[bodyStart] == u'\n') ++bodyStart;
            if (bodyStart >= all.size()) return;  // a header that ends the file opens nothing
            auto item = CodeKeywordItem::instanceWithTitle(std::u16string(value));
            // The tag is the position the group will take in keywordItems_. A group without
            // keywords is not stored, so the next one gets the same number and tags match
            // positions.
            item->setIndexTag(keywordItems_.size());
            item->parserText(text, bodyStart);
            if (!item->keywords().empty()) keywordItems_.push_back(std::move(item));
            return;
        }
        // A setting given twice keeps its last value.
        formatInfo_[platform::Utf::toUtf8Lenient(std::u16string(name))] =
            platform::Utf::toUtf8Lenient(std::u16string(value));
    });
    // Must wait for the whole pass, since the CASE setting may stand after the groups, and must
    // precede the tables, whose keys depend on it.
    deriveFields();
    for (auto& item : keywordItems_) {
        item->generatePatternHashTable(caseSensive_);
        for (const auto& [keyword, index] : item->patternHashTable()) {
            // A keyword found in several groups belongs to the last of them.
            allKeywords_[keyword] = index;
            longestKeyword_ = std::max(longestKeyword_, keyword.size());
        }
    }
}

// An absent setting and an empty one look the same to callers.
std::u16string StxParser::setting(const char* name) const {
    auto it = formatInfo_.find(name);
    return it == formatInfo_.end() ? std::u16string() : platform::Utf::toUtf16Lenient(it->second);
}

// Only "y" or "Y" switches a flag on; "yes" does not.
bool StxParser::flag(const char* name) const { return CharClassUtil::equalsIgnoreCase(setting(name), u"y"); }

void StxParser::deriveFields() {
    auto firstUnit = [&](const char* name) -> char16_t {
        std::u16string v = setting(name);
        return v.empty() ? 0 : v[0];
    };
    quotetion1_ = firstUnit("QUOTATION1");
    quotetion2_ = firstUnit("QUOTATION2");
    escape_ = setting("ESCAPE");
    // The escape is exactly one unit: a backslash by default, else the first unit of the setting.
    if (escape_.empty()) escape_.assign(1, u'\\');
    if (escape_.size() > 1) escape_.resize(1);
    lineComment_ = setting("LINECOMMENT");
    lineComment2_ = setting("LINECOMMENT2");
    commentOn_ = setting("COMMENTON");
    commentOff_ = setting("COMMENTOFF");
    commentOn2_ = setting("COMMENTON2");
    commentOff2_ = setting("COMMENTOFF2");
    delimiter_ = setting("DELIMITER");
    scriptBegin_ = setting("SCRIPTBEGIN");
    scriptEnd_ = setting("SCRIPTEND");
    continueQuote_ = flag("CONTINUE_QUOTE");
    isHtmlEmbeded_ = flag("HTML_EMBEDDED");
    caseSensive_ = flag("CASE");
    splitCharacterSet_ = CharacterSet::make(true, true, delimiter_);
}

int64_t StxParser::findKeyword(std::u16string_view word) const {
    // With a longest keyword of 8 units, words over 18 are turned away before any lower-casing.
    if (word.empty() || allKeywords_.empty()) return -1;
    // Lower-casing never shortens a word below half its length; longer words cannot match.
    if (word.size() > 2 * longestKeyword_ + 2) return -1;
    // One buffer per thread keeps its storage between calls, and lookups on different threads do
    // not overwrite each other's key.
    thread_local std::u16string lowered;
    std::u16string_view key = caseSensive_ ? word : CharClassUtil::toLower(word, lowered);
    auto it = allKeywords_.find(key);
    return it == allKeywords_.end() ? -1 : static_cast<int64_t>(it->second);
}
