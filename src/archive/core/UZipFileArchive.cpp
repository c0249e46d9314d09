#include "archive/core/UZipFileArchive.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <vector>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/StagingItems.h"
#include "archive/core/MinizipStream.h"
#include "archive/core/ParallelDeflate.h"
#include "archive/core/Utf8CtypeScope.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/Utf.h"

namespace {
constexpr const char* kLogClass = "UZipFileArchive";

constexpr size_t kBlock = 65536;
constexpr uint64_t kZip64Threshold = 0xFFFFFFFEull;
// Made by Unix, zip format 3.0 (so the upper external attributes are read as Unix modes).
constexpr uLong kVersionMadeBy = (3u << 8) | 30u;
constexpr uLong kFlagUtf8 = 0x0800;

zipFile handle(void* p) { return static_cast<zipFile>(p); }

bool cancelled() { return platform::Thread::current()->isCancelled(); }

uLong externalAttributes(int kind) {
    switch (kind) {
        case 0:
            return 0x41ED0000ul;  // folder 040755
        case 1:
            return 0xA1A40000ul;  // link 0120644
        default:
            return 0x81A40000ul;  // file 0100644
    }
}

void putLE(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
uint64_t getLE(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Reads or writes exactly `length` bytes at `offset`; false (errno set) when it cannot.
bool preadAll(int fd, void* buffer, size_t length, uint64_t offset) {
    auto* p = static_cast<uint8_t*>(buffer);
    while (length > 0) {
        const ssize_t n = ::pread(fd, p, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n, length -= static_cast<size_t>(n), offset += static_cast<uint64_t>(n);
    }
    return true;
}
bool pwriteAll(int fd, const std::vector<uint8_t>& bytes, uint64_t offset) {
    const uint8_t* p = bytes.data();
    size_t length = bytes.size();
    while (length > 0) {
        const ssize_t n = ::pwrite(fd, p, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n, length -= static_cast<size_t>(n), offset += static_cast<uint64_t>(n);
    }
    return true;
}

// The end of a zip that minizip wrote into `fd`, made whole: minizip writes the zip64 end records
// only for a directory that starts past 4 GiB, so a zip of 65,535 entries or more would say 65,535
// in its end record, with nothing that says more, and every reader would find a damaged directory.
// Where a count, the directory's size or its offset passes its classic field, the zip64 end record
// and its locator go before the end record, and the classic fields say to look there. `entries`
// is the number of entries written. False (errno set) when the end cannot be read or written.
bool completeZip64End(int fd, uint64_t entries) {
    constexpr uint32_t kEndSignature = 0x06054b50, kZip64EndSignature = 0x06064b50, kLocatorSignature = 0x07064b50;
    constexpr uint64_t kEndSize = 22, kLocatorSize = 20;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;  // raw stat: the size of the zip being written, by its descriptor
    const auto size = static_cast<uint64_t>(st.st_size);
    uint8_t end[kEndSize];
    if (size < kEndSize || !preadAll(fd, end, kEndSize, size - kEndSize) || getLE(end, 4) != kEndSignature) {
        errno = EIO;
        return false;
    }
    const uint64_t endAt = size - kEndSize;
    if (endAt >= kLocatorSize) {
        uint8_t locator[kLocatorSize];
        if (!preadAll(fd, locator, kLocatorSize, endAt - kLocatorSize)) return false;
        if (getLE(locator, 4) == kLocatorSignature) return true;  // minizip wrote them itself
    }
    const uint64_t directoryAt = getLE(end + 16, 4);
    if (directoryAt > endAt) {
        errno = EIO;
        return false;
    }
    const uint64_t directorySize = endAt - directoryAt;
    if (entries < 0xFFFF && directorySize < 0xFFFFFFFF && directoryAt < 0xFFFFFFFF) return true;
    std::vector<uint8_t> out;
    putLE(out, kZip64EndSignature, 4);
    putLE(out, 44, 8);  // the size of the rest of this record
    putLE(out, kVersionMadeBy, 2);
    putLE(out, 45, 2);  // zip64 needs version 4.5
    putLE(out, 0, 4);   // this disk
    putLE(out, 0, 4);   // the disk the directory starts on
    putLE(out, entries, 8);
    putLE(out, entries, 8);
    putLE(out, directorySize, 8);
    putLE(out, directoryAt, 8);
    putLE(out, kLocatorSignature, 4);
    putLE(out, 0, 4);      // the disk of the zip64 end record
    putLE(out, endAt, 8);  // where it starts
    putLE(out, 1, 4);      // disks in all
    putLE(out, kEndSignature, 4);
    putLE(out, 0, 2);
    putLE(out, 0, 2);
    putLE(out, std::min<uint64_t>(entries, 0xFFFF), 2);
    putLE(out, std::min<uint64_t>(entries, 0xFFFF), 2);
    putLE(out, std::min<uint64_t>(directorySize, 0xFFFFFFFF), 4);
    putLE(out, std::min<uint64_t>(directoryAt, 0xFFFFFFFF), 4);
    putLE(out, 0, 2);  // no comment
    return pwriteAll(fd, out, endAt);
}

}  // namespace

UZipFileArchive::UZipFileArchive(std::string zipPath, const FilePropertyOptions* options, IActionProgress* delegate)
    : ZipBase(std::move(zipPath), options, delegate), file_(filePath_) {
    platform::Error error;
    int code = 0;
    if (!file_.open(&error)) {
        PZ_LOG(kLogClass, "open", "{} errno={}", filePath_, error.code);
        if (error.domain == platform::Error::kPOSIXDomain) code = static_cast<int>(error.code);
    } else if (password_.empty()) {
        stream_ = std::make_unique<MinizipStream>(file_.descriptor().get());
        zip_ = zipOpen2_64(filePath_.c_str(), APPEND_STATUS_CREATE, nullptr, stream_->functions());
        if (!zip_) code = stream_->errorCode();
    } else {
        Utf8CtypeScope ctype;
        writer_ = archive_write_new();
        if (writer_ &&
            (archive_write_set_format_zip(writer_) != ARCHIVE_OK ||
             archive_write_set_options(writer_, "zip:encryption=aes256,zip:hdrcharset=UTF-8") != ARCHIVE_OK ||
             archive_write_set_passphrase(writer_, password_.c_str()) != ARCHIVE_OK ||
             archive_write_open_fd(writer_, file_.descriptor().get()) != ARCHIVE_OK)) {
            code = archive_errno(writer_);
            archive_write_free(writer_);
            writer_ = nullptr;
        }
    }
    if (!zip_ && !writer_) {
        file_.abandon();
        failWriting(code, "Can't open '" + filePath_ + "'");
    }
}

// A writer its owner did not close is closed here, with nobody left to hear how it went; the
// class-level operations close it themselves and report.
UZipFileArchive::~UZipFileArchive() { (void)close(); }

bool UZipFileArchive::close() {
    if (closed_) return closeResult_;
    closed_ = true;
    bool ok = !failed();
    int code = 0;
    if (zip_) {
        // zipClose writes the directory and closes the stream, which flushes it.
        ok = zipClose(handle(zip_), nullptr) == ZIP_OK && ok;
        zip_ = nullptr;
        if (ok && !completeZip64End(file_.descriptor().get(), entriesWritten())) {
            code = errno;
            ok = false;
        }
    }
    if (writer_) {
        Utf8CtypeScope ctype;
        if (archive_write_close(writer_) != ARCHIVE_OK) {
            code = archive_errno(writer_);
            ok = false;
        }
        archive_write_free(writer_);
        writer_ = nullptr;
    }
    if (stream_ && stream_->failed()) {
        code = stream_->errorCode();
        ok = false;
    }
    stream_.reset();
    platform::Error error;
    if (ok && !file_.commit(&error)) {
        PZ_LOG(kLogClass, "close", "{} errno={}", filePath_, error.code);
        if (error.domain == platform::Error::kPOSIXDomain) code = static_cast<int>(error.code);
        ok = false;
    }
    if (!ok) {
        if (!failed()) failWriting(code, "Error in closing '" + filePath_ + "'");
        file_.abandon();
    }
    closeResult_ = ok;
    return ok;
}

bool UZipFileArchive::zip(const std::string& path) {
    if (failed()) return false;
    if (placeItem(path).empty()) return true;
    if (FileUtil::isDirectoryFileType(path)) return zipFolder(path);
    return zipFileToDesFile(path);
}

bool UZipFileArchive::zipOnlyFolder(const std::string& path) {
    std::string name = entryName(path);
    if (name.empty()) return true;
    name += "/";
    return openEntry(name, Kind::Folder, 0) && closeEntry(name);
}

bool UZipFileArchive::zipFolder(const std::string& path) {
    // Walked with a stack of open listings instead of recursion: any depth of folders is fine.
    struct Level {
        std::string path;
        std::vector<std::pair<std::string, bool>> items;  // full path, is a folder (not a link)
        size_t next = 0;
    };
    auto list = [this](const std::string& folder, Level* level) {
        level->path = folder;
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) {
            failReading(folder, errno, "Can't read '" + folder + "'");
            return false;
        }
        while (dirent* d = ::readdir(dir)) {
            std::string n = d->d_name;
            if (n == "." || n == "..") continue;
            if (options_.isIgnoreHiddenFile() && n[0] == '.') continue;
            std::string full = folder + "/" + n;
            // A copy on its way, or one left behind, is no content of the folder: the listings
            // leave it out, and so does its zip.
            if (StagingItems::isStagingItem(full)) continue;
            bool isFolder = FileUtil::isDirectoryFileType(full);
            level->items.emplace_back(full, isFolder);
        }
        ::closedir(dir);
        return true;
    };
    if (!zipOnlyFolder(path)) return false;
    std::vector<Level> stack(1);
    if (!list(path, &stack.back())) return false;
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.next >= top.items.size()) {
            stack.pop_back();
            continue;
        }
        auto [item, isFolder] = top.items[top.next++];
        if (cancelled()) {
            failCancelled();
            return false;
        }
        if (isFolder) {
            if (!zipOnlyFolder(item)) return false;
            Level level;
            if (!list(item, &level)) return false;
            stack.push_back(std::move(level));
        } else if (!zipFileToDesFile(item)) {
            return false;
        }
    }
    return true;
}

bool UZipFileArchive::zipFileToDesFile(const std::string& path) {
    if (failed()) return false;
    std::string name = entryName(path);
    if (name.empty()) return true;
    const auto found = platform::FileStatus::entry(path);
    if (!found) {
        failReading(path, errno, "Can't read '" + path + "'");
        return false;
    }
    const struct stat& st = *found;
    if (S_ISLNK(st.st_mode)) {
        // The link itself, never what it points to.
        std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 0) + 4096);
        ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) {
            failReading(path, errno, "Can't read '" + path + "'");
            return false;
        }
        return openEntry(name, Kind::Link, static_cast<uint64_t>(n)) &&
               writeData(target.data(), static_cast<size_t>(n), name) && closeEntry(name);
    }
    if (!S_ISREG(st.st_mode)) return true;  // devices, sockets and pipes have no contents to store
    platform::Error openError;
    platform::FileDescriptor fd = platform::FileDescriptor::openFile(path, O_NOFOLLOW, &openError);
    if (!fd) {
        failReading(path, static_cast<int>(openError.code), "Can't read '" + path + "'");
        return false;
    }
    if (zip_ && static_cast<uint64_t>(st.st_size) >= ParallelDeflate::kMinimumSize)
        return zipLargeFile(fd.get(), name, static_cast<uint64_t>(st.st_size), path);
    bool ok = openEntry(name, Kind::File, static_cast<uint64_t>(st.st_size));
    std::vector<char> buffer(kBlock);
    while (ok) {
        if (cancelled()) {
            failCancelled();
            ok = false;
            break;
        }
        platform::Error readError;
        ssize_t n = fd.readFully(buffer.data(), buffer.size(), &readError);
        if (n < 0) {
            failReading(path, static_cast<int>(readError.code), "Can't read '" + path + "'");
            ok = false;
            break;
        }
        if (n == 0) break;
        ok = writeData(buffer.data(), static_cast<size_t>(n), name);
        if (ok) addProgress(static_cast<uint64_t>(n));
    }
    ok = ok && closeEntry(name);
    if (ok) reportProgress();
    return ok;
}

