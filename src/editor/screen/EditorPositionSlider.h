// EditorPositionSlider.h — the editor's position slider: a slider along the bottom of the screen,
// shown and hidden by its toolbar button, whose range is the text's length and whose value is the
// character in the middle of the visible text; sliding it scrolls the text to the place slid to.
// Its button is enabled only while the text does not fit on the screen.
//
// The slider holds no screen: it asks its Screen what it lies over, what of the text shows, and to
// scroll. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/foundation/Range.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/views/Slider.h"

class EditorPositionSlider {
public:
    // What of the text shows: the visible characters and the text's length.
    struct Visible {
        platform::Range range;
        uint64_t length = 0;
    };

    class Screen {
    public:
        virtual ~Screen() = default;
        // What owns the slider: the slider's control holds it weakly.
        virtual std::shared_ptr<void> owner() = 0;
        // The view the slider lies over.
        virtual std::shared_ptr<platform::ui::View> sliderHost() = 0;
        // What of the text shows (none before there is a text view).
        virtual std::optional<Visible> visibleText() = 0;
        // Scrolls the text so that character `index` shows.
        virtual void scrollToCharacter(uint64_t index) = 0;
    };

    explicit EditorPositionSlider(Screen& screen) : screen_(screen) {}
    EditorPositionSlider(const EditorPositionSlider&) = delete;
    EditorPositionSlider& operator=(const EditorPositionSlider&) = delete;

    // The toolbar button that shows and hides the slider (toggle is its action).
    void setButton(std::shared_ptr<platform::ui::BarButtonItem> button) { button_ = std::move(button); }
    const std::shared_ptr<platform::ui::BarButtonItem>& button() const { return button_; }
    // Enables the button while the text does not fit (after a new text, a rotation, appearing).
    void updateButton();

    void toggle();
    bool isShown() const { return slider_ && slider_->superview(); }
    const std::shared_ptr<platform::ui::Slider>& slider() const { return slider_; }
    // Follows the text as the user scrolls it.
    void follow();

private:
    void show();
    void hide();
    void slid();

    Screen& screen_;
    std::shared_ptr<platform::ui::BarButtonItem> button_;
    std::shared_ptr<platform::ui::Slider> slider_;
};
