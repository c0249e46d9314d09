/*
 * Runs a busy overlay whose box grows and shrinks with its title, bar and cancel button. The
 * setters may be called from a worker: view work goes to the main thread and is waited for, while
 * the amounts sit behind a mutex that is released before that wait. Positions are worked out from
 * top to bottom (title, spinner row, bar, button) from the current text and flags, so changing one
 * of these ends in relayout(). create() must build the box, labels and spinner before it sets up
 * bar and button, whose setters already lay out.
 */
#include "Common/Utils/ui/UProgressView.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animation.h"

using platform::Color;
using platform::Rect;
namespace ui = platform::ui;

namespace {
// The text of a key of the default strings table of "FileBundle"; the key itself when missing.
std::string localized(const std::string& key) {
    auto bundle = platform::Bundle::named("FileBundle");
    return bundle ? bundle->localizedStringForKey(key) : key;
}

// The wait lets callers capture locals and parameters by reference. A worker must hold neither
// mutex when it calls this: the main thread may need that mutex to get to the work, and both would
// block.
void onMain(const std::function<void()>& fn) { platform::performOnMain(fn, true); }
}  // namespace

std::shared_ptr<UProgressView> UProgressView::create(const Rect& frame, const std::string& title, bool isProgress,
                                                     std::weak_ptr<const void> cancelTarget,
                                                     CancelAction cancelAction) {
    auto self = std::make_shared<UProgressView>(frame);
    onMain([&] {
        self->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        self->setBackgroundColor(Color::blackColor().withAlpha(0.35));

        self->containsView_ = ui::View::create();
        self->containsView_->setOpaque(false);
        self->containsView_->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin |
                                                 ui::FlexibleTopMargin | ui::FlexibleBottomMargin);
        self->containsView_->setBackgroundColor(Color::blackColor().withAlpha(0.5));
        self->containsView_->setCornerRadius(10);
        self->addSubview(self->containsView_);

        // The title is passed in because the label, from which the other overload reads it, does
        // not exist yet.
        self->titleLbl_ = ui::Label::create(self->titleLabelFrame(title));
        self->titleLbl_->setText(title);
        self->titleLbl_->setHidden(title.empty());
        self->titleLbl_->setFont(ui::Font::boldSystemFont(ui::Font::systemFontSize() + 3));
        self->titleLbl_->setTextAlignment(ui::TextAlignment::Center);
        self->titleLbl_->setTextColor(Color::whiteColor());
        self->containsView_->addSubview(self->titleLbl_);

        self->activityIndicator_ =
            ui::ActivityIndicatorView::create(ui::ActivityIndicatorStyle::WhiteLarge, self->activityIndicatorFrame());
        self->activityIndicator_->startAnimating();
        self->containsView_->addSubview(self->activityIndicator_);

        self->msgLbl_ = ui::Label::create(self->msgFrame());
        self->msgLbl_->setFont(ui::Font::boldSystemFont(ui::Font::systemFontSize()));
        self->msgLbl_->setTextAlignment(ui::TextAlignment::Left);
        self->msgLbl_->setTextColor(Color::whiteColor());
        self->containsView_->addSubview(self->msgLbl_);

        self->setIsProgress(isProgress);
        self->setIsShowCancel(std::move(cancelTarget), std::move(cancelAction));
        // The box is sized after bar and button are settled, since its height follows the lowest
        // row shown.
        self->containsView_->setFrame(self->containsViewFrame());
        self->startAnimating();
    });
    return self;
}

void UProgressView::startAnimating() {
    onMain([this] {
        // Locked inside the main thread work, not before it, so a waiting worker does not hold the
        // mutex.
        platform::MutexLock lock(shownMutex_);
        // A second call while shown changes nothing, so it does not reset the progress of a
        // running job.
        if (isAnimating_) return;
        isAnimating_ = true;
        {
            // Taken while shownMutex_ is held; code that needs both must keep this order. As each
            // new show sets the total to 0, setProgressMax has to come after startAnimating.
            platform::MutexLock amounts(amountsMutex_);
            currentProgress_ = 0;
            max_ = 0;
        }
        if (progress_) progress_->setProgress(0);
        // Starting from fully transparent gives the fade its full range, whatever the alpha was
        // before.
        setAlpha(0);
        ui::Animation::animate(ui::Animation::kDefaultDuration, [this] { setAlpha(1); });
    });
}

