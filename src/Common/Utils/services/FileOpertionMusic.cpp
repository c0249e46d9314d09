// The music side of FileOpertion: folders, lyrics and cover companions, the online-music clean-up
// and the MIME-type table.
#include <algorithm>
#include <filesystem>
#include <map>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/FolderListing.h"
#include "Common/Utils/services/FileOpertion.h"
#include "Common/Utils/settings/SettingsStore.h"
#include "platform/foundation/Ascii.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"

using platform::Value;

namespace {
constexpr const char* kLogClass = "FileOpertion";

// Stays "" when the Documents folder is not known, so callers can test for it; otherwise the
// result would be "/Music", a folder at the root of the file system.
std::string docs(const std::string& name) {
    const std::string d = FileUtil::documentDirectory();
    return d.empty() ? std::string() : d + "/" + name;
}

void deleteIfThere(const std::string& path) {
    if (platform::FileStatus::exists(path)) FileOpertion::deleteFile(path);
}

std::string upper(std::string s) { return platform::Ascii::uppered(s); }

// The path up to its last "." (the whole path when the last component has none), then the tail.
std::string coverCompanion(const std::string& path, const char* tail) {
    // A dot counts only after the last slash. "Music/a.b/song" has its last dot at 7 and its last
    // slash at 9, so the whole path stays and gives "Music/a.b/song_cover.png"; "Music/song.mp3"
    // gives "Music/song_cover.png". Songs that differ only in their extension therefore share
    // their companions.
    size_t dot = path.rfind('.'), slash = path.rfind('/');
    std::string stem =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
    return stem + tail + ".png";
}

// folder/name after checking that the name stays one component of the folder; "" otherwise.
std::string joinChecked(const std::string& folder, const std::string& name) {
    if (folder.empty() || !FileUtil::isSafeComponent(name)) return {};
    return folder + "/" + name;
}

platform::Mutex readerMutex;
// Whoever uses the reference must hold readerMutex for as long as they do. The function is empty
// until setAttachedPictureReader fills it, which is why saveCoverData tests it before the call.
FileOpertion::AttachedPictureReader& pictureReader() PZ_REQUIRES(readerMutex) {
    static FileOpertion::AttachedPictureReader reader;
    return reader;
}
}  // namespace

void FileOpertion::setAttachedPictureReader(AttachedPictureReader reader) {
    platform::MutexLock lock(readerMutex);
    pictureReader() = std::move(reader);
}

std::string FileOpertion::GetRootDirectory() { return "Downloads"; }
std::string FileOpertion::GetDefaultMusicDirectory() { return "Music"; }
std::string FileOpertion::GetDefaultMusicFullDirectory() { return docs("Music"); }
std::string FileOpertion::GetOnlineDownloadDirectory() { return docs("Music Online"); }
std::string FileOpertion::GetLyricsPath() { return docs("Music/LrcFiles"); }

// An empty name is refused first, because adding ".lrc" would hide it from the component check.
// The folder is created only after the name has passed, so a refused name creates nothing.
std::string FileOpertion::getIpodLyricFullPath(const std::string& name) {
    const std::string folder = GetLyricsPath();
    const std::string path = name.empty() ? std::string() : joinChecked(folder, name + ".lrc");
    if (path.empty()) {
        PZ_LOG_WARN(kLogClass, __func__, "refused the name {}", name);
        return {};
    }
    createDirectory(folder);
    return path;
}

std::string FileOpertion::getDownloadLyricPath(const std::string& path) {
    return getIpodLyricFullPath(FileUtil::getFileNameNoExtension(path));
}

std::string FileOpertion::getOnlineLyricPath(const std::string& path) { return getDownloadLyricPath(path); }

std::string FileOpertion::getMusicArtwork() {
    const std::string music = GetDefaultMusicFullDirectory();
    if (music.empty()) return {};
    createDirectory(music);
    const std::string artwork = music + "/MusicArtwork";
    createDirectory(artwork);
    return artwork;
}

// Only the base name goes into the picture's name, so songs of the same name in different folders
// share one picture.
std::string FileOpertion::getMusicArtwork(const std::string& path) {
    const std::string name = FileUtil::getFileNameNoExtension(path);
    return joinChecked(getMusicArtwork(), name + ".png");
}

std::string FileOpertion::getDownloadCoverPath(const std::string& path) { return coverCompanion(path, "_cover"); }
std::string FileOpertion::getDownloadNOCoverPath(const std::string& path) { return coverCompanion(path, "_nocover"); }

void FileOpertion::removeCoverImage(const std::string& path) {
    deleteIfThere(getDownloadCoverPath(path));
    deleteIfThere(getDownloadNOCoverPath(path));
}

platform::Image FileOpertion::saveCoverData(const std::string& path) {
    std::optional<std::vector<uint8_t>> picture;
    {
        // The reader runs with the lock held: a replacement through setAttachedPictureReader waits
        // until the read ends.
        platform::MutexLock lock(readerMutex);
        if (pictureReader()) picture = pictureReader()(path);
    }
    // Both companions go first, so that at most one is left afterwards. getCoverData looks for the
    // cover before the mark, and an old "_cover.png" would hide a new "_nocover.png".
    removeCoverImage(path);
    if (picture && !picture->empty()) {
        if (!platform::AtomicFile::write(getDownloadCoverPath(path), *picture))
            PZ_LOG_WARN(kLogClass, __func__, "cannot write the cover of {}", path);
        return platform::Image::withData(*picture);
    }
    // An empty file is enough as a mark, since getCoverData tests only whether it exists. A
    // picture of zero bytes ends up here as well.
    if (!platform::AtomicFile::write(getDownloadNOCoverPath(path), std::vector<uint8_t>{}))
        PZ_LOG_WARN(kLogClass, __func__, "cannot mark {} as without cover", path);
    return {};
}

