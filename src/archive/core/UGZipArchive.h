// UGZipArchive.h — the reader of gzip files ("gz", "tgz", "gzip"), with zlib; see
// CompressedFileArchive for what it shares with the bzip2 reader. Concatenated members are read as
// one stream.
#pragma once
#include "archive/core/CompressedFileArchive.h"

class UGZipArchive : public CompressedFileArchive {
public:
    UGZipArchive(std::string filePath, std::shared_ptr<ZipEntry> rootEntry, std::weak_ptr<IActionProgress> action,
                 std::optional<std::string> password, uint64_t fileEncoding = kNoFileEncoding);

protected:
    Decoded decompress(int in, const std::function<bool(const char*, size_t)>& sink,
                       const std::function<void(uint64_t)>& position) override;
};
