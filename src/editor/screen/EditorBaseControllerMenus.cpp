// The editor screen: the bottom toolbar, the font size, the position slider's place on
// the screen, and the screen as its menus see it.
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/ui/ControlUtil.h"
#include "editor/screen/EditorBaseController.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/WeakSelf.h"

namespace ui = platform::ui;

// ---- Toolbar ----

void EditorBaseController::createToolbarItems() {
    // The actions hold the screen weakly: it owns the toolbar items, so a strong reference in them
    // would keep it alive for ever. Each tap takes a strong reference just for its call.
    auto weak = platform::weakSelf(this);
    std::vector<std::shared_ptr<ui::BarButtonItem>> items;
    // Puts a spacer before each item except the first, so three items become item, space, item,
    // space, item, whichever of the optional ones are present.
    auto add = [&items](std::shared_ptr<ui::BarButtonItem> item) {
        if (!items.empty()) items.push_back(ControlUtil::createSpaceItem());
        items.push_back(std::move(item));
    };
    auto enlarge = ControlUtil::createCustomBarSysButtonItem("Enlarge.png", [weak] {
        if (auto self = weak.lock()) self->menus_.enlargeFontSize();
    });
    enlarge->setTag(kEnlargeTag);
    add(enlarge);
    auto reduce = ControlUtil::createCustomBarSysButtonItem("Decrease.png", [weak] {
        if (auto self = weak.lock()) self->menus_.reduceFontSize();
    });
    reduce->setTag(kReduceTag);
    add(reduce);
    if (menus_.isSupportView())
        add(ControlUtil::createSystemBarButtonItem(ui::SystemItem::Play, [weak] {
            if (auto self = weak.lock()) self->menus_.viewText();
        }));
    // A bookmark button is offered only for a document that is neither online nor newly added.
    if (!isOnline_ && !isAddFile_) {
        addBookMarkItem_ = ControlUtil::createCustomBarSysButtonItem("NewBookmark.png", [weak] {
            if (auto self = weak.lock()) self->readingPosition_.saveBookMark();
        });
        add(addBookMarkItem_);
    }
    auto sliderButton = ControlUtil::createCustomBarSysButtonItem("slider_bar_item.png", [weak] {
        if (auto self = weak.lock()) self->positionSlider_.toggle();
    });
    // The slider must know its button before the user can tap it.
    positionSlider_.setButton(sliderButton);
    add(sliderButton);
    add(menus_.shareMenuItem());
    setToolbarItems(items);
}

// ---- Font size ----

ui::Font EditorBaseController::getCurrentFont() const {
    // The highlighter's font takes precedence over the text view's; setCurrentFont keeps the two
    // equal. The screen's default serves only while there is no text view.
    if (formatParser_) return formatParser_->defaultFont();
    return textView_ ? textView_->font() : defaultFont_;
}

void EditorBaseController::setCurrentFont(const ui::Font& font) {
    if (!textView_) return;
    // Without a highlighter there are no colours to reset, so the view's font is all that changes.
    if (!formatParser_) return textView_->setFont(font);
    formatParser_->setDefaultFont(font);
    textView_->setFont(font);
    // The font becomes the only attribute: the colours come back with the next repaint.
    if (textStorage_->length() > 0)
        textStorage_->setAttributes({font, defaultTextColor_, {}}, {0, textStorage_->length()});
}

// ---- Position slider ----

std::optional<EditorPositionSlider::Visible> EditorBaseController::SliderScreen::visibleText() {
    // The visible range is handed over with the whole length, as the slider needs both to work out
    // a position.
    if (!screen_.textView_) return std::nullopt;
    return EditorPositionSlider::Visible{screen_.visibleRangeOfTextView(), screen_.textView_->length()};
}

// ---- The screen as its menus see it ----

std::shared_ptr<ui::ViewController> EditorBaseController::MenusScreen::presenter() {
    // weak_from_this gives null when no shared pointer owns the screen, where shared_from_this
    // would throw. Callers must expect a null presenter.
    auto self = screen_.weak_from_this().lock();
    return self ? std::static_pointer_cast<ui::ViewController>(self) : nullptr;
}

EditorMenus::Document EditorBaseController::MenusScreen::menuDocument() {
    // The values are filled in by position, so their order must follow the fields of Document. A
    // pending rename is reported as a flag, and an encoding not yet known as an empty string.
    const auto& s = screen_;
    return {s.filePath_,
            s.fileNameCommon(),
            s.isAddFile_,
            s.isOnline_,
            s.isTextLoaded_,
            !s.fileName2_.empty(),
            s.loader_.encoding().value_or("")};
}

std::optional<std::string> EditorBaseController::MenusScreen::fileToPreview() {
    auto& s = screen_;
    if (s.isOnline_) {
        // An online document is previewed from a temporary copy, so nothing is saved to its
        // source. An empty path means the copy failed, and the user is told.
        std::string path = s.saver_.copyToTemporaryFile();
        if (path.empty()) {
            s.showFailureMessage(BasicLocalizedString("SaveFailed"));
            return std::nullopt;
        }
        return path;
    }
    // The preview shows the file: unsaved changes (and a new file) are written first, and the
    // screen stays open under the preview.
    if ((s.saver_.hasUnsavedChanges() || s.isAddFile_) && !s.saver_.save()) return std::nullopt;
    // Read only after the save above, because saving can move the document, and documentMoved then
    // puts the new path here.
    return s.filePath_;
}
