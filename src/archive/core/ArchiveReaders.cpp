/*
 * Maps an archive path to a newly built reader for its format. USupportFile is asked about one
 * family after another, and the first match receives the caller's path, entry tree, progress
 * delegate, password and encoding. The function itself opens nothing, so damaged content shows up
 * only once the reader is used.
 */
#include "archive/core/ArchiveReaders.h"

#include "Common/Utils/resources/USupportFile.h"
#include "archive/core/Bz2Manager.h"
#include "archive/core/U7ZArchive.h"
#include "archive/core/UGZipArchive.h"
#include "archive/core/URarArchive.h"
#include "archive/core/UTarManager.h"
#include "archive/core/UZipArchive.h"

std::shared_ptr<ArchiveBase> ArchiveReaders::readerFor(const std::string& filePath, std::shared_ptr<ZipEntry> rootEntry,
                                                       std::weak_ptr<IActionProgress> action,
                                                       std::optional<std::string> password, uint64_t fileEncoding) {
    // The first test that accepts the path wins, so the order counts if a path satisfies two of
    // them.
    if (USupportFile::isZip(filePath))
        return std::make_shared<UZipArchive>(filePath, rootEntry, action, password, fileEncoding);
    if (USupportFile::isRar(filePath))
        return std::make_shared<URarArchive>(filePath, rootEntry, action, password, fileEncoding);
    if (USupportFile::isGZ(filePath))
        return std::make_shared<UGZipArchive>(filePath, rootEntry, action, password, fileEncoding);
    if (USupportFile::isTar(filePath))
        return std::make_shared<UTarManager>(filePath, rootEntry, action, password, fileEncoding);
    if (USupportFile::isBZ2(filePath))
        return std::make_shared<Bz2Manager>(filePath, rootEntry, action, password, fileEncoding);
    if (USupportFile::is7Z(filePath))
        return std::make_shared<U7ZArchive>(filePath, rootEntry, action, password, fileEncoding);
    // Null is an ordinary answer for an unsupported path; callers must test the pointer.
    return nullptr;
}
