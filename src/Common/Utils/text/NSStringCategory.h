// NSStringCategory.h — trimming, path comparison and URL escaping on texts: the operations every
// subsystem applies to a text it holds. The text is the first argument of each. Thread-safe (no state).
#pragma once
#include <cstdint>
#include <string>

class NSStringCategory {
public:
    NSStringCategory() = delete;

    // Without leading and trailing white space and line breaks (the Unicode blanks of
    // platform::Blanks); an ill-formed part of the text comes back as U+FFFD.
    static std::string trim(const std::string& text);
    static std::string trimNewLine(const std::string& text);
    // trimLeft then trimRight with the same part.
    static std::string trim(const std::string& text, const std::string& part);
    // Removes `part` from the start as long as the text starts with it; an empty part removes nothing.
    static std::string trimLeft(const std::string& text, const std::string& part);
    static std::string trimLeftOne(const std::string& text, const std::string& part);
    static std::string trimRight(const std::string& text, const std::string& part);
    static std::string trimRightOne(const std::string& text, const std::string& part);
    // Without the leading / trailing characters that occur in `characters`.
    static std::string trimLeftCharactersInSet(const std::string& text, const std::string& characters);
    static std::string trimRightCharactersInSet(const std::string& text, const std::string& characters);
    // Without leading and trailing spaces and tabs; line breaks and every other byte stay as they are.
    static std::string trimBlanks(const std::string& text);
    // Trims unassigned (illegal) characters, then white space (not line breaks), at both ends.
    static std::string trimWhiteAndIllegal(const std::string& text);
    // As trimWhiteAndIllegal, and every space inside removed.
    static std::string trimWhiteAndIllegalAll(const std::string& text);

    // Whether `text` is a proper ancestor folder of `path` ("/" of every other path).
    static bool isParentDirectory(const std::string& text, const std::string& path);
    // The same folder, ignoring trailing "/".
    static bool isSameDirectory(const std::string& text, const std::string& path, bool caseInsensitive = false);

    // Percent-escapes, in the named charset (ICU converter name), everything but letters, digits,
    // "-", "_" and "~".
    static std::string urlEncodeUsingEncoding(const std::string& text, const std::string& charset = "UTF-8");
    // Percent escapes decoded as UTF-8, then HTML entities.
    static std::string urlDecodeUsingEncoding(const std::string& text);
    // The relative path from folder `base` to `text` ("../b/c.txt").
    static std::string stringWithPathRelativeTo(const std::string& text, const std::string& base);
    // FileUtil::getFileName of the text, case kept.
    static std::string getFileNameLowerCase(const std::string& text);
    // A one-character text; a lone surrogate gives U+FFFD.
    static std::string stringWithUnichar(char16_t unit);
};
