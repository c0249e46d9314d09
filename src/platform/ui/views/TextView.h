// TextView.h — several lines of text, editable unless switched off.
#pragma once
#include <memory>
#include <string>

#include "platform/ui/views/DumpText.h"
#include "platform/ui/views/Font.h"
#include "platform/ui/views/View.h"

namespace platform::ui {

class TextView;

class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual void textViewDidBeginEditing(TextView&) {}
    virtual void textViewDidEndEditing(TextView&) {}
    virtual void textViewDidChange(TextView&) {}
};

class TextView : public View {
public:
    using View::View;
    static std::shared_ptr<TextView> create(Rect frame = {}) { return std::make_shared<TextView>(frame); }

    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    bool isEditable() const { return editable_; }
    void setEditable(bool on) { editable_ = on; }
    const Font& font() const { return font_; }
    void setFont(const Font& f) { font_ = f; }
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& c) { textColor_ = c; }
    void setDelegate(std::weak_ptr<TextViewDelegate> d) { delegate_ = std::move(d); }

    bool canBecomeFirstResponder() const override { return editable_; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    // The user types at the end of the text (focusing the view first).
    void typeText(const std::string& typed);

    std::string className() const override { return "TextView"; }
    std::string describeSelf() const override { return "TextView " + quotedText(text_); }

private:
    std::string text_;
    bool editable_ = true;
    Font font_ = Font::systemFont(17);
    Color textColor_ = Color::blackColor();
    std::weak_ptr<TextViewDelegate> delegate_;
};

}  // namespace platform::ui
