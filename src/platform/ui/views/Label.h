// Label.h — read-only text in a font and colour, on one or more lines. Main thread only.
#pragma once
#include <string>

#include "platform/graphics/Font.h"
#include "platform/ui/views/View.h"

namespace platform::ui {

enum class TextAlignment { Left = 0, Center = 1, Right = 2 };

class Label : public View {
public:
    using View::View;
    static std::shared_ptr<Label> create(Rect frame = {}) { return std::make_shared<Label>(frame); }

    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    const Font& font() const { return font_; }
    void setFont(const Font& f) { font_ = f; }
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& c) { textColor_ = c; }
    const Color& highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(const Color& c) { highlightedTextColor_ = c; }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a) { alignment_ = a; }
    // 0 means as many lines as the text needs.
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int n) { lines_ = n; }
    int64_t lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(int64_t mode) { lineBreakMode_ = mode; }

    // The text's size wrapped at the given width, limited to the label's lines.
    Size sizeThatFits(Size size) const override;
    std::string className() const override { return "Label"; }
    std::string describeSelf() const override;

private:
    std::string text_;
    Font font_ = Font::systemFont(Font::labelFontSize());
    Color textColor_ = Color::blackColor();
    Color highlightedTextColor_ = Color::whiteColor();
    TextAlignment alignment_ = TextAlignment::Left;
    int lines_ = 1;
    int64_t lineBreakMode_ = 4;  // truncate the tail
};

}  // namespace platform::ui
