// ColorPickerView.h — the colour-picking control: red, green and blue sliders from 0 to 1 and a
// swatch; each change of a slider reports the colour to the delegate. Main thread only.
#pragma once
#include <array>
#include <memory>

#include "platform/graphics/Color.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/views/Slider.h"
#include "platform/ui/views/View.h"

class ColorPickerView;

class ColorPickerViewDelegate {
public:
    virtual ~ColorPickerViewDelegate() = default;
    virtual void colorPickerViewDidPickColor(ColorPickerView&, const platform::Color& color) = 0;
};

class ColorPickerView : public platform::ui::View {
public:
    using View::View;
    static std::shared_ptr<ColorPickerView> create(platform::Rect frame);

    void setDelegate(std::weak_ptr<ColorPickerViewDelegate> d) { delegate_ = std::move(d); }
    // Shows the colour (opaque) without telling the delegate.
    void setColor(const platform::Color& color);
    const platform::Color& color() const { return color_; }
    // The red, green and blue sliders, in that order.
    const std::array<std::shared_ptr<platform::ui::Slider>, 3>& sliders() const { return sliders_; }

    void layoutSubviews() override;
    std::string className() const override { return "ColorPickerView"; }

private:
    void build();
    void sliderChanged();
    std::weak_ptr<ColorPickerViewDelegate> delegate_;
    platform::Color color_ = platform::Color::whiteColor();
    std::array<std::shared_ptr<platform::ui::Slider>, 3> sliders_;
    std::array<std::shared_ptr<platform::ui::Label>, 3> labels_;
};
