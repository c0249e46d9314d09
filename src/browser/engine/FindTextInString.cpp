/*
 * Finds a literal string or an ICU pattern in one text and turns the hits into ranges, or into
 * items that carry their line and replacement. findText and findTextItems convert the UTF-8 input
 * to UTF-16 and hand a callback to plainSearch or regexSearch, so offsets refer to that converted
 * copy. The case-ignoring plain search and the regular-expression search share makeMatcher, while
 * the exact plain search uses std::u16string::find. An ICU matcher only refers to its text and
 * callback context, so both have to outlive it.
 */
#include "browser/engine/FindTextInString.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include "platform/foundation/Thread.h"
#include "platform/foundation/Utf.h"

namespace {

using platform::Range;

// A thread that platform::Thread does not know yields null here, and then nothing cancels the
// search.
bool defaultStop() {
    auto t = platform::Thread::current();
    return t && t->isCancelled();
}

// A given check replaces the thread's cancel flag; the two are not combined.
bool stopped(const FindTextInString::StopCheck& check) { return check ? check() : defaultStop(); }

icu::UnicodeString toIcu(const std::u16string& s) { return icu::UnicodeString(s.data(), int32_t(s.size())); }

std::u16string fromIcu(const icu::UnicodeString& s) { return std::u16string(s.getBuffer(), size_t(s.length())); }

platform::Error regexError(UErrorCode code) {
    return platform::Error::withDescription(FindTextInString::kErrorDomain, int64_t(code), u_errorName(code));
}

struct CallbackContext {
    const FindTextInString::StopCheck* check;
};

// ICU calls this now and then during a match. Returning false makes the running find fail with an
// error status, which is how a cancel gets out of a long match.
UBool U_CALLCONV keepMatching(const void* context, int32_t) {
    auto* c = static_cast<const CallbackContext*>(context);
    return !stopped(*c->check);
}

// A compiled pattern and its matcher over one text (the matcher does not own its pattern).
struct Matcher {
    std::unique_ptr<icu::RegexPattern> pattern;
    std::unique_ptr<icu::RegexMatcher> matcher;
    icu::RegexMatcher* operator->() const { return matcher.get(); }
    explicit operator bool() const { return matcher != nullptr; }
};

// A literal (case ignored) or pattern matcher over `text`, with the time limit and the cancel.
Matcher makeMatcher(const std::u16string& pattern, uint32_t flags, const icu::UnicodeString& text, int32_t timeLimit,
                    CallbackContext& context, platform::Error* error) {
    Matcher m;
    UErrorCode status = U_ZERO_ERROR;
    UParseError parse;
    // Each step runs only if the one before it succeeded, because a failed compile leaves no
    // pattern to build a matcher from. The first failing status is the one reported.
    m.pattern.reset(icu::RegexPattern::compile(toIcu(pattern), flags, parse, status));
    if (U_SUCCESS(status)) m.matcher.reset(m.pattern->matcher(text, status));
    if (U_SUCCESS(status)) m.matcher->setTimeLimit(timeLimit, status);
    if (U_SUCCESS(status)) m.matcher->setMatchCallback(keepMatching, &context, status);
    if (U_FAILURE(status)) {
        platform::setError(error, regexError(status));
        // The matcher may already exist when a later step fails; dropping it makes operator bool
        // false, which is what the callers test.
        m.matcher.reset();
    }
    return m;
}

}  // namespace

