// ReservedNames.h — the names the program keeps for itself in the root of Documents, which no
// folder or album of a person's may take there, as no item may be named "." or "..":
//  - "Inbox": Open-in's hand-over folder. The program takes out what lies in it (an archive among
//    the local documents, a picture or video into the default album), drops what no screen shows,
//    and removes the folder when it is empty; no listing shows it;
//  - "PhotoZelto_Local_Document": the local documents' entry. It stands for the archives of the
//    root, and its lock is stored under this name in the password table; no folder of the name
//    exists, and the page's requests name the entry by it.
// A folder of a person's that took one would be taken for what the program keeps there: its files
// emptied out of it, or its lock put in place of the local documents'. Every road that gives an
// item of the root its name (a rename, a new folder or album, a paste or move, the page's new
// folder) asks here first and, refused, says why; a name the program chooses itself (an archive
// extracted, a copy numbered) passes over them (FileUtil's free names, which hold the table).
// The default album and the editor's backup folder are not among them: they are albums and
// folders like a person's own, shown, opened, renamed and locked as those are, which the program
// only fills. Thread-safe (no state).
#pragma once
#include <string>
#include <vector>

#include "Common/Utils/data/PasswordCipherUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "platform/foundation/Error.h"

class ReservedNames {
public:
    ReservedNames() = delete;

    static constexpr const char* kInbox = FileUtil::kInboxName;
    static constexpr const char* kLocalDocuments = PasswordCipherUtil::kLocalDocumentItemName;

    // The names above, in that order.
    static const std::vector<std::string>& names();
    // Whether an item named `name` in `folder` (absolute) would take a name the program keeps:
    // one of them, directly in Documents.
    static bool isReserved(const std::string& folder, const std::string& name);
    // The same for the item that would be at `path` (absolute).
    static bool isReservedPath(const std::string& path);

    // The key of the text that says a name is refused for that reason, and the refusal as an
    // error (domain kErrorDomain, code kReservedName, that text as its description).
    static constexpr const char* kRefusedKey = "NameReserved";
    static constexpr const char* kErrorDomain = "ReservedNames";
    static constexpr int64_t kReservedName = 1;
    static platform::Error refusal();
};
