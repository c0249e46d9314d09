/*
 * Builds the readable line for one history entry that uses the transfer clients' keys.
 * textLabelValue takes the action code from the entry, gets its name from getActionName, joins the
 * remote and local paths, and picks a sentence form by code. It reads entries through
 * HistoryBase's helpers, so a missing or non-string key becomes empty text and not an error.
 */
#include "browser/history/ActionHistoryUtil.h"

#include "Common/Utils/resources/BundleUtil.h"
#include "browser/history/HistoryBase.h"

namespace {
// Joins with one slash at the seam: "/a/" and "/b" give "/a/b", as do "/a" and "b". An empty side
// adds no slash.
std::string joined(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return (a.back() == '/' ? a : a + "/") + (b.front() == '/' ? b.substr(1) : b);
}
}  // namespace

std::string ActionHistoryUtil::getActionName(int64_t code) {
    switch (code) {
        case 0:
            return "";
        case 1:
            return BasicLocalizedString("List");
        case 3:
            return BasicLocalizedString("Download");
        case 4:
            return BasicLocalizedString("CreateFolder");
        case 5:
            return BasicLocalizedString("Delete");
        case 6:
            return BasicLocalizedString("Cut");
        case 7:
            return BasicLocalizedString("Copy");
        case 8:
            return BasicLocalizedString("Rename");
        default:
            return BasicLocalizedString("Upload");  // 2, 9 (photo import) and anything else
    }
}

std::string ActionHistoryUtil::textLabelValue(const platform::Value::Dictionary& entry,
                                              const platform::Value::Dictionary& info) {
    auto s = HistoryBase::stringOf;
    const int64_t code = HistoryBase::codeOf(entry);
    const std::string name = getActionName(code);
    const std::string p = joined(s(entry, "Action_Path"), s(entry, "name"));
    // The local path is the client folder, then the relative folder, then the entry's name; p
    // above is the remote one.
    const std::string c = joined(joined(s(info, "Action_Client_Path"), s(info, "relative")), s(entry, "name"));
    const std::string to = BasicLocalizedString("To");
    std::string line;
    switch (code) {
        case 4:
        case 5:
            line = name + " '" + p + "'";
            break;
        case 6:
        case 7:
            line = name + " '" + p + "' " + to + " '" + s(entry, "Action_New_Name") + "'";
            break;
        case 3:
            line = name + " '" + p + "' " + to + " '" + c + "'";
            break;
        case 8:
            // A rename stays in its folder, so the new name is joined to the same Action_Path; cut
            // and copy show Action_New_Name as it stands.
            line =
                name + " '" + p + "' " + to + " '" + joined(s(entry, "Action_Path"), s(entry, "Action_New_Name")) + "'";
            break;
        // Uploads run from local to remote, the reverse of a download. Code 9 names the photo
        // library as its source in place of a local path.
        default:
            line = name + " " + BasicLocalizedString("From") + " '" +
                   (code == 9 ? BasicLocalizedString("PhotoLibrary") : c) + "' " + BasicLocalizedString("to") + " '" +
                   p + "'";
    }
    if (entry.count("msg")) line += " " + s(entry, "msg");
    return line;
}
