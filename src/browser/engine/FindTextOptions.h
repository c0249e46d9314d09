// FindTextOptions.h — what a text search looks for and how: the search string (literal, or a
// pattern with isRegex), the replacement (literal text, or a template with "$n" groups for
// regular expressions), the whole-word rule, and for a job the texts to search with an identifier
// and a source per text.
//
// isCaseSensitive is handed to the searches as their option bit, in which on means that case is
// ignored: with the flag off (the default) matching is exact, character for character. The one
// caller of the plain search relies on that exact default.
//
// A plain record; not thread-safe (a job reads it from its operations but never changes it while
// they run, except the regular-expression search's "\b" wrapping noted on FindTextInString).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FindTextOptions {
public:
    // ICU steps (on the order of milliseconds each) a regular expression may take on one text
    // before it is stopped as taking too long.
    static constexpr int32_t kDefaultRegexTimeLimit = 5000;

    static std::shared_ptr<FindTextOptions> instanceWithString(const std::string& findString) {
        auto o = std::make_shared<FindTextOptions>();
        o->findString = findString;
        return o;
    }

    std::string findString;
    std::string replaceString;
    bool isCaseSensitive = false;  // on: case is ignored (see above)
    bool isRegex = false;
    bool isMatchWord = false;
    // Carried for callers; no search reads them.
    bool isLoop = false;
    bool isAutoEncoding = false;
    int64_t findInType = 0;
    std::string encodingName;
    // The texts a FindTextInStrings job searches (UTF-8), with one identifier and one source
    // (a path or URL) per text; the three lists have the same length.
    std::vector<std::string> sourceObjects;
    std::vector<std::string> sourceObjectsId;
    std::vector<std::string> sourceURLs;
    int32_t regexTimeLimit = kDefaultRegexTimeLimit;
};
