// Bz2Manager.h — the reader of bzip2 files ("bz", "bz2", "tbz", "tbz2"), with libbz2; see
// CompressedFileArchive for what it shares with the gzip reader. Concatenated streams are read as
// one; bytes after the last stream that are not bzip2 are ignored.
#pragma once
#include "archive/core/CompressedFileArchive.h"

class Bz2Manager : public CompressedFileArchive {
public:
    Bz2Manager(std::string filePath, std::shared_ptr<ZipEntry> rootEntry, std::weak_ptr<IActionProgress> action,
               std::optional<std::string> password, uint64_t fileEncoding = kNoFileEncoding);

protected:
    Decoded decompress(int in, const std::function<bool(const char*, size_t)>& sink,
                       const std::function<void(uint64_t)>& position) override;
};
