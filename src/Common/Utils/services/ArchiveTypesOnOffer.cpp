/*
 * Chooses between USupportFile's two archive tables by the current configuration, then tests
 * extensions against the chosen one.
 */
#include "Common/Utils/services/ArchiveTypesOnOffer.h"

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/services/GlobalConfig.h"
#include "platform/foundation/Ascii.h"

const USupportFile::Table& ArchiveTypesOnOffer::archiveExtension() {
    auto config = GlobalConfig::shared();
    // A null configuration counts as off, leaving only the default archives.
    return USupportFile::archiveExtension(config && config->isExtractAllSupportedArchive());
}

bool ArchiveTypesOnOffer::isArchive(const std::string& path) {
    // Lowered here because the tables are lower case; the extension form below leaves that to its
    // caller.
    return archiveExtension().count(platform::Ascii::lowered(FileUtil::getFileExtension(path))) != 0;
}

bool ArchiveTypesOnOffer::isArchiveWithExteinsion(const std::string& extension) {
    return archiveExtension().count(extension) != 0;
}
