/*
 * Feeds archive files to libarchive through callbacks and turns its headers and data into plain
 * entries and bytes. Opening runs through start(), which makes one Source per volume, has
 * configure() create the libarchive handle, registers the callbacks and only then opens. The
 * handle keeps raw pointers to the sources, and these use descriptors held in own_ or by the
 * caller, so close() releases them in that order. next() and read() work on the current entry and
 * share a flag that marks its data as failed.
 */
#include "archive/core/LibArchiveReader.h"

#include "archive/core/Utf8CtypeScope.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/foundation/Thread.h"

// Kept behind a unique_ptr because libarchive holds its address: the pointer must stay valid while
// the vector of sources grows.
struct LibArchiveReader::Source {
    static constexpr size_t kBlock = 65536;
    int fd = -1;
    bool seekable = false;
    std::vector<char> buffer = std::vector<char>(kBlock);
};

namespace {

bool jobCancelled() { return platform::Thread::current()->isCancelled(); }

// Hands libarchive a pointer into the source's own buffer, which the next read of that source
// overwrites. An answer of 0 means the end of this volume, after which libarchive goes on to the
// next one, if there is one.
la_ssize_t readSource(struct archive* a, void* data, const void** buffer) {
    auto* s = static_cast<LibArchiveReader::Source*>(data);
    if (jobCancelled()) {
        archive_set_error(a, ECANCELED, "cancelled");
        return -1;
    }
    for (;;) {
        const ssize_t n = ::read(s->fd, s->buffer.data(), s->buffer.size());
        // A signal that interrupts the read is not a failure; the same read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) archive_set_error(a, errno, "read failed");
        *buffer = s->buffer.data();
        return n;
    }
}

// Skips by whole blocks with lseek; 0 lets libarchive read its way instead (a cancel then stops
// that read).
la_int64_t skipSource(struct archive*, void* data, la_int64_t request) {
    auto* s = static_cast<LibArchiveReader::Source*>(data);
    if (!s->seekable || jobCancelled()) return 0;
    // Rounds down to whole blocks: a request of 200000 skips 3 * 65536 = 196608 bytes, and
    // libarchive reads the other 3392 itself. A request below 65536 gives 0.
    const la_int64_t skip = request / static_cast<la_int64_t>(LibArchiveReader::Source::kBlock) *
                            static_cast<la_int64_t>(LibArchiveReader::Source::kBlock);
    if (skip <= 0 || ::lseek(s->fd, skip, SEEK_CUR) < 0) return 0;
    return skip;
}

// Answers the new offset from the start of this volume, not of the whole set.
la_int64_t seekSource(struct archive* a, void* data, la_int64_t offset, int whence) {
    auto* s = static_cast<LibArchiveReader::Source*>(data);
    const off_t at = ::lseek(s->fd, offset, whence);
    if (at < 0) {
        archive_set_error(a, errno, "seek failed");
        return ARCHIVE_FATAL;
    }
    return at;
}

// The next volume is read from its start.
int switchSource(struct archive*, void*, void* next) {
    auto* s = static_cast<LibArchiveReader::Source*>(next);
    return s && ::lseek(s->fd, 0, SEEK_SET) == 0 ? ARCHIVE_OK : ARCHIVE_FATAL;
}

// Closes nothing: the descriptors belong to own_ or to the caller.
int closeSource(struct archive*, void*) { return ARCHIVE_OK; }

}  // namespace

LibArchiveReader::LibArchiveReader() = default;
LibArchiveReader::~LibArchiveReader() { close(); }

bool LibArchiveReader::open(const std::string& path, Format format, const std::string& passphrase) {
    return open(std::vector<std::string>{path}, format, passphrase);
}

// The descriptor is not put in own_, so close() leaves it open for the caller.
bool LibArchiveReader::open(int fd, Format format, const std::string& passphrase) {
    close();
    return start({fd}, format, passphrase);
}

bool LibArchiveReader::open(const std::vector<std::string>& volumes, Format format, const std::string& passphrase) {
    close();
    if (volumes.empty()) return false;
    // Each volume opened as a file: a pipe among them would hold the walk there.
    std::vector<int> fds;
    for (const std::string& v : volumes) {
        // Stored before it is tested, so that close() also drops the volumes opened earlier when
        // this one fails.
        own_.push_back(platform::FileDescriptor::openFile(v));
        if (!own_.back()) {
            close();
            return false;
        }
        fds.push_back(own_.back().get());
    }
    if (start(fds, format, passphrase)) return true;
    // A failed start() does not touch own_; this closes the descriptors opened above.
    close();
    return false;
}

