// U7ZArchive.h — the reader of 7z archives ("7z"), over the 7z driver (LV_LZMAUtil). Lists the
// archive into the entry tree and extracts all of it or chosen subtrees through the one safe writer.
// Names arrive as UTF-8 (there is nothing to detect). Packed sizes and CRCs are not exposed (0).
//
// Failures are reported: a listing or extraction the driver cannot complete gives code 4, an item
// that cannot be written code 5 (the partial item removed), cancel 100.
//
// One operation at a time, on the caller's worker thread; each opens and closes the archive.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "archive/core/ArchiveBase.h"
#include "archive/core/LV_LZMAUtil.h"

class U7ZArchive : public ArchiveBase {
public:
    U7ZArchive(std::string filePath, std::shared_ptr<ZipEntry> rootEntry, std::weak_ptr<IActionProgress> action,
               std::optional<std::string> password, uint64_t fileEncoding = kNoFileEncoding);

    void listFiles() override;
    void unArchivePath(const std::string& destination) override;
    void unArchivePath(const std::shared_ptr<ZipEntry>& entry, const std::string& destination) override;

private:
    // The listing callback: one entry into the tree.
    int listed(const LV_LZMAUtil::ListRecord& record);
    // The extraction callback: progress, and the cancelled flag as the answer.
    int progressed(const LV_LZMAUtil::ProgressRecord& record);
    // Runs the driver into `destination` (all, or `items`) and records its result.
    void extract(const std::string& destination, const std::map<std::string, std::string>* items,
                 const std::string& topFolder, std::optional<platform::Date> topDate);
};
