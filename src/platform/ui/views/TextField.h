// TextField.h — one line of editable text with placeholder, secure entry and a clear button.
#pragma once
#include <memory>
#include <string>

#include "platform/graphics/Font.h"
#include "platform/ui/views/Control.h"

namespace platform::ui {

class TextField;

// What a text field tells its delegate; the defaults are what the field does without one.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    virtual void textFieldDidEndEditing(TextField&) {}
    // Return was pressed; false keeps the platform from its default handling.
    virtual bool textFieldShouldReturn(TextField&) { return true; }
    // The user changed the text (typing or the clear button).
    virtual void textFieldDidChange(TextField&) {}
    virtual bool textFieldShouldClear(TextField&) { return true; }
};

enum class TextFieldViewMode { Never = 0, WhileEditing = 1, UnlessEditing = 2, Always = 3 };

class TextField : public Control {
public:
    using Control::Control;
    static std::shared_ptr<TextField> create(Rect frame = {}) { return std::make_shared<TextField>(frame); }

    const std::string& text() const { return text_; }
    // Sets the text from code: no delegate call.
    void setText(std::string text) { text_ = std::move(text); }
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string p) { placeholder_ = std::move(p); }
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool on) { secure_ = on; }
    TextFieldViewMode clearButtonMode() const { return clearMode_; }
    void setClearButtonMode(TextFieldViewMode m) { clearMode_ = m; }
    int64_t keyboardType() const { return keyboardType_; }
    void setKeyboardType(int64_t t) { keyboardType_ = t; }
    int64_t autocorrectionType() const { return autocorrection_; }
    void setAutocorrectionType(int64_t t) { autocorrection_ = t; }
    int64_t autocapitalizationType() const { return autocapitalization_; }
    void setAutocapitalizationType(int64_t t) { autocapitalization_ = t; }
    int64_t returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(int64_t t) { returnKeyType_ = t; }
    const Font& font() const { return font_; }
    void setFont(const Font& f) { font_ = f; }
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& c) { textColor_ = c; }
    int64_t borderStyle() const { return borderStyle_; }
    void setBorderStyle(int64_t s) { borderStyle_ = s; }
    void setDelegate(std::weak_ptr<TextFieldDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
    bool isEditing() const { return isFirstResponder(); }

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    // A view that replaces the keyboard's keys while the field is edited (a picker of choices),
    // and a bar above it; none by default. A field with an input view takes no typed text: its
    // text changes only through insertText, from its input view.
    virtual std::shared_ptr<View> inputView() { return nullptr; }
    virtual std::shared_ptr<View> inputAccessoryView() { return nullptr; }
    // Asks the delegate, takes the focus, tells it editing began.
    bool becomeFirstResponder() override;
    // Gives up the focus and tells the delegate editing ended.
    bool resignFirstResponder() override;

    // The user's own actions (tests and the console): type at the end, replace everything, press
    // Return, press the clear button. Typing focuses the field first.
    void typeText(const std::string& typed);
    void replaceText(const std::string& text);
    void pressReturn();
    void pressClear();
    // Puts `text` in place of the field's text as if typed (the editing events fire), from the
    // field's own input view.
    void insertText(const std::string& text);

    // A tap focuses the field.
    bool touchUpInside() override;
    std::string className() const override { return "TextField"; }
    std::string describeSelf() const override;

private:
    void changed();

    std::string text_;
    std::string placeholder_;
    bool secure_ = false;
    TextFieldViewMode clearMode_ = TextFieldViewMode::Never;
    int64_t keyboardType_ = 0;
    int64_t autocorrection_ = 0;
    int64_t autocapitalization_ = 2;
    int64_t returnKeyType_ = 0;
    Font font_ = Font::systemFont(17);
    Color textColor_ = Color::blackColor();
    int64_t borderStyle_ = 0;
    std::weak_ptr<TextFieldDelegate> delegate_;
};

}  // namespace platform::ui