bool UZipFileArchive::zipLargeFile(int fd, const std::string& name, uint64_t size, const std::string& path) {
    if (!openEntry(name, Kind::File, size, true)) return false;
    uint32_t crc = 0;
    std::string why;
    const bool ok = ParallelDeflate::run(
        fd, size, Z_DEFAULT_COMPRESSION,
        [&](const void* data, size_t length, size_t fileBytes) {
            if (!writeData(data, length, name)) return false;
            addProgress(fileBytes);
            return true;
        },
        [] { return cancelled(); }, &crc, &why);
    if (!ok) {
        // A failed write has said so already.
        if (!failed()) {
            PZ_LOG(kLogClass, "zipLargeFile", "{}: {}", path, why);
            if (cancelled()) failCancelled();
            else failReading(path, 0, "Can't read '" + path + "'");
        }
        return false;
    }
    // The file's size as it was measured: the blocks hold exactly that many bytes.
    if (zipCloseFileInZipRaw64(handle(zip_), size, crc) != ZIP_OK) {
        failWriting(stream_->errorCode(), "Error in closing '" + name + "' in the zipfile");
        return false;
    }
    entryWritten();
    reportProgress();
    return true;
}

bool UZipFileArchive::openEntry(const std::string& name, Kind kind, uint64_t size, bool raw) {
    if (failed()) return false;
    takeName(kind == Kind::Folder && !name.empty() && name.back() == '/' ? name.substr(0, name.size() - 1) : name);
    // Every entry carries the moment of zipping.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    if (zip_) {
        zip_fileinfo info{};
        info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
        info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
        info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
        info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
        info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
        info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
        info.external_fa = externalAttributes(static_cast<int>(kind));
        int method = kind == Kind::Folder ? 0 : Z_DEFLATED;
        int zip64 = size > kZip64Threshold ? 1 : 0;
        // The flag says the name is UTF-8: a name in another charset (a Latin-1 file name, say)
        // carries it not, or readers that trust the flag refuse the name, or the whole zip.
        const uLong flag = platform::Utf::isValidUtf8(name) ? kFlagUtf8 : 0;
        if (zipOpenNewFileInZip4_64(handle(zip_), name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                    Z_DEFAULT_COMPRESSION, raw ? 1 : 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0,
                                    kVersionMadeBy, flag, zip64) != ZIP_OK) {
            failWriting(stream_->errorCode(), "Error in opening '" + name + "' in zipfile");
            return false;
        }
        return true;
    }
    Utf8CtypeScope ctype;
    archive_entry* e = archive_entry_new();
    archive_entry_copy_pathname(e, name.c_str());
    archive_entry_set_mtime(e, now, 0);
    switch (kind) {
        case Kind::Folder:
            archive_entry_set_filetype(e, AE_IFDIR);
            archive_entry_set_perm(e, 0755);
            archive_entry_set_size(e, 0);
            break;
        case Kind::Link:
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_perm(e, 0644);
            break;
        case Kind::File:
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, 0644);
            archive_entry_set_size(e, static_cast<la_int64_t>(size));
            break;
    }
    pendingLink_ = kind == Kind::Link;
    pendingEntry_ = e;
    if (!pendingLink_) {
        int r = archive_write_header(writer_, e);
        archive_entry_free(e);
        pendingEntry_ = nullptr;
        if (r < ARCHIVE_WARN) {
            failWriting(archive_errno(writer_), "Error in opening '" + name + "' in zipfile");
            return false;
        }
    }
    return true;
}

