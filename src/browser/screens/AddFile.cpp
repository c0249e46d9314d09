/*
 * Builds a name, extension and text form and carries its content to the delegate that writes the
 * file. With addType_ 0 the Done item calls saveCategory directly; otherwise loadData fills the
 * text area first, and the way to saveCategory leads through two sheets, whose answers meet in
 * alertViewDidDismissWithButtonIndex. saveCategory copies the fields on the calling thread and
 * starts a job, and saveCategoryThread composes the name, calls CreateFile and reports the result.
 * isErrorContent_ links the two halves: a text that could not be read blocks the save until a
 * later loadData succeeds.
 */
#include "browser/screens/AddFile.h"

#include <cerrno>
#include <utility>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/text/EncodingUtil.h"
#include "Common/Utils/text/NSStringCategory.h"
#include "Common/Utils/ui/BarItemUtil.h"
#include "Common/Utils/ui/MessageUtil.h"
#include "app/preferences/PickSystemLanguage.h"
#include "platform/foundation/MainThreadRelease.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/graphics/Color.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/views/TextView.h"

namespace ui = platform::ui;

AddFile::~AddFile() = default;

void AddFile::viewDidLoad() {
    AppOtherUIViewController::viewDidLoad();
    auto weak = platform::weakSelf(this);
    const double w = view()->bounds().size.width, h = view()->bounds().size.height;
    filenameLbl_ = ui::Label::create({{10, 10}, {w - 20, 21}});
    // The name and extension fields share one row: at a width of 320 the name runs from 10 to 230
    // and the extension from 235 to 310.
    filenameTxt_ = ui::TextField::create({{10, 36}, {w - 100, 31}});
    extensionField_ = ui::TextField::create({{w - 85, 36}, {75, 31}});
    fileContent_ = ui::TextView::create({{0, 75}, {w, h - 75}});
    for (auto& v :
         std::initializer_list<std::shared_ptr<ui::View>>{filenameLbl_, filenameTxt_, extensionField_, fileContent_})
        view()->addSubview(v);
    filenameTxt_->setAutocapitalizationType(2);  // words
    filenameTxt_->setAutocorrectionType(1);      // off
    if (addType_ != 0) {
        BarItemUtil::createRightSystemItem(
            *this,
            [weak] {
                if (auto s = weak.lock()) s->actionMethod();
            },
            ui::SystemItem::Action);
    } else {
        BarItemUtil::createRightDoneItem(*this, [weak] {
            if (auto s = weak.lock()) s->saveCategory();
        });
    }
    // An old name set by the opener wins. Otherwise it is put together from the parts, so "notes"
    // and "txt" give "notes.txt", while an empty extension adds no dot.
    if (oldName_.empty()) oldName_ = extension_.empty() ? mynewFileName_ : mynewFileName_ + "." + extension_;
    createCancel();
    filenameLbl_->setText(FileBundleLocalizedString("NewFileName"));
    // Must come after the text area is created, since loadData returns at once without one.
    loadData();
    extensionField_->setText(extension_);
    filenameTxt_->setText(mynewFileName_);
    filenameTxt_->setDelegate(weak);
    extensionField_->setDelegate(weak);
    fileContent_->setBackgroundColor(platform::Color{240 / 255.0, 240 / 255.0, 250 / 255.0, 1});
    fileContent_->setAutocorrectionType(1);
    // Choosing another encoding reads the file again, which replaces the text shown and can clear
    // isErrorContent_. The weak reference keeps the observer from holding the form alive.
    observe(PickSystemLanguage::kEncodingChangeNotification, [weak](const platform::Notification&) {
        if (auto s = weak.lock()) s->loadData();
    });
}

void AddFile::loadData() {
    // A new file has nothing to read, so an encoding change leaves the typed text alone.
    if (addType_ == 0 || !fileContent_) return;
    const uint64_t size = FileUtil::getFileSize(fullpath_);
    const std::string text = EncodingUtil::getFileContent(fullpath_).value_or("");
    fileContent_->setText(text);
    // An empty text counts as a failed reading only when the file has bytes: size 0 with no text
    // is fine, size 12 with no text is an error, size 12 with some text is fine.
    isErrorContent_ = !(size == 0 || !text.empty());
    if (isErrorContent_) {
        // Once the notice has faded, the encoding picker offers another reading.
        pickerAfterNotice_ = true;
        showMessage(FileBundleLocalizedString("DefaultEncodingIsNotSystemEncoding"));
    }
}

void AddFile::noticeAnimationDidStop(bool finished) {
    AppOtherUIViewController::noticeAnimationDidStop(finished);
    // The exchange clears the flag as it reads it, so the picker opens once per failed reading and
    // the end of an unrelated notice does not bring it up.
    if (std::exchange(pickerAfterNotice_, false)) changeEncoding();
}

void AddFile::changeEncoding() {
    auto picker = PickSystemLanguage::instance();
    picker->setFullpath(fullpath_);
    picker->setIsCanCanceled(true);
    myPresentModalViewController(ui::NavigationController::create(picker), true);
}

bool AddFile::textFieldShouldReturn(ui::TextField& field) {
    // One delegate serves both fields, so they are told apart by address; Return moves the focus
    // from name to extension to text.
    if (&field == filenameTxt_.get()) {
        extensionField_->becomeFirstResponder();
    } else if (&field == extensionField_.get()) {
        fileContent_->becomeFirstResponder();
    }
    return true;
}

void AddFile::dismissActionSheet() {
    // Dismissing with the cancel index makes the dismissal handler take its early return, so no
    // menu action runs.
    if (actionSheet_ && actionSheet_->isVisible())
        actionSheet_->dismissWithClickedButtonIndex(actionSheet_->cancelButtonIndex(), true);
    actionSheet_.reset();
}

