/*
 * Resolves a button's title, colour and pictures for a control state, and derives its size and
 * one-line description from the current ones. Lookups try the state asked for, then the normal
 * one, and each getter supplies its own last default.
 */
#include "platform/ui/views/Button.h"

#include <algorithm>

#include "platform/ui/views/DumpText.h"
#include "platform/ui/views/TextMetrics.h"

namespace platform::ui {

template <class T>
std::optional<T> Button::lookup(const std::map<uint32_t, T>& m, uint32_t state) {
    // An entry that is present but empty still counts, so setting an empty title for one state
    // suppresses the normal title there.
    if (auto it = m.find(state); it != m.end()) return it->second;
    if (auto it = m.find(StateNormal); it != m.end()) return it->second;
    return std::nullopt;
}

std::string Button::title(uint32_t state) const { return lookup(titles_, state).value_or(""); }

Color Button::titleColor(uint32_t state) const {
    return lookup(titleColors_, state)
        .value_or(type_ == ButtonType::System ? Color::rgb(0, 122, 255) : Color::whiteColor());
}

ImageRef Button::image(uint32_t state) const { return lookup(images_, state).value_or(ImageRef{}); }

ImageRef Button::backgroundImage(uint32_t state) const { return lookup(backgrounds_, state).value_or(ImageRef{}); }

// States are not combined: the first match wins, so a button both disabled and selected reports
// StateDisabled and uses that state's values.
uint32_t Button::currentState() const {
    if (!isEnabled()) return StateDisabled;
    if (isHighlighted()) return StateHighlighted;
    if (isSelected()) return StateSelected;
    return StateNormal;
}

Size Button::sizeThatFits(Size) const {
    std::string t = currentTitle();
    ImageRef img = image(currentState());
    Size text = TextMetrics::sizeOfText(t, font_);
    // Widths add up while the taller part sets the height: a 60 by 18 title with a 24 by 24
    // picture gives 60 + 24 + 20 = 104 wide and max(24, 30) = 30 high.
    double w = text.width + img.size.width + (t.empty() ? 0 : 20);
    double h = std::max(img.size.height, t.empty() ? 0.0 : text.height + 12);
    // Without title or picture the sums above would be zero, so a fixed size is answered instead.
    if (t.empty() && img.size == Size{}) return {30, 30};
    return {w, h};
}

std::string Button::describeSelf() const {
    std::string t = currentTitle();
    std::string out = "Button";
    if (!t.empty()) out += " " + quotedText(t);
    else if (auto img = image(currentState()); !img.isEmpty()) out += " [" + img.label() + "]";
    else if (type_ == ButtonType::DetailDisclosure || type_ == ButtonType::InfoDark || type_ == ButtonType::InfoLight)
        out += " (i)";
    if (tag() != 0) out += " #" + std::to_string(tag());
    if (!isEnabled()) out += " (disabled)";
    return out;
}

}  // namespace platform::ui
