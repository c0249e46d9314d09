// The editor's menus: the two sheets, their rows, the hand-overs and the font size buttons.
#include "editor/screen/EditorMenus.h"

#include <typeinfo>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/resources/NotAvailableText.h"
#include "Common/Utils/ui/UEmail.h"
#include "Common/Utils/ui/UPrintUtil.h"
#include "Common/Utils/ui/UShareUtil.h"
#include "app/preferences/PickSystemLanguage.h"
#include "app/screens/BaseUIViewController.h"
#include "app/shell/CommonApplication.h"
#include "app/shell/IFileExplorer.h"
#include "editor/highlight/CodeFormatParser.h"
#include "editor/markup/HtmlFormatParser.h"
#include "editor/screen/EditorBak.h"
#include "editor/screen/EditorServices.h"
#include "editor/syntax/FontUtils.h"
#include "platform/print/TextPrintFormatter.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/TextView.h"

namespace ui = platform::ui;

namespace {
// What printing the editor hands over: the text of the text view as it stands.
class EditorTextPrintable : public platform::print::Printable {
public:
    // The printable keeps its own string, so later edits in the text view do not reach it.
    explicit EditorTextPrintable(std::string text) : text_(std::move(text)) {}
    std::shared_ptr<platform::print::PrintFormatter> viewPrintFormatter() const override {
        return std::make_shared<platform::print::TextPrintFormatter>(text_);
    }

private:
    std::string text_;
};

// Presents `screen` in a navigation stack of its own over `presenter`.
void presentInNavigation(const std::shared_ptr<ui::ViewController>& screen,
                         const std::shared_ptr<ui::ViewController>& presenter) {
    // With no presenter the screen is dropped and nothing is shown.
    if (!presenter) return;
    auto nav = ui::NavigationController::create(screen);
    nav->setModalTransitionStyle(0);
    BaseUIViewController::myPresentModalViewController(nav, true, *presenter);
}

}  // namespace

// Gives a pointer to this object that shares the owner's count, so the menus need no count of
// their own. Handlers keep it weakly and stop acting once the owner is gone. The result is null
// when there is no owner.
std::shared_ptr<EditorMenus> EditorMenus::self() {
    auto owner = screen_.owner();
    return owner ? std::shared_ptr<EditorMenus>(owner, this) : nullptr;
}

// ---- The items and the sheets ----

const std::shared_ptr<ui::BarButtonItem>& EditorMenus::fileMenuItem() {
    // The item is made on first use and then kept, as the sheet needs the same item to anchor to.
    // The weak pointer is taken at that moment only, so the owner must exist by the first call.
    if (!fileMenuItem_) {
        std::weak_ptr<EditorMenus> weak = self();
        fileMenuItem_ = ui::BarButtonItem::withSystemItem(ui::SystemItem::Action, [weak](ui::BarButtonItem&) {
            if (auto s = weak.lock()) s->actionItemText();
        });
    }
    return fileMenuItem_;
}

const std::shared_ptr<ui::BarButtonItem>& EditorMenus::shareMenuItem() {
    if (!shareMenuItem_) {
        std::weak_ptr<EditorMenus> weak = self();
        shareMenuItem_ = ui::BarButtonItem::withSystemItem(ui::SystemItem::Action, [weak](ui::BarButtonItem&) {
            if (auto s = weak.lock()) s->actionItem();
        });
        // The navigation bar has an Action item of its own (the file menu): the tag tells this one apart.
        shareMenuItem_->setTag(kShareItemTag);
    }
    return shareMenuItem_;
}

// Both menus open through here and share one slot, so at most one sheet is up. A tap while either
// sheet is visible closes it and opens nothing. The tag travels with the sheet and later tells
// which menu a choice belongs to.
void EditorMenus::showActionSheet(int64_t tag, const std::vector<std::string>& keys,
                                  const std::shared_ptr<ui::BarButtonItem>& from) {
    if (actionSheet_ && actionSheet_->isVisible()) return dismissActionSheet();
    // The text view gives up the focus first, which puts the keyboard away before the sheet
    // appears.
    if (auto* view = screen_.menuTextView()) view->resignFirstResponder();
    auto sheet = ui::AlertController::create(ui::AlertStyle::ActionSheet, std::nullopt, std::nullopt);
    sheet->setTag(tag);
    // Rows are added in translated form and come back as titles, so actionSheetChosen() must test
    // the same keys as the lists built below.
    for (const auto& key : keys) sheet->addButton(BasicLocalizedString(key));
    sheet->addButton(BasicLocalizedString("Cancel"), ui::AlertActionStyle::Cancel);
    sheet->setDelegate(std::weak_ptr<ui::AlertViewDelegate>(self()));
    sheet->setSourceBarButtonItem(from);
    // Stored before show(), so that the visibility test and the dismissal callback can recognise
    // this sheet.
    actionSheet_ = sheet;
    sheet->show();
}

