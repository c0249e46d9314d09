/*
 * Sends text or files through the platform's mail composer, or opens a mailto link when the device
 * cannot send mail. A file selection passes through two stages: readAttachments measures, expands
 * and reads it into a plain value without using the object's state, and displayComposerSheet turns
 * that value into an alert or a composer. This split lets the slow stage run in a job while the
 * second stays on the main thread. The object is the composer's delegate and holds its parent
 * screen weakly, so presenting and closing first check that the screen still exists.
 */
#include "Common/Utils/ui/UEmail.h"

#include <algorithm>
#include <filesystem>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/StagingItems.h"
#include "Common/Utils/text/URLUtil.h"
#include "Common/Utils/ui/MessageUtil.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/ui/controllers/Application.h"

namespace fs = std::filesystem;
using platform::mail::MailComposeViewController;

namespace {
constexpr const char* kLogClass = "UEmail";

std::string localized(const std::string& key) {
    auto bundle = platform::Bundle::named("FileBundle");
    return bundle ? bundle->localizedStringForKey(key) : key;
}

// A failed open or read gives nullopt instead of the bytes read so far, so the caller can leave
// the file out rather than attach part of it.
std::optional<std::vector<uint8_t>> readAll(const std::string& path) {
    const platform::FileDescriptor in = platform::FileDescriptor::openFile(path);
    std::vector<uint8_t> data;
    if (!in || !in.readUpTo(data, SIZE_MAX)) return std::nullopt;
    return data;
}
// Whether the walk is at a copy on its way, or one left behind: no content of its folder, so it is
// neither counted nor attached, and the walk does not go into it.
bool isNoContent(fs::recursive_directory_iterator& at) {
    if (!StagingItems::isStagingItem(at->path().string())) return false;
    // This must happen before the iterator moves on. The callers continue straight to the loop's
    // increment, which then steps past the folder instead of into it.
    at.disable_recursion_pending();
    return true;
}
}  // namespace

std::shared_ptr<UEmail> UEmail::create(std::weak_ptr<platform::ui::ViewController> parentController) {
    auto mail = std::make_shared<UEmail>();
    mail->parent_ = std::move(parentController);
    return mail;
}

void UEmail::emailMessage(const std::string& body, const std::string& subject) {
    if (!MailComposeViewController::canSendMail()) {
        launchMailAppOnDevice();
        return;
    }
    auto composer = MailComposeViewController::create();
    // weak_from_this() yields a usable pointer only while a shared_ptr owns this object, which is
    // why objects are made through create().
    composer->setMailComposeDelegate(weak_from_this());
    if (!recipients_.empty()) composer->setToRecipients(recipients_);
    composer->setSubject(subject);
    composer->setMessageBody(body, isHtml_);
    // When the screen is already gone, the composer is dropped without a message.
    if (auto parent = parentController()) parent->presentViewController(composer, true);
}

void UEmail::emailFile(const std::vector<std::string>& paths) {
    if (MailComposeViewController::canSendMail()) displayComposerSheet(paths);
    else launchMailAppOnDevice();
}

std::string UEmail::getEmailSubject(const std::vector<std::string>& paths) {
    if (paths.empty()) return " ";
    return FileUtil::getFileName(paths.front());
}

uint64_t UEmail::totalSize(const std::vector<std::string>& paths) {
    uint64_t total = 0;
    for (auto& p : paths) {
        // A selected link stands for what it points to, since that is what gets attached; links
        // below a selected folder are neither counted nor attached.
        const auto st = platform::FileStatus::target(p);
        // A path that cannot be examined adds nothing to the total and does not stop the count.
        if (!st) continue;
        if (S_ISREG(st->st_mode)) {
            total += uint64_t(st->st_size);
        } else if (S_ISDIR(st->st_mode)) {
            std::error_code ec;
            // Folders without access are skipped. Another error ends the walk of this folder
            // through ec, and what was added before it stays in the total.
            for (fs::recursive_directory_iterator it(p, fs::directory_options::skip_permission_denied, ec), end;
                 !ec && it != end; it.increment(ec)) {
                if (isNoContent(it)) continue;
                std::error_code e2;
                // is_regular_file follows links, so a link to a file would pass it; the second
                // test is what keeps links out.
                if (it->is_regular_file(e2) && !it->is_symlink(e2)) {
                    auto size = it->file_size(e2);
                    if (!e2) total += size;
                }
            }
        }
    }
    return total;
}

