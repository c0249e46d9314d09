/*
 * Turns what is typed into a table of name fields into one batch of renames or new folders, done
 * through the delegate. Each table section is one group, and its number indexes the path, the name
 * view and the password fields alike. Done runs save, where getAllValues reads and checks the
 * fields on the main thread and leaves targets and passwords in member lists; saveThread then
 * copies those lists and carries them out, normally on a worker. Finished steps are logged in
 * order, so undo can walk them backwards after a failure or a cancel. Once the opener has heard
 * that work begins, each way out passes through finishWork.
 */
#include "browser/RenameMutipleController.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/media/AlbumPlaces.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/text/PathText.h"
#include "Common/Utils/text/StringUtil.h"
#include "Common/Utils/ui/BarItemUtil.h"
#include "Common/Utils/ui/MessageUtil.h"
#include "browser/FileActions.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/MainThreadRelease.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/input/LongPressGestureRecognizer.h"

namespace ui = platform::ui;

namespace {

constexpr const char* kLogClass = "RenameMutipleController";

// A form's height for one name row.
constexpr double kNameRowHeight = 34;

}  // namespace

// The worker holds the form while it runs, so a form going away has no work left to stop.
RenameMutipleController::~RenameMutipleController() = default;

// files_ and txtControls_ run in step, one entry per group. resultfileNames_ starts with the
// current names, but getAllValues refills it with targets for the kept groups only, so after that
// its indexes need not be group numbers.
void RenameMutipleController::setFilesName(const std::vector<std::string>& paths) {
    files_ = paths;
    resultfileNames_.clear();
    for (const auto& p : paths) resultfileNames_.push_back(FileUtil::getFileName(p));
    txtControls_.assign(paths.size(), nullptr);
}

// Grows all three lists together, so the new group's number is valid in each. The path stays empty
// because nothing exists yet. The table is not told here: a caller with a table already drawn has
// to reload it.
void RenameMutipleController::createControl() {
    platform::assertMainThread();
    files_.emplace_back();
    resultfileNames_.emplace_back();
    txtControls_.push_back(nullptr);
}

std::string RenameMutipleController::getOldName(int64_t group) const { return FileUtil::getFileName(getItem(group)); }

std::string RenameMutipleController::getOldDirectory(int64_t group) const {
    return FileUtil::getFileDirectory(getItem(group));
}

// A create group has an empty path, so it is answered before the delegate is asked. Without a
// delegate a rename group counts as a file and gets no password rows.
bool RenameMutipleController::isDirectory(int64_t group) {
    if (isCreate_) return true;
    auto d = delegate();
    return d && d->isDirectory(getItem(group));
}

// ---- Life cycle ----

void RenameMutipleController::viewDidLoad() {
    AppTableViewController::viewDidLoad();
    // A title set beforehand is kept. In create mode it also heads the groups, so this has to run
    // before the table asks for headers.
    if (title().empty()) setTitle(FileBundleLocalizedString(isCreate_ ? "NewFolderName" : "Rename"));
    if (isCreate_ && files_.empty()) createControl();
    createCancel();
    // The button and the recognizer belong to the form's own screen; a strong hold in their
    // handlers would keep the form alive through itself.
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    BarItemUtil::createRightDoneItem(*this, [weak] {
        if (auto self = std::dynamic_pointer_cast<RenameMutipleController>(weak.lock())) self->save();
    });
    if (auto table = tableView()) {
        // A long press reports several states as it goes on; acting on Began alone puts the
        // keyboard away once per press.
        auto press = std::make_shared<ui::LongPressGestureRecognizer>([weak](ui::GestureRecognizer& g) {
            auto self = std::dynamic_pointer_cast<RenameMutipleController>(weak.lock());
            if (self && g.state() == ui::GestureState::Began) self->resignFirstResponderAll();
        });
        table->addGestureRecognizer(press);
    }
    // cellForRowAtIndexPath stores a field only where its group has none, so entries from an
    // earlier table would otherwise stay and hide the new fields.
    passwordInfos_.clear();
    confirmPwdInfos_.clear();
}

void RenameMutipleController::viewDidAppear(bool animated) {
    AppTableViewController::viewDidAppear(animated);
    if (auto view = nameView(0)) view->becomeFirstResponder();
}

