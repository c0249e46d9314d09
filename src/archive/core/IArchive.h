// IArchive.h — what the archive screens hold a reader by: list an archive into its entry tree,
// extract all of it or chosen entries, and tell about passwords and errors.
//
// Calling order (one operation at a time, on the screen's worker thread): create the reader, set a
// password when the user gave one, listFiles(), read archiveError(); before extracting ask
// isEncrypted() (then a password first), then unArchivePath() for the whole archive or
// unArchivePaths() for the chosen entries. setFileEncoding() followed by clearing the root and listFiles() lists again
// in another character set.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"

class IActionProgress;
class ZipEntry;

class IArchive {
public:
    virtual ~IArchive() = default;

    // An empty password means none.
    virtual void setPassword(const std::string& password) = 0;
    // Fills the root entry with the archive's contents; archiveError() tells what stopped it.
    virtual void listFiles() = 0;
    // Extracts everything into `destination`.
    virtual void unArchivePath(const std::string& destination) = 0;
    // Extracts `entry` (a folder with all below it) into `destination`, named relative to the
    // entry's own folder; a null entry extracts everything.
    virtual void unArchivePath(const std::shared_ptr<ZipEntry>& entry, const std::string& destination) = 0;
    // Extracts each of `entries` as unArchivePath(entry, destination) does, as one operation: a
    // reader that can opens the archive once for all of them, and archiveError() tells the first
    // failure of any. Stops at a cancel.
    virtual void unArchivePaths(const std::vector<std::shared_ptr<ZipEntry>>& entries,
                                const std::string& destination) = 0;
    // Whether any entry needs a password. Reads the directory only.
    virtual bool isEncrypted() = 0;
    // The character set the user chose for the names (an encoding value); EncodingUtil's invalid
    // value for "Automatic".
    virtual void setFileEncoding(uint64_t encoding) = 0;
    // The last failure (domain "ArchiveErrorDomain"), or null after a run without one. Valid until
    // the next operation.
    virtual const platform::Error* archiveError() const = 0;
    // True when the names themselves are enciphered and a password is needed to list.
    virtual bool isEncryptedFileName() const = 0;
    // True when listing decompresses the whole file (progress then goes by the archive's size).
    virtual bool isProgressListFiles() const = 0;
    // Whether extracted files and links get their entry's date (folders always do).
    virtual void setIsArchiveFileTime(bool value) = 0;
    // The receiver of progress; not owned.
    virtual void setActionDelegate(std::weak_ptr<IActionProgress> delegate) { (void)delegate; }
    // Full paths of the items the last extraction wrote, in order: only these may be moved or
    // opened afterwards.
    virtual const std::vector<std::string>& extractedPaths() const = 0;

    // The entries the last extraction was to write and did not: a name that would leave the
    // destination or holds a zero byte, an item that could not be made, damaged data, and what a
    // failure that stopped the extraction left unread. Named as the listing names them (the first
    // kNamed of them) and counted. A cancel leaves out nothing.
    struct LeftOut {
        static constexpr size_t kNamed = 10;
        std::vector<std::string> names;
        uint64_t count = 0;
        // archiveError() only says that one of these entries could not be made or was refused:
        // the names say as much.
        bool errorOnlyNamesOne = false;
    };
    virtual const LeftOut& leftOut() const = 0;
};
