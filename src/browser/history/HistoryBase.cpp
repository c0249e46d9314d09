/*
 * Keeps the history of transfer runs as property-list files and reads, lists, describes and
 * removes them. createHistory builds single entries, saveHistory puts a list of them into one
 * record, and writeRecord stores it under a time stamp. The paths returned by the listing methods
 * can be passed to getActionHistoryByFullPath and removeActionHistoryByPlist. The folder getters
 * create their folders when called, so no setup call is needed first.
 */
#include "browser/history/HistoryBase.h"
#include "platform/foundation/Ascii.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/text/DateUtil.h"
#include "browser/history/ActionHistoryUtil.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/SafePath.h"

namespace fs = std::filesystem;
using platform::Value;

namespace {
// A failure to create the folder is not reported here; the path is returned either way.
std::string created(const std::string& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}
// Gives a local path relative to the Documents folder, or just the file name when no relative path
// results.
std::string documentsForm(const std::string& path) {
    std::string rel = FileUtil::getRelativePath(path, FileUtil::documentDirectory());
    return rel.empty() ? FileUtil::getFileName(path) : rel;
}
}  // namespace

// An empty type becomes "type", the folder that history() therefore uses.
HistoryBase::HistoryBase(std::string historyType) : historyType_(historyType.empty() ? "type" : historyType) {}

std::string HistoryBase::ActionSystemDirectory() const {
    // A type that is not one plain name stays inside Application Support.
    const std::string type = platform::SafePath::isSafeName(historyType_) ? historyType_ : "type";
    return created(FileUtil::appliationSupportDirectory() + "/" + type);
}

std::string HistoryBase::ActionHistoryDirectory() const { return created(ActionSystemDirectory() + "/History"); }

// A missing key and a value that is not a string both give "", so callers need no check of their
// own.
std::string HistoryBase::stringOf(const Dictionary& d, const std::string& key) {
    auto it = d.find(key);
    return it != d.end() && it->second.isString() ? *it->second.asString() : std::string();
}

// A missing "type" counts as 0, the same as kNone.
int64_t HistoryBase::codeOf(const Dictionary& d) {
    auto it = d.find("type");
    return it == d.end() ? 0 : it->second.integerValue();
}

bool HistoryBase::writeRecord(const std::string& folder, const Dictionary& record, platform::Error* error) {
    // The stamp is taken once, before the attempts, so the numbered names all share the same
    // second.
    const std::string stamp = DateUtil::stringDateFromDate(platform::Date::now(), "yyyy-MM-dd HH:mm:ss");
    // Two records in the same second: the second takes "stamp 2", never the first one's file.
    auto path = platform::AtomicFile::writeNew(
        [&](int n) { return fs::path(folder) / (stamp + (n > 1 ? " " + std::to_string(n) : "") + ".plist"); },
        platform::PropertyList::toXML(Value(record)), 1000, error);
    return path.has_value();
}

bool HistoryBase::saveHistory(const Dictionary& info, const Array& lists, platform::Error* error) {
    const std::string name = getHistoryDisplayName(info);
    // The display name becomes a folder name, so it is checked before any path is built: "a/b"
    // would add a level and is refused with EINVAL.
    if (!platform::SafePath::isSafeName(name)) return platform::setError(error, platform::Error::posix(EINVAL, name));
    const std::string day = DateUtil::stringDateFromDate(platform::Date::now(), "yyyy-MM-dd");
    const std::string folder = ActionHistoryDirectory() + "/" + name + "/" + day;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return platform::setError(error, platform::Error::posix(ec.value(), folder));
    Dictionary record = info;
    // The list goes into a copy of info and replaces anything already stored there under kListKey.
    record[kListKey] = Value(lists);
    return writeRecord(folder, record, error);
}

std::vector<std::string> HistoryBase::getActionHistoryList() {
    std::vector<std::string> names;
    FileUtil::foldersnameOfCurrentDirectory(ActionHistoryDirectory(), names);
    return names;
}

// Goes down through subfolders, since records lie in day folders below the display name. A folder
// that cannot be opened gives an empty list, and an error while walking ends the walk with the
// files found so far.
std::vector<std::string> HistoryBase::plistFilesBelow(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string ext = it->path().extension().string();
        // Lowering the extension lets ".PLIST" count too.
        ext = platform::Ascii::lowered(ext);
        if (ext == ".plist") out.push_back(it->path().string());
    }
    // Day folders and stamps run from year to second, so sorting by path is sorting by time.
    // Within one second, "stamp 2.plist" comes before "stamp.plist", because a space sorts before
    // a dot.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> HistoryBase::getActionHistoryListByHost(const std::string& displayName) {
    // A name that is not one plain name could lead out of the history folder, so it gives an empty
    // list.
    if (!platform::SafePath::isSafeName(displayName)) return {};
    return plistFilesBelow(ActionHistoryDirectory() + "/" + displayName);
}

