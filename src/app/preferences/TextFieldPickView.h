// TextFieldPickView.h — a text field that offers whole numbers in a picker in place of the
// keyboard: minValue, minValue + step, ... up to maxValue, each followed by attachedString, with a
// Done bar above the picker. Choosing a row puts its number in the field as if typed; nothing else
// can be typed, and no copy, paste or selection menu is offered. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/controllers/Toolbar.h"
#include "platform/ui/views/PickerView.h"
#include "platform/ui/views/TextField.h"

class TextFieldPickView : public platform::ui::TextField,
                          public platform::ui::PickerViewDataSource,
                          public platform::ui::PickerViewDelegate {
public:
    explicit TextFieldPickView(platform::Rect frame);
    static std::shared_ptr<TextFieldPickView> create(platform::Rect frame);

    int64_t minValue() const { return minValue_; }
    void setMinValue(int64_t v) { minValue_ = v; }
    int64_t maxValue() const { return maxValue_; }
    void setMaxValue(int64_t v) { maxValue_ = v; }
    int64_t defaultValue() const { return defaultValue_; }
    void setDefaultValue(int64_t v) { defaultValue_ = v; }
    int64_t step() const { return step_; }
    void setStep(int64_t v) { step_ = v; }
    const std::string& attachedString() const { return attachedString_; }
    void setAttachedString(std::string s) { attachedString_ = std::move(s); }

    // The picker (made on first use, 320 x 200) and the Done bar (320 x 44).
    std::shared_ptr<platform::ui::PickerView> pickView();
    std::shared_ptr<platform::ui::View> inputView() override { return pickView(); }
    std::shared_ptr<platform::ui::View> inputAccessoryView() override;

    int64_t selectedValue(int64_t row) const;
    // The row of defaultValue.
    int64_t getCurrentIndex() const;
    // Turns the picker to getCurrentIndex; the owner calls it when editing begins.
    void pickerTextFieldDidBeginEditing();
    void resignKeyboard();
    // No editing menu at all.
    bool canPerformAction(const std::string&) const { return false; }

    int64_t numberOfRowsInComponent(platform::ui::PickerView&, int64_t component) override;
    std::string titleForRow(platform::ui::PickerView&, int64_t row, int64_t component) override;
    void didSelectRow(platform::ui::PickerView&, int64_t row, int64_t component) override;
    std::string className() const override { return "TextFieldPickView"; }

private:
    int64_t minValue_ = 0, maxValue_ = 0, defaultValue_ = 0, step_ = 1;
    std::string attachedString_;
    std::shared_ptr<platform::ui::PickerView> pickView_;
    std::shared_ptr<platform::ui::Toolbar> toolbar_;
};
