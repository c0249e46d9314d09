/*
 * Handles archives that are one compressed stream by decoding them into a scratch file, then
 * either treating that file as a tar or as the single item inside. Listing and extraction both
 * start with generateTempFile, which calls the subclass's decompress and reuses an existing
 * scratch file. For a tar, an inner UTarManager does the work, and errors, extracted paths and
 * left-out items are read through it. Otherwise the scratch file is copied to the destination
 * through ArchiveEntryWriter.
 */
#include "archive/core/CompressedFileArchive.h"
#include "platform/foundation/Ascii.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/IActionProgress.h"
#include "archive/core/ArchiveEntryWriter.h"
#include "archive/core/UTarManager.h"
#include "archive/core/ZipEntry.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"

namespace {

constexpr const char* kLogClass = "CompressedFileArchive";

// Bytes available to an unprivileged process: 1000 free blocks of 4096 bytes give 4096000. A
// failed query gives UINT64_MAX, meaning no known limit. The product is formed in 128 bits so that
// it is capped instead of wrapping round.
uint64_t freeSpace(const std::string& folder) {
    struct statvfs vfs {};
    if (::statvfs(folder.c_str(), &vfs) != 0) return UINT64_MAX;
    unsigned __int128 room = static_cast<unsigned __int128>(vfs.f_bavail) * vfs.f_frsize;
    return room > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(room);
}

// `size` is written only when the path is a regular file; on failure it keeps the caller's value.
bool regularFile(const std::string& path, uint64_t* size = nullptr) {
    const auto st = platform::FileStatus::target(path);
    if (!st || !S_ISREG(st->st_mode)) return false;
    if (size) *size = static_cast<uint64_t>(st->st_size);
    return true;
}

}  // namespace

CompressedFileArchive::CompressedFileArchive(std::string filePath, std::shared_ptr<ZipEntry> rootEntry,
                                             std::weak_ptr<IActionProgress> action, std::optional<std::string> password,
                                             uint64_t fileEncoding, std::vector<std::string> tarExtensions)
    : ArchiveBase(std::move(filePath), std::move(rootEntry), std::move(action), std::move(password), fileEncoding),
      tarExtensions_(std::move(tarExtensions)) {}

CompressedFileArchive::~CompressedFileArchive() { removeTempFile(); }

// The name of the decoded file, derived from the archive's own name. With the extensions
// Bz2Manager passes, "photos.tbz2" becomes "photos.tar", while "notes.txt.bz2" just loses its last
// extension and becomes "notes.txt".
std::string CompressedFileArchive::scratchFileName() const {
    std::string name = FileUtil::getFileName(filePath_);
    std::string ext = platform::Ascii::lowered(FileUtil::getFileExtension(name));
    std::string base = FileUtil::getFileNameNoExtension(name);
    if (std::find(tarExtensions_.begin(), tarExtensions_.end(), ext) != tarExtensions_.end()) base += ".tar";
    // A name that cannot stand in a folder ("..", empty) gets a plain one.
    if (!FileUtil::isSafeComponent(base)) base = "archive";
    return base;
}

// Decided by the derived name alone, so it can be asked before anything is decoded; the content is
// not examined.
bool CompressedFileArchive::isTar() const {
    return platform::Ascii::lowered(FileUtil::getFileExtension(scratchFileName())) == "tar";
}

// The inner reader got its delegate when it was built, so a later change has to be forwarded.
void CompressedFileArchive::setActionDelegate(std::weak_ptr<IActionProgress> delegate) {
    ArchiveBase::setActionDelegate(delegate);
    if (tarManager_) tarManager_->setActionDelegate(delegate);
}

void CompressedFileArchive::setFileEncoding(uint64_t encoding) {
    ArchiveBase::setFileEncoding(encoding);
    if (tarManager_) tarManager_->setFileEncoding(encoding);
}

// An error of this class comes first, since a failed decompression means the inner reader did not
// run on that data.
const platform::Error* CompressedFileArchive::archiveError() const {
    if (auto own = ArchiveBase::archiveError()) return own;
    return tarManager_ ? tarManager_->archiveError() : nullptr;
}

