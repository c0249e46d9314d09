// ArchiveTypesOnOffer.h — the archive extensions this product offers to open and extract: zip and
// rar, and the other kinds (gzip, tar, bz2, 7z) when the configuration's switch turns them on. The
// switch is asked on every call, so a change of configuration shows at once; off when no
// configuration is registered. Thread-safe.
#pragma once
#include <string>

#include "Common/Utils/resources/USupportFile.h"

class ArchiveTypesOnOffer {
public:
    ArchiveTypesOnOffer() = delete;

    // USupportFile::archiveExtension with the product's switch.
    static const USupportFile::Table& archiveExtension();
    // Whether the path's extension (lower-cased) is one of them.
    static bool isArchive(const std::string& path);
    // Whether the extension, looked up exactly, is one of them.
    static bool isArchiveWithExteinsion(const std::string& extension);
};
