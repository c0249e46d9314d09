#include "archive/core/LibArchiveReader.h"

#include "archive/core/Utf8CtypeScope.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

LibArchiveReader::~LibArchiveReader() { close(); }

bool LibArchiveReader::open(const std::string& path, Format format, const std::string& passphrase) {
    close();
    own_ = platform::FileDescriptor::openFile(path);
    if (!own_) return false;
    if (start(own_.get(), format, passphrase)) return true;
    close();
    return false;
}

bool LibArchiveReader::open(int fd, Format format, const std::string& passphrase) {
    close();
    return start(fd, format, passphrase);
}

bool LibArchiveReader::open(const std::vector<std::string>& volumes, Format format, const std::string& passphrase) {
    if (volumes.size() == 1) return open(volumes.front(), format, passphrase);
    close();
    // libarchive opens the volumes by their names as it comes to each: a pipe among them would
    // hold it there.
    for (const std::string& v : volumes)
        if (!platform::FileDescriptor::opensAsFile(v)) return false;
    if (volumes.empty() || !configure(format, passphrase)) return false;
    Utf8CtypeScope ctype;
    std::vector<const char*> names;
    for (const std::string& v : volumes) names.push_back(v.c_str());
    names.push_back(nullptr);
    if (archive_read_open_filenames(a_, names.data(), 65536) != ARCHIVE_OK) {
        close();
        return false;
    }
    return true;
}

bool LibArchiveReader::start(int fd, Format format, const std::string& passphrase) {
    if (::lseek(fd, 0, SEEK_SET) != 0 || !configure(format, passphrase)) return false;
    Utf8CtypeScope ctype;
    if (archive_read_open_fd(a_, fd, 65536) != ARCHIVE_OK) {
        archive_read_free(a_);
        a_ = nullptr;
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
            archive_read_support_filter_all(a_);
            archive_read_support_format_all(a_);
            break;
    }
    if (!passphrase.empty()) archive_read_add_passphrase(a_, passphrase.c_str());
    return true;
}

bool LibArchiveReader::isRar5() const { return a_ && archive_format(a_) == ARCHIVE_FORMAT_RAR_V5; }

LibArchiveReader::Next LibArchiveReader::next(Entry* entry) {
    if (!a_) return Next::Failed;
    Utf8CtypeScope ctype;
    dataFailed_ = false;
    struct archive_entry* e = nullptr;
    int r = archive_read_next_header(a_, &e);
    if (r == ARCHIVE_EOF) return Next::End;
    if (r < ARCHIVE_WARN || !e) {
        headersEncrypted_ = (e && archive_entry_is_metadata_encrypted(e)) || archive_read_has_encrypted_entries(a_) > 0;
        return Next::Failed;
    }
    Entry out;
    const char* name = archive_entry_pathname(e);
    out.rawName = name ? name : "";
    out.sizeKnown = archive_entry_size_is_set(e) != 0;
    out.size = out.sizeKnown && archive_entry_size(e) > 0 ? static_cast<uint64_t>(archive_entry_size(e)) : 0;
    out.mode = archive_entry_mode(e);
    out.isFolder = archive_entry_filetype(e) == AE_IFDIR;
    out.isLink = archive_entry_filetype(e) == AE_IFLNK;
    if (out.isLink)
        if (const char* t = archive_entry_symlink(e)) out.linkTarget = t;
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
        dataFailed_ = true;
        return -1;
    }
    return static_cast<ssize_t>(n);
}

void LibArchiveReader::close() {
    if (a_) {
        Utf8CtypeScope ctype;
        archive_read_free(a_);
        a_ = nullptr;
    }
    own_.reset();
}

std::string LibArchiveReader::errorString() const {
    if (!a_) return {};
    const char* s = archive_error_string(a_);
    return s ? s : "";
}