const std::vector<std::string>& CompressedFileArchive::extractedPaths() const {
    return tarManager_ && isTar() ? tarManager_->extractedPaths() : ArchiveBase::extractedPaths();
}

const IArchive::LeftOut& CompressedFileArchive::leftOut() const {
    return tarManager_ && isTar() ? tarManager_->leftOut() : ArchiveBase::leftOut();
}

// Clearing both paths makes a second call harmless and forces the next generateTempFile to decode
// again.
void CompressedFileArchive::removeTempFile() {
    if (!tempFolder_.empty()) FileUtil::removeScratch(tempFolder_);
    tempFolder_.clear();
    tempFile_.clear();
}

// Returns true with tempFile_ naming the complete decoded file, or false with an error recorded
// and no new scratch file kept. The file is checked on disk too, so one that has vanished is
// decoded again.
bool CompressedFileArchive::generateTempFile() {
    if (!tempFile_.empty() && regularFile(tempFile_)) return true;
    resetProgress();
    int in = platform::FileDescriptor::openFile(filePath_).release();
    if (in < 0) {
        errorFailedOpenFile();
        return false;
    }
    removeTempFile();
    // The inner reader was built on the scratch path just removed; dropping it makes listing or
    // extraction build one for the new file.
    tarManager_.reset();
    const std::string name = scratchFileName();
    tempFolder_ = tempItemDirectory();
    ArchiveEntryWriter writer(tempFolder_);
    ArchiveEntryWriter::Status st = ArchiveEntryWriter::Status::CreateFailed;
    std::unique_ptr<ArchiveEntryWriter::File> file;
    if (!tempFolder_.empty() && writer.open()) {
        // The decoded size is not known beforehand, so the limit is the explicit one or else the
        // room on the disk. File::write refuses data beyond it.
        uint64_t limit = scratchLimit_ ? *scratchLimit_ : freeSpace(tempFolder_);
        file = writer.createFile(name, 0600, std::nullopt, limit, &st);
    }
    if (!file) {
        ::close(in);
        errorFailedToCreateFile(name);
        removeTempFile();
        return false;
    }
    auto delegate = actionDelegate();
    uint64_t since = 0;
    uint64_t position = 0;
    bool cancelled = false;
    Decoded result = decompress(
        in,
        [&](const char* data, size_t length) {
            if (!file->write(data, length)) return false;
            since += length;
            // Decoded bytes decide how often progress is sent, but the value sent is the position
            // in the compressed file.
            if (since > kProgressStep) {
                if (delegate) delegate->progressUpdateCurrentSize(position);
                since = 0;
            }
            if (isCancelled()) {
                // The sink can only answer false, which Bz2Manager reports as WriteFailed; this
                // flag lets the switch below tell a cancellation from a real write failure.
                cancelled = true;
                return false;
            }
            return true;
        },
        [&](uint64_t at) { position = at; });
    ::close(in);
    auto failed = file->status();
    if (result == Decoded::Ok) {
        failed = file->commit();
        if (failed == ArchiveEntryWriter::Status::Ok) {
            // Set only after a successful commit, so a partial file is not taken for a finished
            // one by the reuse check.
            tempFile_ = file->path();
            return true;
        }
        result = Decoded::WriteFailed;
    }
    file->discard();
    switch (result) {
        case Decoded::NotThisFormat:
            errorFailedOpenFile();
            break;
        case Decoded::Damaged:
            errorArchive();
            break;
        case Decoded::Cancelled:
            errorCancelOpertion();
            break;
        case Decoded::WriteFailed:
        // Ok cannot arrive here, as a failed commit has turned it into WriteFailed above.
        case Decoded::Ok:
            if (cancelled) errorCancelOpertion();
            else if (failed == ArchiveEntryWriter::Status::TooLarge)
                errorNoSpace();  // decompressed past the room there is: a bomb, or a full disk
            else errorFailedToCreateFile(name);
            break;
    }
    PZ_LOG(kLogClass, "generateTempFile", "{}: decompression failed", filePath_);
    removeTempFile();
    return false;
}

