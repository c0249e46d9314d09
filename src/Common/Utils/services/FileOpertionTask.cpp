// The download-task record of FileOpertion: naming, archiving and the three settings lists.
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/services/FileOpertion.h"
#include "Common/Utils/settings/SettingsStore.h"
#include "Common/Utils/text/StringUtil.h"
#include "Common/Utils/text/URLUtil.h"
#include "platform/foundation/Ascii.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentCoding.h"

using platform::Value;

namespace {
constexpr const char* kLogClass = "FileOpertion";
constexpr const char* kDownloadExtension = "Download";

std::string textOf(const Value::Dictionary& d, const char* key) {
    auto it = d.find(key);
    if (it == d.end()) return {};
    return it->second.stringValue().value_or("");
}

bool has(const Value::Dictionary& d, const char* key) {
    auto it = d.find(key);
    return it != d.end() && it->second.isString();
}

// A Documents-relative folder whose every component stays inside Documents; "" when it could leave.
std::string safeRelativeFolder(const std::string& text) {
    // Empty parts are skipped and the others joined again, so "/Books//New/" becomes "Books/New".
    // One refused component discards the whole folder, and createMusicDirectory then takes the
    // default.
    std::stringstream parts(text);
    std::string part, out;
    while (std::getline(parts, part, '/')) {
        if (part.empty()) continue;
        if (!FileUtil::isSafeComponent(part)) return {};
        out += out.empty() ? part : "/" + part;
    }
    return out;
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder + "/" + name;
}

// The file name of a Content-Disposition: filename="x" first, else filename=x; case-insensitive.
std::string dispositionName(const std::string& header) {
    // The search runs on the lowered copy, but the name is cut from the header itself and keeps
    // its capitals; lowering ASCII letters moves no position. In attachment;
    // FileName="My%20Song.mp3" the match is at 12, the name starts at 12 + 10 = 22, and decoding
    // gives "My Song.mp3". Without a closing quote the name runs to the end.
    const std::string low = platform::Ascii::lowered(header);
    std::string name;
    size_t at = low.find("filename=\"");
    if (at != std::string::npos) {
        size_t start = at + 10, end = header.find('"', start);
        name = header.substr(start, end == std::string::npos ? std::string::npos : end - start);
    } else if ((at = low.find("filename=")) != std::string::npos) {
        name = header.substr(at + 9);
    } else {
        return {};
    }
    platform::PercentCoding::DecodeOptions options;
    return platform::PercentCoding::decode(name, options).value_or(name);
}

Value::Dictionary listOf(const std::string& key) {
    return SettingsStore::dictionary(key).value_or(Value::Dictionary{});
}
}  // namespace

FileOpertion::FileOpertion(const std::string& webURL, const Value::Dictionary& mp3Info, int64_t taskType) {
    guid_ = StringUtil::stringWithUUID();
    taskType_ = taskType;
    mp3Dict_ = mp3Info;
    mp3Url_ = webURL;
    isSupportBrokenDownload_ = true;
    filesize_ = 0;
    // loadParameter clears extension_, so it must run before createMusicDirectory, which sets it.
    // That one reads mp3Dict_, mp3Url_ and taskType_, which must be filled by now. It creates no
    // folder despite its name; FileCreate does that.
    loadParameter();
    createMusicDirectory();
    downloadDate_ = platform::Date::now();
    isLoadFromDisk_ = false;
}

void FileOpertion::loadParameter() {
    state_ = 0;
    extension_.clear();
}

void FileOpertion::createMusicDirectory() {
    // A given name or folder that could leave Documents is not taken: the URL's name and the
    // default folder are used instead.
    const std::string given = textOf(mp3Dict_, "FileName");
    if (has(mp3Dict_, "FileName") && FileUtil::isSafeComponent(given)) {
        fileName_ = given;
        // Makes rename() keep this name whatever the server suggests.
        isUserFileName_ = true;
    } else {
        fileName_ = URLUtil::getUrlFileNameNoExtension(mp3Url_);
    }
    if (fileName_.empty() || !FileUtil::isSafeComponent(fileName_)) fileName_ = URLUtil::unTitleName();
    std::string folder = has(mp3Dict_, "Path") ? safeRelativeFolder(textOf(mp3Dict_, "Path")) : std::string();
    // "Music Online" must stay the same folder as in GetOnlineDownloadDirectory, or
    // removeSystemVisualOnlineMusic would clean up elsewhere.
    if (folder.empty()) folder = taskType_ == kTaskTypeOnlineMusic ? "Music Online" : GetRootDirectory();
    path_ = folder;
    extension_ = FileUtil::getUrlExtension(mp3Url_);
    if (!extension_.empty() && !FileUtil::isSafeComponent(extension_)) extension_.clear();
    // Built last, from the three members settled above: "Downloads", "song" and "mp3" give
    // "Downloads/song.mp3.Download".
    filePath_ = joinPath(path_, filefullDownloadname());
}

