#include "archive/core/ZipBase.h"
#include "platform/foundation/Ascii.h"

#include <cctype>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/IActionProgress.h"
#include "Common/Utils/text/PathText.h"
#include "archive/core/UZipFileArchive.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Thread.h"

namespace {
constexpr const char* kLogClass = "ZipBase";
}  // namespace

ZipBase::ZipBase(std::string zipPath, const FilePropertyOptions* options, IActionProgress* delegate)
    : filePath_(std::move(zipPath)), delegate_(delegate) {
    if (options) {
        options_ = *options;
        password_ = options->password();
    }
}

bool ZipBase::zipFilesWithParentRelative(const std::vector<std::string>& paths, IActionProgress* delegate,
                                         const std::string& desPath, const FilePropertyOptions* options) {
    UZipFileArchive writer(desPath, options, delegate);
    for (const std::string& path : paths) {
        if (platform::Thread::current()->isCancelled()) {
            writer.fail("Cancelled");
            break;
        }
        writer.setRelative_const(FileUtil::getFileDirectory(path));
        if (!writer.zip(path)) break;
    }
    return writer.close();
}

bool ZipBase::zipFiles(const std::vector<std::string>& paths, IActionProgress* delegate, const std::string& desPath,
                       const std::string& relative_const, const FilePropertyOptions* options) {
    UZipFileArchive writer(desPath, options, delegate);
    writer.setRelative_const(relative_const);
    for (const std::string& path : paths) {
        if (platform::Thread::current()->isCancelled()) {
            writer.fail("Cancelled");
            break;
        }
        if (!writer.zip(path)) break;
    }
    return writer.close();
}

bool ZipBase::zipFolders(const std::vector<std::string>& paths) {
    bool ok = true;
    for (const std::string& path : paths) ok = zip(path) && ok;
    return ok;
}

std::string ZipBase::getRelativePath(const std::string& path) const {
    size_t at = platform::Ascii::lowered(path).find(platform::Ascii::lowered(relative_const_));
    if (at == std::string::npos) return {};
    return PathText::trimmedSlashes(path.substr(at + relative_const_.size()));
}

void ZipBase::fail(std::string message) {
    PZ_LOG(kLogClass, "fail", "{}: {}", filePath_, message);
    zipMsg_ = std::move(message);
    failed_ = true;
}

void ZipBase::addProgress(uint64_t bytes) {
    progress_ += bytes;
    if (progress_ > kProgressStep) reportProgress();
}

void ZipBase::reportProgress() {
    if (progress_ == 0) return;
    if (delegate_) delegate_->progressFinished(progress_);
    progress_ = 0;
}
