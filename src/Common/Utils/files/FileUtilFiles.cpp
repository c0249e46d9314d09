/*
 * Creates, reads, copies, deletes and inspects files and folders through Linux system calls and
 * std::filesystem. A tree copy checks that the destination lies outside the source, then visits
 * the items one by one and hands regular files to the single-file copy, which moves the bytes in
 * chunks so that a cancel and the progress report take effect between chunks. Reasons for failure
 * travel through errno up to the point where they become a platform::Error, so a step that could
 * change errno has to come after it is saved. Background deletions share one job owner. Alias
 * files are small text files written and recognised here, separate from symbolic links.
 */
#include "Common/Utils/files/FileUtil.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "Common/Utils/files/FileListItem.h"
#include "Common/Utils/files/FileUtilInternal.h"
#include "Common/Utils/files/IActionProgress.h"
#include "Common/Utils/text/NSStringCategory.h"
#include "Common/Utils/text/StringUtil.h"
#include "Common/Utils/text/URLUtil.h"
#include "platform/foundation/Ascii.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/JobOwner.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Thread.h"
namespace fs = std::filesystem;
using namespace fileutil_internal;

namespace {
constexpr const char* kLogClass = "FileUtil";

// Whole seconds and nanoseconds are joined in one double: 10 s and 500000000 ns give 10.5. For
// present-day times a double resolves only about a quarter of a microsecond, so two dates that
// went through here should not be compared for exact nanosecond equality.
platform::Date toDate(const struct timespec& ts) {
    return platform::Date(static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9);
}

// mkdir -p with the folder mode; true when a folder stands there afterwards.
bool makeFolders(const std::string& path) {
    if (path.empty()) return false;
    // The check follows links, so a link that leads to a folder counts as the folder and is left
    // in place.
    if (isFolderFollowing(path)) return true;
    std::string parent = FileUtil::getFileDirectory(path);
    // Missing parents are made from the top down: for /a/b/c with only /a present, the inner call
    // makes /a/b and the mkdir below makes c. Comparing parent with path stops the recursion at a
    // root that is its own parent. The inner result is not checked, because without the parent the
    // mkdir below fails too.
    if (!parent.empty() && parent != path && !isFolderFollowing(parent)) makeFolders(parent);
    if (::mkdir(path.c_str(), kFolderMode) == 0) return true;
    // errno keeps mkdir's reason (a full disk, say) for the caller who tells it.
    const int cause = errno;
    // Another thread or process may have made the folder between the first check and mkdir. That
    // gives EEXIST, yet the folder the caller wants is there, so it counts as success.
    if (isFolderFollowing(path)) return true;
    errno = cause;
    return false;
}

// Copies up to `want` bytes from the current offset of `in` to that of `out`, in the kernel where it
// can. Answers the bytes copied (fewer only at the source's end) or -1 on an I/O error.
int64_t copyChunk(int in, int out, uint64_t want, bool& useKernelCopy, std::vector<char>& buffer) {
    // Both descriptors move forward with each transfer, so `got` stays valid when the loop changes
    // from the kernel copy to read and write: the fallback continues at the byte where the kernel
    // stopped.
    uint64_t got = 0;
    while (got < want) {
        if (useKernelCopy) {
            ssize_t r = ::copy_file_range(in, nullptr, out, nullptr, want - got, 0);
            if (r < 0) {
                if (errno == EINTR) continue;
                // These codes mean that the kernel cannot copy between these two descriptors, for
                // instance across file systems, and not that the data is bad. The flag belongs to
                // the caller, so later chunks of the same file go straight to read and write.
                if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EBADF) {
                    useKernelCopy = false;
                    continue;
                }
                return -1;
            }
            if (r == 0) break;
            got += static_cast<uint64_t>(r);
            continue;
        }
        // The buffer is allocated only once the fallback is needed, and then reused for the
        // following chunks because the caller owns it.
        if (buffer.empty()) buffer.resize(FileUtil::kCopyChunkSize);
        ssize_t r = ::read(in, buffer.data(), std::min<uint64_t>(want - got, buffer.size()));
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        // write may accept fewer bytes than offered. The source offset has already moved past the
        // whole block, so the rest must be written before the next read or those bytes would be
        // lost.
        for (ssize_t written = 0; written < r;) {
            ssize_t w = ::write(out, buffer.data() + written, static_cast<size_t>(r - written));
            if (w < 0) {
                if (errno == EINTR) continue;
                return -1;
            }
            written += w;
        }
        got += static_cast<uint64_t>(r);
    }
    return static_cast<int64_t>(got);
}