void RenameMutipleController::viewDidUnload() {
    // With the list empty, nameView answers null for each group. A save already at work is not
    // disturbed: it uses the targets read earlier, not the views.
    txtControls_.clear();
    cancelThread();
    AppTableViewController::viewDidUnload();
}

// ---- Table ----

int64_t RenameMutipleController::numberOfRowsInSection(ui::TableView&, int64_t section) {
    // A folder has the name, password and confirmation rows, in that order; a file has the name
    // row alone.
    return isDirectory(section) ? 3 : 1;
}

std::optional<std::string> RenameMutipleController::titleForHeaderInSection(ui::TableView&, int64_t section) {
    if (isCreate_) return title() + "[" + std::to_string(section + 1) + "]";
    return getOldName(section);
}

std::shared_ptr<ui::TableViewCell> RenameMutipleController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                  const ui::IndexPath& ip) {
    // The section and row are part of the identifier ("Cell2_0"), so a dequeued cell was made for
    // this very position. That is what lets it keep its typed text and its tag without being set
    // up again.
    const std::string identifier = "Cell" + std::to_string(ip.section) + "_" + std::to_string(ip.row);
    const size_t group = size_t(ip.section);
    if (ip.row == 0) {
        auto cell = table.dequeueReusableCellWithIdentifier(identifier);
        if (!cell) {
            cell = ui::TableViewCell::create(ui::CellStyle::Default, identifier);
            cell->setSelectionStyle(ui::CellSelectionStyle::None);
        }
        if (group < txtControls_.size() && !txtControls_[group]) {
            // A cell not laid out yet may have no usable width, so the table's stands in. The 16
            // is the margin of 8 on both sides: a width of 320 gives a name view of 304.
            const double width = cell->contentView()->frame().size.width > 16 ? cell->contentView()->frame().size.width
                                                                              : table.frame().size.width;
            auto view = RenameTextView::create({8, 5, width - 16, kNameRowHeight},
                                               isCreate_ ? "" : getOldName(ip.section), isDirectory(ip.section));
            view->setAutoresizingMask(ui::FlexibleWidth);
            view->setIndexPath({ip.section, 0});
            view->setDelegate(std::dynamic_pointer_cast<RenameTextViewDelegate>(shared_from_this()));
            view->tField()->setTag(kNameFieldTag + ip.section);
            view->extField()->setTag(kExtensionFieldTag + ip.section);
            if (isCreate_) view->tField()->setPlaceholder(FileBundleLocalizedString("NewFolderName"));
            txtControls_[group] = view;
            // A group just added by Return has no view until this point, so
            // textFieldDidReturnWithIndexPath may find nothing to focus. The newest group
            // therefore takes the keyboard when it is first drawn.
            if (isCreate_ && group + 1 == txtControls_.size()) view->becomeFirstResponder();
        }
        // The loop runs over a copy of the subview list, since removing a view changes the
        // original. Name views are taken out first so the cell ends up with just its group's own.
        for (auto& sub : std::vector(cell->contentView()->subviews()))
            if (std::dynamic_pointer_cast<RenameTextView>(sub)) sub->removeFromSuperview();
        if (group < txtControls_.size() && txtControls_[group]) cell->contentView()->addSubview(txtControls_[group]);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<ui::TextFieldCell>(table.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = ui::TextFieldCell::create(identifier);
        cell->textLabel()->setText(FileBundleLocalizedString(ip.row == 1 ? "Password" : "Confirm"));
        auto field = cell->textField();
        field->setSecureTextEntry(true);
        field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
        field->setPlaceholder(FileBundleLocalizedString("Optional"));
        field->setTag((ip.row == 1 ? kPasswordFieldTag : kConfirmFieldTag) + ip.section);
        if (!isCreate_) field->setText(FileManagerUtil::getFilePassword(getItem(ip.section)).value_or(""));
        cell->setSelectionStyle(ui::CellSelectionStyle::Gray);
        cell->setDelegate(std::dynamic_pointer_cast<ui::TextFieldCellDelegate>(shared_from_this()), ip);
    }
    // A reused cell keeps what was typed: the field of a group is made once.
    auto& infos = ip.row == 1 ? passwordInfos_ : confirmPwdInfos_;
    auto it = infos.find(ip.section);
    if (it == infos.end()) infos[ip.section] = cell->textField();
    return cell;
}

// Null both for a number out of range and for a group not drawn yet, so callers have to test the
// answer.
std::shared_ptr<RenameTextView> RenameMutipleController::nameView(int64_t group) const {
    if (group < 0 || size_t(group) >= txtControls_.size()) return nullptr;
    return txtControls_[size_t(group)];
}

// Null when the group's password row was never drawn, which includes each file, as it has no such
// row.
std::shared_ptr<ui::TextField> RenameMutipleController::passwordField(int64_t group) const {
    auto it = passwordInfos_.find(group);
    return it == passwordInfos_.end() ? nullptr : it->second;
}

std::shared_ptr<ui::TextField> RenameMutipleController::confirmField(int64_t group) const {
    auto it = confirmPwdInfos_.find(group);
    return it == confirmPwdInfos_.end() ? nullptr : it->second;
}

// ---- Keyboard ----

void RenameMutipleController::resignFirstResponderAll() {
    for (auto& view : txtControls_)
        if (view) view->resignFirstResponder();
    for (auto* infos : {&passwordInfos_, &confirmPwdInfos_})
        for (auto& [group, field] : *infos)
            if (field && field->isFirstResponder()) field->resignFirstResponder();
}

void RenameMutipleController::setControlBecomeFirst(int64_t group) {
    if (platform::hopToMain([self = shared_from_this(), group] {
            std::static_pointer_cast<RenameMutipleController>(self)->setControlBecomeFirst(group);
        }))
        return;
    if (auto table = tableView(); table && group >= 0 && group < numberOfGroups())
        table->scrollToRowAtIndexPath({group, 0}, ui::ScrollPosition::Top, true);
    if (auto view = nameView(group)) view->becomeFirstResponder();
}

// With three groups, Return in section 1 moves on to section 2; Return in section 2 finds no next
// group, so rename mode just drops the keyboard and create mode appends section 3.
void RenameMutipleController::textFieldDidReturnWithIndexPath(const ui::IndexPath& ip) {
    const int64_t next = ip.section + 1;
    if (next < numberOfGroups()) {
        if (auto view = nameView(next)) view->becomeFirstResponder();
        if (auto table = tableView()) table->scrollToRowAtIndexPath({next, 0}, ui::ScrollPosition::Top, true);
        return;
    }
    if (auto view = nameView(ip.section)) view->resignFirstResponder();
    if (isCreate_) {
        createControl();
        if (auto table = tableView()) {
            // The reload comes before the scroll because the table must know of the new section
            // before it can be scrolled there.
            table->reloadData();
            table->scrollToRowAtIndexPath({numberOfGroups() - 1, 0}, ui::ScrollPosition::Top, true);
        }
        if (auto view = nameView(numberOfGroups() - 1)) view->becomeFirstResponder();
    }
}

void RenameMutipleController::textFieldDidBeginEditingWithIndexPath(const ui::IndexPath& ip) {
    auto table = tableView();
    if (!table) return;
    auto inset = table->contentInset();
    // The extra space below the rows lets even the last group reach the top. It is set rather than
    // added, so moving from field to field does not make it grow.
    inset.bottom = 300;
    table->setContentInset(inset);
    table->scrollToRowAtIndexPath({ip.section, 0}, ui::ScrollPosition::Top, true);
}

void RenameMutipleController::textFieldCellDidReturn(ui::TextFieldCell& cell, const ui::IndexPath&) {
    cell.textField()->resignFirstResponder();
}

// ---- Done ----

void RenameMutipleController::fail(const std::string& text, int64_t group) {
    MessageUtil::alertMsg(text);
    setControlBecomeFirst(group);
}

// The first loop picks the groups that take part, the second checks them and builds the lists.
// From then on positions count kept groups, and `groups` leads back to the section: names "A", ""
// and "B" in create mode keep groups 0 and 2, so position 1 is "B" and a refusal of it points at
// group 2. It reads views and so belongs on the main thread.
std::optional<std::vector<std::string>> RenameMutipleController::getAllValues(std::string* errorText) {
    std::vector<std::string> oldPaths;
    std::vector<int64_t> groups;
    tTxtControls_.clear();
    for (int64_t g = 0; g < numberOfGroups(); ++g) {
        auto view = nameView(g);
        if (!view) continue;  // never drawn: its item keeps its name
        // If all groups are blank the lists stay empty; the save then has no steps and the form
        // stays open.
        if (isCreate_ && view->text().empty()) continue;
        oldPaths.push_back(files_[size_t(g)]);
        groups.push_back(g);
        tTxtControls_.push_back(view);
    }
    resultfileNames_.clear();
    passwords_.clear();
    prefilledPasswords_.clear();
    // Stops at the first refusal. The targets and passwords gathered so far are dropped, so no
    // half-checked batch is left behind.
    auto refuseWith = [&](const std::string& text, int64_t group) -> std::optional<std::vector<std::string>> {
        if (errorText) *errorText = text;
        fail(text, group);
        resultfileNames_.clear();
        passwords_.clear();
        return std::nullopt;
    };
    auto refuse = [&](const std::string& key, int64_t group) {
        return refuseWith(FileBundleLocalizedString(key), group);
    };
    for (size_t i = 0; i < tTxtControls_.size(); ++i) {
        const int64_t group = groups[i];
        const std::string name = tTxtControls_[i]->text();
        if (auto why = FileActions::checkItemName(name)) return refuse(*why, group);
        // A rename target is a full path: "b.txt" typed for "/d/a.txt" gives "/d/b.txt". Two items
        // may thus take the same name in different folders, while the test below refuses the same
        // path twice.
        const std::string folder = isCreate_ ? std::string() : FileUtil::getFileDirectory(oldPaths[i]);
        const std::string target = isCreate_ ? name : folder + "/" + name;
        if (std::find(resultfileNames_.begin(), resultfileNames_.end(), target) != resultfileNames_.end())
            return refuse("FileExists", group);
        // A name under which no screen would show the item (an album shows only pictures and
        // videos, the local documents only archives) would lose it from sight: it keeps its name.
        if (!isCreate_ && target != oldPaths[i] &&
            AlbumPlaces::placeFor(folder, name, isDirectory(group)) != AlbumPlaces::Place::Here) {
            return refuseWith(AlbumPlaces::format("RenameNotShown", {FileUtil::getFileName(oldPaths[i]), name,
                                                                     AlbumPlaces::whyNotShown(folder)}),
                              group);
        }
        resultfileNames_.push_back(target);
        // Both branches add exactly one entry to each password list, files an empty one, so
        // position i means the same item in targets, passwords, prefilled passwords and old paths.
        if (isCreate_ || isDirectory(group)) {
            auto pwd = passwordField(group), confirm = confirmField(group);
            const std::string p = pwd ? pwd->text() : std::string(), c = confirm ? confirm->text() : std::string();
            if (p != c) return refuse("PasswordNotEqualConfirm", group);
            passwords_.push_back(p);
            prefilledPasswords_.push_back(isCreate_ ? std::string()
                                                    : FileManagerUtil::getFilePassword(oldPaths[i]).value_or(""));
        } else {
            passwords_.push_back({});
            prefilledPasswords_.push_back({});
        }
    }
    return oldPaths;
}

void RenameMutipleController::save() {
    if (isSearching()) return;
    startAnimating();
    resignFirstResponderAll();
    std::string errorText;
    // The fields are read here, before the worker starts, because views may only be touched on the
    // main thread. A refusal never reaches finishWork, so the overlay is stopped right below.
    auto oldPaths = getAllValues(&errorText);
    if (!oldPaths) {
        stopAnimating();
        return;
    }
    if (isMainThread_) {
        saveThread(*oldPaths);
        return;
    }
    auto self = std::static_pointer_cast<RenameMutipleController>(shared_from_this());
    jobs_.start<ScreenJob>(
        std::make_shared<ScreenJob>(), self,
        [self, paths = *oldPaths](ScreenJob&) mutable {
            self->saveThread(paths);
            // The last hold on the form goes on the main thread.
            platform::releaseOnMain(self);
        },
        "rename");
}

// Asked between steps, not during one: a rename already under way ends before a cancel is noticed,
// which keeps the log of steps exact.
bool RenameMutipleController::isCancelledWork() const {
    // The save runs on the main thread too (setIsMainThread): nothing cancels it there.
    const auto* job = ScreenJob::current();
    return job && job->isCancelled();
}

// Checks for taken names, renames, then settles the items parked under temporary names. Swapping a
// and b: a's target exists but is given up by the batch, so a becomes T; b's target a is now free,
// so b becomes a; last, T becomes b. That logs three steps and reports a count of 3 for two items.
bool RenameMutipleController::saveThread(const std::vector<std::string>& oldPaths) {
    auto d = delegate();
    if (!d) {
        finishWork(0, false);
        return false;
    }
    // The opener has to hear finishedMutipleAction after this, so each return below calls
    // finishWork first.
    d->beginRenameMutiple();
    // Each rename drops the bookmarks of what left its path; a batch that is undone puts back
    // those of the items it put back.
    std::optional<CommonUtil::Dictionary> bookmarks;
    // Taken before the first rename, and waited for, since later the dropped bookmarks would
    // already be missing.
    if (!isCreate_) platform::performOnMain([&] { bookmarks = CommonUtil::getBookMark(); }, true);
    const auto targets = resultfileNames_;
    const auto passwords = passwords_;
    const auto prefilled = prefilledPasswords_;
    const size_t n = targets.size();
    auto isOld = [&](const std::string& p) { return std::find(oldPaths.begin(), oldPaths.end(), p) != oldPaths.end(); };

    // Names taken by items outside the batch stop the save before anything changes.
    for (size_t i = 0; i < n; ++i) {
        if (isCancelledWork()) return finishWork(0, false), false;
        // In create mode a taken name always stops the save. In rename mode a path of the batch
        // itself passes, which covers both an unchanged name and a swap.
        if (d->isExists(targets[i], isCreate_) && (isCreate_ || !isOld(targets[i]))) {
            MessageUtil::alertMsg(FileBundleLocalizedString("FileExists"));
            setControlBecomeFirst(int64_t(i));
            finishWork(0, false);
            return false;
        }
    }

    std::vector<Step> done;
    // What the second rename needs. `target` is a full path, `temporary` a name inside
    // `directory`; the new password waits here too and is applied only with the final name.
    struct Pending {
        std::string target, temporary, directory, password, oldPassword;
        bool changedPassword = false;
    };
    std::vector<Pending> pending;
    int64_t count = 0;
    // Empty while all goes well. "-" means the user has already been alerted: it stops the loops
    // like any other failure but is not shown.
    std::string failure;
    for (size_t i = 0; i < n && failure.empty(); ++i) {
        if (isCancelledWork()) break;
        platform::Error error;
        // A new folder's target is its name alone, a renamed item's its path: the stored name
        // either way, a backslash a character of it.
        const std::string name = PathText::itemName(targets[i]);
        if (isCreate_) {
            if (!d->createFolder(name, passwords[i], &error)) {
                failure = name + ":" + error.localizedDescription();
                break;
            }
            done.push_back({"", name, "", "", false});
        } else {
            const std::string& old = oldPaths[i];
            const std::string directory = FileUtil::getFileDirectory(old);
            const std::string oldName = FileUtil::getFileName(old);
            // A password left as it was prefilled is not passed on as a change, so the folder's
            // lock is not set anew.
            const bool changePassword = passwords[i] != prefilled[i];
            const std::string oldPassword = FileManagerUtil::getFilePassword(old).value_or("");
            // An unchanged name exists, being the item's own, yet still goes through renameFile
            // because its password may have changed.
            if (!d->isExists(targets[i], false) || targets[i] == old) {
                if (!d->renameFile(name, oldName, passwords[i], changePassword, directory, &error)) {
                    failure = oldName + ":" + error.localizedDescription();
                    break;
                }
                done.push_back({oldName, name, directory, oldPassword, changePassword});
            } else if (!isOld(targets[i])) {
                // The check before the loop found this name free, so it was taken while the batch
                // was running.
                MessageUtil::alertMsg(FileBundleLocalizedString("FileExists"));
                setControlBecomeFirst(int64_t(i));
                failure = "-";
                break;
            } else {
                // The name is given up by another item of the batch: wait under a temporary name.
                const std::string temporary = StringUtil::stringWithUUID();
                // The password is left alone on this hop, and the step is logged as not changing
                // it, so undoing it does not touch the lock either.
                if (!d->renameFile(temporary, oldName, "", false, directory, &error)) {
                    failure = oldName + ":" + error.localizedDescription();
                    break;
                }
                done.push_back({oldName, temporary, directory, oldPassword, false});
                pending.push_back({targets[i], temporary, directory, passwords[i], oldPassword, changePassword});
            }
        }
        ++count;
        updateAnimating(std::to_string(i + 1) + "/" + std::to_string(n) + "..." + name);
    }
    // By now each item of the batch has left its old name or kept it, and a kept name is that
    // item's own target, which getAllValues refuses to a second item. The names waited for are
    // therefore free.
    for (const auto& p : pending) {
        if (!failure.empty() || isCancelledWork()) break;
        platform::Error error;
        const std::string name = PathText::itemName(p.target);
        // The locks travel with the item from its temporary name to its new one.
        if (!d->renameFile(name, p.temporary, p.password, p.changedPassword, p.directory, &error)) {
            failure = name + ":" + error.localizedDescription();
            break;
        }
        done.push_back({p.temporary, name, p.directory, p.oldPassword, p.changedPassword});
        ++count;
    }
    // Asked once more after the loops, so a cancel that comes during the last step still undoes
    // the batch.
    const bool cancelled = isCancelledWork();
    if (!failure.empty() || cancelled) {
        const std::vector<Step> left = undo(done);
        // Has to follow undo, whose own renames drop bookmarks as well.
        if (bookmarks) platform::performOnMain([&] { CommonUtil::restoreBookMarks(*bookmarks); }, true);
        // What could not be put back is said as it is: the failure's "nothing was changed" is not
        // true of those.
        std::string told = failure == "-" ? std::string() : failure;
        for (const auto& step : left) {
            if (isCreate_) continue;  // a new folder that stays is listed, under the name typed
            told += (told.empty() ? "" : "\n") + AlbumPlaces::format("RenameNotUndone", {step.to, step.from});
        }
        if (!told.empty()) showMessage(told);
        // The opener lists again when anything stayed changed; a cancelled form has closed already.
        finishWork(static_cast<int64_t>(left.size()), false);
        return false;
    }
    finishWork(count, count != 0);
    return true;
}

// Reverse order matters because an old name is free again only once the later step that took it is
// undone. For the swap a to T, b to a, T to b, it goes b to T, a to b, T to a. A step that fails
// is kept for the answer and the rest are still tried.
std::vector<RenameMutipleController::Step> RenameMutipleController::undo(const std::vector<Step>& done) {
    auto d = delegate();
    if (!d) return done;
    std::vector<Step> left;
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
        platform::Error error;
        if (isCreate_) {
            // A folder this save made goes again only while it is still empty.
            const std::string path = d->listedFolder() + "/" + it->to;
            // rmdir refuses a folder that has anything in it, so content added meanwhile survives.
            // The password entry is removed only once the folder is really gone.
            if (::rmdir(path.c_str()) == 0) FileManagerUtil::removeFileAndChildrenPassword(path);
            else left.push_back(*it);
            continue;
        }
        // The names trade places: `to` is the present name and `from` the one wanted. The old
        // password is put back only if the step had changed it.
        if (!d->renameFile(it->from, it->to, it->oldPassword, it->changedPassword, it->directory, &error)) {
            PZ_LOG_WARN(kLogClass, __func__, "cannot put back {} as {} ({})", it->to, it->from, error.code);
            left.push_back(*it);
        }
    }
    return left;
}

