// EditorBackupLocks.h — what the editor's backup copies of a locked text are kept under, read back
// from the settings the program wrote.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "platform/foundation/UserDefaults.h"

// The copy at `path` has the password "pw" of its own when `ownLock`; otherwise it lies in the
// locked folder `locked` (Documents-relative, without its leading "/").
inline void expectBackupGuarded(const std::string& path, bool ownLock, const std::string& locked) {
    SCOPED_TRACE(path);
    auto& defaults = platform::UserDefaults::standard();
    defaults.open(defaults.filePath());
    if (ownLock) {
        EXPECT_EQ(FileManagerUtil::getFilePassword(path).value_or(""), "pw");
        return;
    }
    const auto guard = FileManagerUtil::isExistsPasswordInPathComponents(
        FileUtil::getDocumentRelativePath(FileUtil::getFileDirectory(path)));
    EXPECT_EQ(guard.value_or(""), "/" + locked);
}
