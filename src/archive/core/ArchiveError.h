// ArchiveError.h — the error records of the archive readers: domain "ArchiveErrorDomain" and its
// codes. Thread-safe (constants only).
#pragma once
#include <cstdint>

namespace archive_error {

inline constexpr const char* kDomain = "ArchiveErrorDomain";
// The user-info key of the localized description.
inline constexpr const char* kLocalizedDescriptionKey = "NSLocalizedDescription";

enum Code : int64_t {
    kFailedOpenFile = 1,       // the archive cannot be opened
    kFailedOpenFirstFile = 2,  // no first entry: empty or damaged directory
    kParameter = 3,
    kArchive = 4,             // damaged data, a wrong password, an entry that cannot be read
    kFailedToCreateFile = 5,  // an item cannot be written (also: no room, an entry larger than it says)
    kCancelled = 100,         // the user cancelled; shown to nobody
};

}  // namespace archive_error