// Listing needs the whole stream decoded first, and the scratch file stays for a later extraction.
// A tar gets a fresh inner reader on each call, which fills the shared rootEntry_.
void CompressedFileArchive::listFiles() {
    clearError();
    if (!generateTempFile()) return;
    if (isTar()) {
        tarManager_ = std::make_unique<UTarManager>(tempFile_, rootEntry_, actionDelegate(), password_, fileEncoding_);
        tarManager_->listFiles();
        return;
    }
    ZipEntry::Info info;
    uint64_t size = 0;
    regularFile(filePath_, &size);
    // Compressed size comes from the archive itself, uncompressed size from the decoded file.
    info.compressedSize = size;
    regularFile(tempFile_, &size);
    info.uncompressedSize = size;
    ZipEntry::create(scratchFileName(), info)->addToRootEntry(rootEntry_);
}

void CompressedFileArchive::unArchivePath(const std::string& destination) {
    clearError();
    mutableExtractedPaths().clear();
    if (!generateTempFile()) return;
    if (isTar()) {
        // A reader left from listing is reused; extraction without a prior listing builds one
        // here.
        if (!tarManager_)
            tarManager_ =
                std::make_unique<UTarManager>(tempFile_, rootEntry_, actionDelegate(), password_, fileEncoding_);
        // The inner reader keeps its own copy of this setting, so it is passed on before each
        // extraction.
        tarManager_->setIsArchiveFileTime(isArchiveFileTime_);
        tarManager_->unArchivePath(destination);
        return;
    }
    unArchiveNoTarFormat(destination);
}

void CompressedFileArchive::unArchivePath(const std::shared_ptr<ZipEntry>& entry, const std::string& destination) {
    // No entry, or the root, means the whole archive.
    if (!entry || entry->isRootEntry()) {
        unArchivePath(destination);
        return;
    }
    clearError();
    mutableExtractedPaths().clear();
    if (!generateTempFile()) return;
    if (isTar()) {
        if (!tarManager_)
            tarManager_ =
                std::make_unique<UTarManager>(tempFile_, rootEntry_, actionDelegate(), password_, fileEncoding_);
        tarManager_->setIsArchiveFileTime(isArchiveFileTime_);
        tarManager_->unArchivePath(entry, destination);
        return;
    }
    // The archive holds a single item here, so the given entry needs no lookup.
    unArchiveNoTarFormat(destination);
}

// Copies the scratch file instead of moving it, so it remains available for another extraction.
void CompressedFileArchive::unArchiveNoTarFormat(const std::string& destination) {
    resetProgress();
    ArchiveEntryWriter writer(destination);
    const std::string scratchName = scratchFileName();
    if (!writer.open()) {
        errorFailedToCreateFile(scratchName);
        return;
    }
    // Only the last component is kept, because the writer takes names relative to its destination.
    std::string target = FileUtil::getFileName(FileUtil::getCreateFileName(
        destination, FileUtil::getFileNameNoExtension(scratchName), FileUtil::getFileExtension(scratchName)));
    uint64_t size = 0;
    int in = platform::FileDescriptor::openFile(tempFile_).release();
    if (target.empty() || in < 0 || !regularFile(tempFile_, &size)) {
        if (in >= 0) ::close(in);
        errorFailedToCreateFile(scratchName);
        return;
    }
    if (!writer.hasFreeSpace(size)) {
        ::close(in);
        errorNoSpace();
        return;
    }
    ArchiveEntryWriter::Status st;
    // Mode 0 stands for no stored permissions, and `size` caps what the file may hold.
    auto file = writer.createFile(target, 0, std::nullopt, size, &st);
    if (!file) {
        ::close(in);
        errorFromWriter(st, target);
        return;
    }
    // The record says what stopped it; the file is the last entry either way.
    (void)writeEntryData(
        [in](void* buffer, size_t length) -> ssize_t {
            ssize_t n;
            // A read interrupted by a signal before any data arrived is repeated instead of being
            // reported as a failure.
            do n = ::read(in, buffer, length);
            while (n < 0 && errno == EINTR);
            return n;
        },
        *file, size, true, target);
    ::close(in);
    writer.finish();
    mutableExtractedPaths() = writer.writtenPaths();
}