// The rows follow the state at the moment of the tap. A loaded new file without edits gets Save
// and Rename, plus Preview or the HTML text row where the parser allows; after one edit Undo joins
// them.
void EditorMenus::actionItemText() {
    const Document doc = screen_.menuDocument();
    auto* view = screen_.menuTextView();
    // Without a text view both flags are false, so neither row appears.
    const bool canUndo = view && view->undoManager().canUndo();
    const bool canRedo = view && view->undoManager().canRedo();
    std::vector<std::string> keys;
    // A text that was never read offers nothing that could write it.
    if (doc.isTextLoaded) {
        keys.push_back("Save");
        keys.push_back("Rename");
        if (isSupportView()) keys.push_back("Preview");
    }
    if (canUndo) keys.push_back("Undo");
    if (canRedo) keys.push_back("Redo");
    // Offered only while nothing can be undone and the file is not a new one.
    if (!canUndo && !doc.isAddFile) keys.push_back("ChangeEncoding");
    if (isSupportCopyHtmlText() && doc.isTextLoaded) keys.push_back("Get html text");
    showActionSheet(kFileMenuTag, keys, fileMenuItem());
}

void EditorMenus::actionItem() {
    std::vector<std::string> keys{"Open In...", "Email", "Sharing"};
    if (UPrintUtil::isSupportPrint()) keys.push_back("Print");
    showActionSheet(kShareMenuTag, keys, shareMenuItem());
}

void EditorMenus::dismissActionSheet() {
    // Closing reports the cancel button, which the dismissal callback ignores, so no row's action
    // runs.
    if (actionSheet_ && actionSheet_->isVisible())
        actionSheet_->dismissWithClickedButtonIndex(actionSheet_->cancelButtonIndex(), false);
    actionSheet_.reset();
}

void EditorMenus::alertViewDidDismissWithButtonIndex(ui::AlertController& sheet, int64_t index) {
    // The comparison keeps a late callback from an older sheet from clearing the slot of a newer
    // one.
    if (&sheet == actionSheet_.get()) actionSheet_.reset();
    if (index != sheet.cancelButtonIndex()) actionSheetChosen(sheet.tag(), sheet.buttonTitleAtIndex(index));
}

// Finds the row by comparing its title with the translation of each key, not by position, since
// the rows shown vary. If two keys of a menu had the same translation, the one tested first would
// win.
void EditorMenus::actionSheetChosen(int64_t tag, const std::string& title) {
    auto is = [&title](const char* key) { return title == BasicLocalizedString(key); };
    if (tag == kFileMenuTag) {
        if (is("Rename")) return screen_.askName(false);
        if (is("Preview")) return viewText();
        if (is("Save")) {
            const Document doc = screen_.menuDocument();
            // A new file without a name has nowhere to be saved yet, so the name is asked for
            // first. A new file that already has one goes straight to saving.
            if (doc.isAddFile && !doc.isNamed) return screen_.askName(true);
            return screen_.saveAndClose();
        }
        if (is("Undo")) return screen_.undo();
        if (is("Redo")) return screen_.redo();
        if (is("ChangeEncoding")) return changeEncoding();
        if (is("Get html text")) return getHtmlText();
        return;
    }
    if (tag == kShareMenuTag) {
        if (is("Print")) return printText();
        // These three hand over the file on disk, so one must exist. Print is handled above this
        // test because it takes its text from the view.
        if ((is("Open In...") || is("Email") || is("Sharing")) && !hasSavedFileFor(title)) return;
        if (is("Open In...")) return openIn();
        if (is("Email")) return emailFile();
        if (is("Sharing")) return shareFile();
    }
}

// ---- Preview ----

bool EditorMenus::isSupportView() const {
    auto* parser = screen_.menuParser();
    return parser && parser->isSupportPreview();
}

void EditorMenus::viewText() {
    // The screen decides which file is previewed; when it gives no path, nothing opens.
    if (auto path = screen_.fileToPreview()) presentPreview(*path);
}

void EditorMenus::presentPreview(const std::string& path) {
    auto preview = EditorServices::preview()->createPreview(path, FileUtil::getFileName(path));
    // A null preview is answered with a message, so the tap does not pass in silence.
    if (!preview) return screen_.tell(NotAvailableYetText(BasicLocalizedString("Preview")));
    presentInNavigation(preview, screen_.presenter());
}

// ---- Encoding ----

void EditorMenus::changeEncoding() {
    const Document doc = screen_.menuDocument();
    auto picker = PickSystemLanguage::instance();
    // The picker gets either the notification setting or the path, never both: an online document
    // takes the first, a local one the second.
    if (doc.isOnline) picker->setIsNotification(true);
    else picker->setFullpath(doc.path);
    picker->setSystemLanguage(doc.encoding);
    picker->setIsCanCanceled(true);
    presentInNavigation(picker, screen_.presenter());
}

// ---- Text of an HTML page ----