void UProgressView::stopAnimating() {
    onMain([this] {
        platform::MutexLock lock(shownMutex_);
        if (!isAnimating_) return;
        isAnimating_ = false;
        ui::Animation::animate(ui::Animation::kDefaultDuration, [this] { setAlpha(0); });
    });
}

bool UProgressView::isAnimating() const {
    platform::MutexLock lock(shownMutex_);
    return isAnimating_;
}

// The bar is created on first use and then kept, hidden when not wanted. The flag is set before
// relayout() because barShown() reads it to place the button and size the box.
void UProgressView::setIsProgress(bool isProgress) {
    onMain([this, isProgress] {
        isShowProgress_ = isProgress;
        if (isProgress) {
            if (!progress_) {
                progress_ = ui::ProgressView::create(progressRect());
                progress_->setAutoresizingMask(ui::FlexibleTopMargin);
                containsView_->addSubview(progress_);
            }
            progress_->setHidden(false);
        } else if (progress_) {
            progress_->setHidden(true);
            progress_->setFrame({});
        }
        relayout();
    });
}

void UProgressView::setIsShowCancel(std::weak_ptr<const void> target, CancelAction action) {
    // Target and action are stored on the main thread, where the button and the layout read them:
    // two workers setting them at once are taken one after the other.
    onMain([this, &target, &action] {
        cancelTarget_ = std::move(target);
        cancelAction_ = std::move(action);
        isShowCancel_ = !cancelTarget_.expired() && static_cast<bool>(cancelAction_);
        // The old button is replaced rather than updated, because its handler carries its own
        // copies of the former target and action.
        if (cancelBtn_) {
            cancelBtn_->removeFromSuperview();
            cancelBtn_.reset();
        }
        if (isShowCancel_) {
            cancelBtn_ = ui::Button::create(ui::ButtonType::Custom, cancelButtonRect());
            cancelBtn_->setBackgroundColor(Color::lightGrayColor());
            cancelBtn_->setTitle(localized("Cancel"));
            cancelBtn_->setTitleColor(Color::whiteColor());
            cancelBtn_->setTitleColor(Color::yellowColor(), ui::StateHighlighted);
            cancelBtn_->setTitleFont(ui::Font::boldSystemFont(17));
            cancelBtn_->setCornerRadius(4);
            std::weak_ptr<const void> target = cancelTarget_;
            CancelAction action = cancelAction_;
            cancelBtn_->addTarget(ui::TouchUpInside, [target, action](ui::Control&) {
                // The locked pointer keeps the target alive until the action returns, even if its
                // last other owner lets go meanwhile.
                if (auto alive = target.lock()) action();
            });
            containsView_->addSubview(cancelBtn_);
            containsView_->bringSubviewToFront(cancelBtn_);
        }
        // Needed after a removal too, so that the box shrinks by the button's row.
        relayout();
    });
}

void UProgressView::updateTitle(const std::string& title) {
    onMain([this, &title] {
        titleLbl_->setText(title);
        // The title row collapses when empty and comes back with a text.
        relayout();
    });
}

void UProgressView::updateMessage(const std::string& message) {
    onMain([this, &message] { msgLbl_->setText(message); });
}

void UProgressView::setProgressMax(double max) {
    {
        platform::MutexLock lock(amountsMutex_);
        max_ = max;
    }
    // Called after the lock is released, since it waits for the main thread. The flag is atomic
    // because this read may happen on a worker.
    if (!isShowProgress_) setIsProgress(true);
}

void UProgressView::setProgress(double value, const std::string& msg) {
    {
        platform::MutexLock lock(amountsMutex_);
        // The 1 is stored and stays as the total, so without a maximum the value acts as a
        // fraction: 0.25 shows 25.0%. Only the upper end is limited; a negative value is kept.
        if (max_ == 0) max_ = 1;
        currentProgress_ = std::min(value, max_);
    }
    setProgressDetail(msg);
}

void UProgressView::updateProgress(double increment, const std::string& msg) {
    {
        platform::MutexLock lock(amountsMutex_);
        // The sum may pass the total, and currentProgress() then reports it as it is.
        currentProgress_ += increment;
    }
    setProgressDetail(msg);
}

