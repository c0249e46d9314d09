// The editor screen: the bottom toolbar, the file and share menus, the font size, the bookmark,
// the position slider's place on the screen, the preview, the encoding picker, mail, printing and Open-in.
#include <algorithm>
#include <typeinfo>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/resources/NotAvailableText.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/text/NSStringCategory.h"
#include "Common/Utils/ui/ControlUtil.h"
#include "Common/Utils/ui/UEmail.h"
#include "Common/Utils/ui/UPrintUtil.h"
#include "Common/Utils/ui/UShareUtil.h"
#include "app/preferences/PickSystemLanguage.h"
#include "app/shell/CommonApplication.h"
#include "app/shell/IFileExplorer.h"
#include "editor/markup/HtmlFormatParser.h"
#include "editor/screen/EditorBak.h"
#include "editor/screen/EditorBaseController.h"
#include "editor/screen/EditorServices.h"
#include "editor/syntax/FontUtils.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Utf.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/print/TextPrintFormatter.h"
#include "platform/ui/controllers/NavigationController.h"

namespace ui = platform::ui;

namespace {
// What printing the editor hands over: the text of the text view as it stands.
class TextPrintable : public platform::print::Printable {
public:
    explicit TextPrintable(std::string text) : text_(std::move(text)) {}
    std::shared_ptr<platform::print::PrintFormatter> viewPrintFormatter() const override {
        return std::make_shared<platform::print::TextPrintFormatter>(text_);
    }

private:
    std::string text_;
};

}  // namespace

// ---- Toolbar ----

void EditorBaseController::createToolbarItems() {
    auto weak = platform::weakSelf(this);
    auto call = [weak](void (EditorBaseController::*op)()) {
        return [weak, op] {
            if (auto self = weak.lock()) ((*self).*op)();
        };
    };
    std::vector<std::shared_ptr<ui::BarButtonItem>> items;
    auto add = [&items](std::shared_ptr<ui::BarButtonItem> item) {
        if (!items.empty()) items.push_back(ControlUtil::createSpaceItem());
        items.push_back(std::move(item));
    };
    auto enlarge =
        ControlUtil::createCustomBarSysButtonItem("Enlarge.png", call(&EditorBaseController::enlargeFontSize));
    enlarge->setTag(kEnlargeTag);
    add(enlarge);
    auto reduce =
        ControlUtil::createCustomBarSysButtonItem("Decrease.png", call(&EditorBaseController::reduceFontSize));
    reduce->setTag(kReduceTag);
    add(reduce);
    if (isSupportView())
        add(ControlUtil::createSystemBarButtonItem(ui::SystemItem::Play, call(&EditorBaseController::viewText)));
    if (!isOnline_ && !isAddFile_) {
        addBookMarkItem_ =
            ControlUtil::createCustomBarSysButtonItem("NewBookmark.png", call(&EditorBaseController::saveBookMark));
        add(addBookMarkItem_);
    }
    auto sliderButton = ControlUtil::createCustomBarSysButtonItem("slider_bar_item.png", [weak] {
        if (auto self = weak.lock()) self->positionSlider_.toggle();
    });
    positionSlider_.setButton(sliderButton);
    add(sliderButton);
    actionBarItem_ =
        ControlUtil::createSystemBarButtonItem(ui::SystemItem::Action, call(&EditorBaseController::actionItem));
    // The navigation bar has an Action item of its own (the file menu): the tag tells this one apart.
    actionBarItem_->setTag(kShareItemTag);
    add(actionBarItem_);
    setToolbarItems(items);
}

// ---- Font size ----

ui::Font EditorBaseController::getCurrentFont() const {
    if (formatParser_) return formatParser_->defaultFont();
    return textView_ ? textView_->font() : defaultFont_;
}

void EditorBaseController::setCurrentFont(const ui::Font& font) {
    if (!textView_) return;
    if (!formatParser_) return textView_->setFont(font);
    formatParser_->setDefaultFont(font);
    textView_->setFont(font);
    // The font becomes the only attribute: the colours come back with the next repaint.
    if (textStorage_->length() > 0)
        textStorage_->setAttributes({font, defaultTextColor_, {}}, {0, textStorage_->length()});
}

void EditorBaseController::enlargeFontSize() {
    const double size = getCurrentFont().pointSize;
    if (size < kMaxFontSize) setCurrentFont(FontUtils::fontSize(size + 2));
}

