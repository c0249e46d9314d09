/*
 * Builds the quoted name list and fills localized patterns; the list itself becomes a value for
 * the "and more" pattern.
 */
#include "Common/Utils/resources/NamesText.h"

#include <algorithm>

#include "Common/Utils/resources/BundleUtil.h"

std::string NamesText::quoted(const std::vector<std::string>& names, uint64_t count, size_t named) {
    const size_t shown = std::min(named, names.size());
    std::string list;
    for (size_t i = 0; i < shown; ++i) list += (list.empty() ? "“" : ", “") + names[i] + "”";
    // Also protects the unsigned subtraction below from wrapping when count is smaller than the
    // names shown. With 12 names, count 12 and 10 shown, 2 remain.
    if (count <= shown) return list;
    const std::string more = std::to_string(count - shown);
    return shown == 0 ? filled("NamesMoreOnly", {more}) : filled("NamesAndMore", {list, more});
}

std::string NamesText::filled(const std::string& key, const std::vector<std::string>& values) {
    std::string text = FileBundleLocalizedString(key);
    size_t from = 0;
    for (const std::string& value : values) {
        const size_t at = text.find("%@", from);
        if (at == std::string::npos) break;
        text.replace(at, 2, value);
        // Resuming after the inserted value keeps a "%@" inside a file name from taking the next
        // value.
        from = at + value.size();
    }
    return text;
}
