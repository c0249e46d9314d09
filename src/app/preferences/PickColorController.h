// PickColorController.h — a screen on which the user picks a colour and confirms it with Done:
// a chip shows the colour chosen, the picker sets it; Done hands it back with the screen's tag
// and closes the screen, Cancel closes it without a result. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "app/preferences/ColorPickerView.h"
#include "app/preferences/IPickerColorDelegate.h"
#include "app/screens/AppOtherUIViewController.h"

class PickColorController : public AppOtherUIViewController, public ColorPickerViewDelegate {
public:
    static std::shared_ptr<PickColorController> instance() { return std::make_shared<PickColorController>(); }
    ~PickColorController() override;

    const std::optional<platform::Color>& defaultColor() const { return defaultColor_; }
    void setDefaultColor(std::optional<platform::Color> color) { defaultColor_ = std::move(color); }
    int64_t tag() const { return tag_; }
    void setTag(int64_t tag) { tag_ = tag; }
    void setDelegate(std::weak_ptr<IPickerColorDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<platform::ui::View>& colorChip() const { return colorChip_; }
    const std::shared_ptr<ColorPickerView>& colorPicker() const { return colorPicker_; }

    // Done: the chip's colour and the tag to the delegate, then back.
    void save();
    void colorPickerViewDidPickColor(ColorPickerView&, const platform::Color& color) override;

    void viewDidLoad() override;
    // Portrait only.
    bool shouldAutorotate() override { return false; }
    uint32_t supportedInterfaceOrientations() override;
    bool shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation o) override;
    std::string className() const override { return "PickColorController"; }

private:
    std::shared_ptr<platform::ui::View> colorChip_;
    std::shared_ptr<ColorPickerView> colorPicker_;
    std::optional<platform::Color> defaultColor_;
    int64_t tag_ = 0;
    std::weak_ptr<IPickerColorDelegate> delegate_;
};
