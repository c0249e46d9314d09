// Button.h — a tappable control with a title and pictures per state. Main thread only.
#pragma once
#include <map>
#include <optional>
#include <string>

#include "platform/graphics/Font.h"
#include "platform/ui/views/Control.h"
#include "platform/ui/views/ImageRef.h"

namespace platform::ui {

enum class ButtonType { Custom = 0, System = 1, DetailDisclosure = 2, InfoLight = 3, InfoDark = 4, ContactAdd = 5 };

enum ControlState : uint32_t { StateNormal = 0, StateHighlighted = 1, StateDisabled = 2, StateSelected = 4 };

class Button : public Control {
public:
    explicit Button(ButtonType type = ButtonType::Custom, Rect frame = {}) : Control(frame), type_(type) {}
    static std::shared_ptr<Button> create(ButtonType type = ButtonType::Custom, Rect frame = {}) {
        return std::make_shared<Button>(type, frame);
    }

    ButtonType buttonType() const { return type_; }
    // Per-state values; a state without its own falls back to the normal one.
    void setTitle(std::string title, uint32_t state = StateNormal) { titles_[state] = std::move(title); }
    std::string title(uint32_t state = StateNormal) const;
    void setTitleColor(const Color& c, uint32_t state = StateNormal) { titleColors_[state] = c; }
    Color titleColor(uint32_t state = StateNormal) const;
    void setImage(ImageRef image, uint32_t state = StateNormal) { images_[state] = std::move(image); }
    ImageRef image(uint32_t state = StateNormal) const;
    void setBackgroundImage(ImageRef image, uint32_t state = StateNormal) { backgrounds_[state] = std::move(image); }
    ImageRef backgroundImage(uint32_t state = StateNormal) const;
    // The state the button is in now, and its title in that state.
    uint32_t currentState() const;
    std::string currentTitle() const { return title(currentState()); }

    const Font& titleFont() const { return font_; }
    void setTitleFont(const Font& f) { font_ = f; }
    // A text attached to the button by its maker (a key bar tells its keys by it).
    const std::string& stringTag() const { return stringTag_; }
    void setStringTag(std::string t) { stringTag_ = std::move(t); }
    int64_t contentHorizontalAlignment() const { return hAlign_; }
    void setContentHorizontalAlignment(int64_t a) { hAlign_ = a; }
    int64_t contentVerticalAlignment() const { return vAlign_; }
    void setContentVerticalAlignment(int64_t a) { vAlign_ = a; }

    // The title's size plus padding, or the picture's size.
    Size sizeThatFits(Size size) const override;
    std::string className() const override { return "Button"; }
    std::string describeSelf() const override;

private:
    template <class T>
    static std::optional<T> lookup(const std::map<uint32_t, T>& m, uint32_t state);

    ButtonType type_;
    std::map<uint32_t, std::string> titles_;
    std::map<uint32_t, Color> titleColors_;
    std::map<uint32_t, ImageRef> images_;
    std::map<uint32_t, ImageRef> backgrounds_;
    Font font_ = Font::systemFont(15);
    std::string stringTag_;
    int64_t hAlign_ = 0;
    int64_t vAlign_ = 0;
};

}  // namespace platform::ui