void AddFile::actionMethod() {
    filenameTxt_->resignFirstResponder();
    extensionField_->resignFirstResponder();
    fileContent_->resignFirstResponder();
    // An earlier sheet is taken down before actionSheet_ is pointed at the new one.
    dismissActionSheet();
    auto sheet = ui::AlertController::create(ui::AlertStyle::ActionSheet, std::nullopt, std::nullopt);
    sheet->setTag(kActionSheetTag);
    sheet->addButton(FileBundleLocalizedString("Done"));
    sheet->addButton(FileBundleLocalizedString("ChangeEncoding"));
    sheet->addButton(FileBundleLocalizedString("Cancel"), ui::AlertActionStyle::Cancel);
    sheet->setDelegate(std::weak_ptr<ui::AlertViewDelegate>(platform::weakSelf(this)));
    actionSheet_ = sheet;
    sheet->show();
}

void AddFile::actionSaveFile() {
    auto sheet = ui::AlertController::create(ui::AlertStyle::ActionSheet, std::nullopt, std::nullopt);
    // Its own tag lets the dismissal handler tell this sheet's first button from the first button
    // of the action menu, which only leads here.
    sheet->setTag(kConfirmSheetTag);
    sheet->addButton(FileBundleLocalizedString("Confirm"));
    sheet->addButton(FileBundleLocalizedString("Cancel"), ui::AlertActionStyle::Cancel);
    sheet->setDelegate(std::weak_ptr<ui::AlertViewDelegate>(platform::weakSelf(this)));
    actionSheet_ = sheet;
    sheet->show();
}

void AddFile::alertViewDidDismissWithButtonIndex(ui::AlertController& alert, int64_t index) {
    // Compared by address, so the late dismissal of an older sheet does not drop a newer one held
    // in actionSheet_.
    if (&alert == actionSheet_.get()) actionSheet_.reset();
    // Cancel and an index outside the buttons end here, which also keeps buttonTitleAtIndex within
    // range.
    if (index < 0 || index >= alert.numberOfButtons() || index == alert.cancelButtonIndex()) return;
    const std::string title = alert.buttonTitleAtIndex(index);
    if (alert.tag() == kActionSheetTag) {
        // Matched by the same localized keys that built the buttons, so reordering the menu does
        // not change what a choice does.
        if (title == FileBundleLocalizedString("ChangeEncoding")) return changeEncoding();
        if (title == FileBundleLocalizedString("Done")) return actionSaveFile();
    } else if (alert.tag() == kConfirmSheetTag && index == 0) {
        saveCategory();
    }
}

bool AddFile::isSaving() const { return jobs_.isExecuting(); }

void AddFile::saveCategory() {
    // The text area is empty after a failed reading, so saving now would put an empty text in
    // place of the file's real content.
    if (isErrorContent_) return;
    filenameTxt_->resignFirstResponder();
    extensionField_->resignFirstResponder();
    fileContent_->resignFirstResponder();
    cancelThread();
    startAnimating();
    // The fields are read here, before the job starts, and the worker gets copies; it never
    // touches the text controls.
    const std::string name = filenameTxt_->text(), ext = extensionField_->text(), content = fileContent_->text();
    extension_ = ext;
    auto weak = platform::weakSelf(this);
    jobs_.start<ScreenJob>(
        std::make_shared<ScreenJob>(), weak,
        [weak, name, ext, content](ScreenJob& job) {
            // The job holds the form weakly until it runs; from here the strong reference keeps it
            // alive through the save. If the form is already gone, nothing is written.
            auto s = weak.lock();
            if (!s) return;
            s->saveCategoryThread(job, name, ext, content);
            // The save closes the form: the worker's hold on it may be the last, and a screen is
            // destroyed on the main thread, never on a worker.
            platform::releaseOnMain(s);
        },
        "AddFile", false);
}

void AddFile::saveCategoryThread(const ScreenJob& job, const std::string& rawName, const std::string& ext,
                                 const std::string& content) {
    std::string name = NSStringCategory::trimBlanks(rawName);
    // The name has been trimmed by now: " notes " with "txt" gives "notes.txt", and an empty name
    // with "txt" gives ".txt". Only when both are empty is the name refused below.
    if (!ext.empty()) name = name.empty() ? "." + ext : name + "." + ext;
    auto finish = [this] { stopAnimating(); };
    if (name.empty()) {
        MessageUtil::alertMsg(FileBundleLocalizedString("NameNotNull"));
        return finish();
    }
    auto d = delegate_.lock();
    platform::Error error;
    const bool ok = d && d->CreateFile(name, content, addType_, oldName_, &error);
    if (ok) {
        stopAnimating();
        cancelAct();
        return;
    }
    // After a cancel a failure is not announced, but the overlay is still removed below.
    if (!job.isCancelled()) {
        // "FileExists" for a name that is taken, else the reason the writer gave.
        const std::string why = error.code == EEXIST ? std::string() : error.localizedDescription();
        MessageUtil::alertMsg(why.empty() ? FileBundleLocalizedString("FileExists") : why);
    }
    finish();
}

void AddFile::cancelThread() { jobs_.cancel(); }

void AddFile::cancel() {
    // Without a running job there is nothing to stop, and the delegate is not told of a cancel.
    if (!jobs_.currentThread()) return;
    cancelThread();
    if (auto d = delegate_.lock()) d->cancel();
}

void AddFile::releaseObjectsAddFile() {
    cancelThread();
    dismissActionSheet();
}

void AddFile::viewDidUnload() {
    releaseObjectsAddFile();
    AppOtherUIViewController::viewDidUnload();
}
