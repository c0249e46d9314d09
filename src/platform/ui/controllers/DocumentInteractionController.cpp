/*
 * Offers one file to the applications in a process-wide list and copies it for the chosen one. The
 * public present methods lead to present(), which builds the menu; its dismissal comes back
 * through alertViewDidDismissWithButtonIndex(), which calls openIn() to make the copy and record
 * it. The list and the record are shared by all controllers and guarded by stateMutex, while path_
 * and menu_ belong to one controller.
 */
#include "platform/ui/controllers/DocumentInteractionController.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/views/View.h"

namespace {
constexpr const char* kLogClass = "DocumentInteractionController";
}  // namespace

namespace fs = std::filesystem;

namespace platform::ui {

namespace {
Mutex stateMutex;
// Returns a reference into shared state, so the caller must hold stateMutex for as long as it uses
// the result.
std::vector<std::string>& apps() PZ_REQUIRES(stateMutex) {
    static std::vector<std::string> a = {"Files"};
    return a;
}
std::vector<DocumentInteractionController::HandOver>& log() PZ_REQUIRES(stateMutex) {
    static std::vector<DocumentInteractionController::HandOver> l;
    return l;
}
}  // namespace

std::shared_ptr<DocumentInteractionController> DocumentInteractionController::interactionControllerWithURL(
    const std::string& path) {
    auto c = std::make_shared<DocumentInteractionController>();
    c->path_ = path;
    return c;
}

std::vector<std::string> DocumentInteractionController::applications() {
    MutexLock lock(stateMutex);
    // The return value is copied before the lock is released, so callers can walk it without the
    // mutex.
    return apps();
}

void DocumentInteractionController::setApplications(std::vector<std::string> a) {
    MutexLock lock(stateMutex);
    apps() = std::move(a);
}

fs::path DocumentInteractionController::sharedFolder() { return Container::device() / "Shared"; }

std::vector<DocumentInteractionController::HandOver> DocumentInteractionController::handOvers() {
    MutexLock lock(stateMutex);
    return log();
}

void DocumentInteractionController::reset() {
    MutexLock lock(stateMutex);
    apps() = {"Files"};
    log().clear();
}

bool DocumentInteractionController::present(const std::shared_ptr<View>& from) {
    if (!FileStatus::leadsToFile(path_)) return false;
    const auto list = applications();
    if (list.empty()) return false;
    menu_ = AlertController::create(AlertStyle::ActionSheet, fs::path(path_).filename().string(), std::nullopt);
    for (auto& a : list) menu_->addButton(a);
    menu_->addButton("Cancel", AlertActionStyle::Cancel);
    // menu_ owns the menu, so the menu gets only a weak reference back; a strong one would form a
    // cycle. shared_from_this() needs a controller that a shared_ptr already owns.
    menu_->setDelegate(std::weak_ptr<AlertViewDelegate>(shared_from_this()));
    if (from) menu_->setSourceView(from);
    menu_->show();
    return true;
}

bool DocumentInteractionController::presentOpenInMenuFromRect(Rect, const std::shared_ptr<View>& inView, bool) {
    return present(inView);
}

// The item is not used as an anchor: the menu gets no source view here.
bool DocumentInteractionController::presentOpenInMenuFromBarButtonItem(const std::shared_ptr<BarButtonItem>&, bool) {
    return present(nullptr);
}

bool DocumentInteractionController::presentOptionsMenuFromRect(Rect, const std::shared_ptr<View>& inView, bool) {
    return present(inView);
}

bool DocumentInteractionController::isMenuVisible() const { return menu_ && menu_->isVisible(); }

void DocumentInteractionController::alertViewDidDismissWithButtonIndex(AlertController& alert, int64_t index) {
    auto keep = shared_from_this();
    // Cleared before the choice is handled, so isMenuVisible() already answers false while the
    // copy is made.
    menu_.reset();
    if (index < 0 || index >= alert.numberOfButtons() || index == alert.cancelButtonIndex()) return;
    Error error;
    // The button titles are the application names that present() added, so the title serves as the
    // name to record.
    if (!openIn(alert.buttonTitleAtIndex(index), &error))
        PZ_LOG(kLogClass, __func__, "{}", error.localizedDescription());
}

bool DocumentInteractionController::openIn(const std::string& application, Error* error) {
    const fs::path source(path_);
    std::error_code ec;
    fs::create_directories(sharedFolder(), ec);
    auto in = FileDescriptor::openFile(path_, 0, error);
    if (!in) return false;
    const std::string stem = source.stem().string(), ext = source.extension().string();
    // The first free name: the copy is streamed and claimed without replacing anything there.
    for (int n = 1; n < 10000; ++n) {
        // For report.pdf the names tried are "report.pdf", "report 2.pdf", "report 3.pdf" and so
        // on, up to 9999.
        const fs::path copy = sharedFolder() / (n == 1 ? stem + ext : stem + " " + std::to_string(n) + ext);
        if (FileStatus::exists(copy.string())) continue;
        AtomicFile out(copy);
        Error step;
        // An earlier round may have read the source to its end before losing its name, so each
        // round starts again at offset 0.
        if (::lseek(in.get(), 0, SEEK_SET) != 0 || !out.open(&step) || !out.writeFrom(in, &step)) {
            if (error) *error = step;
            return false;
        }
        if (!out.commitIfAbsent(&step)) {
            // Another writer can take the name between the exists() test and the commit. That
            // moves on to the next number; a different error ends the attempt.
            if (step.code == EEXIST) continue;
            if (error) *error = step;
            return false;
        }
        // Taken only to add the record, so the file is copied without holding the mutex.
        MutexLock lock(stateMutex);
        log().push_back({application, path_, copy});
        return true;
    }
    return setError(error, Error::posix(EEXIST, sharedFolder().string()));
}

}  // namespace platform::ui