std::string FileOpertion::filefullDownloadname() const {
    std::string name = fileName_;
    if (!extension_.empty()) name += "." + extension_;
    return name + "." + kDownloadExtension;
}

std::string FileOpertion::getNewFilefullname(int64_t n) const {
    std::string name = fileName_ + " " + std::to_string(n);
    if (!extension_.empty()) name += "." + extension_;
    return name + "." + kDownloadExtension;
}

std::string FileOpertion::fullname() const { return extension_.empty() ? fileName_ : fileName_ + "." + extension_; }
// The record keeps paths relative to Documents and completes them at each call, so an archived
// task stays valid when Documents gets another absolute path.
std::string FileOpertion::fullpath() const { return joinPath(FileUtil::documentDirectory(), filePath_); }
std::string FileOpertion::fullfolderpath() const { return joinPath(FileUtil::documentDirectory(), path_); }

// Only filePath_ changes: when "song.mp3.Download" is taken it becomes "song 2.mp3.Download", then
// "song 3.mp3.Download", each built from the unchanged fileName_. The file itself is not written
// here, and a task saved earlier must be saved again to keep the new path.
bool FileOpertion::FileCreate() {
    createDirectory(fullfolderpath());
    for (int64_t n = 2; platform::FileStatus::exists(fullpath()); ++n)
        filePath_ = joinPath(path_, getNewFilefullname(n));
    return true;
}

// Chooses a name and an extension, then points the record to the final path. fullpath() answers
// the new place afterwards, so a caller that moves the partial file must take the old path first.
// Content-Type counts only when the header gave no name and the task has no extension yet.
void FileOpertion::rename() {
    std::string newName, newExtension;
    const std::string fromHeader = dispositionName(textOf(mp3Dict_, "Content-Disposition"));
    const std::string contentType = textOf(mp3Dict_, "Content-Type");
    if (!fromHeader.empty()) {
        newName = FileUtil::getFileNameNoExtension(fromHeader);
        newExtension = FileUtil::getFileExtension(fromHeader);
    } else if (!contentType.empty() && extension_.empty()) {
        newName = URLUtil::unTitleName();
        newExtension = extensionByContentType(contentType);
    }
    // A server's name is only a suggestion: one that could leave the folder is not taken.
    if (newName.empty() || !FileUtil::isSafeComponent(newName)) {
        newName = fileName_;
        newExtension = extension_;
    }
    // Comes after the server's choice and the fallback so that it wins over both, while the
    // extension stays theirs: "My mix" given and "track.mp3" in the header lead to "My mix" with
    // "mp3".
    if (isUserFileName_) newName = fileName_;
    const std::string oldPath = fullpath();
    const std::string finalPath = FileUtil::getCreateFileName(fullfolderpath(), newName, newExtension);
    if (finalPath.empty()) return;  // an extension that could leave the folder: keep the old name
    // No member has changed before this point, so the return above leaves the record whole.
    filePath_ = FileUtil::getRelativePath(finalPath, FileUtil::documentDirectory());
    if (!filePath_.empty() && filePath_.front() == '/') filePath_.erase(0, 1);
    fileName_ = newName;
    extension_ = newExtension;
    PZ_LOG(kLogClass, __func__, "{} -> {}", oldPath, fullpath());
}

// Deletes whatever filePath_ names at the moment; after rename() that is the final path, no longer
// the partial file.
void FileOpertion::cancelDownloadItem() const {
    const std::string path = fullpath();
    if (platform::FileStatus::exists(path)) deleteFile(path);
}

// The keys are the stored format and must match those in initWithCoder; a renamed key would leave
// its field at the default for tasks already saved. mp3Dict_ is not archived, so a task read back
// has no server headers and rename() falls back to the archived name and extension.
Value::Dictionary FileOpertion::encodeWithCoder() const {
    return {{"downloadDate", Value(downloadDate_)},
            {"FileName", Value(fileName_)},
            {"Path", Value(path_)},
            {"filePath", Value(filePath_)},
            {"Mp3Url", Value(mp3Url_)},
            {"album", Value(album_)},
            {"singer", Value(singer_)},
            {"Filesize", Value(int64_t(filesize_))},
            {"State", Value(state_)},
            {"extension", Value(extension_)},
            {"isSupportBrokenDownload", Value(isSupportBrokenDownload_)},
            {"taskType", Value(taskType_)},
            {"contentType", Value(contentType_)},
            {"request", Value(request_)},
            {"isUserFileName", Value(isUserFileName_)},
            {"ResumeData", Value(resumeData_)},
            {"guid", Value(guid_)}};
}

