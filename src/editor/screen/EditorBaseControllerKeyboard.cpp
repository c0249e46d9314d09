// The editor screen: the keys of the language at the caret for its keyboard bar (EditorKeyBar), and
// the operations the keys call.
#include <map>

#include "editor/screen/EditorBaseController.h"
#include "editor/screen/EditorKeyboardItems.h"
#include "platform/foundation/Utf.h"

namespace ui = platform::ui;

namespace {
// The tag becomes UTF-16 like the text itself, so its size can serve directly as a caret offset.
std::u16string tagOf(const std::string& text) { return platform::Utf::toUtf16Lenient(text); }
}  // namespace

// The type read here is the one changeInputAccessoryView sets just before it builds the bar;
// without a highlighter it is 0. shared_from_this requires that the screen is already held by a
// shared pointer when the bar is built. The return copies the keys into a list of their base type.
std::vector<std::shared_ptr<ui::View>> EditorBaseController::KeyBarScreen::keysUnderCaret() {
    auto keys = EditorKeyboardItems::instanceWithTarget(
                    std::static_pointer_cast<EditorBaseController>(screen_.shared_from_this()))
                    ->getInputViewItemsByType(screen_.formatParser_ ? screen_.formatParser_->accessoryType() : 0);
    return {keys.begin(), keys.end()};
}

void EditorBaseController::dismissKeyboard() {
    if (textView_) textView_->resignFirstResponder();
}

// ---- The keys' operations ----

void EditorBaseController::clickBarItem(EditCommonButton& key) { typing_.inputChars(tagOf(key.stringTag()), 0); }

// Types the tag twice and steps back over the second one: a quote mark gives a pair of them with
// the offset -1, so that typing goes on between them.
void EditorBaseController::clickBarItem2Char(EditCommonButton& key) {
    const std::u16string t = tagOf(key.stringTag());
    typing_.inputChars(t + t, -static_cast<int64_t>(t.size()));
}

// Types the pair with no step back, so the caret stays behind both.
void EditorBaseController::clickBarItem2CharFocusEnd(EditCommonButton& key) {
    const std::u16string t = tagOf(key.stringTag());
    typing_.inputChars(t + t, 0);
}

void EditorBaseController::clickBarItem2CharZeroOffset(EditCommonButton& key) {
    const std::u16string t = tagOf(key.stringTag());
    typing_.inputChars(t + t, 0);
}

// Opening and closing parts may differ in length, so the step back is measured on the second
// alone: "(" with "))" gives the offset -2.
void EditorBaseController::clickBarLongClickBackTag2(EditCommonButton& key) {
    const std::u16string second = tagOf(key.stringTag2());
    typing_.inputChars(tagOf(key.stringTag()) + second, -static_cast<int64_t>(second.size()));
}

void EditorBaseController::clickHtmlTags(EditCommonButton&) { typing_.inputChars(u"<>", -1); }

// The key's own tag is ignored here; the slash is fixed.
void EditorBaseController::clickLongGreatChar(EditCommonButton&) { typing_.inputChars(u"/", 0); }

// Finds the operation for a key by its name, which must match an entry exactly, the closing colon
// included. An unknown name gives an empty operation, so the caller has to test the result before
// calling it.
EditorBaseController::KeyOperation EditorBaseController::keyOperation(const std::string& name) {
    using S = EditorBaseController;
    using B = EditCommonButton;
    // Built once, on the first call, and shared by all screens. That works because the entries
    // capture nothing and get the screen and the key as arguments; an entry that captured a screen
    // would tie the table to it.
    static const std::map<std::string, KeyOperation> table = {
        {"clickBarItem:", [](S& s, B& b) { s.clickBarItem(b); }},
        {"clickBarItem2Char:", [](S& s, B& b) { s.clickBarItem2Char(b); }},
        {"clickBarItem2CharFocusEnd:", [](S& s, B& b) { s.clickBarItem2CharFocusEnd(b); }},
        {"clickBarItem2CharZeroOffset:", [](S& s, B& b) { s.clickBarItem2CharZeroOffset(b); }},
        {"clickBarLongClickBackTag2:", [](S& s, B& b) { s.clickBarLongClickBackTag2(b); }},
        {"clickHtmlTags:", [](S& s, B& b) { s.clickHtmlTags(b); }},
        {"clickLongGreatChar:", [](S& s, B& b) { s.clickLongGreatChar(b); }},
        {"rewindCursor:", [](S& s, B&) { s.typing_.rewindCursor(); }},
        {"forwardCursor:", [](S& s, B&) { s.typing_.forwardCursor(); }},
        {"rewindWordCursor:", [](S& s, B&) { s.typing_.rewindWordCursor(); }},
        {"forwardWordCursor:", [](S& s, B&) { s.typing_.forwardWordCursor(); }},
        {"undoAction:", [](S& s, B&) { s.typing_.undoAction(); }},
        {"redoAction:", [](S& s, B&) { s.typing_.redoAction(); }},
        {"dismissKeyboard:", [](S& s, B&) { s.dismissKeyboard(); }},
    };
    auto it = table.find(name);
    return it == table.end() ? KeyOperation{} : it->second;
}