std::string readSymlink(const std::string& path) {
    std::vector<char> buf(4096);
    ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    // readlink adds no terminating zero, so the length must come from its result. A failure gives
    // an empty string.
    return n < 0 ? std::string() : std::string(buf.data(), static_cast<size_t>(n));
}

// The path of a file URL; "" for anything else.
std::string pathFromFileURL(const platform::URL& url) { return url.filePath().value_or(std::string()); }
}  // namespace

// ---- Creating and reading ----

bool FileUtil::createFolder(const std::string& path) { return makeFolders(path); }

// Adding or removing entries in a folder updates its modification time, so a date set here lasts
// only if the contents are already in place.
bool FileUtil::createFolder(const std::string& path, std::optional<platform::Date> date,
                            std::optional<platform::Date> created) {
    if (!createFolder(path)) return false;
    // The folder is there, which is what callers build on; a refused date is logged where it fails.
    if (date) (void)setFileModifiedDate(date, created, path);
    return true;
}

// Answers true only for a new, empty file. An existing file or link is removed first, so a link is
// replaced and its target is left alone, while a folder is refused. O_EXCL makes the call fail if
// the old entry could not be removed or a new one appeared in between. The process umask still
// narrows the requested permissions.
bool FileUtil::createFile(const std::string& path, uint32_t permissions) {
    if (path.empty()) return false;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return false;
        ::unlink(path.c_str());
    }
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(permissions & 07777)));
    return fd.get() >= 0;
}

bool FileUtil::createFile(const std::string& path) { return createFile(path, kFileMode); }

