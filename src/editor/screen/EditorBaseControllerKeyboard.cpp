// The editor screen: the keyboard bar (its holder, the keys of the language at the caret, their
// layout) and the operations the keys call.
#include <map>

#include "Common/Utils/ui/ControlUtil.h"
#include "editor/screen/EditorBaseController.h"
#include "editor/screen/EditorKeyboardItems.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Utf.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/controllers/Toolbar.h"
#include "platform/ui/views/ScrollView.h"

namespace ui = platform::ui;

namespace {
bool isPad() { return platform::Device::idiom() == platform::UserInterfaceIdiom::Pad; }

std::u16string tagOf(const std::string& text) { return platform::Utf::toUtf16Lenient(text); }
}  // namespace

double EditorBaseController::toolbarHeight() const { return isPad() ? 44 : 32; }

double EditorBaseController::toolbarItemWidth() const { return isPad() ? 44 : 32; }

void EditorBaseController::loadInputView() {
    if (toolbarHolder_) toolbarHolder_->removeFromSuperview();
    toolbarHolder_.reset();
    toolBarScroll_.reset();
    toolbar_.reset();
    toolbarCropper_.reset();
    const double width = view()->bounds().width();
    const double h = toolbarHeight();
    toolBarScroll_ = ui::ScrollView::create({0, 0, isPad() ? width : width - toolbarItemWidth(), h});
    toolBarScroll_->setBackgroundColor(platform::Color::clearColor());
    toolBarScroll_->setShowsIndicators(false);
    toolBarScroll_->setAutoresizingMask(ui::FlexibleWidth);
    toolbar_ = ui::View::create({0, 0, width, h});
    toolbar_->setBackgroundColor(platform::Color::clearColor());
    toolbar_->setAutoresizingMask(ui::FlexibleWidth);
    toolBarScroll_->addSubview(toolbar_);
    toolbarHolder_ = std::make_shared<PlaySoundView>(platform::Rect{0, 0, width, h});
    toolbarHolder_->setAutoresizingMask(ui::FlexibleWidth);
    backgroundToolbar_ = ui::Toolbar::create({0, 0, width, h});
    backgroundToolbar_->setAutoresizingMask(ui::FlexibleWidth);
    backgroundToolbar_->setUserInteractionEnabled(false);
    toolbarHolder_->addSubview(backgroundToolbar_);
    toolbarHolder_->addSubview(toolBarScroll_);
    if (!isPad()) {
        toolbarCropper_ = ui::View::create({width - toolbarItemWidth(), 0, toolbarItemWidth(), h});
        toolbarCropper_->setAutoresizingMask(ui::FlexibleLeftMargin);
        toolbarCropper_->setClipsToBounds(true);
        auto weak = platform::weakSelf(this);
        auto hide = ControlUtil::createButtonImageName("ZSSkeyboard.png",
                                                       [weak] {
                                                           if (auto self = weak.lock()) self->dismissKeyboard();
                                                       },
                                                       {0, 0, toolbarItemWidth(), h});
        toolbarCropper_->addSubview(hide);
        toolbarHolder_->addSubview(toolbarCropper_);
    }
    setLoadToolbarItems();
}

void EditorBaseController::setLoadToolbarItems() {
    if (!toolbar_) return;
    for (auto& sub : std::vector<std::shared_ptr<ui::View>>(toolbar_->subviews())) sub->removeFromSuperview();
    auto keys =
        EditorKeyboardItems::instanceWithTarget(std::static_pointer_cast<EditorBaseController>(shared_from_this()))
            ->getInputViewItemsByType(formatParser_ ? formatParser_->accessoryType() : 0);
    const double h = toolbarHeight();
    double x = 3;
    for (auto& key : keys) {
        const double w = key->frame().width() + (isPad() ? 20 : 2);
        key->setFrame({x, 0, w, h});
        toolbar_->addSubview(key);
        x += w + 3;
    }
    toolbar_->setFrame({0, 0, x, h});
    toolBarScroll_->setContentSize({x, h});
}

void EditorBaseController::dismissKeyboard() {
    if (textView_) textView_->resignFirstResponder();
}

// ---- The keys' operations ----

void EditorBaseController::clickBarItem(EditCommonButton& key) { inputChars(tagOf(key.stringTag()), 0); }

void EditorBaseController::clickBarItem2Char(EditCommonButton& key) {
    const std::u16string t = tagOf(key.stringTag());
    inputChars(t + t, -static_cast<int64_t>(t.size()));
}

void EditorBaseController::clickBarItem2CharFocusEnd(EditCommonButton& key) {
    const std::u16string t = tagOf(key.stringTag());
    inputChars(t + t, 0);
}

void EditorBaseController::clickBarItem2CharZeroOffset(EditCommonButton& key) {
    const std::u16string t = tagOf(key.stringTag());
    inputChars(t + t, 0);
}

void EditorBaseController::clickBarLongClickBackTag2(EditCommonButton& key) {
    const std::u16string second = tagOf(key.stringTag2());
    inputChars(tagOf(key.stringTag()) + second, -static_cast<int64_t>(second.size()));
}

void EditorBaseController::clickHtmlTags(EditCommonButton&) { inputChars(u"<>", -1); }

void EditorBaseController::clickLongGreatChar(EditCommonButton&) { inputChars(u"/", 0); }

EditorBaseController::KeyOperation EditorBaseController::keyOperation(const std::string& name) {
    using S = EditorBaseController;
    using B = EditCommonButton;
    static const std::map<std::string, KeyOperation> table = {
        {"clickBarItem:", [](S& s, B& b) { s.clickBarItem(b); }},
        {"clickBarItem2Char:", [](S& s, B& b) { s.clickBarItem2Char(b); }},
        {"clickBarItem2CharFocusEnd:", [](S& s, B& b) { s.clickBarItem2CharFocusEnd(b); }},
        {"clickBarItem2CharZeroOffset:", [](S& s, B& b) { s.clickBarItem2CharZeroOffset(b); }},
        {"clickBarLongClickBackTag2:", [](S& s, B& b) { s.clickBarLongClickBackTag2(b); }},
        {"clickHtmlTags:", [](S& s, B& b) { s.clickHtmlTags(b); }},
        {"clickLongGreatChar:", [](S& s, B& b) { s.clickLongGreatChar(b); }},
        {"rewindCursor:", [](S& s, B&) { s.rewindCursor(); }},
        {"forwardCursor:", [](S& s, B&) { s.forwardCursor(); }},
        {"rewindWordCursor:", [](S& s, B&) { s.rewindWordCursor(); }},
        {"forwardWordCursor:", [](S& s, B&) { s.forwardWordCursor(); }},
        {"undoAction:", [](S& s, B&) { s.undoAction(); }},
        {"redoAction:", [](S& s, B&) { s.redoAction(); }},
        {"dismissKeyboard:", [](S& s, B&) { s.dismissKeyboard(); }},
    };
    auto it = table.find(name);
    return it == table.end() ? KeyOperation{} : it->second;
}
