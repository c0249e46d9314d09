// EditorKeyBar.h — the editor's keyboard bar, above the keyboard while the text is edited: the keys
// of the language under the caret side by side in a strip that scrolls sideways, over a toolbar's
// background; on a phone the strip leaves room at the right for a key that puts the keyboard away.
// Keys are taller and wider apart on a tablet.
//
// The bar holds no screen: it asks its Screen for its width and the keys, and to put the keyboard
// away. Main thread only.
#pragma once
#include <memory>
#include <vector>

#include "editor/screen/EditorKeyboardItems.h"
#include "platform/ui/controllers/Toolbar.h"
#include "platform/ui/views/ScrollView.h"
#include "platform/ui/views/View.h"

class EditorKeyBar {
public:
    class Screen {
    public:
        virtual ~Screen() = default;
        // What owns the bar: its key that puts the keyboard away holds it weakly.
        virtual std::shared_ptr<void> owner() = 0;
        // The bar's width: the screen's.
        virtual double keyBarWidth() = 0;
        // The keys of the language under the caret, left to right.
        virtual std::vector<std::shared_ptr<platform::ui::View>> keysUnderCaret() = 0;
        // The key at the right was tapped.
        virtual void putKeyboardAway() = 0;
    };

    explicit EditorKeyBar(Screen& screen) : screen_(screen) {}
    EditorKeyBar(const EditorKeyBar&) = delete;
    EditorKeyBar& operator=(const EditorKeyBar&) = delete;

    // Makes the bar anew (the old one leaves its superview) with the keys under the caret.
    void build();
    // Lays the keys under the caret out again in the bar as it is.
    void layOutKeys();
    // The bar's height and the width of its key at the right.
    static double height();
    static double itemWidth();
    // The bar (the keyboard's accessory) and the strip of keys in it.
    const std::shared_ptr<PlaySoundView>& holder() const { return holder_; }
    const std::shared_ptr<platform::ui::View>& keys() const { return keys_; }

private:
    Screen& screen_;
    std::shared_ptr<PlaySoundView> holder_;
    std::shared_ptr<platform::ui::ScrollView> strip_;
    std::shared_ptr<platform::ui::View> keys_;
    std::shared_ptr<platform::ui::View> cropper_;
    std::shared_ptr<platform::ui::Toolbar> background_;
};
