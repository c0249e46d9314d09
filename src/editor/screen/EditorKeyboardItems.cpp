/*
 * Builds the row of keys for a language type number and connects their gestures to editor
 * operations found by name. getInputViewItemsByType() picks a loader, the loader lists its keys in
 * display order, and the small makers all end in the six-argument createButton(), which sets up
 * the key. A key stores only operation names and a weak pointer to the editor, and resolves both
 * when the gesture happens. A name without an operation, or an editor that is gone, therefore
 * makes the gesture do nothing.
 */
#include "editor/screen/EditorKeyboardItems.h"

#include "editor/highlight/CodeFormatParser.h"
#include "editor/screen/EditorBaseController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/input/LongPressGestureRecognizer.h"

namespace ui = platform::ui;

// ---- EditCommonButton ----

EditCommonButton::EditCommonButton() : Button(ui::ButtonType::Custom) {
    setUserInteractionEnabled(true);
    setAutoresizingMask(ui::AutoresizingNone);
}

// The recognizers are held by their base type, so the cast is what tells a long press from other
// gestures.
bool EditCommonButton::isContainsLongPressGesture() const {
    for (const auto& g : gestureRecognizers())
        if (std::dynamic_pointer_cast<ui::LongPressGestureRecognizer>(g)) return true;
    return false;
}

// The recognizer is added once, on the first name that is not empty. Later calls only replace the
// name, which longPressActive() reads when the press happens. Setting an empty name leaves the
// recognizer in place but makes the press do nothing.
void EditCommonButton::setLongPress(const std::string& name) {
    if (!name.empty() && !isContainsLongPressGesture()) {
        // The key owns the recognizer and the recognizer owns this handler, so a strong pointer
        // here would be a cycle that keeps the key alive for ever.
        auto weak = platform::weakSelf(this);
        auto press = std::make_shared<ui::LongPressGestureRecognizer>([weak](ui::GestureRecognizer& g) {
            auto self = weak.lock();
            // A long press reports further states as the finger moves and lifts; acting on Began
            // alone runs the operation once per press, while the finger is still down.
            if (self && g.state() == ui::GestureState::Began) self->longPressActive();
        });
        press->setMinimumPressDuration(kLongPressSeconds);
        addGestureRecognizer(press);
    }
    longPress_ = name;
}

void EditCommonButton::setAction(const std::string& name) {
    action_ = name;
    // Without this, setting a second action would leave the first handler in place and one tap
    // would run the operation twice. It clears every target of the button, including one added
    // elsewhere.
    removeAllTargets();
    auto weak = platform::weakSelf(this);
    addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        auto self = weak.lock();
        if (!self) return;
        auto screen = self->target();
        // The editor is locked into a local pointer, so it stays alive until the operation
        // returns.
        auto op = EditorBaseController::keyOperation(self->action_);
        if (screen && op) op(*screen, *self);
    });
}

void EditCommonButton::longPressActive() {
    if (longPress_.empty()) return;
    // The queued work holds the key strongly, so the key outlives a rebuild of the bar that drops
    // it in the meantime. The cast is needed because shared_from_this() gives a base class
    // pointer.
    auto keep = std::static_pointer_cast<EditCommonButton>(shared_from_this());
    platform::performOnMain(
        [keep] {
            auto screen = keep->target();
            auto op = EditorBaseController::keyOperation(keep->longPress_);
            if (screen && op) op(*screen, *keep);
        },
        true);
}

// ---- EditorKeyboardItems ----

using Keys = std::vector<std::shared_ptr<EditCommonButton>>;

std::shared_ptr<EditorKeyboardItems> EditorKeyboardItems::instanceWithTarget(
    std::weak_ptr<EditorBaseController> target) {
    return std::make_shared<EditorKeyboardItems>(std::move(target));
}

// The maker that the others end in. stringTag and stringTag2 are the two texts the key carries,
// separate from the title it shows. An empty longPress adds no gesture, and without a font the
// button keeps its own.
std::shared_ptr<EditCommonButton> EditorKeyboardItems::createButton(
    const std::string& title, const std::string& selector, const std::string& longPress, const std::string& stringTag,
    const std::string& stringTag2, const std::optional<ui::Font>& font) {
    auto key = std::make_shared<EditCommonButton>();
    key->setTitle(title);
    key->setStringTag(stringTag);
    key->setStringTag2(stringTag2);
    key->setTitleColor(platform::Color::blackColor());
    key->setBackgroundColor(platform::Color::lightGrayColor());
    key->setLongPress(longPress);
    key->setTarget(target_);
    if (font) key->setTitleFont(*font);
    key->setAction(selector);
    // Measuring comes after the title and font, since both decide the size. The key bar later
    // takes this width as its starting point and sets position and height itself.
    key->sizeToFit();
    key->setFrame({0, 0, key->frame().width(), key->frame().height()});
    return key;
}

