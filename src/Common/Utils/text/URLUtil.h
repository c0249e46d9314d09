// URLUtil.h — percent-escaping of URL texts, the making and checking of URLs, the tables between
// file extensions and MIME types, the file name a URL names, and the type and header fields of the
// response to a URL. Thread-safe (no state but fixed tables).
#pragma once
#include <map>
#include <optional>
#include <string>

#include "platform/foundation/URL.h"

class URLUtil {
public:
    URLUtil() = delete;

    // The text with every byte that may not stand in a URL replaced by its UTF-8 percent escape;
    // characters that may stand in a URL (reserved ones and "%" too) are kept.
    static std::string stringPercentEscape(const std::string& text);
    // The same with the text first converted to `encoding` (an ICU converter name such as
    // "Shift_JIS"); the text unchanged when it cannot be represented there.
    static std::string stringPercentEscape(const std::string& text, const std::string& encoding);
    // As stringPercentEscape, and a "%" that starts no escape is escaped as well.
    static std::string encodeString(const std::string& text);
    // The text as a URL when it is one; else its stringPercentEscape; else its encodeString;
    // none when all fail.
    static std::optional<platform::URL> urlWithStringPercentEscape(const std::string& text);

    // False for an empty text; otherwise isValidURL of the escaped text.
    static bool isValidURLString(const std::string& text);
    // Whether a request could be made for the URL: the scheme is http, https, ftp, file or mailto
    // and the rest is well formed for it (a host for the network schemes, an absolute path for
    // file, an address for mailto). False for none.
    static bool isValidURL(const std::optional<platform::URL>& url);

    // Extension -> MIME type, from the classic table of types (extensions as they are listed,
    // lower case except "IVF"); built once.
    static const std::map<std::string, std::string>& extensionsWithContentType();
    // MIME type -> the first extension listed for it in the same table.
    static const std::map<std::string, std::string>& contentTypeWithExtensions();
    // The MIME type of an extension (case ignored): the classic table first, then the types of
    // the formats this system handles that the classic table predates; none when unknown.
    static std::optional<std::string> mimeTypeForExtension(const std::string& extension);
    // The type of a file as loading it reports: by its extension, "application/octet-stream" when
    // the extension is unknown; none when no readable file is there.
    static std::optional<std::string> mimeTypeOfFile(const std::string& path);

    // ---- The file name a URL names ----
    // "Untitle": the name used when a URL yields none.
    static std::string unTitleName();
    // The unescaped last component of the URL's path (query and fragment dropped); unTitleName
    // when that is empty or could not stand as one file name.
    static std::string getUrlFileName(const std::string& url);
    // The same without extension, trimmed, at most 50 characters.
    static std::string getUrlFileNameNoExtension(const std::string& url);

    // ---- Asking the network (each blocks the calling thread until the load ends) ----
    // The type of the response to a request for the URL; none without a response.
    static std::optional<std::string> getUrlMimeType(const std::string& url);
    static std::optional<std::map<std::string, std::string>> getUrlAllHeaderFields(const std::string& url);
};
