// CompressedFileArchive.h — what the gzip and bzip2 readers share: the whole compressed file is
// first decompressed into a scratch file (in its own folder below the readers' scratch root); a
// scratch file that is a tar archive is handed to an inner tar reader for listing and extraction,
// any other is the archive's one entry, which extraction copies out under a free name.
//
// Decompression is checked: input that is not of the reader's format gives code 1, a damaged or
// cut stream code 4, and the scratch file never outgrows the free space of its file system (a
// decompression bomb stops there with code 5); the scratch file is removed after any failure.
// Listing then extracting decompresses once; the scratch folder goes with the reader.
//
// One operation at a time, on the caller's worker thread.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/core/ArchiveBase.h"

class UTarManager;

class CompressedFileArchive : public ArchiveBase {
public:
    ~CompressedFileArchive() override;

    bool isProgressListFiles() const override { return true; }
    void listFiles() override;
    void unArchivePath(const std::string& destination) override;
    void unArchivePath(const std::shared_ptr<ZipEntry>& entry, const std::string& destination) override;
    void setActionDelegate(std::weak_ptr<IActionProgress> delegate) override;
    void setFileEncoding(uint64_t encoding) override;
    // The reader's own error, else the inner tar reader's.
    const platform::Error* archiveError() const override;
    const std::vector<std::string>& extractedPaths() const override;
    const LeftOut& leftOut() const override;

    // The scratch file's path ("" before decompression).
    const std::string& tempFile() const { return tempFile_; }
    // The scratch file's name: the archive's name without its extension, plus ".tar" for the
    // reader's tar extensions ("x.tgz" -> "x.tar", "notes.txt.gz" -> "notes.txt").
    std::string scratchFileName() const;
    // Whether the scratch file is a tar archive (its extension, lower-cased, is "tar").
    bool isTar() const;
    // The most the scratch file may hold; by default the free space of its file system.
    void setScratchLimit(uint64_t bytes) { scratchLimit_ = bytes; }

protected:
    CompressedFileArchive(std::string filePath, std::shared_ptr<ZipEntry> rootEntry,
                          std::weak_ptr<IActionProgress> action, std::optional<std::string> password,
                          uint64_t fileEncoding, std::vector<std::string> tarExtensions);

    enum class Decoded { Ok, NotThisFormat, Damaged, WriteFailed, Cancelled };
    // Decompresses the open compressed file `in` into `sink` (false from it: stop, the writer
    // failed). Reports the position in the compressed file through `position` as it goes.
    virtual Decoded decompress(int in, const std::function<bool(const char*, size_t)>& sink,
                               const std::function<void(uint64_t)>& position) = 0;

private:
    // Decompresses into the scratch file unless that was done; false (error set) when it fails.
    [[nodiscard]] bool generateTempFile();
    void removeTempFile();
    // Copies the scratch file into `destination` under a free name.
    void unArchiveNoTarFormat(const std::string& destination);

    std::vector<std::string> tarExtensions_;
    std::string tempFolder_;
    std::string tempFile_;
    std::unique_ptr<UTarManager> tarManager_;
    std::optional<uint64_t> scratchLimit_;
};
