// AtomicFile.h — writes a whole file so that its final name holds either the old contents or the
// new ones, never a part, also across a crash. Thread-safe for distinct objects; one object is used
// by one thread.
//
// The one guarantee, for every writer in the tree: the bytes go to a temporary file with a name of
// its own in the same folder (".<name>.<random>.tmp", created exclusively, never through a link),
// are flushed to disk, renamed over the final name, and the folder is flushed so that the rename
// survives a crash too. Two writers of the same file never share a temporary file; the last commit
// wins. A writer holds a lock on its temporary file for as long as it writes, so one that nobody
// holds is known to be left over, whichever process made it. In the program's own folders (the
// settings, caches and records) a temporary file left by a killed process is recognised by its
// name (isTemporaryName) and removed by removeStaleTemporaries(). Among the user's files
// (Documents) a name proves nothing, as any name may be a user's: there each temporary file is
// recorded before it exists (StagingRecord), and removeRecordedTemporaries() takes only those; a
// file whose record cannot be written is not written there (open fails with the record's error).
//
//     platform::Error error;
//     if (!platform::AtomicFile::write(path, json, &error)) PZ_LOG_ERROR(kLogClass, __func__, ...);
//
//     platform::AtomicFile file(path);               // streaming, or creating only once
//     bool ok = file.open(&error) && file.write(header, &error) && file.commitIfAbsent(&error);
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/StagingRecord.h"

namespace platform {

class AtomicFile {
public:
    // What a commit promises. Durable: the guarantee above, across a crash and a power cut. Cache:
    // for files made again whenever they are missing (the thumbnail cache), the two flushes are
    // skipped; readers still never see a part of a file while the system runs, but after a power
    // cut the name may hold an empty file, which such readers take as missing. Copy: for copies of
    // files that exist elsewhere, which must never destroy what they replace: a new name is not
    // flushed (it appears only complete; a power cut may leave it empty or absent, never holding a
    // part of another file), while replacing an existing file flushes the new data once
    // (fdatasync) before the rename, so that the name holds the old file or the whole new one.
    enum class Durability { Durable, Cache, Copy };

    // `path`'s folder must exist. `mode` is the new file's permission bits (the umask applies).
    explicit AtomicFile(std::filesystem::path path, mode_t mode = 0644, Durability durability = Durability::Durable);
    // Removes the temporary file when nothing was committed.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file. Among the user's files, false with the record's error (ENOSPC,
    // EROFS, EPERM, naming the records' folder) when the temporary file cannot be recorded.
    [[nodiscard]] bool open(Error* error = nullptr);
    // The temporary file's descriptor while open (for writers that stream through a library), open
    // for reading too (the zip writer reads back the end record it completes).
    const FileDescriptor& descriptor() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& temporaryPath() const { return temp_; }

    [[nodiscard]] bool write(const void* data, size_t size, Error* error = nullptr);
    [[nodiscard]] bool write(std::string_view bytes, Error* error = nullptr) {
        return write(bytes.data(), bytes.size(), error);
    }
    // Copies everything `source` has left to read.
    [[nodiscard]] bool writeFrom(const FileDescriptor& source, Error* error = nullptr);

    // Flushes the file, renames it over the final name and flushes the folder. On failure the final
    // name keeps what it had and the temporary file is removed.
    [[nodiscard]] bool commit(Error* error = nullptr);
    // The same, but only when the final name does not exist yet (it is linked into place, never
    // replaced): of several first writers exactly one wins, the others fail with code EEXIST.
    [[nodiscard]] bool commitIfAbsent(Error* error = nullptr);
    // Drops what was written; the final name is left alone.
    void abandon();

    // One call: writes `bytes` as the whole new contents of `path`.
    [[nodiscard]] static bool write(const std::filesystem::path& path, std::string_view bytes, Error* error = nullptr,
                                    mode_t mode = 0644, Durability durability = Durability::Durable);
    [[nodiscard]] static bool write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                                    Error* error = nullptr, mode_t mode = 0644,
                                    Durability durability = Durability::Durable);
    // Writes `bytes` as a new file under the first free name of `nameFor(1)`, `nameFor(2)`, ...
    // (at most `attempts` names, all in one folder): the file appears complete under a name no one
    // else had, never replacing anything. None when every name is taken or writing fails.
    [[nodiscard]] static std::optional<std::filesystem::path> writeNew(
        const std::function<std::filesystem::path(int n)>& nameFor, std::string_view bytes, int attempts = 10000,
        Error* error = nullptr, mode_t mode = 0644);
    // The same, the contents written by `fill` (in as many steps as it likes: a large copy streamed
    // a block at a time, stopping when its job is cancelled); when `fill` answers false (setting the
    // error) nothing is kept. The new name is flushed as `durability` says.
    [[nodiscard]] static std::optional<std::filesystem::path> writeNewWith(
        const std::function<std::filesystem::path(int n)>& nameFor,
        const std::function<bool(AtomicFile& file, Error* error)>& fill, Durability durability, Error* error = nullptr,
        mode_t mode = 0644, int attempts = 10000);
    // Whether a file name is one of the temporary names made here.
    static bool isTemporaryName(std::string_view name);
    // Removes from `folder`, one of the program's own, the temporary files that no writer holds any
    // more: what writes killed before their commit left. Never a link or anything but a regular
    // file. How many went.
    static size_t removeStaleTemporaries(const std::filesystem::path& folder);
    // Removes, among the user's files, the temporary files that writes killed before their commit
    // left there, as recorded when each was made; one its writer still holds stays. How many went.
    static size_t removeRecordedTemporaries();
    // fsync(2) of a folder, so that the names made or removed in it last across a crash.
    [[nodiscard]] static bool syncDirectory(const std::filesystem::path& folder, Error* error = nullptr);

private:
    // Flushes (as the durability asks, `replace` for a commit that may replace a file) and closes
    // the temporary file; the first step of every commit.
    [[nodiscard]] bool flush(bool replace, Error* error);
    [[nodiscard]] bool finish(bool replace, Error* error);
    // Drops the temporary file from the records of those being written.
    void forget();

    const std::filesystem::path path_;
    const mode_t mode_;
    const Durability durability_;
    std::filesystem::path temp_;
    std::optional<std::pair<dev_t, ino_t>> id_;
    std::optional<StagingRecord> record_;  // a temporary file among the user's files
    FileDescriptor fd_;
    bool failed_ = false;
};

}  // namespace platform
