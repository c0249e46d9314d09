// ArchiveBase.h — the common base of the archive readers: the error records of
// "ArchiveErrorDomain", the ignore rule for system litter, the scratch folders, the detection of
// the character set of entry names, the progress convention, and the extraction of one entry
// through the one safe writer (ArchiveEntryWriter).
//
// A reader is made for one archive file and used from one worker thread at a time; archiveError(),
// extractedPaths() and the tree are read by the screen after an operation ended.
#pragma once
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/core/ArchiveEntryWriter.h"
#include "archive/core/IArchive.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Mutex.h"

class ZipEntry;

class ArchiveBase : public IArchive {
public:
    static constexpr uint64_t kNoFileEncoding = 0xFFFFFFFFu;
    // Progress is reported once more than this many bytes were written since the last report.
    static constexpr uint64_t kProgressStep = 1024000;
    // Raw name bytes gathered for detection stop after this many.
    static constexpr size_t kEncodingDataLimit = 1048576;

    ArchiveBase(std::string filePath, std::shared_ptr<ZipEntry> rootEntry, std::weak_ptr<IActionProgress> action,
                std::optional<std::string> password, uint64_t fileEncoding = kNoFileEncoding);
    ~ArchiveBase() override = default;

    // ---- IArchive (the base versions do nothing, or answer NO) ----
    void setPassword(const std::string& password) override;
    void listFiles() override {}
    void unArchivePath(const std::string& destination) override { (void)destination; }
    void unArchivePath(const std::shared_ptr<ZipEntry>& entry, const std::string& destination) override {
        (void)entry;
        (void)destination;
    }
    // One unArchivePath(entry, destination) after the other; the error kept is the first one, and
    // what each left out is left out of the whole.
    void unArchivePaths(const std::vector<std::shared_ptr<ZipEntry>>& entries, const std::string& destination) override;
    bool isEncrypted() override { return false; }
    void setFileEncoding(uint64_t encoding) override { fileEncoding_ = encoding; }
    const platform::Error* archiveError() const override { return error_ ? &*error_ : nullptr; }
    bool isEncryptedFileName() const override { return isEncryptedFileName_; }
    bool isProgressListFiles() const override { return false; }
    void setIsArchiveFileTime(bool value) override { isArchiveFileTime_ = value; }
    void setActionDelegate(std::weak_ptr<IActionProgress> delegate) override { actionDelegate_ = std::move(delegate); }
    const std::vector<std::string>& extractedPaths() const override { return extractedPaths_; }
    const LeftOut& leftOut() const override { return leftOut_; }

    // ---- State ----
    const std::string& filePath() const { return filePath_; }
    const std::string& password() const { return password_; }
    const std::shared_ptr<ZipEntry>& rootEntry() const { return rootEntry_; }
    const std::string& encodingName() const { return encodingName_; }
    uint64_t encoding() const { return encoding_; }
    uint64_t fileEncoding() const { return fileEncoding_; }
    bool isArchiveFileTime() const { return isArchiveFileTime_; }
    const std::string& correctPwd() const { return correctPwd_; }
    void setCorrectPwd(std::string pwd) { correctPwd_ = std::move(pwd); }
    platform::Date relativeDate() const { return relativeDate_; }

    // ---- The ignore rule: ".DS_Store", "Thumbs.db" (last component) and anything in "__MACOSX/" ----
    // `name` as the reader reads it: its folders separated by "/" (ArchiveEntryWriter).
    static bool isIgnore(const std::string& name);

    // ---- Scratch folders ----
    // tmp/<bundle identifier>.
    static std::string tempRootDirectory();
    // A new folder named by a fresh UUID inside it, created; "" when it cannot be made.
    static std::string tempItemDirectory();

    // ---- Dates ----
    // 1 January 1980, 00:00, in the device's time zone; 1 January 1970, 00:00 GMT.
    static platform::Date dateFor1980();
    static platform::Date dateFor1970();
    // None for 0, else relativeDate plus the seconds.
    std::optional<platform::Date> getDateWithInterval(int64_t seconds) const;
    // DOS date fields (month 0-11, full year) in the device's time zone; none when they name no day.
    static std::optional<platform::Date> dateFromFields(int year, int month0, int day, int hour, int minute,
                                                        int second);

    // ---- Names ----
    // Gathers raw name bytes for detection (up to kEncodingDataLimit and a little).
    void appendDataToEncodingData(const char* bytes, size_t length);
    // Detects the character set of the gathered names; drops the gathered bytes.
    void convertDetectorEncoding();
    // The name bytes as text: the user's encoding, then the detected one, then the detector's own
    // decoding; none when nothing decodes them.
    std::optional<std::string> charToNSString(const char* bytes, size_t length) const;

protected:
    // The epoch of relative time stamps; readers with another epoch override and call it from
    // their constructor.
    virtual void initParameter();
    virtual void detectorEncoding() {}