std::shared_ptr<EditCommonButton> EditorKeyboardItems::createButton(const std::string& title) {
    return createButton(title, "clickBarItem:");
}

std::shared_ptr<EditCommonButton> EditorKeyboardItems::createButton(const std::string& title,
                                                                    const std::string& selector) {
    // The title doubles as both texts, so a key made this way carries just what it shows.
    return createButton(title, selector, "", title, title, std::nullopt);
}

std::shared_ptr<EditCommonButton> EditorKeyboardItems::createButton(const std::string& title,
                                                                    const std::string& selector,
                                                                    const std::string& longPress) {
    return createButton(title, selector, longPress, title, title, std::nullopt);
}

std::shared_ptr<EditCommonButton> EditorKeyboardItems::createButtonLongPress(const std::string& title,
                                                                             const std::string& longPress) {
    return createButton(title, "clickBarItem:", longPress);
}

// The two texts differ here: the first is the title, the second is kept for the long press
// operation. For "(" and ")" the key shows "(", and its tags are "(" and ")".
std::shared_ptr<EditCommonButton> EditorKeyboardItems::createButtonTitle2(const std::string& title,
                                                                          const std::string& title2) {
    return createButton(title, "clickBarItem:", "clickBarLongClickBackTag2:", title, title2, std::nullopt);
}

std::shared_ptr<EditCommonButton> EditorKeyboardItems::createButton(const std::string& title,
                                                                    const std::string& selector,
                                                                    const std::string& longPress,
                                                                    const std::string& stringTag) {
    return createButton(title, selector, longPress, stringTag, std::nullopt);
}

// One text fills both tags, for keys whose title is not the text they carry.
std::shared_ptr<EditCommonButton> EditorKeyboardItems::createButton(const std::string& title,
                                                                    const std::string& selector,
                                                                    const std::string& longPress,
                                                                    const std::string& stringTag,
                                                                    const std::optional<ui::Font>& font) {
    return createButton(title, selector, longPress, stringTag, stringTag, font);
}

// Tap and long press are the other way round from most keys: "clickBarItem:", the usual tap, sits
// on the long press here.
std::shared_ptr<EditCommonButton> EditorKeyboardItems::pairKey(const std::string& c) {
    return createButton(c, "clickBarItem2Char:", "clickBarItem:");
}
std::shared_ptr<EditCommonButton> EditorKeyboardItems::opener(const std::string& open, const std::string& close) {
    return createButtonTitle2(open, close);
}
// The tap stays the usual one and only the long press differs, in contrast to pairKey().
std::shared_ptr<EditCommonButton> EditorKeyboardItems::doublingKey(const std::string& c) {
    return createButtonLongPress(c, "clickBarItem2CharZeroOffset:");
}
std::shared_ptr<EditCommonButton> EditorKeyboardItems::angleOpen() {
    return createButtonLongPress("<", "clickHtmlTags:");
}
std::shared_ptr<EditCommonButton> EditorKeyboardItems::angleClose() {
    return createButtonLongPress(">", "clickLongGreatChar:");
}
// The arrows move the cursor through their operations: the tap names the cursor one and the long
// press the word one. Their tags still hold the arrow character, because this maker copies the
// title.
std::shared_ptr<EditCommonButton> EditorKeyboardItems::leftArrow() {
    return createButton("\u2190", "rewindCursor:", "rewindWordCursor:");
}
std::shared_ptr<EditCommonButton> EditorKeyboardItems::rightArrow() {
    return createButton("\u2192", "forwardCursor:", "forwardWordCursor:");
}

// Appends at the end, so the place of each call among the push_back calls in a loader decides
// where its keys appear.
void EditorKeyboardItems::plain(Keys& items, std::initializer_list<const char*> titles) {
    for (const char* t : titles) items.push_back(createButton(t));
}

void EditorKeyboardItems::addUndoItems(Keys& items) {
    // The title is the word "tab" but the tags must hold the real tab character, hence the maker
    // with a separate text.
    items.push_back(createButton("tab", "clickBarItem:", "clickBarItem2CharFocusEnd:", "\t"));
    items.push_back(createButton("\u21b0", "undoAction:"));
    items.push_back(createButton("\u21b1", "redoAction:"));
}

