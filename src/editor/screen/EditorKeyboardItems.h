// EditorKeyboardItems.h — the keys of the editor's keyboard bar: the cursor arrows, the
// punctuation and snippets of the language being edited, tab, undo and redo. Each key carries the
// text it inserts (its string tags); a long press may insert something else. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Font.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/views/View.h"

class EditorBaseController;

// A key: a button whose tap and long press call the editor's operations by name.
class EditCommonButton : public platform::ui::Button {
public:
    static constexpr double kLongPressSeconds = 0.35;

    EditCommonButton();
    // The operation a long press calls ("clickBarItem:"); setting one adds the long-press gesture.
    const std::string& longPress() const { return longPress_; }
    void setLongPress(const std::string& name);
    bool isContainsLongPressGesture() const;
    // The editor the key acts on.
    std::shared_ptr<EditorBaseController> target() const { return target_.lock(); }
    void setTarget(std::weak_ptr<EditorBaseController> t) { target_ = std::move(t); }
    // The second text of a long press (the closer of an opener key).
    const std::string& stringTag2() const { return stringTag2_; }
    void setStringTag2(std::string t) { stringTag2_ = std::move(t); }
    // The operation a tap calls.
    const std::string& action() const { return action_; }
    void setAction(const std::string& name);
    // The long press recognised: the stored operation runs with this key.
    void longPressActive();

    std::string className() const override { return "EditCommonButton"; }

private:
    std::string longPress_;
    std::string action_;
    std::string stringTag2_;
    std::weak_ptr<EditorBaseController> target_;
};

// The holder of the bar: input clicks play while it shows.
class PlaySoundView : public platform::ui::View {
public:
    using View::View;
    bool enableInputClicksWhenVisible() const { return true; }
    std::string className() const override { return "PlaySoundView"; }
};

class EditorKeyboardItems {
public:
    static std::shared_ptr<EditorKeyboardItems> instanceWithTarget(std::weak_ptr<EditorBaseController> target);
    explicit EditorKeyboardItems(std::weak_ptr<EditorBaseController> target) : target_(std::move(target)) {}

    // The keys of a language type number, left to right (none for 0).
    std::vector<std::shared_ptr<EditCommonButton>> getInputViewItemsByType(int32_t type);

    std::vector<std::shared_ptr<EditCommonButton>> loadHtmlToolbarItems();
    std::vector<std::shared_ptr<EditCommonButton>> loadPhpToolbarItems();
    std::vector<std::shared_ptr<EditCommonButton>> loadJsToolbarItems();
    std::vector<std::shared_ptr<EditCommonButton>> loadCssToolbarItems();
    std::vector<std::shared_ptr<EditCommonButton>> loadVbsToolbarItems();
    std::vector<std::shared_ptr<EditCommonButton>> loadXmlToolbarItems();
    std::vector<std::shared_ptr<EditCommonButton>> loadToolbarItems();
    // Appends tab, undo and redo.
    void addUndoItems(std::vector<std::shared_ptr<EditCommonButton>>& items);

    // The key makers.
    std::shared_ptr<EditCommonButton> createButton(const std::string& title);
    std::shared_ptr<EditCommonButton> createButton(const std::string& title, const std::string& selector);
    std::shared_ptr<EditCommonButton> createButton(const std::string& title, const std::string& selector,
                                                   const std::string& longPress);
    std::shared_ptr<EditCommonButton> createButtonLongPress(const std::string& title, const std::string& longPress);
    std::shared_ptr<EditCommonButton> createButtonTitle2(const std::string& title, const std::string& title2);
    std::shared_ptr<EditCommonButton> createButton(const std::string& title, const std::string& selector,
                                                   const std::string& longPress, const std::string& stringTag);
    std::shared_ptr<EditCommonButton> createButton(const std::string& title, const std::string& selector,
                                                   const std::string& longPress, const std::string& stringTag,
                                                   const std::optional<platform::ui::Font>& font);
    std::shared_ptr<EditCommonButton> createButton(const std::string& title, const std::string& selector,
                                                   const std::string& longPress, const std::string& stringTag,
                                                   const std::string& stringTag2,
                                                   const std::optional<platform::ui::Font>& font);

private:
    // The kinds of keys.
    std::shared_ptr<EditCommonButton> pairKey(const std::string& c);
    std::shared_ptr<EditCommonButton> opener(const std::string& open, const std::string& close);
    std::shared_ptr<EditCommonButton> doublingKey(const std::string& c);
    std::shared_ptr<EditCommonButton> angleOpen();
    std::shared_ptr<EditCommonButton> angleClose();
    std::shared_ptr<EditCommonButton> leftArrow();
    std::shared_ptr<EditCommonButton> rightArrow();
    void plain(std::vector<std::shared_ptr<EditCommonButton>>& items, std::initializer_list<const char*> titles);

    std::weak_ptr<EditorBaseController> target_;
};