std::vector<std::string> UEmail::expandFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (auto& p : paths) {
        // Whatever is not a folder passes through unchecked, even a missing file. Such a path is
        // noticed later, when readAttachments fails to read it.
        if (!platform::FileStatus::leadsToFolder(p)) {
            out.push_back(p);
            continue;
        }
        std::error_code ec;
        std::vector<std::string> found;
        for (fs::recursive_directory_iterator it(p, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            if (isNoContent(it)) continue;
            std::error_code e2;
            if (it->is_regular_file(e2) && !it->is_symlink(e2) && it->path().filename() != ".DS_Store")
                found.push_back(it->path().string());
        }
        // Directory iteration has no specified order, so sorting makes the attachment order
        // repeatable. It is done per folder to keep the order of the selection itself.
        std::sort(found.begin(), found.end());
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

void UEmail::displayComposerSheet(const std::vector<std::string>& paths) {
    displayComposerSheet(readAttachments(paths));
}

UEmail::Attachments UEmail::readAttachments(const std::vector<std::string>& paths,
                                            const std::function<bool()>& isCancelled) {
    Attachments out;
    // Measuring comes first so that a huge selection is never loaded into memory. 62914559 bytes
    // still pass, 62914560 are refused.
    out.totalSize = totalSize(paths);
    if (out.totalSize >= kMaxTotalSize) {
        out.tooLarge = true;
        return out;
    }
    const auto files = expandFiles(paths);
    // The subject comes from the expanded list: a selected folder gives the name of its first
    // file, and an empty folder gives " ".
    out.subject = getEmailSubject(files);
    for (auto& file : files) {
        // Checked between files, so a file being read is finished first. The result then holds the
        // files read so far and carries no mark of the cancellation; the caller has to remember
        // it.
        if (isCancelled && isCancelled()) break;
        // A type without a known MIME type still goes along, as plain bytes.
        std::string type = URLUtil::mimeTypeOfFile(file).value_or("application/octet-stream");
        auto data = readAll(file);
        if (!data) {
            PZ_LOG_WARN(kLogClass, __func__, "cannot read {}", FileUtil::getFileName(file));
            continue;
        }
        out.files.push_back({std::move(*data), std::move(type), FileUtil::getFileName(file)});
    }
    return out;
}

void UEmail::displayComposerSheet(const Attachments& attachments) {
    if (attachments.tooLarge) {
        PZ_LOG(kLogClass, __func__, "selection too large bytes={}", attachments.totalSize);
        MessageUtil::alertMsg(localized("EmailMaxFilesize"));
        return;
    }
    auto composer = MailComposeViewController::create();
    composer->setMailComposeDelegate(weak_from_this());
    composer->setSubject(attachments.subject);
    composer->setMessageBody("", isHtml_);
    for (const auto& file : attachments.files) composer->addAttachmentData(file.data, file.mimeType, file.fileName);
    if (auto parent = parentController()) parent->presentViewController(composer, true);
}

void UEmail::launchMailAppOnDevice() {
    std::string url = "mailto:?cc=&subject=" + getEmailSubject({}) + "&body=";
    // The blank subject contains a space, which has to be escaped to %20 for the link to be valid.
    platform::ui::Application::shared().openURL(URLUtil::stringPercentEscape(url));
}

void UEmail::mailComposeControllerDidFinish(MailComposeViewController&, platform::mail::MailComposeResult result,
                                            const std::optional<platform::Error>&) {
    PZ_LOG(kLogClass, __func__, "result={}", static_cast<int>(result));
    if (auto parent = parentController()) parent->dismissViewController(true);
}