void UProgressView::setProgressDetail(const std::string& msg) {
    double done, total;
    {
        // Both amounts are copied under one lock so that they belong together, and the lock ends
        // before the wait for the main thread, where startAnimating takes the same mutex.
        platform::MutexLock lock(amountsMutex_);
        done = currentProgress_;
        total = max_;
    }
    onMain([this, &msg, done, total] {
        // Without a total the fraction has no meaning; count the total as 1 rather than divide by 0.
        double fraction = done / (total > 0 ? total : 1.0);
        if (progress_) progress_->setProgress(fraction);
        // The text follows the value the bar reports, so both agree. Without a bar the fraction is
        // limited here: 3 of 4 shows "75.0%", 5 of 4 shows "100.0%".
        double shown = progress_ ? progress_->progress() : std::clamp(fraction, 0.0, 1.0);
        msgLbl_->setText(msg.empty() ? fmt::format("{:.1f}%", shown * 100) : msg);
    });
}

double UProgressView::currentProgress() const {
    platform::MutexLock lock(amountsMutex_);
    return currentProgress_;
}

double UProgressView::max() const {
    platform::MutexLock lock(amountsMutex_);
    return max_;
}

double UProgressView::containsViewWidth() const {
    // The condition covers both tests: an iPad overlay exactly 500 wide still gets 300.
    return platform::Device::idiom() == platform::UserInterfaceIdiom::Pad && frame().width() > 500 ? 400 : 300;
}

Rect UProgressView::titleLabelFrame(const std::string& title) const {
    return title.empty() ? Rect{} : Rect{0, 0, containsViewWidth(), 30};
}

Rect UProgressView::titleLabelFrame() const { return titleLabelFrame(titleLbl_ ? titleLbl_->text() : ""); }

Rect UProgressView::activityIndicatorFrame() const { return {5, titleLabelFrame().maxY(), 35, 35}; }

Rect UProgressView::msgFrame() const {
    Rect s = activityIndicatorFrame();
    // For a box 300 wide the message starts at x 45, after the spinner's 5 + 35 and a gap of 5,
    // and is 255 wide.
    return {s.maxX() + 5, s.minY(), containsViewWidth() - s.width() - 10, s.height()};
}

Rect UProgressView::progressRect() const {
    return {5, activityIndicatorFrame().maxY() + 5, containsViewWidth() - 10, 25};
}

bool UProgressView::barShown() const { return isShowProgress_ && progress_ && !progress_->isHidden(); }

Rect UProgressView::cancelButtonRect() const {
    // The button moves up into the bar's place when no bar is shown.
    double top = barShown() ? progressRect().maxY() : activityIndicatorFrame().maxY();
    return {(containsViewWidth() - 100) / 2, top + 5, 100, 30};
}

Rect UProgressView::containsViewFrame() const {
    double w = containsViewWidth();
    // Takes the lowest row present plus 5. With title, bar and button the rows end at 65, 95 and
    // 130, giving a height of 135; with the title alone it is 70. The button itself is tested too,
    // as the flag is set before the button exists.
    double bottom = isShowCancel_ && cancelBtn_ ? cancelButtonRect().maxY()
                    : barShown()                ? progressRect().maxY()
                                                : activityIndicatorFrame().maxY();
    double h = bottom + 5;
    return {(frame().width() - w) / 2, (frame().height() - h) / 2, w, h};
}

void UProgressView::layoutSubviews() {
    // A layout pass that comes before create() has built the box has nothing to place.
    if (!containsView_) return;
    containsView_->setFrame(containsViewFrame());
    titleLbl_->setFrame(titleLabelFrame());
    titleLbl_->setHidden(titleLbl_->text().empty());
    activityIndicator_->setFrame(activityIndicatorFrame());
    msgLbl_->setFrame(msgFrame());
    if (barShown()) progress_->setFrame(progressRect());
    if (cancelBtn_) {
        cancelBtn_->setFrame(cancelButtonRect());
        containsView_->bringSubviewToFront(cancelBtn_);
    }
}

void UProgressView::relayout() {
    setNeedsLayout();
    // Lays out at once instead of at the next pass, so the frames are current when the setter
    // returns.
    layoutIfNeeded();
}
