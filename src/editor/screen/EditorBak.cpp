#include "editor/screen/EditorBak.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/AccessGate.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/settings/SettingsStore.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Utf.h"

namespace {

constexpr const char* kLogClass = "EditorBak";

constexpr size_t kCompareChunk = 64 * 1024;

// Whether `name` is `stem` + tail or `stem N` + tail (N from 2): one of the backups of a name.
bool isBackupName(const std::string& name, const std::string& stem, const std::string& tail) {
    if (name.size() < stem.size() + tail.size() || name.compare(0, stem.size(), stem) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    std::string_view middle(name.data() + stem.size(), name.size() - stem.size() - tail.size());
    if (middle.empty()) return true;
    if (middle.size() < 2 || middle[0] != ' ' || middle[1] == '0') return false;
    for (char c : middle.substr(1))
        if (c < '0' || c > '9') return false;
    return true;
}

// The file's bytes equal `next` pieces handed out in order; read in chunks.
template <typename Source>
bool sameBytes(const std::string& path, uint64_t size, Source&& next) {
    platform::FileDescriptor fd = platform::FileDescriptor::openFile(path, O_NOFOLLOW);
    struct stat st;
    if (!fd || ::fstat(fd.get(), &st) != 0 || static_cast<uint64_t>(st.st_size) != size) return false;
    std::vector<char> a(kCompareChunk), b(kCompareChunk);
    for (;;) {
        const ssize_t n = fd.readFully(a.data(), a.size());
        if (n < 0) return false;
        const size_t m = next(b.data(), static_cast<size_t>(n));
        if (m != static_cast<size_t>(n) || std::memcmp(a.data(), b.data(), m) != 0) return false;
        if (n == 0) return true;
    }
}

bool sameFiles(const std::string& a, const std::string& b) {
    platform::FileDescriptor other = platform::FileDescriptor::openFile(a);
    struct stat st;
    if (!other || ::fstat(other.get(), &st) != 0) return false;
    return sameBytes(b, static_cast<uint64_t>(st.st_size), [&](char* out, size_t want) -> size_t {
        const ssize_t r = other.readFully(out, want);
        return r < 0 ? SIZE_MAX : static_cast<size_t>(r);
    });
}

bool sameText(const std::string& path, const std::string& utf8) {
    size_t at = 0;
    return sameBytes(path, utf8.size(), [&](char* out, size_t want) {
        const size_t n = std::min(want, utf8.size() - at);
        std::memcpy(out, utf8.data() + at, n);
        at += n;
        return n;
    });
}

// The two paths lead to one file (a file compared with itself, or through a link or a hard link).
bool sameEntry(const std::string& a, const std::string& b) {
    const auto x = platform::FileStatus::target(a), y = platform::FileStatus::target(b);
    return x && y && x->st_dev == y->st_dev && x->st_ino == y->st_ino;
}

// The base name and extension a backup of `fileName` is named by.
std::pair<std::string, std::string> partsOf(const std::string& fileName) {
    return {FileUtil::getFileNameNoExtension(fileName), FileUtil::getFileExtension(fileName)};
}

// The newest backup kept in `folder` under a name built from `fileName`, passing over the file
// `except` leads to ("" none).
std::optional<std::string> newestBackupOf(const std::string& folder, const std::string& fileName,
                                          const std::string& except) {
    if (folder.empty()) return std::nullopt;
    auto [stem, ext] = partsOf(fileName);
    const std::string tail = ext.empty() ? std::string() : "." + ext;
    std::optional<std::string> best;
    struct timespec bestTime {};
    for (const auto& path : FileUtil::getCurrentFilesFullPath(folder)) {
        if (!isBackupName(FileUtil::getFileName(path), stem, tail)) continue;
        const auto st = platform::FileStatus::entry(path);
        if (!st || !S_ISREG(st->st_mode)) continue;
        if (!except.empty() && sameEntry(path, except)) continue;
        const bool newer = !best || st->st_mtim.tv_sec > bestTime.tv_sec ||
                           (st->st_mtim.tv_sec == bestTime.tv_sec && st->st_mtim.tv_nsec > bestTime.tv_nsec) ||
                           (st->st_mtim.tv_sec == bestTime.tv_sec && st->st_mtim.tv_nsec == bestTime.tv_nsec &&
                            path.size() >= best->size() && path > *best);
        if (newer) {
            best = path;
            bestTime = st->st_mtim;
        }
    }
    return best;
}

// Whether the two paths name one folder, however they spell it.
bool sameFolder(const std::string& a, const std::string& b) {
    if (a == b) return true;
    const auto st = platform::FileStatus::target(a);
    return st && S_ISDIR(st->st_mode) && sameEntry(a, b);
}

// Whether `dir` is `folder` or lies below it, inside Documents.
bool liesIn(std::string dir, const std::string& folder) {
    const std::string documents = FileUtil::documentDirectory();
    if (documents.empty() || folder.empty()) return false;
    while (dir.size() > documents.size() && FileUtil::hasPrefix(dir, documents)) {
        if (sameFolder(dir, folder)) return true;
        dir = FileUtil::getFileDirectory(dir);
    }
    return false;
}

// A backup about to be made at `copy` of the text at `path` takes the locks of the text that its
// folder's do not give it (the text's own, or those of the archive it was read from): false (and
// the caller removes the copy, or makes none) when they cannot go with it.
bool carryLocksTo(const std::string& path, const std::string& copy, platform::Error* error = nullptr) {
    platform::Error why;
    if (AccessGate::carryLocks({path}, copy, &why)) return true;
    PZ_LOG_WARN(kLogClass, __func__, "locks of {} not carried to its backup: {}", path, why.localizedDescription());
    return platform::setError(error, std::move(why));
}

// Whether an earlier backup `last` of the text at `path` may stand for a new one: a text that
// needs a lock of the copy's own is kept only by a locked copy.
bool keepsLockOf(const std::string& path, const std::string& last) {
    const auto there = AccessGate::locksOn(FileUtil::getFileDirectory(last));
    for (const auto& lock : AccessGate::locksOn(path))
        if (std::find(there.begin(), there.end(), lock) == there.end()) return AccessGate::hasOwnLock(last);
    return true;
}

}  // namespace

std::string EditorBak::bakDirectoryFor(const std::string& path, bool create) {
    const std::string dir = FileUtil::getFileDirectory(path);
    if (liesIn(dir, bakDirectory(false))) return dir;
    // A copy outside the locked folder would be open to anyone: its copies stay inside it. A text
    // read from an archive is held where its archive is.
    if (const std::string locked = AccessGate::lockedFolderHolding(path); !locked.empty()) {
        // The archive of a text lies among backups: the folder its lock guards keeps the copies.
        if (liesIn(locked, bakDirectory(false))) return locked;
        const std::string own = locked + "/" + kFolderName;
        if (liesIn(dir, own)) return dir;
        // A folder that cannot be made fails the backup written into it, which tells.
        if (create) (void)FileUtil::createFolder(own);
        return own;
    }
    return bakDirectory(create);
}

bool EditorBak::isAmongBackups(const std::string& path) {
    const std::string dir = FileUtil::getFileDirectory(path);
    return !dir.empty() && bakDirectoryFor(path, false) == dir;
}

std::string EditorBak::bakDirectory() { return bakDirectory(true); }

std::string EditorBak::bakDirectory(bool create) {
    const std::string documents = FileUtil::documentDirectory();
    if (documents.empty()) return {};
    const std::string path = documents + "/" + kFolderName;
    // A folder that cannot be made fails the backup written into it, which tells.
    if (create) (void)FileUtil::createFolder(path);
    return path;
}

bool EditorBak::isBakDirectory(const std::string& folder) {
    const std::string bak = bakDirectory(false);
    if (bak.empty() || folder.empty()) return false;
    if (folder == bak) return true;
    const auto st = platform::FileStatus::target(folder);
    return st && S_ISDIR(st->st_mode) && sameEntry(folder, bak);
}

bool EditorBak::getSystemEditorAutoBak() { return EditorBakSettings::getSystemEditorAutoBak(); }

void EditorBak::saveSystemEditorAutoBak(bool on) { EditorBakSettings::saveSystemEditorAutoBak(on); }

std::optional<std::string> EditorBak::latestBackupOf(const std::string& fileName) {
    return newestBackupOf(bakDirectory(false), fileName, std::string());
}

bool EditorBak::backupToFileName(const std::string& fileName, const std::u16string& text) {
    return backupToFileName(fileName, text, getSystemEditorAutoBak());
}

bool EditorBak::backupToFileName(const std::string& fileName, const std::u16string& text, bool isAutoBak,
                                 std::string* keptPath, platform::Error* error) {
    return backupTextFor({}, fileName, text, isAutoBak, keptPath, error);
}

bool EditorBak::backupTextFor(const std::string& source, const std::string& fileName, const std::u16string& text,
                              bool isAutoBak, std::string* keptPath, platform::Error* error) {
    if (!isAutoBak) return false;
    const std::string utf8 = platform::Utf::toUtf8Lenient(text);
    const std::string folder = source.empty() ? bakDirectory(false) : bakDirectoryFor(source, false);
    if (auto last = newestBackupOf(folder, fileName, std::string());
        last && sameText(*last, utf8) && (source.empty() || keepsLockOf(source, *last))) {
        if (keptPath) *keptPath = *last;
        return true;
    }
    if (source.empty()) (void)bakDirectory(true);  // a folder not made fails the free name below
    else (void)bakDirectoryFor(source, true);
    auto [stem, ext] = partsOf(fileName);
    errno = 0;
    const std::string path = FileUtil::createFreeFile(folder, stem, ext);
    if (path.empty()) {
        // The reason the folder took no new file (full, read-only, gone), else that no name was free.
        const int why = errno != 0 ? errno : EEXIST;
        PZ_LOG_WARN(kLogClass, __func__, "no free backup name for {}", fileName);
        return platform::setError(error, platform::Error::posix(why, folder));
    }
    // The lock comes first: the text never lies in the copy unlocked.
    if (!source.empty()) {
        platform::Error lockError;
        if (!carryLocksTo(source, path, &lockError)) {
            ::unlink(path.c_str());
            return platform::setError(error, std::move(lockError));
        }
    }
    platform::Error writeError;
    if (!platform::AtomicFile::write(path, utf8, &writeError)) {
        PZ_LOG_WARN(kLogClass, __func__, "{}: {}", path, writeError.localizedDescription());
        ::unlink(path.c_str());
        if (!source.empty()) FileManagerUtil::removeGonePasswords(path);
        return platform::setError(error, std::move(writeError));
    }
    if (keptPath) *keptPath = path;
    return true;
}

bool EditorBak::backupFilePath(const std::string& path) { return backupFilePath(path, getSystemEditorAutoBak()); }

bool EditorBak::backupFilePath(const std::string& path, bool isAutoBak, std::string* keptPath, platform::Error* error) {
    if (!isAutoBak) return false;
    const std::string fileName = FileUtil::getFileName(path);
    const std::string folder = bakDirectoryFor(path, true);
    // A file that lies in the backup folder is among the backups of its own name, but it is no copy
    // of itself: the save that asks for one is about to write over it.
    if (auto last = newestBackupOf(folder, fileName, path);
        last && sameFiles(path, *last) && keepsLockOf(path, *last)) {
        if (keptPath) *keptPath = *last;
        return true;
    }
    auto [stem, ext] = partsOf(fileName);
    const std::string target = FileUtil::createFreeFile(folder, stem, ext);
    if (target.empty()) return false;
    // The lock comes first: the text never lies in the copy unlocked.
    if (!carryLocksTo(path, target, error)) {
        ::unlink(target.c_str());
        return false;
    }
    // The copy is streamed in chunks and replaces the placeholder only once complete.
    if (!FileUtil::copyFile(path, target, true, false, nullptr)) {
        PZ_LOG_WARN(kLogClass, __func__, "cannot copy {} to {}", path, target);
        ::unlink(target.c_str());
        FileManagerUtil::removeGonePasswords(target);
        return false;
    }
    if (keptPath) *keptPath = target;
    return true;
}

namespace {
bool writeText(const std::string& path, const std::u16string& text, bool onlyNew, platform::Error* error) {
    const std::string utf8 = platform::Utf::toUtf8Lenient(text);
    mode_t mode = 0644;
    if (const auto st = platform::FileStatus::target(path); st && S_ISREG(st->st_mode)) mode = st->st_mode & 07777;
    platform::AtomicFile file(path, mode);
    const bool ok =
        file.open(error) && file.write(utf8, error) && (onlyNew ? file.commitIfAbsent(error) : file.commit(error));
    if (!ok) PZ_LOG_WARN(kLogClass, __func__, "cannot write {}", path);
    return ok;
}
}  // namespace

bool EditorBak::saveDataToPath(const std::string& path, const std::u16string& text, platform::Error* error) {
    return writeText(path, text, false, error);
}

bool EditorBak::saveDataToNewPath(const std::string& path, const std::u16string& text, platform::Error* error) {
    return writeText(path, text, true, error);
}