bool FindTextInString::isWordCharacter(char32_t c) {
    if (c == U'_' || c == U'-') return true;
    const int8_t type = u_charType(UChar32(c));
    return (U_GET_GC_MASK(UChar32(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0 && type != U_UNASSIGNED;
}

// U16_PREV steps back over a whole surrogate pair, so for a pair at units 0 and 1, index 2 gives
// the one code point they form. The 0 returned at the start of the text is not a word character,
// so it counts as a boundary.
char32_t FindTextInString::getPreviousChar(const std::u16string& text, uint64_t index) {
    if (index == 0 || index > text.size()) return 0;
    int32_t i = int32_t(index);
    UChar32 c;
    U16_PREV(text.data(), 0, i, c);
    return char32_t(c);
}

char32_t FindTextInString::getNextChar(const std::u16string& text, uint64_t index) {
    if (index >= text.size()) return 0;
    int32_t i = int32_t(index);
    UChar32 c;
    U16_NEXT(text.data(), i, int32_t(text.size()), c);
    return char32_t(c);
}

uint64_t FindTextInString::findPrevousNewLineOrFirst(const std::u16string& text, Range range) {
    if (range.location == 0 || text.empty()) return 0;
    // Searching from location - 1 leaves out a line feed that is itself the first unit of the hit.
    // In "ab\ncd" a hit at 3 finds the line feed at 2 and gives 3.
    const size_t at = text.rfind(u'\n', size_t(range.location) - 1);
    return at == std::u16string::npos ? 0 : uint64_t(at) + 1;
}

// The search starts at the end of the hit, so a hit that spans several lines gets all of them as
// its line. In "ab\ncd" the hit {0, 1} gives 2.
uint64_t FindTextInString::findNextNewLineOrEnd(const std::u16string& text, Range range) {
    if (range.end() >= text.size()) return text.size();
    const size_t at = text.find(u'\n', size_t(range.end()));
    return at == std::u16string::npos ? text.size() : uint64_t(at);
}

// Makes one pass from left to right, and inserted group text is not expanded again. A backslash at
// the very end and a "$" without a digit after it are copied as they are.
std::u16string FindTextInString::expandTemplate(const std::u16string& templ,
                                                const std::vector<std::u16string>& groups) {
    std::u16string out;
    for (size_t i = 0; i < templ.size(); ++i) {
        const char16_t c = templ[i];
        if (c == u'\\' && i + 1 < templ.size()) {
            out += templ[++i];
        } else if (c == u'$' && i + 1 < templ.size() && templ[i + 1] >= u'0' && templ[i + 1] <= u'9') {
            // As many digits as still name a group that exists (at least one).
            size_t group = size_t(templ[++i] - u'0');
            // A further digit is taken only while the larger number still names a group. With 3
            // entries in groups, "$12" becomes group 1 followed by a literal "2"; with 13 entries
            // it is group 12. "$5" with 3 entries adds nothing.
            while (i + 1 < templ.size() && templ[i + 1] >= u'0' && templ[i + 1] <= u'9' &&
                   group * 10 + size_t(templ[i + 1] - u'0') < groups.size())
                group = group * 10 + size_t(templ[++i] - u'0');
            if (group < groups.size()) out += groups[group];
        } else {
            out += c;
        }
    }
    return out;
}

// Returns false only when the case-ignoring matcher cannot be built. An empty needle or text is a
// success without hits, and a cancel also returns true, with the hits reported so far left
// standing.
bool FindTextInString::plainSearch(const std::u16string& text, const FindTextOptions& options,
                                   const std::function<void(Range)>& hit, const StopCheck& shouldStop,
                                   platform::Error* error) {
    const std::u16string needle = platform::Utf::toUtf16Lenient(options.findString);
    if (needle.empty() || text.empty()) return true;
    const icu::UnicodeString icuText = toIcu(text);
    CallbackContext context{&shouldStop};
    Matcher matcher;
    // Only the case-ignoring search needs ICU. Otherwise the matcher stays empty, and that selects
    // the std::u16string::find branch in the loop.
    if (options.isCaseSensitive) {
        matcher = makeMatcher(needle, UREGEX_LITERAL | UREGEX_CASE_INSENSITIVE, icuText, options.regexTimeLimit,
                              context, error);
        if (!matcher) return false;
    }
    uint64_t from = 0;
    for (;;) {
        uint64_t location, length;
        if (matcher) {
            UErrorCode status = U_ZERO_ERROR;
            if (!matcher->find(int64_t(from), status) || U_FAILURE(status)) break;
            location = uint64_t(matcher->start(status));
            // The length comes from the match and not from the needle, since case folding can
            // match text of a different length.
            length = uint64_t(matcher->end(status)) - location;
            if (length == 0) break;
        } else {
            const size_t at = text.find(needle, size_t(from));
            if (at == std::u16string::npos) break;
            location = at;
            length = needle.size();
        }
        // Both neighbours of the hit have to be boundaries. For "cat" in "cat cats" the hit at 0
        // passes, while the one at 4 fails on the "s" after it.
        const bool whole = !options.isMatchWord || (!isWordCharacter(getPreviousChar(text, location)) &&
                                                    !isWordCharacter(getNextChar(text, location + length)));
        if (whole) hit({location, length});
        // The search moves past the whole hit even when the word rule rejected it. For "aa" in
        // "aaa" the hit at 0 sets from to 2, so the overlapping one at 1 is not reported.
        from = location + length;
        if (from >= text.size() || stopped(shouldStop)) break;
    }
    return true;
}

bool FindTextInString::regexSearch(const std::u16string& text, FindTextOptions& options,
                                   const std::function<void(Range, const std::vector<std::u16string>&)>& hit,
                                   const StopCheck& shouldStop, platform::Error* error) {
    if (options.isMatchWord) {
        // Existing "\b" marks are kept, so running the same options again does not wrap the
        // pattern twice.
        if (options.findString.rfind("\\b", 0) != 0) options.findString = "\\b" + options.findString;
        const std::string& p = options.findString;
        // The size test keeps one "\b" from counting as both start and end mark: "a" becomes "\ba"
        // and then "\ba\b", and a lone "\b" still gets its closing mark.
        if (p.size() < 4 || p.compare(p.size() - 2, 2, "\\b") != 0) options.findString += "\\b";
    }
    const icu::UnicodeString icuText = toIcu(text);
    CallbackContext context{&shouldStop};
    auto matcher = makeMatcher(platform::Utf::toUtf16Lenient(options.findString),
                               options.isCaseSensitive ? UREGEX_CASE_INSENSITIVE : 0, icuText, options.regexTimeLimit,
                               context, error);
    if (!matcher) return false;
    struct Match {
        Range range;
        std::vector<std::u16string> groups;
    };
    // Matches are collected first and reported after the loop, so a search that fails halfway, for
    // example on the time limit, delivers no hits at all.
    std::vector<Match> matches;
    UErrorCode status = U_ZERO_ERROR;
    while (matcher->find(status) && U_SUCCESS(status)) {
        Match m;
        const int32_t start = matcher->start(status), end = matcher->end(status);
        m.range = {uint64_t(start), uint64_t(end - start)};
        // Group 0 is the whole match, so groups holds groupCount() + 1 entries and "$0" in a
        // template inserts the full hit. A group that took no part in the match gives an empty
        // string.
        for (int32_t g = 0; g <= matcher->groupCount(); ++g) m.groups.push_back(fromIcu(matcher->group(g, status)));
        matches.push_back(std::move(m));
    }
    if (U_FAILURE(status)) return platform::setError(error, regexError(status));
    // A cancel first noticed here drops the collected matches and returns true without an error.
    if (stopped(shouldStop)) return true;
    for (auto& m : matches) hit(m.range, m.groups);
    return true;
}

std::optional<std::vector<Range>> FindTextInString::findText(const std::string& text, const FindTextOptions& options,
                                                             platform::Error* error, const StopCheck& shouldStop) {
    // An empty text gives nullopt, whereas a text without hits, or an empty search string, gives
    // an empty list.
    if (text.empty()) return std::nullopt;
    std::vector<Range> out;
    plainSearch(
        platform::Utf::toUtf16Lenient(text), options, [&](Range r) { out.push_back(r); }, shouldStop, error);
    return out;
}

std::vector<std::shared_ptr<FindTextItem>> FindTextInString::findTextItems(const std::string& text,
                                                                           FindTextOptions& options,
                                                                           platform::Error* error,
                                                                           const StopCheck& shouldStop) {
    std::vector<std::shared_ptr<FindTextItem>> out;
    const std::u16string u = platform::Utf::toUtf16Lenient(text);
    // Builds the item for one hit. Since first is at or before the hit and last at or after its
    // end, the substr range is valid and the hit lies inside the line.
    auto item = [&](Range r, std::string replaced) {
        const uint64_t first = findPrevousNewLineOrFirst(u, r), last = findNextNewLineOrEnd(u, r);
        const std::string line = platform::Utf::toUtf8Lenient(std::u16string_view(u).substr(first, last - first));
        out.push_back(FindTextItem::instanceWithRange(r, {first, last - first}, line, std::move(replaced)));
    };
    if (options.isRegex) {
        const std::u16string templ = platform::Utf::toUtf16Lenient(options.replaceString);
        regexSearch(
            u, options,
            [&](Range r, const std::vector<std::u16string>& groups) {
                item(r, templ.empty() ? std::string() : platform::Utf::toUtf8Lenient(expandTemplate(templ, groups)));
            },
            shouldStop, error);
    } else {
        // The replacement is passed on literally here, so "$1" stays "$1"; only the
        // regular-expression branch expands templates.
        plainSearch(
            u, options, [&](Range r) { item(r, options.replaceString); }, shouldStop, error);
    }
    return out;
}
