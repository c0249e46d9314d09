// FindTextInString.h — searches one text held in memory: the plain search (exact, or ignoring
// case, with an optional whole-word rule; hits never overlap, each search goes on after the
// previous hit) and the regular-expression search (ICU) with replacement templates. Positions and
// lengths count UTF-16 code units of the text; texts and results are UTF-8.
//
// A word character is a letter, mark or digit (Unicode categories L, M, N), "_" or "-"; anything
// else, and either end of the text, is a boundary. Characters outside the BMP are looked at whole.
//
// Regular expressions run with a time limit (FindTextOptions::regexTimeLimit) and stop when the
// search is cancelled, so a pathological pattern cannot hang its thread; a pattern that does not
// compile, or that ran out of time, sets the error and finds nothing.
//
// A search is cancelled by `shouldStop` when given, else by a cancel of the calling platform
// thread. Stateless; any thread.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/engine/FindTextItem.h"
#include "browser/engine/FindTextOptions.h"
#include "platform/foundation/Error.h"

class FindTextInString {
public:
    FindTextInString() = delete;
    using StopCheck = std::function<bool()>;
    static constexpr const char* kErrorDomain = "FindTextErrorDomain";

    // The plain search's ranges in text order (isRegex is not looked at: the search string is
    // always literal); none for an empty text.
    static std::optional<std::vector<platform::Range>> findText(const std::string& text, const FindTextOptions& options,
                                                                platform::Error* error = nullptr,
                                                                const StopCheck& shouldStop = {});
    // The hits with their lines: the regular-expression search with isRegex, else the plain one.
    // The regular-expression search writes its "\b" wrapping of a whole-word pattern back into
    // `options`.
    static std::vector<std::shared_ptr<FindTextItem>> findTextItems(const std::string& text, FindTextOptions& options,
                                                                    platform::Error* error = nullptr,
                                                                    const StopCheck& shouldStop = {});

    // ---- UTF-16 helpers (positions in code units) ----
    // The start of the hit's line: 0, or one past the last line feed before it.
    static uint64_t findPrevousNewLineOrFirst(const std::u16string& text, platform::Range range);
    // The end of the hit's line: the first line feed at or after its end, or the text's end.
    static uint64_t findNextNewLineOrEnd(const std::u16string& text, platform::Range range);
    // The code point before / after `index` (0 when none).
    static char32_t getPreviousChar(const std::u16string& text, uint64_t index);
    static char32_t getNextChar(const std::u16string& text, uint64_t index);
    static bool isWordCharacter(char32_t c);
    // Expands a replacement template for one match: "$n" is group n (as many digits as make a
    // group that exists), "\x" is x itself.
    static std::u16string expandTemplate(const std::u16string& templ, const std::vector<std::u16string>& groups);

    // The two searches with a per-hit callback (range in the text; for the regular expression the
    // groups' texts too).
    static bool plainSearch(const std::u16string& text, const FindTextOptions& options,
                            const std::function<void(platform::Range)>& hit, const StopCheck& shouldStop,
                            platform::Error* error);
    static bool regexSearch(const std::u16string& text, FindTextOptions& options,
                            const std::function<void(platform::Range, const std::vector<std::u16string>&)>& hit,
                            const StopCheck& shouldStop, platform::Error* error);
};