bool UZipFileArchive::writeData(const void* data, size_t length, const std::string& name) {
    if (failed()) return false;
    if (zip_) {
        if (zipWriteInFileInZip(handle(zip_), data, static_cast<unsigned>(length)) != ZIP_OK) {
            failWriting(stream_->errorCode(), "Error in writing '" + name + "' in the zipfile");
            return false;
        }
        return true;
    }
    Utf8CtypeScope ctype;
    if (pendingLink_) {
        // libarchive takes a link's target with its header.
        std::string target(static_cast<const char*>(data), length);
        archive_entry_copy_symlink(pendingEntry_, target.c_str());
        int r = archive_write_header(writer_, pendingEntry_);
        archive_entry_free(pendingEntry_);
        pendingEntry_ = nullptr;
        pendingLink_ = false;
        if (r < ARCHIVE_WARN) {
            failWriting(archive_errno(writer_), "Error in writing '" + name + "' in the zipfile");
            return false;
        }
        return true;
    }
    if (archive_write_data(writer_, data, length) != static_cast<la_ssize_t>(length)) {
        failWriting(archive_errno(writer_), "Error in writing '" + name + "' in the zipfile");
        return false;
    }
    return true;
}

bool UZipFileArchive::closeEntry(const std::string& name) {
    if (failed()) return false;
    if (zip_) {
        if (zipCloseFileInZip(handle(zip_)) != ZIP_OK) {
            failWriting(stream_->errorCode(), "Error in closing '" + name + "' in the zipfile");
            return false;
        }
        entryWritten();
        return true;
    }
    Utf8CtypeScope ctype;
    if (pendingEntry_) {
        archive_entry_free(pendingEntry_);
        pendingEntry_ = nullptr;
        pendingLink_ = false;
    }
    if (archive_write_finish_entry(writer_) < ARCHIVE_WARN) {
        failWriting(archive_errno(writer_), "Error in closing '" + name + "' in the zipfile");
        return false;
    }
    entryWritten();
    return true;
}