    // ---- Error setters ----
    void clearError() {
        error_.reset();
        leftOut_.errorOnlyNamesOne = false;
    }
    void errorFailedOpenFile();
    void errorFailedOpenFirstFile();
    void errorParameter();
    void errorArchive();
    // Code 4 with the text of another key, where "Archive issues" would not tell the user why.
    void errorArchive(const std::string& descriptionKey);
    void errorFailedToCreateFile(const std::string& name);
    void errorNoSpace();
    void errorCancelOpertion();
    // The record for a writer status other than Ok (a refused name, a failed write, a size lie).
    void errorFromWriter(ArchiveEntryWriter::Status status, const std::string& name);
    static bool isCancelled();

    // ---- What an extraction leaves out (IArchive::LeftOut) ----
    // Every extraction starts by forgetting the last one's.
    void clearLeftOut() { leftOut_ = {}; }
    // The entry listed as `name` was not written; the error record stays as it is.
    void leaveOut(const std::string& name);
    // An entry whose name the writer refuses: code 5 with its name, and left out.
    void refuseEntry(const std::string& name);
    // While one lives, an error record set (a cancel aside) leaves out the entry being extracted,
    // once.
    class EntryScope {
    public:
        EntryScope(ArchiveBase& reader, const std::string& name);
        ~EntryScope();
        EntryScope(const EntryScope&) = delete;
        EntryScope& operator=(const EntryScope&) = delete;

    private:
        ArchiveBase& reader_;
    };
    // How a name that cannot be read is reported: its bytes up to a zero byte, as UTF-8 with what
    // is not replaced by U+FFFD.
    static std::string reportedName(std::string_view raw);

    // ---- The tree ----
    // Places a listed entry below the root. False when the root refuses the folders its name would
    // make on the way (ZipEntry::refusedFolders): the archive is damaged (code 4) and its listing
    // stops there, what was placed before staying.
    [[nodiscard]] bool placeEntry(const std::shared_ptr<ZipEntry>& entry);

    // ---- Progress ----
    void resetProgress() { progressSize_ = 0; }
    // Adds written bytes; above kProgressStep the delegate hears of the sum.
    void addProgress(uint64_t bytes);
    std::shared_ptr<IActionProgress> actionDelegate() const { return actionDelegate_.lock(); }

    // ---- One entry's data, for the readers that decode a stream ----
    // Copies blocks from `read` (bytes read, 0 at the end, -1 for data that cannot be decoded) into
    // `file`, each block counted into the progress, the thread's cancelled flag checked between
    // blocks. The file is kept only when it holds all its data: exactly `declaredSize` bytes when
    // `sizeKnown`, whose CRC-32 is `crc` and whose BLAKE2sp hash is `blake2sp` when they are given.
    // Anything else removes it and sets the record: damaged or short data code 4, a write failure or
    // an entry larger than it says code 5, cancel 100 (also when `read` failed for the cancel). False
    // when the extraction must stop (cancel, a failed write).
    [[nodiscard]] bool writeEntryData(const std::function<ssize_t(void*, size_t)>& read, ArchiveEntryWriter::File& file,
                                      uint64_t declaredSize, bool sizeKnown, const std::string& name,
                                      std::optional<uint32_t> crc = std::nullopt,
                                      const std::optional<std::array<uint8_t, 32>>& blake2sp = std::nullopt);

    void setEncryptedFileName(bool value) { isEncryptedFileName_ = value; }
    std::vector<std::string>& mutableExtractedPaths() { return extractedPaths_; }
    platform::Mutex& handleLock() { return handleLock_; }

    std::string filePath_;
    std::shared_ptr<ZipEntry> rootEntry_;
    std::string password_;
    std::string correctPwd_;
    std::vector<uint8_t> encodingData_;
    std::string encodingName_ = "utf-8";
    uint64_t encoding_;
    uint64_t fileEncoding_;
    platform::Date relativeDate_;
    bool isArchiveFileTime_ = true;
    bool isEncryptedFileName_ = false;
    bool isContainsPassword_ = false;
    bool isCheckContainsPassword_ = false;

private:
    void setError(int64_t code, const std::string& description);

    std::optional<platform::Error> error_;
    std::weak_ptr<IActionProgress> actionDelegate_;
    uint64_t progressSize_ = 0;
    std::vector<std::string> extractedPaths_;
    LeftOut leftOut_;
    // The entry an EntryScope is extracting, and whether it was left out already.
    std::optional<std::string> currentEntry_;
    bool currentEntryLeftOut_ = false;
    platform::Mutex handleLock_;
};