// Starts from the default members, so a missing number, flag or date keeps its default. The date
// and the resume data need the type test, since asDate() and asData() are dereferenced directly.
FileOpertion FileOpertion::initWithCoder(const Value::Dictionary& a) {
    FileOpertion task;
    auto get = [&a](const char* key) -> const Value* {
        auto it = a.find(key);
        return it == a.end() ? nullptr : &it->second;
    };
    if (auto v = get("downloadDate"); v && v->isDate()) task.downloadDate_ = *v->asDate();
    task.fileName_ = textOf(a, "FileName");
    task.path_ = textOf(a, "Path");
    task.filePath_ = textOf(a, "filePath");
    task.mp3Url_ = textOf(a, "Mp3Url");
    task.album_ = textOf(a, "album");
    task.singer_ = textOf(a, "singer");
    if (auto v = get("Filesize")) task.filesize_ = uint64_t(v->integerValue());
    if (auto v = get("State")) task.state_ = v->integerValue();
    task.extension_ = textOf(a, "extension");
    if (auto v = get("isSupportBrokenDownload")) task.isSupportBrokenDownload_ = v->boolValue();
    if (auto v = get("taskType")) task.taskType_ = v->integerValue();
    task.contentType_ = textOf(a, "contentType");
    task.request_ = textOf(a, "request");
    if (auto v = get("isUserFileName")) task.isUserFileName_ = v->boolValue();
    if (auto v = get("ResumeData"); v && v->isData()) task.resumeData_ = *v->asData();
    task.guid_ = textOf(a, "guid");
    task.isLoadFromDisk_ = true;
    return task;
}

// ---- Lists ----

namespace {
// The answer is a copy built from the archive: a change to it reaches the list only through
// another saveDownloadInfoItem.
std::optional<FileOpertion> itemOf(const std::string& key, const std::string& url) {
    auto list = SettingsStore::dictionary(key);
    if (!list) return std::nullopt;
    auto it = list->find(url);
    if (it == list->end() || !it->second.isDictionary()) return std::nullopt;
    return FileOpertion::initWithCoder(*it->second.asDictionary());
}
}  // namespace

std::optional<FileOpertion> FileOpertion::getDownloadItem(const std::string& url) {
    return itemOf(kDownloadListKey, url);
}
std::optional<FileOpertion> FileOpertion::getOnlineItem(const std::string& url) { return itemOf(kOnlineListKey, url); }

// Reads the whole list, changes one entry and writes everything back, so two saves running at once
// could lose one. A task with the same URL replaces the earlier one, and a missing list is made
// here.
bool FileOpertion::saveDownloadInfoItem(const FileOpertion& task, const std::string& key) {
    if (task.mp3Url().empty()) {
        PZ_LOG_WARN(kLogClass, __func__, "refused a task without URL in {}", key);
        return false;
    }
    Value::Dictionary list = listOf(key);
    list[task.mp3Url()] = Value(task.encodeWithCoder());
    SettingsStore::set(key, Value(std::move(list)));
    return true;
}

void FileOpertion::removeDownloadInfoItem(const FileOpertion& task, const std::string& key) {
    auto list = SettingsStore::dictionary(key);
    if (!list) return;
    list->erase(task.mp3Url());
    SettingsStore::set(key, Value(std::move(*list)));
}

// The finished list gets the task as passed, not the record that was in the running list, so
// rename() must come before this call for the final path to be stored.
void FileOpertion::removeDownloadItem(const FileOpertion& task) {
    removeDownloadInfoItem(task, kDownloadListKey);
    saveHadDownloadItem(task);
}

void FileOpertion::cancelDownloadItem(const FileOpertion& task) {
    removeDownloadInfoItem(task, kDownloadListKey);
    task.cancelDownloadItem();
}

// Leaves an empty dictionary under the key, which getDownloadInfoList treats like a missing list.
// The files of the tasks are not deleted.
void FileOpertion::removeDownloadInfoAllItem(const std::string& key) {
    if (!SettingsStore::dictionary(key)) return;
    SettingsStore::set(key, Value(Value::Dictionary{}));
}

// Entries that are not dictionaries are skipped, so the answer can also be an empty vector when
// the list holds nothing else.
std::optional<std::vector<FileOpertion>> FileOpertion::getDownloadInfoList(const std::string& key) {
    auto list = SettingsStore::dictionary(key);
    if (!list || list->empty()) return std::nullopt;
    std::vector<FileOpertion> tasks;
    for (const auto& [url, archive] : *list)
        if (archive.isDictionary()) tasks.push_back(initWithCoder(*archive.asDictionary()));
    return tasks;
}
