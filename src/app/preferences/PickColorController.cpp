/*
 * Uses the chip's background colour as the selection itself: the picker's callback paints the
 * chip, and save() reads the colour back from it. viewDidLoad builds both views and gives them the
 * same start colour, so a default colour has to be set before the view loads. The delegate is held
 * weakly; if it is gone, Done still closes the screen but reports nothing.
 */
#include "app/preferences/PickColorController.h"

#include <random>

#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/ui/ControlUtil.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/Orientation.h"

namespace ui = platform::ui;

namespace {
constexpr const char* kLogClass = "PickColorController";

// Red, green and blue each a whole hundredth from 0 to 0.99, opaque.
platform::Color randomColor() {
    // Static, so it is seeded once, on the first call, and later calls continue the same sequence.
    static std::mt19937 engine{std::random_device{}()};
    std::uniform_int_distribution<int> part(0, 99);
    return {part(engine) / 100.0, part(engine) / 100.0, part(engine) / 100.0, 1.0};
}
}  // namespace

PickColorController::~PickColorController() { PZ_LOG_DEBUG(kLogClass, "dealloc", "{}:{}", className(), "dealloc"); }

void PickColorController::viewDidLoad() {
    AppOtherUIViewController::viewDidLoad();
    if (platform::Device::idiom() == platform::UserInterfaceIdiom::Pad) {
        setPreferredContentSize({320, 420});
    } else {
        createCancel();
    }
    // The button belongs to this controller's navigation item, so a strong capture in its handler
    // would make a cycle that keeps the controller alive.
    auto weak = platform::weakSelf(this);
    navigationItem().setRightBarButtonItem(ControlUtil::createSystemBarButtonItem(ui::SystemItem::Done, [weak] {
        if (auto self = weak.lock()) self->save();
    }));
    setTitle(BasicLocalizedString("Color"));

    const double w = view()->bounds().width();
    // With a width of 320 the chip is 280 wide and ends at y 80, which leaves 20 points above the
    // picker at 100.
    colorChip_ = ui::View::create({20, 20, w - 40, 60});
    colorChip_->setAutoresizingMask(ui::FlexibleWidth);
    view()->addSubview(colorChip_);
    colorPicker_ = ColorPickerView::create({0, 100, w, 140});
    colorPicker_->setAutoresizingMask(ui::FlexibleWidth);
    // shared_from_this needs a shared_ptr that already owns the controller, as instance()
    // provides; a controller made on the stack would fail here.
    colorPicker_->setDelegate(std::dynamic_pointer_cast<ColorPickerViewDelegate>(shared_from_this()));
    view()->addSubview(colorPicker_);

    // value_or evaluates its argument either way, so a random colour is drawn even when a default
    // is set, and then dropped.
    const platform::Color start = defaultColor_.value_or(randomColor());
    colorChip_->setBackgroundColor(start);
    colorPicker_->setColor(start);
}

void PickColorController::colorPickerViewDidPickColor(ColorPickerView&, const platform::Color& color) {
    if (colorChip_) colorChip_->setBackgroundColor(color);
}

void PickColorController::save() {
    // Holds the controller until the method returns, since the delegate's callback or the pop may
    // release the last other reference to it.
    auto keep = shared_from_this();
    if (auto d = delegate_.lock(); d && colorChip_) d->pickerColor(colorChip_->backgroundColor(), tag_);
    if (auto nav = navigationController()) nav->popViewController(true);
}

uint32_t PickColorController::supportedInterfaceOrientations() {
    return ui::orientationMask(ui::InterfaceOrientation::Portrait);
}

bool PickColorController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return o == ui::InterfaceOrientation::Portrait;
}
