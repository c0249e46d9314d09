/*
 * Builds the views of the keyboard bar and places the language's keys in them. build() drops the
 * old views, stacks background, strip and, on a phone, the hide key, then ends in layOutKeys(),
 * which can also run alone when only the keys change. layOutKeys() does nothing until build() has
 * made the views.
 */
#include "editor/screen/EditorKeyBar.h"

#include "Common/Utils/ui/ControlUtil.h"
#include "platform/foundation/Device.h"

namespace ui = platform::ui;

namespace {
bool isKeyBarOnPad() { return platform::Device::idiom() == platform::UserInterfaceIdiom::Pad; }
}  // namespace

double EditorKeyBar::height() { return isKeyBarOnPad() ? 44 : 32; }

double EditorKeyBar::itemWidth() { return isKeyBarOnPad() ? 44 : 32; }

void EditorKeyBar::build() {
    if (holder_) holder_->removeFromSuperview();
    holder_.reset();
    strip_.reset();
    keys_.reset();
    cropper_.reset();
    const double width = screen_.keyBarWidth();
    const double h = height();
    const bool pad = isKeyBarOnPad();
    // With a phone bar 320 wide, the strip gets 320 - 32 = 288 and the hide key starts at x = 288.
    strip_ = ui::ScrollView::create({0, 0, pad ? width : width - itemWidth(), h});
    strip_->setBackgroundColor(platform::Color::clearColor());
    strip_->setShowsIndicators(false);
    strip_->setAutoresizingMask(ui::FlexibleWidth);
    keys_ = ui::View::create({0, 0, width, h});
    keys_->setBackgroundColor(platform::Color::clearColor());
    keys_->setAutoresizingMask(ui::FlexibleWidth);
    strip_->addSubview(keys_);
    holder_ = std::make_shared<PlaySoundView>(platform::Rect{0, 0, width, h});
    holder_->setAutoresizingMask(ui::FlexibleWidth);
    background_ = ui::Toolbar::create({0, 0, width, h});
    background_->setAutoresizingMask(ui::FlexibleWidth);
    background_->setUserInteractionEnabled(false);
    holder_->addSubview(background_);
    holder_->addSubview(strip_);
    if (!pad) {
        cropper_ = ui::View::create({width - itemWidth(), 0, itemWidth(), h});
        cropper_->setAutoresizingMask(ui::FlexibleLeftMargin);
        cropper_->setClipsToBounds(true);
        // The bar lives as long as the screen that owns it: the key reaches both through one pointer.
        std::weak_ptr<EditorKeyBar> weak;
        // The aliasing pointer shares the owner's count but points at the bar, so the weak pointer
        // expires with the owner; with no owner it stays empty and a tap does nothing.
        if (auto owner = screen_.owner()) weak = std::shared_ptr<EditorKeyBar>(owner, this);
        auto hide = ControlUtil::createButtonImageName("ZSSkeyboard.png",
                                                       [weak] {
                                                           if (auto self = weak.lock()) self->screen_.putKeyboardAway();
                                                       },
                                                       {0, 0, itemWidth(), h});
        cropper_->addSubview(hide);
        holder_->addSubview(cropper_);
    }
    layOutKeys();
}

void EditorKeyBar::layOutKeys() {
    if (!keys_) return;
    // The walk goes over a copy, because each removal changes the list of subviews.
    for (auto& sub : std::vector<std::shared_ptr<ui::View>>(keys_->subviews())) sub->removeFromSuperview();
    const double h = height();
    const bool pad = isKeyBarOnPad();
    double x = 3;
    for (auto& key : screen_.keysUnderCaret()) {
        // Padding is added to the width the key arrives with: a phone key 30 wide becomes 32, and
        // the next one starts at 3 + 32 + 3 = 38.
        const double w = key->frame().width() + (pad ? 20 : 2);
        key->setFrame({x, 0, w, h});
        keys_->addSubview(key);
        x += w + 3;
    }
    keys_->setFrame({0, 0, x, h});
    strip_->setContentSize({x, h});
}
