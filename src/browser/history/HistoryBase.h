// HistoryBase.h — the store of one history type: one property-list record per run of a
// file-transfer job, under Application Support / type / "History" / display name / day, named by
// the time of the run. A record holds the run's info keys and "Action_History_List", the entries:
// each with its action code ("type"), source ("from"), target ("to"), message ("msg") and success
// ("result").
//
// A display name must be one plain name (no "/", not "." or ".."); a second record in the same
// second gets a name of its own ("… 2.plist"); a record that cannot be written answers false.
// Only files inside the history folder are removed.
//
// Thread-safe (no state but the type); may be called from the job that records its run.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/history/IActionHistoryUtil.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

class HistoryBase : public IActionHistoryUtil {
public:
    using Dictionary = platform::Value::Dictionary;
    using Array = platform::Value::Array;
    static constexpr const char* kDisplayNameKey = "Action_DisplayName";
    static constexpr const char* kListKey = "Action_History_List";
    // Action codes.
    enum : uint32_t {
        kNone = 0,
        kList = 1,
        kUpload = 2,
        kDownload = 3,
        kCreateFolder = 4,
        kDelete = 5,
        kCut = 6,
        kCopy = 7,
        kRename = 8,
        kImportPhotos = 9
    };

    static std::shared_ptr<HistoryBase> history() { return std::make_shared<HistoryBase>(""); }
    static std::shared_ptr<HistoryBase> historyWithHistoryType(const std::string& type) {
        return std::make_shared<HistoryBase>(type);
    }
    explicit HistoryBase(std::string historyType);

    const std::string& historyType() const { return historyType_; }
    std::string ActionSystemDirectory() const;
    std::string ActionHistoryDirectory() const;

    // Writes a record of the run; false, with the reason, when the display name is not a plain
    // name or the file cannot be written.
    bool saveHistory(const Dictionary& info, const Array& lists, platform::Error* error = nullptr);
    std::vector<std::string> getActionHistoryList();
    std::vector<std::string> getActionHistoryListByHost(const std::string& displayName);
    std::vector<std::string> getActionHistoryFiles() override;
    std::optional<Dictionary> getActionHistoryByFullPath(const std::string& path) override;
    bool removeActionHistoryByPlist(const std::string& path) override;
    bool removeActionHistoryAll() override;

    // An entry of the item (`fullpath` its remote path, `path` its local one) by the code's rule.
    struct Item {
        std::string fullpath;
        std::string path;
    };
    static Dictionary createHistory(uint32_t code, const Item& item, const std::string& toPath,
                                    const std::string& message, bool isSuccess);
    static Dictionary createHistoryItem(uint32_t code, const std::string& from, const std::string& to,
                                        const std::string& message, bool isSuccess);
    static Dictionary createHistoryItem(uint32_t code, const std::string& from, const std::string& to,
                                        const std::string& message) {
        return createHistoryItem(code, from, to, message, message.empty());
    }

    static std::string getHistoryDisplayName(const Dictionary& info);
    static bool isHistorySuccess(const Dictionary& entry);
    static bool isSameActionType(const Dictionary& a, const Dictionary& b);
    static std::string getFromPath(const Dictionary& entry);
    static std::string getToPath(const Dictionary& entry);
    static std::string getMessage(const Dictionary& entry);
    static std::string getActionTypeName(const Dictionary& entry);
    std::string textLabelValue(const Dictionary& entry, const Dictionary& info) override;

    // Helpers shared with HistoryUtil.
    static std::string stringOf(const Dictionary& d, const std::string& key);
    static int64_t codeOf(const Dictionary& d);
    // Writes `record` into `folder` under the time stamp of now, or the first free "stamp n".
    static bool writeRecord(const std::string& folder, const Dictionary& record, platform::Error* error);
    // Removes `path` when it is a file inside `root`.
    static bool removeRecordInside(const std::string& root, const std::string& path);
    static std::vector<std::string> plistFilesBelow(const std::string& folder);

private:
    std::string historyType_;
};