// Files are grouped by display name and sorted by time only inside each group, so the whole list
// is not in time order.
std::vector<std::string> HistoryBase::getActionHistoryFiles() {
    std::vector<std::string> out;
    for (auto& name : getActionHistoryList()) {
        auto files = getActionHistoryListByHost(name);
        out.insert(out.end(), files.begin(), files.end());
    }
    return out;
}

// Gives nullopt both when the file cannot be read as a property list and when its top level is not
// a dictionary.
std::optional<HistoryBase::Dictionary> HistoryBase::getActionHistoryByFullPath(const std::string& path) {
    auto v = platform::PropertyList::readFromFile(path);
    if (!v || !v->isDictionary()) return std::nullopt;
    return *v->asDictionary();
}

// Both checks come before the unlink: the path has to be a regular file, which rules out folders,
// and has to lie within root.
bool HistoryBase::removeRecordInside(const std::string& root, const std::string& path) {
    if (!FileUtil::isReguralFilePath(path)) return false;
    if (!platform::SafePath::isWithin(root, path)) return false;
    ::unlink(path.c_str());
    return true;
}

// The root is this type's own History folder, so a record of another type is refused.
bool HistoryBase::removeActionHistoryByPlist(const std::string& path) {
    return removeRecordInside(ActionHistoryDirectory(), path);
}

bool HistoryBase::removeActionHistoryAll() {
    std::error_code ec;
    // The path is put together here because ActionHistoryDirectory() would create the folder just
    // before it is removed. The next call to that getter makes it again.
    fs::remove_all(ActionSystemDirectory() + "/History", ec);
    return true;
}

// These keys are the ones that codeOf, getFromPath, getToPath, getMessage and isHistorySuccess
// read back, so a change of name has to be made on both sides.
HistoryBase::Dictionary HistoryBase::createHistoryItem(uint32_t code, const std::string& from, const std::string& to,
                                                       const std::string& message, bool isSuccess) {
    return {{"type", Value(code)},
            {"from", Value(from)},
            {"to", Value(to)},
            {"msg", Value(message)},
            {"result", Value(isSuccess)}};
}

// The code decides which side is local. Remote paths are stored unchanged, while local ones go
// through documentsForm: the source for uploads, new folders and photo imports, the target for
// downloads. Any other code leaves "from" empty and keeps toPath.
HistoryBase::Dictionary HistoryBase::createHistory(uint32_t code, const Item& item, const std::string& toPath,
                                                   const std::string& message, bool isSuccess) {
    std::string from, to = toPath;
    switch (code) {
        case kList:
        case kDelete:
        case kCut:
        case kCopy:
        case kRename:
            from = item.fullpath;
            break;
        case kUpload:
        case kCreateFolder:
        case kImportPhotos:
            from = documentsForm(item.path);
            break;
        case kDownload:
            from = item.fullpath;
            to = documentsForm(toPath);
            break;
        default:
            break;
    }
    return createHistoryItem(code, from, to, message, isSuccess);
}

std::string HistoryBase::getHistoryDisplayName(const Dictionary& info) { return stringOf(info, kDisplayNameKey); }

// An entry without "result" counts as failed.
bool HistoryBase::isHistorySuccess(const Dictionary& entry) {
    auto it = entry.find("result");
    return it != entry.end() && it->second.boolValue();
}

// Because codeOf gives 0 for a missing type, two entries without one count as the same action.
bool HistoryBase::isSameActionType(const Dictionary& a, const Dictionary& b) { return codeOf(a) == codeOf(b); }
std::string HistoryBase::getFromPath(const Dictionary& entry) { return stringOf(entry, "from"); }
std::string HistoryBase::getToPath(const Dictionary& entry) { return stringOf(entry, "to"); }
std::string HistoryBase::getMessage(const Dictionary& entry) { return stringOf(entry, "msg"); }
std::string HistoryBase::getActionTypeName(const Dictionary& entry) {
    return ActionHistoryUtil::getActionName(codeOf(entry));
}

// Describes entries made by createHistoryItem, with "from" and "to" keys, unlike
// ActionHistoryUtil::textLabelValue, which joins path parts. List and delete have no target to
// show, and a photo import names the library in place of the stored source.
std::string HistoryBase::textLabelValue(const Dictionary& entry, const Dictionary&) {
    const int64_t code = codeOf(entry);
    std::string line = getActionTypeName(entry);
    const std::string from = getFromPath(entry), to = getToPath(entry);
    if (code == kList || code == kDelete) {
        line += " '" + from + "'";
    } else if (code == kImportPhotos) {
        line += " " + BasicLocalizedString("From") + " '" + BasicLocalizedString("PhotoLibrary") + "' " +
                BasicLocalizedString("to") + " '" + to + "'";
    } else {
        line += " '" + from + "' " + BasicLocalizedString("To") + " '" + to + "'";
    }
    return line + " " + getMessage(entry);
}