void EditorBaseController::reduceFontSize() {
    const double size = getCurrentFont().pointSize;
    if (size > kMinFontSize) setCurrentFont(FontUtils::fontSize(size - 2));
}

// ---- Bookmark ----

void EditorBaseController::saveBookMark() {
    platform::assertMainThread();
    CommonUtil::saveBookMarkPath(filePath_, static_cast<int64_t>(getCurrentFont().pointSize),
                                 static_cast<int64_t>(currentOffsetY()), true);
    showMessage(BasicLocalizedString("AddBookMarkSuccess"));
}

// ---- Position slider ----

std::optional<EditorPositionSlider::Visible> EditorBaseController::SliderScreen::visibleText() {
    if (!screen_.textView_) return std::nullopt;
    return EditorPositionSlider::Visible{screen_.visibleRangeOfTextView(), screen_.textView_->length()};
}

// ---- Menus ----

void EditorBaseController::showActionSheet(int64_t tag, const std::vector<std::string>& keys,
                                           const std::shared_ptr<ui::BarButtonItem>& from) {
    if (actionSheet_ && actionSheet_->isVisible()) return dismissActionSheet();
    if (textView_) textView_->resignFirstResponder();
    auto sheet = ui::AlertController::create(ui::AlertStyle::ActionSheet, std::nullopt, std::nullopt);
    sheet->setTag(tag);
    for (const auto& key : keys) sheet->addButton(BasicLocalizedString(key));
    sheet->addButton(BasicLocalizedString("Cancel"), ui::AlertActionStyle::Cancel);
    sheet->setDelegate(
        std::weak_ptr<ui::AlertViewDelegate>(std::static_pointer_cast<EditorBaseController>(shared_from_this())));
    sheet->setSourceBarButtonItem(from);
    actionSheet_ = sheet;
    sheet->show();
}

void EditorBaseController::actionItemText() {
    std::vector<std::string> keys;
    const bool canUndo = textView_ && textView_->undoManager().canUndo();
    const bool canRedo = textView_ && textView_->undoManager().canRedo();
    // A text that was never read offers nothing that could write it.
    if (isTextLoaded_) {
        keys.push_back("Save");
        keys.push_back("Rename");
        if (isSupportView()) keys.push_back("Preview");
    }
    if (canUndo) keys.push_back("Undo");
    if (canRedo) keys.push_back("Redo");
    if (!canUndo && !isAddFile_) keys.push_back("ChangeEncoding");
    if (isSupportCopyHtmlText() && isTextLoaded_) keys.push_back("Get html text");
    showActionSheet(kFileMenuTag, keys, menuItem_);
}

void EditorBaseController::actionItem() {
    std::vector<std::string> keys{"Open In...", "Email", "Sharing"};
    if (UPrintUtil::isSupportPrint()) keys.push_back("Print");
    showActionSheet(kShareMenuTag, keys, actionBarItem_);
}

void EditorBaseController::dismissActionSheet() {
    if (actionSheet_ && actionSheet_->isVisible())
        actionSheet_->dismissWithClickedButtonIndex(actionSheet_->cancelButtonIndex(), false);
    actionSheet_.reset();
}

void EditorBaseController::actionSheetChosen(int64_t tag, const std::string& title) {
    auto is = [&title](const char* key) { return title == BasicLocalizedString(key); };
    if (tag == kFileMenuTag) {
        if (is("Rename")) return alertViewChangeFileName(kRenameTag);
        if (is("Preview")) return viewText();
        if (is("Save")) {
            if (isAddFile_ && fileName2_.empty()) return alertViewChangeFileName(kRenameBeforeSaveTag);
            return saveAndClose();
        }
        if (is("Undo")) return typing_.undoAction();
        if (is("Redo")) return typing_.redoAction();
        if (is("ChangeEncoding")) return changeEncoding();
        if (is("Get html text")) return getHtmlText();
        return;
    }
    if (tag == kShareMenuTag) {
        if (is("Print")) return printText();
        if ((is("Open In...") || is("Email") || is("Sharing")) && !hasSavedFileFor(title)) return;
        if (is("Open In...")) return openIn();
        if (is("Email")) return emailFile();
        if (is("Sharing")) return shareFile();
    }
}

// ---- Preview ----

bool EditorBaseController::isSupportView() const { return formatParser_ && formatParser_->isSupportPreview(); }