// isSave is set to true or left alone, so the caller must start it as false. If it is still false
// afterwards, neither companion exists and saveCoverData has yet to read the tag.
platform::Image FileOpertion::getCoverData(const std::string& path, bool& isSave) {
    const std::string cover = getDownloadCoverPath(path);
    if (platform::FileStatus::exists(cover)) {
        isSave = true;
        return platform::Image::contentsOfFile(cover);
    }
    if (platform::FileStatus::exists(getDownloadNOCoverPath(path))) isSave = true;
    return {};
}

void FileOpertion::deleteMp3FilesAndLyric(const std::string& path) {
    deleteIfThere(path);
    deleteIfThere(getOnlineLyricPath(path));
}

// Lists the files, lets the records take theirs off that list, then deletes what is left on it,
// the files that no record claimed. Both sides are compared upper-cased, so a difference in case
// alone does not make a file look unclaimed.
void FileOpertion::removeSystemVisualOnlineMusic(const std::optional<std::string>& keepPath) {
    const std::string online = GetOnlineDownloadDirectory();
    if (online.empty()) return;
    std::map<std::string, std::string> collected;  // upper-cased path -> path
    FolderListing::filesOfAllDirectoryDate(online, collected);
    auto takeOff = [&collected](const std::string& path) {
        collected.erase(upper(path));
        collected.erase(upper(getOnlineLyricPath(path)));
    };
    std::optional<std::string> keep = keepPath ? std::optional(upper(*keepPath)) : std::nullopt;
    Value::Dictionary kept;
    const platform::Date now = platform::Date::now();
    for (const auto& [url, archive] : SettingsStore::dictionary(kOnlineListKey).value_or(Value::Dictionary{})) {
        if (!archive.isDictionary()) continue;
        FileOpertion task = initWithCoder(*archive.asDictionary());
        const std::string full = task.fullpath();
        // The kept file's record stays whatever its age, even when the file was not found. As
        // takeOff removes the path and keep is reset, a second record of the same file matches
        // neither branch and is dropped.
        if (keep && upper(full) == *keep) {
            takeOff(full);
            keep.reset();  // only the first record of the kept file survives
            kept[url] = archive;
        } else if (collected.count(upper(full))) {
            // Taken off before the age test, so the final sweep leaves a young file alone. A
            // record 45 seconds old stays with its file; one 90 seconds old loses its file, its
            // lyrics and its place in the list.
            takeOff(full);
            if (now.timeIntervalSinceDate(task.downloadDate()) > 60) {
                deleteMp3FilesAndLyric(full);
            } else {
                kept[url] = archive;
            }
        }
        // a record whose file is gone is dropped
    }
    SettingsStore::set(kOnlineListKey, Value(std::move(kept)));
    for (const auto& [key, path] : collected) deleteMp3FilesAndLyric(path);
    // Listed after the deletions, so that the folders are seen as the clean-up left them.
    std::vector<std::string> folders;
    FolderListing::foldersOfDirectoryDate(online, folders);
    FolderListing::removeNullFolders(folders);
}

std::string FileOpertion::extensionByContentType(const std::string& contentType) {
    static const std::map<std::string, std::string> table = {
        {"application/postscript", "ai"},
        {"application/x-bcpio", "bcpio"},
        {"text/css", "css"},
        {"application/x-gzip", "gz"},
        {"application/x-gtar", "gtar"},
        {"application/x-javascript", "js"},
        {"text/sgml", "sgml"},
        {"video/quicktime", "mov"},
        {"audio/midi", "midi"},
        {"video/x-sgi-movie", "movie"},
        {"audio/mpeg", "mp3"},
        {"application/zip", "zip"},
        {"audio/x-wav", "wav"},
        {"audio/x-ms-wma", "wma"},
        {"video/x-msvideo", "avi"},
        {"audio/basic", "au"},
        {"audio/x-aiff", "aif"},
        {"video/mpeg4", "mp4"},
        {"video/x-flv", "flv"},
        {"audio/mp4", "m4a"},
        {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", "docx"},
        {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "xlsx"},
        {"application/vnd.openxmlformats-officedocument.presentationml.presentation", "pptx"},
        {"application/vnd.ms-powerpoint", "ppt"},
        {"application/octet-stream", "xls"},
        {"application/msword", "doc"},
        {"text/csv", "csv"},
        {"text/rtf", "rtf"},
        {"image/bmp", "bmp"},
        {"image/png", "png"},
        {"image/gif", "gif"},
        {"image/jpeg", "jpg"},
        {"image/tiff", "tiff"},
        {"image/vnd.microsoft.icon", "ico"},
        {"application/pdf", "pdf"},
        {"text/plain", "txt"},
        {"text/html", "html"},
        {"application/xhtml+xml", "xhtml"},
        {"image/svg+xml", "svg"},
        {"application/xml", "xml"},
        {"application/rss+xml", "rss"},
    };
    // Parameters are cut at the first ";" and the rest is lowered, because the table's keys are
    // lower-case and matched whole: "Audio/MPEG; q=1" becomes "audio/mpeg" and gives "mp3".
    if (contentType.empty()) return {};
    std::string type = contentType.substr(0, contentType.find(';'));
    type = platform::Ascii::lowered(type);
    auto it = table.find(type);
    return it == table.end() ? std::string() : it->second;
}
