// The renaming of a browser screen's items: the rename-many form with the screen behind it as its
// delegate, and the rename of one item through the document item service.
#include "browser/BrowserRename.h"

#include <cerrno>
#include <functional>

#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "browser/FileManagerBaseController.h"
#include "browser/RenameMutipleController.h"
#include "browser/engine/DocumentItemService.h"
#include "platform/foundation/RunLoop.h"

// Wraps the item service's rename so that one kind of failure reaches the user in other words. The
// reason is collected in a local Error first, because its description may be replaced before it
// goes to the caller.
bool BrowserRename::renameItem(const std::string& newName, const std::string& oldName, const std::string& password,
                               bool isPassword, const std::string& directory, platform::Error* error) {
    platform::Error why;
    // No password and an empty one are different requests: with isPassword false the service gets
    // nullopt, while isPassword true with "" passes an engaged empty string, which unlocks a
    // folder.
    if (DocumentItemService::renameItem(directory, oldName, newName,
                                        isPassword ? std::optional<std::string>(password) : std::nullopt, &why))
        return true;
    // The form shows the description: a lock that could not be stored is said in the user's words
    // (the reason is in the log).
    if (why.domain == FileManagerUtil::kErrorDomain)
        why = platform::Error::withDescription(why.domain, why.code,
                                               FileBundleLocalizedString("PasswordNotSavedNothingChanged"));
    // Domain and code are still the service's own here, even when the description was replaced, so
    // a caller can go on telling failures apart by them.
    return platform::setError(error, std::move(why));
}

// The form's delegate: the screen that opened it. The form calls from its worker; every call is
// carried to the main thread, where the screen lives, and answered from there.
class BrowserRenameDelegate : public RenameMutipleDelegate {
public:
    explicit BrowserRenameDelegate(std::weak_ptr<BrowserRename> rename) : rename_(std::move(rename)) {}

    // Once the screen has gone this answers false, the same as for a free name; the createFolder
    // or renameFile that follows is what reports the cancellation.
    bool isExists(const std::string& nameOrPath, bool isCreate) override {
        bool answer = false;
        onScreen([&](BrowserRename::Screen& s) { answer = s.isTaken(nameOrPath, isCreate); });
        return answer;
    }
    // Answered on the calling thread, without the trip to the main thread: the check is static and
    // needs no screen.
    bool isDirectory(const std::string& path) override { return FileManagerBaseController::isDirectory(path); }
    std::string listedFolder() override {
        std::string folder;
        onScreen([&](BrowserRename::Screen& s) { folder = s.listedFolder(); });
        return folder;
    }
    bool createFolder(const std::string& name, const std::string& password, platform::Error* error) override {
        bool ok = false;
        // A false from onScreen means the lambda never ran, so neither `ok` nor `error` was set
        // and ECANCELED is reported instead. When it did run, `error` is the screen's own and is
        // left alone.
        if (!onScreen([&](BrowserRename::Screen& s) {
                ok =
                    s.createFolder(name, password.empty() ? std::nullopt : std::optional<std::string>(password), error);
            }))
            return platform::setError(error, platform::Error::posix(ECANCELED));
        return ok;
    }
    bool renameFile(const std::string& newName, const std::string& oldName, const std::string& password,
                    bool isPassword, const std::string& directory, platform::Error* error) override {
        bool ok = false;
        if (!onScreen([&](BrowserRename::Screen& s) {
                // Goes through the screen's virtual hook rather than straight to
                // BrowserRename::renameItem, so a screen that renames its own way is respected.
                ok = s.renameItem(newName, oldName, password, isPassword, directory, error);
            }))
            return platform::setError(error, platform::Error::posix(ECANCELED));
        return ok;
    }
    void beginRenameMutiple() override {
        onScreen([](BrowserRename::Screen& s) { s.batchStarted(); });
    }
    void finishedMutipleAction(int64_t count) override {
        onScreen([count](BrowserRename::Screen& s) { s.batchEnded(count != 0); });
    }
    void setEditingOnMain(bool editing) override {
        onScreen([editing](BrowserRename::Screen& s) { s.setEditing(editing); });
    }
    void cancelAction() override {
        onScreen([](BrowserRename::Screen& s) { s.stopJob(); });
    }

private:
    // Runs `fn` on the main thread and tells whether it ran; false means the BrowserRename had
    // already gone.
    bool onScreen(const std::function<void(BrowserRename::Screen&)>& fn) {
        bool ran = false;
        // The `true` makes the call wait. The lambdas here capture locals of the calling frame by
        // reference, so returning before they finish would leave them dangling.
        platform::performOnMain(
            [&] {
                // Locked inside the main-thread step, not before it, so the check happens where
                // the screen is used; `r` then keeps the BrowserRename alive until `fn` returns.
                if (auto r = rename_.lock()) {
                    fn(r->screen_);
                    ran = true;
                }
            },
            true);
        return ran;
    }

    // Weak, so a form that outlives its screen does not keep the BrowserRename alive.
    std::weak_ptr<BrowserRename> rename_;
};

std::shared_ptr<RenameMutipleController> BrowserRename::form() {
    auto form = RenameMutipleController::instance();
    form->setRenameDelegate(std::make_shared<BrowserRenameDelegate>(screen_.tied()));
    return form;
}

void BrowserRename::openRenameForm(const std::vector<std::string>& paths) {
    // Tested before form() is called, so an empty choice neither fetches a form nor sets a
    // delegate.
    if (paths.empty()) return;
    auto f = form();
    f->setIsCreate(false);
    f->setFilesName(paths);
    screen_.presentForm(f);
}

void BrowserRename::openCreateForm() {
    auto f = form();
    f->setIsCreate(true);
    f->setTitle(FileBundleLocalizedString("CreateFolder"));
    screen_.presentForm(f);
}