void EditorBaseController::viewText() {
    std::string path;
    if (isOnline_) {
        path = saver_.copyToTemporaryFile();
        if (path.empty()) return showFailureMessage(BasicLocalizedString("SaveFailed"));
    } else {
        // The preview shows the file: unsaved changes (and a new file) are written first, and
        // the screen stays open under the preview.
        if ((saver_.hasUnsavedChanges() || isAddFile_) && !saver_.save()) return;
        path = filePath_;
    }
    presentPreview(path);
}

void EditorBaseController::presentPreview(const std::string& path) {
    auto screen = EditorServices::preview()->createPreview(path, FileUtil::getFileName(path));
    if (!screen) return showMessage(NotAvailableYetText(BasicLocalizedString("Preview")));
    auto nav = ui::NavigationController::create(screen);
    nav->setModalTransitionStyle(0);
    myPresentModalViewController(nav, true);
}

// ---- Encoding ----

void EditorBaseController::changeEncoding() {
    auto picker = PickSystemLanguage::instance();
    if (isOnline_) picker->setIsNotification(true);
    else picker->setFullpath(filePath_);
    picker->setSystemLanguage(loader_.encoding().value_or(""));
    picker->setIsCanCanceled(true);
    auto nav = ui::NavigationController::create(picker);
    nav->setModalTransitionStyle(0);
    myPresentModalViewController(nav, true);
}

// ---- Text of an HTML page ----

bool EditorBaseController::isHtmlFormat() const {
    if (!formatParser_) return false;
    const CodeFormatParser& parser = *formatParser_;
    return typeid(parser) == typeid(HtmlFormatParser);
}

bool EditorBaseController::isSupportCopyHtmlText() const {
    auto app = CommonApplication::sharedAppDelegate();
    return app && app->isHtmlEditor() && isHtmlFormat();
}

void EditorBaseController::getHtmlText() {
    if (!isHtmlFormat()) return;
    const std::u16string text = std::static_pointer_cast<HtmlFormatParser>(formatParser_)->getHtmlText();
    std::string folder = FileUtil::documentDirectory();
    if (auto app = CommonApplication::sharedAppDelegate())
        if (auto explorer = app->getFileExplorer()) folder += explorer->folderKey();
    std::string path;
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = FileUtil::getCreateFileName(folder, FileUtil::getFileNameNoExtension(filePath_), "txt");
        if (path.empty() || EditorBak::saveDataToNewPath(path, text)) break;
        path.clear();
    }
    if (path.empty()) return showFailureMessage(BasicLocalizedString("SaveFailed"));
    std::string notice = BasicLocalizedString("Save the file to ...");
    while (notice.size() >= 3 && notice.compare(notice.size() - 3, 3, "...") == 0) notice.resize(notice.size() - 3);
    showMessage(notice + FileUtil::getDocumentRelativePath(path));
}

// ---- Hand-overs ----

bool EditorBaseController::hasSavedFileFor(const std::string& title) {
    if (!isAddFile_) return true;
    std::string message = BasicLocalizedString("SaveBeforeHandingOver");
    if (const size_t at = message.find("%@"); at != std::string::npos) message.replace(at, 2, title);
    showAlert(message);
    return false;
}

void EditorBaseController::setupDocumentControllerWithURL(const std::string& path) {
    if (docInteractionController_) docInteractionController_->setURL(path);
    else docInteractionController_ = ui::DocumentInteractionController::interactionControllerWithURL(path);
}

// The file as it is on disk goes to the other application: unsaved changes stay here.
void EditorBaseController::openIn() {
    setupDocumentControllerWithURL(filePath_);
    docInteractionController_->presentOpenInMenuFromBarButtonItem(actionBarItem_, true);
}

// The file as it is on disk, without unsaved changes, as Open-in and mail hand it over.
void EditorBaseController::shareFile() {
    UShareUtil::shareItems(shared_from_this(), {platform::activity::ActivityItem::file(filePath_)}, activityPopover_);
}

void EditorBaseController::emailFile() {
    email_ = UEmail::create(weak_from_this());
    email_->emailFile({filePath_});
}

void EditorBaseController::printText() {
    if (!textView_) return;
    UPrintUtil::printWeb(TextPrintable(textView_->text()), actionBarItem_, FileUtil::getFileName(fileNameCommon()));
}