// Runs on the worker or on the main thread. The opener hears first, then the overlay stops, and
// closing comes last. A count of zero leaves the opener's editing mode as it is.
void RenameMutipleController::finishWork(int64_t count, bool close) {
    auto d = delegate();
    if (d) d->finishedMutipleAction(count);
    auto self = std::static_pointer_cast<RenameMutipleController>(shared_from_this());
    platform::performOnMain([self] { self->stopAnimating(); }, true);
    if (count != 0 && d) d->setEditingOnMain(false);
    // Calls the base version on purpose: this class's cancelAct would go through cancelThread,
    // find this very save still executing and cancel it along with the opener's job.
    if (close) platform::performOnMain([self] { self->BaseUIViewController::cancelAct(); }, true);
}

// ---- Cancel ----

void RenameMutipleController::cancelThread() {
    const auto thread = jobs_.currentThread();
    if (!thread) return;
    // Only a save still at work is stopped; a finished one leaves the opener's own jobs alone.
    const bool running = thread->isExecuting();
    // This does not stop the worker on the spot; saveThread sees it at its next check, undoes its
    // steps and still calls finishWork.
    jobs_.cancel();
    if (running)
        if (auto d = delegate()) d->cancelAction();
}

// Closes without waiting for the worker, which holds the form until the undoing is done.
void RenameMutipleController::cancelAct() {
    cancelThread();
    BaseUIViewController::cancelAct();
}