bool LibArchiveReader::start(const std::vector<int>& fds, Format format, const std::string& passphrase) {
    for (int fd : fds) {
        auto source = std::make_unique<Source>();
        source->fd = fd;
        struct stat st {};
        source->seekable = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);  // raw stat: the descriptor's own kind
        sources_.push_back(std::move(source));
    }
    // Rewinds the first volume only; the later ones are rewound when libarchive switches to them.
    // A first descriptor that cannot seek, such as a pipe, is refused here.
    if (fds.empty() || ::lseek(fds.front(), 0, SEEK_SET) != 0 || !configure(format, passphrase)) return false;
    Utf8CtypeScope ctype;
    bool ok = archive_read_set_read_callback(a_, readSource) == ARCHIVE_OK &&
              archive_read_set_skip_callback(a_, skipSource) == ARCHIVE_OK &&
              archive_read_set_close_callback(a_, closeSource) == ARCHIVE_OK &&
              archive_read_set_switch_callback(a_, switchSource) == ARCHIVE_OK &&
              archive_read_set_callback_data(a_, sources_.front().get()) == ARCHIVE_OK;
    // Registered for a regular file only, since libarchive takes the callback as a promise that
    // seeking works. The 7z and seekable zip readers need it to reach the directory near the end
    // of the file.
    if (ok && sources_.front()->seekable) ok = archive_read_set_seek_callback(a_, seekSource) == ARCHIVE_OK;
    // Starts at 1 because the first source was set above: of three volumes, 1 and 2 are appended
    // here.
    for (size_t i = 1; ok && i < sources_.size(); ++i)
        ok = archive_read_append_callback_data(a_, sources_[i].get()) == ARCHIVE_OK;
    if (!ok || archive_read_open1(a_) != ARCHIVE_OK) {
        // The error text goes with the handle, so errorString() is empty after this failure.
        archive_read_free(a_);
        a_ = nullptr;
        sources_.clear();
        return false;
    }
    return true;
}

bool LibArchiveReader::configure(Format format, const std::string& passphrase) {
    Utf8CtypeScope ctype;
    headersEncrypted_ = false;
    a_ = archive_read_new();
    if (!a_) return false;
    switch (format) {
        case Format::Zip:
            archive_read_support_format_zip_seekable(a_);
            break;
        case Format::Rar:
            // Only the format's own readers: a file that is not a rar archive is refused, not read
            // as something else.
            archive_read_support_format_rar(a_);
            archive_read_support_format_rar5(a_);
            break;
        case Format::SevenZip:
            archive_read_support_format_7zip(a_);
            break;
        case Format::All:
            // The one case that also turns on the compression filters, so a compressed tar can be
            // read; the other formats are looked for in the bare file.
            archive_read_support_filter_all(a_);
            archive_read_support_format_all(a_);
            break;
    }
    // libarchive rejects an empty passphrase, so none is added.
    if (!passphrase.empty()) archive_read_add_passphrase(a_, passphrase.c_str());
    return true;
}

bool LibArchiveReader::isRar5() const { return a_ && archive_format(a_) == ARCHIVE_FORMAT_RAR_V5; }

LibArchiveReader::Next LibArchiveReader::next(Entry* entry) {
    if (!a_) return Next::Failed;
    Utf8CtypeScope ctype;
    // A failure in one entry's data does not carry over to the next entry.
    dataFailed_ = false;
    struct archive_entry* e = nullptr;
    int r = archive_read_next_header(a_, &e);
    if (r == ARCHIVE_EOF) return Next::End;
    // libarchive's codes fall as they get worse, so this catches failed and fatal results and lets
    // a warning through.
    if (r < ARCHIVE_WARN || !e) {
        // The call may also answer with negative codes for "not known" or "not supported"; only a
        // positive count means enciphered entries.
        headersEncrypted_ = (e && archive_entry_is_metadata_encrypted(e)) || archive_read_has_encrypted_entries(a_) > 0;
        return Next::Failed;
    }
    // Filled apart and moved out at the end, so the caller's entry is unchanged after End or
    // Failed and keeps nothing of the previous entry after success.
    Entry out;
    const char* name = archive_entry_pathname(e);
    out.rawName = name ? name : "";
    out.sizeKnown = archive_entry_size_is_set(e) != 0;
    // A size that is not set, or is negative, becomes 0; sizeKnown tells an unset size from a real
    // 0.
    out.size = out.sizeKnown && archive_entry_size(e) > 0 ? static_cast<uint64_t>(archive_entry_size(e)) : 0;
    out.mode = archive_entry_mode(e);
    out.isFolder = archive_entry_filetype(e) == AE_IFDIR;
    out.isLink = archive_entry_filetype(e) == AE_IFLNK;
    if (out.isLink)
        if (const char* t = archive_entry_symlink(e)) out.linkTarget = t;
    // Joins seconds and nanoseconds: 10 s and 500000000 ns give 10.5. Without a stored time the
    // date stays empty.
    if (archive_entry_mtime_is_set(e))
        out.date = platform::Date(static_cast<double>(archive_entry_mtime(e)) + archive_entry_mtime_nsec(e) / 1e9);
    out.encrypted = archive_entry_is_encrypted(e) != 0;
    *entry = std::move(out);
    return Next::Entry;
}

ssize_t LibArchiveReader::read(void* buffer, size_t length) {
    if (!a_ || dataFailed_) return -1;
    Utf8CtypeScope ctype;
    la_ssize_t n = archive_read_data(a_, buffer, length);
    // Checksum and authentication-code mismatches come as warnings: for data they mean damage.
    if (n < 0) {
        // Remembered so that further reads of this entry keep failing until next() moves on.
        dataFailed_ = true;
        return -1;
    }
    return static_cast<ssize_t>(n);
}

// Frees the handle first, while the sources and descriptors its callbacks use still exist. A
// repeated call finds nothing left to release, so each open() can start with it.
void LibArchiveReader::close() {
    if (a_) {
        Utf8CtypeScope ctype;
        archive_read_free(a_);
        a_ = nullptr;
    }
    sources_.clear();
    own_.clear();
}

std::string LibArchiveReader::errorString() const {
    if (!a_) return {};
    const char* s = archive_error_string(a_);
    return s ? s : "";
}