// Answers the size of the file after the write, not the number of bytes added: 5 bytes appended to
// a 10-byte file give 15, and 5 bytes in a new file give 5. Failure gives 0, but so does writing
// no data to a missing or empty file.
uint64_t FileUtil::appendDataToFile(const std::string& path, const std::vector<uint8_t>& data) {
    if (path.empty()) return 0;
    const bool exists = ::access(path.c_str(), F_OK) == 0;
    Fd fd(exists ? ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC)
                 : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kFileMode));
    if (fd.get() < 0) return 0;
    if (!fd.writeAll(data.data(), data.size())) return 0;
    if (!exists) return data.size();
    struct stat st;
    return ::fstat(fd.get(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// The file is cut to zero length in place, so its permissions, its hard links and the descriptors
// open on it stay valid. A missing file is not created.
void FileUtil::emptyFile(const std::string& path) {
    if (!path.empty() && ::access(path.c_str(), F_OK) == 0) (void)::truncate(path.c_str(), 0);
}

// The length is limited to SIZE_MAX before the cast, since on a platform with a 32-bit size_t a
// large 64-bit value would otherwise wrap to a small one.
std::optional<std::vector<uint8_t>> FileUtil::readFileData(const std::string& path, uint64_t length) {
    Fd fd = Fd::openFile(path);
    if (fd.get() < 0) return std::nullopt;
    std::vector<uint8_t> out;
    // Unreadable: none.
    if (!fd.readUpTo(out, static_cast<size_t>(std::min<uint64_t>(length, SIZE_MAX)))) return std::nullopt;
    return out;
}

// An empty file gives nullopt just as an unreadable one does, so callers cannot tell the two apart
// here.
std::optional<std::string> FileUtil::readFileToChar(const std::string& path) {
    Fd fd = Fd::openFile(path);
    if (fd.get() < 0) return std::nullopt;
    auto out = fd.readToEnd();
    if (!out || out->empty()) return std::nullopt;
    return out;
}

// ---- Copying ----

bool FileUtil::copyItem(const std::string& path, const std::string& desPath, IActionProgress* delegate,
                        platform::Error* error) {
    if (path.empty() || desPath.empty()) return platform::setError(error, platform::Error::posix(EINVAL, desPath));
    // access follows links, so a link whose target is gone is reported as a missing source.
    if (::access(path.c_str(), F_OK) != 0) return platform::setError(error, platform::Error::posix(errno, path));
    if (!isDirectoryFilePath(path)) return copyFile(path, desPath, true, false, delegate, error);

    // A folder copied into itself would walk what it has just written.
    std::error_code ec;
    const fs::path src = fs::canonical(path, ec);
    // The destination usually does not exist yet. weakly_canonical resolves the part that does and
    // keeps the rest, so links in the existing part cannot hide that it lies inside the source.
    const fs::path des = fs::weakly_canonical(desPath, ec);
    if (ec) return platform::setError(error, platform::Error::posix(ec.value(), desPath));
    const std::string s = src.string(), d = des.string();
    // The slash keeps the comparison on whole path components. With the source /a/b, the
    // destination /a/b/c starts with "/a/b/" and is refused, while /a/bc does not and is allowed.
    if (d == s || d.compare(0, s.size() + 1, s + "/") == 0) {
        PZ_LOG_WARN(kLogClass, __func__, "refused: {} lies inside {}", d, s);
        return platform::setError(error, platform::Error::posix(EINVAL, desPath));
    }

    // A tree that cannot be created answers false: a move built on copy-then-delete must not go on.
    if (!createFolder(desPath)) {
        const int cause = errno != 0 ? errno : EIO;
        PZ_LOG_WARN(kLogClass, __func__, "cannot create folder {}", desPath);
        return platform::setError(error, platform::Error::posix(cause, desPath));
    }
    // Stays true when pipes, sockets or devices are skipped, so success means that no attempted
    // item failed, not that each entry has a copy. Items copied before a failure or cancel stay at
    // the destination.
    bool ok = true;
    // The first failure is the one told.
    auto failed = [&](platform::Error e) {
        if (ok && error) *error = std::move(e);
        ok = false;
    };
    // Only a cancel answers false. Other failures are recorded and answer true, so one unreadable
    // file does not keep the rest of the tree from being tried.
    auto visit = [&](const std::string& rel, const std::string& full, unsigned char type) {
        if (cancelled()) {
            PZ_LOG(kLogClass, "copyItem", "Cancel");
            failed(platform::Error::posix(ECANCELED, desPath));
            return false;
        }
        const std::string target = join(desPath, rel);
        if (type == DT_DIR) {
            // A folder that already exists at the target counts as created, so copying onto an
            // existing tree merges into it and leaves its other entries alone.
            if (!createFolder(target)) {
                const int cause = errno != 0 ? errno : EIO;
                PZ_LOG_WARN(kLogClass, "copyItem", "cannot create folder {}", target);
                failed(platform::Error::posix(cause, target));
            }
        } else if (type == DT_LNK) {
            // A link is copied as a link: following it could copy what lies outside the folder. It
            // replaces nothing but a link or a file.
            struct stat st;
            if (::lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                PZ_LOG_WARN(kLogClass, "copyItem", "refused: a link would replace the folder {}", target);
                failed(platform::Error::posix(EEXIST, target));
                return true;
            }
            ::unlink(target.c_str());
            // The link text is copied unchanged, so a relative link is resolved from its new
            // place. If the link could not be read the text is empty, symlink refuses it, and the
            // failure is recorded.
            if (platform::Error e; !createAliasPath(target, readSymlink(full), &e)) failed(std::move(e));
        } else if (type == DT_FIFO || type == DT_SOCK || type == DT_CHR || type == DT_BLK) {
            // A pipe, socket or device holds no data of its own; opening one could wait forever.
            PZ_LOG_WARN(kLogClass, "copyItem", "skipped {}: not a regular file", full);
        } else {
            // The error goes into a local first. Passing the caller's `error` directly would let a
            // later failure overwrite the first one.
            if (platform::Error e; !copyFile(full, target, true, false, delegate, &e)) failed(std::move(e));
        }
        return true;
    };
    walk(path, {}, false, visit);
    return ok;
}

namespace {

// Copies everything from `in` to `out` in chunks, reporting each to `delegate`; false on a cancel
// (ECANCELED) or an I/O error (its errno, naming `desPath`: a full disk is ENOSPC). A source that
// became shorter ends the copy early.
bool copyChunks(int in, int out, uint64_t size, IActionProgress* delegate, const std::string& path,
                const std::string& desPath, platform::Error* error) {
    // `size` is the upper limit, so bytes added to the source during the copy are left out. A file
    // of two and a half chunks takes three rounds, the last asking for the remaining half.
    uint64_t done = 0;
    bool useKernelCopy = true;
    std::vector<char> buffer;
    while (done < size) {
        if (cancelled()) {
            PZ_LOG(kLogClass, "copyFile", "Cancel");
            return platform::setError(error, platform::Error::posix(ECANCELED, desPath));
        }
        int64_t n = copyChunk(in, out, std::min(FileUtil::kCopyChunkSize, size - done), useKernelCopy, buffer);
        if (n < 0) {
            // errno is saved before logging, since the logging calls may change it.
            const int cause = errno;
            PZ_LOG_WARN(kLogClass, "copyFile", "I/O error copying {} to {}: {}", path, desPath, std::strerror(cause));
            return platform::setError(error, platform::Error::posix(cause, desPath));
        }
        if (n == 0) break;  // the source became shorter while it was copied
        done += static_cast<uint64_t>(n);
        // The delegate receives the bytes of this chunk, not the running total, so it has to add
        // them up itself.
        if (delegate) delegate->progressFinished(static_cast<uint64_t>(n));
    }
    return true;
}

}  // namespace

// Works from the current offsets of both descriptors and neither closes nor rewinds them. On
// failure the bytes already written stay in `out`, so cleaning up is the caller's task.
bool FileUtil::copyOpenFile(int in, int out, uint64_t size, IActionProgress* delegate, const std::string& path,
                            const std::string& desPath, platform::Error* error) {
    return copyChunks(in, out, size, delegate, path, desPath, error);
}

bool FileUtil::copyFile(const std::string& path, const std::string& desPath, bool isOverWrite, bool isAppend,
                        IActionProgress* delegate, platform::Error* error) {
    (void)isAppend;  // an existing destination kept by !isOverWrite is appended to either way
    if (path.empty() || desPath.empty()) return platform::setError(error, platform::Error::posix(EINVAL, desPath));
    // Anything but a regular file is refused before a byte is read, and a pipe never holds the open.
    platform::Error openError;
    Fd in = Fd::openFile(path, 0, &openError);
    struct stat sst;
    if (in.get() < 0 || ::fstat(in.get(), &sst) != 0) {
        PZ_LOG_WARN(kLogClass, __func__, "cannot read {}: not a readable regular file", path);
        return platform::setError(error, in.get() < 0 ? std::move(openError) : platform::Error::posix(errno, path));
    }

    // Only a regular file (or nothing) at the destination may be written: a folder, a link, a
    // device or a pipe there is refused, never deleted.
    struct stat dst;
    // lstat looks at the entry itself, so a link at the destination is seen as a link and refused
    // even when it leads to a regular file.
    const bool occupied = ::lstat(desPath.c_str(), &dst) == 0;
    if (occupied && !S_ISREG(dst.st_mode)) {
        PZ_LOG_WARN(kLogClass, __func__, "refused: {} is not a regular file", desPath);
        return platform::setError(error, platform::Error::posix(EEXIST, desPath));
    }
    // Device and inode together identify a file, so this also catches a hard link to the source
    // under another name, which comparing the paths would miss.
    if (occupied && dst.st_dev == sst.st_dev && dst.st_ino == sst.st_ino) {
        PZ_LOG_WARN(kLogClass, __func__, "refused: {} is the source itself", desPath);
        return platform::setError(error, platform::Error::posix(EINVAL, desPath));
    }
    const uint64_t size = static_cast<uint64_t>(sst.st_size);

    if (isOverWrite) {
        // The copy goes to a new file beside the destination and replaces it only when complete:
        // a cancel or a full disk leaves the old file as it was. Only a replaced file is flushed
        // before the rename; a new name needs no flush, as it appears only complete.
        platform::AtomicFile out(desPath, kFileMode, platform::AtomicFile::Durability::Copy);
        platform::Error failure;
        if (!out.open(&failure)) {
            PZ_LOG_WARN(kLogClass, __func__, "cannot write beside {}: {}", desPath, failure.localizedDescription());
            return platform::setError(error, std::move(failure));
        }
        if (!copyChunks(in.get(), out.descriptor().get(), size, delegate, path, desPath, error))
            return false;  // abandoned
        if (!out.commit(&failure)) {
            PZ_LOG_WARN(kLogClass, __func__, "cannot replace {}: {}", desPath, failure.localizedDescription());
            return platform::setError(error, std::move(failure));
        }
        return true;
    }

    bool created = false;
    // The destination may have changed since the lstat above. O_NOFOLLOW refuses a link put there
    // meanwhile, and O_NONBLOCK keeps a pipe without a reader from holding the open; fstat below
    // then checks what was really opened.
    Fd out(::open(desPath.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (out.get() < 0 && errno == ENOENT) {
        // O_EXCL makes sure that `created` is true only for a file this call made. The cleanup
        // below deletes by that flag, so it must not be set for a file someone else put there.
        out.reset(::open(desPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kFileMode));
        created = out.valid();
    }
    struct stat ost;
    if (out.get() < 0 || ::fstat(out.get(), &ost) != 0 || !S_ISREG(ost.st_mode)) {
        const int cause = out.get() < 0 ? errno : EEXIST;
        PZ_LOG_WARN(kLogClass, __func__, "cannot write {}", desPath);
        return platform::setError(error, platform::Error::posix(cause, desPath));
    }
    ::fcntl(out.get(), F_SETFL, ::fcntl(out.get(), F_GETFL) & ~O_NONBLOCK);
    // Seeking to the end sets where the copy starts and also gives the length to return to. If 40
    // bytes are added to a 100-byte file before a cancel, the file is cut from 140 back to 100.
    const off_t originalSize = ::lseek(out.get(), 0, SEEK_END);
    if (originalSize < 0) return platform::setError(error, platform::Error::posix(errno, desPath));

    bool ok = copyChunks(in.get(), out.get(), size, delegate, path, desPath, error);
    if (!ok) {
        // No partial result: a new destination goes away, an appended one is cut back.
        if (created) ::unlink(desPath.c_str());
        else (void)::ftruncate(out.get(), originalSize);
    }
    // close stands first in the condition so that it runs even after a failed copy. Its result
    // matters because some file systems report a write error only then.
    if (!out.close() && ok) {
        const int cause = errno;
        if (created) ::unlink(desPath.c_str());
        return platform::setError(error, platform::Error::posix(cause, desPath));
    }
    // When the copy failed, copyChunks has already filled in `error`, and a close failure on top
    // of it does not replace that first reason.
    return ok;
}

// ---- Deleting ----

bool FileUtil::deleteFile(const std::string& path, platform::Error* error) {
    // Deleting something that is not there is a success, so repeated calls do no harm.
    if (!lexists(path)) return true;
    std::error_code ec;
    // Removes a folder with all its contents. A symbolic link is removed itself and not followed,
    // so its target stays.
    fs::remove_all(path, ec);
    if (ec) {
        PZ_LOG_WARN(kLogClass, __func__, "{} {}", path, ec.message());
        return platform::setError(error, platform::Error::posix(ec.value(), path));
    }
    return true;
}

namespace {
// File stands for whatever is neither a folder nor a link, so pipes, sockets and devices fall
// under it too.
FileUtil::ItemKind kindOfMode(mode_t mode) {
    return S_ISDIR(mode)   ? FileUtil::ItemKind::Folder
           : S_ISLNK(mode) ? FileUtil::ItemKind::Link
                           : FileUtil::ItemKind::File;
}

bool notAsShown(platform::Error* error, FileUtil::ItemKind found, const std::string& path) {
    // Indexed by the numeric value of ItemKind, so the order here must match the enum: file, link,
    // folder. A new kind needs an entry as well.
    static constexpr const char* kFound[] = {"a file", "a link", "a folder"};
    PZ_LOG_WARN(kLogClass, "deleteShownItem", "left {}: {} is in its place now", path, kFound[int(found)]);
    // The kind that was found is also the error's code, so a caller can act on it without reading
    // the text.
    platform::Value::Dictionary info{
        {"NSLocalizedDescription", std::string(kFound[int(found)]) + " is in its place now"}, {"NSFilePath", path}};
    return platform::setError(
        error, platform::Error{FileUtil::kNotAsShownDomain, int64_t(found), platform::Value(std::move(info))});
}
}  // namespace

std::optional<FileUtil::ItemKind> FileUtil::itemKind(const std::string& path) {
    const auto st = platform::FileStatus::entry(path);
    if (!st) return std::nullopt;
    return kindOfMode(st->st_mode);
}

// Deletes the item only if it is still of the kind the caller showed to the user. An item that is
// already gone counts as deleted, and a different kind gives the kNotAsShownDomain error with
// nothing removed.
bool FileUtil::deleteShownItem(const std::string& path, ItemKind shown, platform::Error* error) {
    const std::string name = getFileName(path);
    // A path ending in "." or ".." names a folder by its position and not by an entry of its own,
    // so it is refused before anything is looked up.
    if (path.empty() || name.empty() || name == "." || name == "..")
        return platform::setError(error, platform::Error::posix(EINVAL, path));
    platform::Error openError;
    // The check and the unlink below both use this open folder, so they concern the same directory
    // even if a part of the path is renamed in between.
    const Fd folder = Fd::openDirectory(getFileDirectory(path), &openError);
    if (!folder) {
        if (openError.code == ENOENT) return true;  // nothing there
        return platform::setError(error, std::move(openError));
    }
    struct stat st;
    if (::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return true;
        return platform::setError(error, platform::Error::posix(errno, path));
    }
    const ItemKind found = kindOfMode(st.st_mode);
    if (found != shown) return notAsShown(error, found, path);
    if (shown == ItemKind::Folder) return deleteFile(path, error);
    // Without AT_REMOVEDIR the file system never takes a folder, whatever came in meanwhile.
    if (::unlinkat(folder.get(), name.c_str(), 0) == 0 || errno == ENOENT) return true;
    const int cause = errno;
    // Unlinking a folder gives EISDIR on Linux and EPERM under POSIX, but EPERM can also mean a
    // plain refusal. The kind is therefore read again, and only a real change is reported as a
    // replaced item.
    if (cause == EISDIR || cause == EPERM) {
        if (const auto now = itemKind(path); now && *now != shown) return notAsShown(error, *now, path);
    }
    PZ_LOG_WARN(kLogClass, __func__, "{} {}", path, std::strerror(cause));
    return platform::setError(error, platform::Error::posix(cause, path));
}

void FileUtil::removeScratch(const std::string& path) { (void)deleteFile(path); }

void FileUtil::deleteFiles(const std::vector<std::string>& paths) {
    for (const auto& p : paths) removeScratch(p);
}

namespace {
// The background deletions, ended with the program (between two items).
platform::JobOwner& deletions() {
    // Created on first use and never deleted, so no static destructor can take it away while a
    // deletion thread still uses it at program exit.
    static platform::JobOwner* owner = new platform::JobOwner("FileUtil.delete");
    return *owner;
}
}  // namespace

std::shared_ptr<platform::Thread> FileUtil::deleteFileInThread(const std::string& path) {
    // The path is captured by value because the caller's string may be gone before the thread
    // runs. A failed deletion is only logged; the thread carries no result.
    return deletions().start([path] { removeScratch(path); }, "FileUtil.deleteFile");
}

std::shared_ptr<platform::Thread> FileUtil::deleteSubFilesInThread(const std::string& path) {
    // The list is built on the calling thread, before the job starts, so a large folder delays the
    // caller here while the deletions themselves do not.
    auto paths = subpathsFullPathAtPath(path);
    return deletions().start(
        [paths = std::move(paths)] {
            for (const auto& p : paths) {
                // The cancel is checked between entries, so a deletion already begun runs to its
                // end, and the entries not yet reached stay.
                if (platform::Thread::current()->isCancelled()) return;
                removeScratch(p);
            }
        },
        "FileUtil.deleteFiles");
}

// ---- Attributes, types and links ----

std::optional<platform::Date> FileUtil::getFileMidified(const std::string& path) {
    struct stat st;
    // lstat gives the time of a link itself, not of the file it leads to.
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return toDate(st.st_mtim);
}

std::optional<platform::Date> FileUtil::getFileCreated(const std::string& path) {
    struct statx stx;
    if (path.empty() || ::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &stx) != 0)
        return std::nullopt;
    // statx can succeed on a file system that keeps no birth time; the mask tells whether the
    // field was really filled in. Without this check such a file could seem to have been created
    // at the epoch.
    if (!(stx.stx_mask & STATX_BTIME)) return std::nullopt;
    return platform::Date(static_cast<double>(stx.stx_btime.tv_sec) + stx.stx_btime.tv_nsec / 1e9);
}

bool FileUtil::setFileModifiedDate(std::optional<platform::Date> date, std::optional<platform::Date> created,
                                   const std::string& fullPath, platform::Error* error) {
    (void)created;  // Linux keeps the birth time itself; it cannot be set
    // No date means nothing to change and counts as success.
    if (!date) return true;
    const double t = date->timeIntervalSince1970();
    struct timespec times[2];
    times[0].tv_sec = 0;
    // UTIME_OMIT leaves the access time as it is, so only the modification time changes.
    times[0].tv_nsec = UTIME_OMIT;
    // floor keeps the nanoseconds from going negative for dates before 1970: -0.25 becomes second
    // -1 plus 750000000 ns. A plain cast would give second 0 and -250000000 ns, which utimensat
    // rejects.
    times[1].tv_sec = static_cast<time_t>(std::floor(t));
    times[1].tv_nsec = static_cast<long>((t - std::floor(t)) * 1e9);
    // The flag 0 follows links, so for a link the date of its target is set.
    if (::utimensat(AT_FDCWD, fullPath.c_str(), times, 0) != 0) {
        platform::Error e = platform::Error::posix(errno, fullPath);
        PZ_LOG_WARN(kLogClass, __func__, "{} {}", fullPath, std::strerror(static_cast<int>(e.code)));
        return platform::setError(error, e);
    }
    return true;
}

bool FileUtil::setFileModifiedDate(std::optional<platform::Date> date, const std::string& fullPath,
                                   platform::Error* error) {
    return setFileModifiedDate(date, std::nullopt, fullPath, error);
}

bool FileUtil::setfullPermission(const std::string& path, platform::Error* error) {
    const mode_t mode = isDirectoryFilePath(path) ? kFolderMode : kFileMode;
    if (::chmod(path.c_str(), mode) != 0) return platform::setError(error, platform::Error::posix(errno, path));
    return true;
}

bool FileUtil::setFilePermission(const std::string& path, uint32_t permission, platform::Error* error) {
    // The bits of kFileMode are added to the requested ones, so this call can widen access beyond
    // that mode but never narrow it. The mask keeps the permission, set-id and sticky bits and
    // drops the rest.
    if (::chmod(path.c_str(), static_cast<mode_t>((permission | kFileMode) & 07777)) != 0)
        return platform::setError(error, platform::Error::posix(errno, path));
    return true;
}

bool FileUtil::isDirectoryFilePath(const std::string& path) { return platform::FileStatus::leadsToFolder(path); }

bool FileUtil::isDirectoryFileType(const std::string& path) { return platform::FileStatus::isFolder(path); }

bool FileUtil::isReguralFilePath(const std::string& path) { return platform::FileStatus::isFile(path); }

// A URL that is not a file URL turns into an empty path, and the question is then asked about
// that.
bool FileUtil::isReguralFileURL(const platform::URL& url) { return isReguralFilePath(pathFromFileURL(url)); }

bool FileUtil::isDirectoryFileURL(const platform::URL& url) { return isDirectoryFileType(pathFromFileURL(url)); }

bool FileUtil::isSybolicLinkPath(const std::string& path, std::string* destination) {
    struct stat st;
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    // The text is handed over as stored in the link: it may be relative to the link's folder, and
    // its target need not exist.
    if (destination) *destination = readSymlink(path);
    return true;
}

bool FileUtil::createAliasPath(const std::string& path, const std::string& target, platform::Error* error) {
    // symlink never replaces an existing entry but fails with EEXIST, so a caller that wants to
    // replace one must remove it first. The target is stored as text without checking that it
    // exists.
    if (::symlink(target.c_str(), path.c_str()) == 0) return true;
    if (error) *error = platform::Error::posix(errno, path);
    return false;
}

namespace {
// An alias file is small: anything larger is some other file that happens to start alike.
constexpr off_t kAliasMaxSize = 64 * 1024;
}  // namespace

bool FileUtil::createAlias(const std::string& aliasPath, const std::string& targetPath, platform::Error* error) {
    // A newline ends the stored path and fileIsAlias refuses a path holding a newline or a zero
    // byte, so such a target could be written but never recognised.
    if (aliasPath.empty() || targetPath.empty() || targetPath.find('\0') != std::string::npos ||
        targetPath.find('\n') != std::string::npos) {
        if (error) *error = platform::Error::posix(EINVAL, aliasPath);
        return false;
    }
    std::error_code ec;
    // The path is stored absolute because a relative one would depend on the working directory of
    // whoever reads it. Normalising works on the text alone: /a/b/../c becomes /a/c, and the
    // target need not exist.
    const fs::path target = fs::absolute(targetPath, ec).lexically_normal();
    if (ec) {
        if (error) *error = platform::Error::posix(ec.value(), targetPath);
        return false;
    }
    std::string bytes(kAliasMagic);
    bytes += target.string();
    bytes += '\n';
    return platform::AtomicFile::write(aliasPath, bytes, error);
}

bool FileUtil::fileIsAlias(const std::string& path, std::string* destination) {
    struct stat st;
    // The size is checked before reading, so a large file is turned away without being loaded. It
    // must exceed the marker, as a path has to follow it. A symbolic link to an alias file is not
    // itself an alias.
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kAliasMaxSize ||
        st.st_size <= off_t(kAliasMagic.size()))
        return false;
    auto data = readFileData(path, uint64_t(st.st_size));
    if (!data) return false;
    const std::string text(data->begin(), data->end());
    if (!text.starts_with(kAliasMagic) || !text.ends_with('\n')) return false;
    // Takes what lies between the marker and the final newline. For the target /a the file is
    // three bytes longer than the marker, and subtracting the marker and the newline leaves the
    // two bytes of the path.
    const std::string target = text.substr(kAliasMagic.size(), text.size() - kAliasMagic.size() - 1);
    if (target.empty() || target.front() != '/' || target.find('\n') != std::string::npos ||
        target.find('\0') != std::string::npos)
        return false;
    // Written only after the checks have passed, so the caller's string is unchanged when the
    // answer is false.
    if (destination) *destination = target;
    return true;
}

std::optional<std::string> FileUtil::resolvingAlias(const std::string& path) {
    std::string target;
    if (!fileIsAlias(path, &target)) return std::nullopt;
    std::error_code ec;
    // An alias whose target is gone, or cannot be examined, gives nullopt just like a file that is
    // no alias. Only one step is resolved: a target that is itself an alias file is returned as it
    // is.
    if (!fs::exists(target, ec)) return std::nullopt;
    return target;
}

std::optional<std::string> FileUtil::resolvingAliasURL(const platform::URL& url) {
    return resolvingAlias(pathFromFileURL(url));
}