bool EditorMenus::isHtmlFormat() const {
    auto* parser = screen_.menuParser();
    // The exact type is compared, so a class derived from HtmlFormatParser does not count. The
    // null test must come first, because typeid on a dereferenced null pointer throws.
    return parser && typeid(*parser) == typeid(HtmlFormatParser);
}

bool EditorMenus::isSupportCopyHtmlText() const {
    auto app = CommonApplication::sharedAppDelegate();
    return app && app->isHtmlEditor() && isHtmlFormat();
}

// Writes the page's text to a new txt file named after the document and tells the user where it
// went. The document itself is not changed.
void EditorMenus::getHtmlText() {
    // This check is also what makes the static_cast below valid.
    if (!isHtmlFormat()) return;
    const std::u16string text = static_cast<HtmlFormatParser*>(screen_.menuParser())->getHtmlText();
    const Document doc = screen_.menuDocument();
    std::string folder = FileUtil::documentDirectory();
    // Without an application or a file explorer, the folder stays the documents directory.
    if (auto app = CommonApplication::sharedAppDelegate())
        if (auto explorer = app->getFileExplorer()) folder += explorer->folderKey();
    std::string path;
    // Each round asks for a name again and tries to write it. Success leaves the loop with the
    // path set; a failed write clears it, so after 100 failures it is empty. An empty name from
    // getCreateFileName() ends the loop at once. Either way, an empty path afterwards means that
    // nothing was saved.
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = FileUtil::getCreateFileName(folder, FileUtil::getFileNameNoExtension(doc.path), "txt");
        if (path.empty() || EditorBak::saveDataToNewPath(path, text)) break;
        path.clear();
    }
    if (path.empty()) return screen_.tellFailure(BasicLocalizedString("SaveFailed"));
    // The dots at the end of the text are cut off so the path can take their place: "Save the file
    // to ..." with a.txt becomes "Save the file to a.txt". The space before the dots stays.
    std::string notice = BasicLocalizedString("Save the file to ...");
    while (notice.size() >= 3 && notice.compare(notice.size() - 3, 3, "...") == 0) notice.resize(notice.size() - 3);
    screen_.tell(notice + FileUtil::getDocumentRelativePath(path));
}

// ---- Hand-overs ----

bool EditorMenus::hasSavedFileFor(const std::string& title) {
    // A new file is not on disk yet, so there is nothing to hand over.
    if (!screen_.menuDocument().isAddFile) return true;
    std::string message = BasicLocalizedString("SaveBeforeHandingOver");
    // The row's translated title replaces the first placeholder, which is two characters long; a
    // translation without one is shown as it is.
    if (const size_t at = message.find("%@"); at != std::string::npos) message.replace(at, 2, title);
    screen_.alert(message);
    return false;
}

// One controller is kept and pointed at the new path each time. Being a member, it outlives the
// call that opens its menu.
void EditorMenus::setupDocumentControllerWithURL(const std::string& path) {
    if (docInteractionController_) docInteractionController_->setURL(path);
    else docInteractionController_ = ui::DocumentInteractionController::interactionControllerWithURL(path);
}

// The file as it is on disk goes to the other application: unsaved changes stay here.
void EditorMenus::openIn() {
    // Must come first: until it has run once, the controller is null.
    setupDocumentControllerWithURL(screen_.menuDocument().path);
    docInteractionController_->presentOpenInMenuFromBarButtonItem(shareMenuItem(), true);
}

// The file as it is on disk, without unsaved changes, as Open-in and mail hand it over.
void EditorMenus::shareFile() {
    auto presenter = screen_.presenter();
    if (!presenter) return;
    UShareUtil::shareItems(presenter, {platform::activity::ActivityItem::file(screen_.menuDocument().path)},
                           activityPopover_);
}

void EditorMenus::emailFile() {
    // The member keeps the mail helper alive after this method returns; the next mail replaces it.
    email_ = UEmail::create(screen_.presenter());
    email_->emailFile({screen_.menuDocument().path});
}

// Prints what the text view holds now, unsaved changes included, unlike the three hand-overs
// above. It therefore works for a new file too.
void EditorMenus::printText() {
    auto* view = screen_.menuTextView();
    if (!view) return;
    UPrintUtil::printWeb(EditorTextPrintable(view->text()), shareMenuItem(),
                         FileUtil::getFileName(screen_.menuDocument().name));
}

// ---- Font size ----

void EditorMenus::enlargeFontSize() {
    const double size = screen_.textFont().pointSize;
    // The limit is tested before the step, so a size that is a whole number of steps below
    // kMaxFontSize stops exactly on it.
    if (size < kMaxFontSize) screen_.setTextFont(FontUtils::fontSize(size + kFontStep));
}

void EditorMenus::reduceFontSize() {
    const double size = screen_.textFont().pointSize;
    // The same test downwards: at kMinFontSize or below, the font is left alone.
    if (size > kMinFontSize) screen_.setTextFont(FontUtils::fontSize(size - kFontStep));
}