Keys EditorKeyboardItems::loadHtmlToolbarItems() {
    Keys k{leftArrow(), rightArrow(), angleOpen(), angleClose(), pairKey("\""), doublingKey("=")};
    plain(k, {"/"});
    k.push_back(pairKey("'"));
    plain(k, {"%", "<!--", "-->"});
    addUndoItems(k);
    plain(k, {".", "/", "*", "+", "-", "?", "$", "#"});
    return k;
}

// Quotes are plain keys here, while the HTML and JavaScript rows make them pair keys.
Keys EditorKeyboardItems::loadPhpToolbarItems() {
    Keys k{leftArrow(), rightArrow(), opener("(", ")")};
    plain(k, {")", "\"", "="});
    // The closing text starts with a line break, so the second tag holds the break and the brace
    // together; the next call adds a plain "}" key as well.
    k.push_back(opener("{", "\n}"));
    plain(k, {"}", "$", ".", "'", ",", ":", ";"});
    k.push_back(opener("[", "]"));
    plain(k, {"]", "_", "/", "*", "+", "-", "%", "\\", "/*", "*/", "//"});
    k.push_back(opener("<?php", "\n?>"));
    plain(k, {"?>"});
    k.push_back(angleOpen());
    k.push_back(angleClose());
    addUndoItems(k);
    return k;
}

Keys EditorKeyboardItems::loadJsToolbarItems() {
    Keys k{leftArrow(), rightArrow(), opener("(", ")")};
    plain(k, {")"});
    k.push_back(pairKey("\""));
    plain(k, {"="});
    k.push_back(opener("{", "\n}"));
    plain(k, {"}", "$", ":"});
    k.push_back(pairKey("'"));
    plain(k, {",", ".", ";"});
    addUndoItems(k);
    plain(k, {"_", "/", "*", "+", "-"});
    k.push_back(opener("[", "]"));
    plain(k, {"]", "/*", "*/", "//"});
    return k;
}

// Braces lead the row, and the round brackets come only after undo and redo.
Keys EditorKeyboardItems::loadCssToolbarItems() {
    Keys k{leftArrow(), rightArrow(), opener("{", "\n}")};
    plain(k, {"}", ".", ":", ";", "#", "-", "@", "%", "\"", ",", "'", "/*", "*/"});
    addUndoItems(k);
    plain(k, {"$", "!", "="});
    k.push_back(opener("(", ")"));
    plain(k, {")"});
    return k;
}

Keys EditorKeyboardItems::loadVbsToolbarItems() {
    Keys k{leftArrow(), rightArrow(), opener("(", ")")};
    plain(k, {")", "\"", "=", ".", "'", ",", "\\", "/", "*", "+", "-"});
    addUndoItems(k);
    return k;
}

Keys EditorKeyboardItems::loadXmlToolbarItems() {
    Keys k{leftArrow(), rightArrow(), angleOpen(), angleClose(), pairKey("\""), doublingKey("=")};
    plain(k, {"/"});
    k.push_back(pairKey("'"));
    addUndoItems(k);
    plain(k, {".", "-", "$", "#", "<!--", "-->"});
    return k;
}

// The general row, used for every type number that getInputViewItemsByType() does not name.
Keys EditorKeyboardItems::loadToolbarItems() {
    Keys k{leftArrow(), rightArrow(), opener("(", ")")};
    plain(k, {")", "\"", "="});
    k.push_back(opener("{", "\n}"));
    plain(k, {"}", "$", ":", "'", ",", ".", ";", "/", "*", "+", "-", "#"});
    k.push_back(opener("[", "]"));
    plain(k, {"]"});
    addUndoItems(k);
    plain(k, {"/*", "*/", "//", "<!--", "-->", "@"});
    return k;
}

// Makes new keys on each call, so no key is shared between two rows. Several types share a loader:
// kPhpPage gets the HTML row while kPhpCode gets the PHP one.
Keys EditorKeyboardItems::getInputViewItemsByType(int32_t type) {
    using L = CodeFormatParser;
    switch (type) {
        // Listed on its own because the default would give it the general row instead of no keys.
        case L::kNone:
            return {};
        case L::kHtml:
        case L::kShtml:
        case L::kAspPage:
        case L::kPhpPage:
        case L::kJspCode:
        case L::kAspxPage:
            return loadHtmlToolbarItems();
        case L::kPhpCode:
            return loadPhpToolbarItems();
        case L::kJavaScript:
        case L::kJson:
            return loadJsToolbarItems();
        case L::kCss:
            return loadCssToolbarItems();
        case L::kVbScript:
        case L::kVbNet:
            return loadVbsToolbarItems();
        case L::kXml:
            return loadXmlToolbarItems();
        default:
            return loadToolbarItems();
    }
}
