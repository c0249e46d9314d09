// ArchiveReaders.h — the reader for an archive file, chosen by its lower-cased extension: the zip
// family, the rar family, "gz"/"tgz"/"gzip", "tar", "bz"/"bz2"/"tbz"/"tbz2", "7z"; none for
// anything else. Every family has its reader here; which archives the screens offer at all is
// decided before, by ArchiveTypesOnOffer::isArchive and the product switch "extract all archive types".
// Thread-safe (stateless).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "archive/core/ArchiveBase.h"

class ArchiveReaders {
public:
    ArchiveReaders() = delete;

    static std::shared_ptr<ArchiveBase> readerFor(const std::string& filePath, std::shared_ptr<ZipEntry> rootEntry,
                                                  std::weak_ptr<IActionProgress> action,
                                                  std::optional<std::string> password,
                                                  uint64_t fileEncoding = ArchiveBase::kNoFileEncoding);
};
