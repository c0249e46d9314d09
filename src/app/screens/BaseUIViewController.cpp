/*
 * Gives a screen its background picture, a busy overlay, sliding notices, a cancel or done button,
 * and answers about how it is being shown. viewDidLoad builds the background view and
 * releaseObjectsBaseUI drops the views made here; without an image view the background setters do
 * nothing. Busy work is bracketed by startAnimating and stopAnimating, with isSearching_ marking
 * the span and busyMutex_ guarding the overlay pointer. Notices share one label, and
 * noticeGeneration_ decides which of them may still move it.
 */
#include "app/screens/BaseUIViewController.h"

#include <algorithm>

#include "Common/Utils/media/BackgroundSettings.h"
#include "Common/Utils/media/UIImageCategory.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/services/GlobalUtil.h"
#include "Common/Utils/ui/ApplicationUtil.h"
#include "Common/Utils/ui/ControlUtil.h"
#include "app/shell/RotationRule.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Animation.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/TextMetrics.h"

namespace ui = platform::ui;
using platform::Color;
using platform::Rect;

namespace {
constexpr const char* kLogClass = "BaseUIViewController";

const char* const kDefaultBackground = "Background.png";
const char* const kBarSkin = "nav_bar.png";
}  // namespace

BaseUIViewController::~BaseUIViewController() {
    // No view work here: the last owner may let go on any thread. The registrations go first so
    // that no post can reach the half-destroyed screen.
    stopObserving();
}

// Several callers capture a string argument by reference, which works only if fn has run before
// this returns. A post that does not wait would leave them with dangling references.
void BaseUIViewController::onMain(const std::function<void()>& fn) { platform::performOnMain(fn, true); }

// ---- Class-level helpers ----

bool BaseUIViewController::isSystemVersionAfter5() { return ApplicationUtil::isSystemVersionAfter5(); }
bool BaseUIViewController::isSystemVersionAfter6() { return ApplicationUtil::isSystemVersionAfter6(); }
bool BaseUIViewController::isSystemVersionAfter7() { return ApplicationUtil::isSystemVersionAfter7(); }

int64_t BaseUIViewController::tableAccessoryDetailType() { return isSystemVersionAfter7() ? 4 : 2; }

void BaseUIViewController::myPresentModalViewController(const std::shared_ptr<ui::ViewController>& vc, bool animated,
                                                        ui::ViewController& presenter) {
    presenter.presentViewController(vc, animated);
}

void BaseUIViewController::myDismissModalViewControllerAnimated(bool animated, ui::ViewController& vc) {
    vc.dismissViewController(animated);
}

// ---- Observers ----

platform::NotificationCenter::Token BaseUIViewController::observe(
    const std::string& name, std::function<void(const platform::Notification&)> handler) {
    // The owner is the screen itself (as a ViewController, the address stopObserving removes).
    std::shared_ptr<const void> owner = std::static_pointer_cast<const ui::ViewController>(shared_from_this());
    return platform::NotificationCenter::defaultCenter().addObserver(name, std::move(handler), owner);
}

void BaseUIViewController::stopObserving() {
    // Removal goes by owner, so the tokens from observe are not needed here. The destructor also
    // takes this path, where shared_from_this() would throw.
    platform::NotificationCenter::defaultCenter().removeObserver(observerOwner());
}

// ---- Life cycle ----

void BaseUIViewController::viewDidLoad() {
    // A starting value: getBackgroundImage settles it during loadBackground, and it stays true
    // when the screen loads no picture.
    isSystemBackground_ = true;
    ViewController::viewDidLoad();
    loadEdges();
    // The flag is read while the view loads, so it must be set before then for the button to be
    // made here.
    if (isCanCanceled_) createCancel();
    loadBackground();
}

void BaseUIViewController::loadEdges() {
    if (isSystemVersionAfter7()) setEdgesForExtendedLayout(0);
}

void BaseUIViewController::didReceiveMemoryWarning() {
    PZ_LOG(kLogClass, __func__, "{}", className());
    ViewController::didReceiveMemoryWarning();
}

void BaseUIViewController::viewDidUnload() { releaseObjectsBaseUI(); }

void BaseUIViewController::releaseObjectsBaseUI() {
    // Stopping comes before the lock because it calls activityView(), which takes busyMutex_
    // itself. It also gives the toolbar its touches back, as the toolbar lives on outside this
    // screen's view.
    stopAnimating();
    platform::MutexLock lock(busyMutex_);
    imageView_.reset();
    noticeLbl_.reset();
    activityView_.reset();
}

// ---- Background ----

ui::ImageRef BaseUIViewController::getBackgroundImage() {
    // The call reports through isDefault whether the user has chosen a picture. A chosen picture
    // that loads is used as it is, a chosen one that is missing falls back to the built-in one,
    // and if no picture loads at all the result is an empty ImageRef.
    bool isDefault = true;
    platform::Image picture = BackgroundSettings::getOtherBackgroundImagePath(isDefault);
    if (!isDefault && picture.isNull()) {
        // The chosen file is gone (clearing the cache deletes it): show the built-in picture.
        PZ_LOG_WARN(kLogClass, __func__, "background picture missing, using {}", kDefaultBackground);
        picture = UIImageCategory::bundleImageName(kDefaultBackground);
        isDefault = true;
    }
    isSystemBackground_ = isDefault;
    if (picture.isNull()) return {};
    ui::ImageRef ref;
    // Only the built-in picture carries a name; a chosen one is passed on by its image and size
    // alone.
    if (isDefault) ref.name = kDefaultBackground;
    ref.image = std::make_shared<const platform::Image>(picture);
    ref.size = picture.size();
    return ref;
}

void BaseUIViewController::loadBackground() {
    auto& v = view();
    imageView_ = ui::ImageView::create(v->bounds());
    imageView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    imageView_->setContentMode(kBackgroundContentMode);
    // When the screen wants no picture at load, the image view is still made and added empty, so
    // that a later setBackgroundImage has something to fill.
    if (initIsLoadBackground()) {
        auto picture = getBackgroundImage();
        // Handing over the picture just read saves a second load, which an empty optional would
        // cause.
        setBackgroundImage(std::optional<ui::ImageRef>(picture));
        auto nav = navigationController();
        // The bars are skinned only when there is a picture. They belong to the navigation
        // controller, so the skin also shows on the other screens of the stack.
        if (!picture.isEmpty() && nav) {
            nav->setNavigationBarTitleColor(Color::whiteColor());
            auto skin = ControlUtil::imageSkin(kBarSkin);
            skin.capInsets = {};
            nav->setNavigationBarBackgroundImage(skin);
            nav->toolbar()->setBackgroundImage(skin);
        }
    }
    v->addSubview(imageView_);
    // The view may already have subviews, and a picture added last would cover them.
    v->sendSubviewToBack(imageView_);
}

void BaseUIViewController::setBackgroundImage(const std::optional<ui::ImageRef>& picture) {
    if (!imageView_) return;
    imageView_->setContentMode(getBackgroundViewContentMode());
    // No value means "read the settings again". An ImageRef that is present but empty is a value
    // and is set as it stands.
    imageView_->setImage(picture ? *picture : getBackgroundImage());
    setBackgroundImageAlpha();
}

void BaseUIViewController::setBackgroundImage() { setBackgroundImage(std::nullopt); }

void BaseUIViewController::setBackgroundImageAlpha() {
    if (!imageView_) return;
    // Full alpha wins over the stored setting: with 0.4 stored, a full-alpha screen still gets
    // 1.0.
    double alpha = isFullAlpha() ? 1.0 : BackgroundSettings::getSystemTransparency();
    if (imageView_->alpha() != alpha) imageView_->setAlpha(alpha);
}

// Asks whether a picture is set, not whether it can be seen: at alpha 0 the answer is still true.
bool BaseUIViewController::isExistsBackgroundImage() const { return imageView_ && imageView_->hasImage(); }

bool BaseUIViewController::isCustomBackgroundImage() {
    bool custom = BackgroundSettings::isCustomBackgroundImage();
    // The question also refreshes the cached flag, which has the opposite sense: a custom picture
    // makes it false.
    isSystemBackground_ = !custom;
    return custom;
}

// ---- Busy overlay ----

std::shared_ptr<UProgressView> BaseUIViewController::activityView() const {
    // The caller gets its own shared pointer, so the overlay stays alive through the call even if
    // releaseObjectsBaseUI drops the member meanwhile.
    platform::MutexLock lock(busyMutex_);
    return activityView_;
}

void BaseUIViewController::startAnimating() { startAnimating(BasicLocalizedString("Loading...")); }

void BaseUIViewController::startAnimating(const std::string& title) {
    onMain([this, &title] { startAnimating(title, false); });
}

void BaseUIViewController::startAnimating(const std::string& title, bool isProgress) {
    startAnimating(title, isProgress, "");
}

void BaseUIViewController::startAnimating(const std::string& title, bool isProgress, const std::string& msg) {
    // The overlay has to exist before its mode and message can be set. On a screen that is already
    // busy the inner call returns at once, so the old title stays while the progress mode and the
    // message still change.
    onMain([this, &title] { startAnimatingBaseThread(title); });
    if (auto overlay = activityView()) {
        overlay->setIsProgress(isProgress);
        overlay->updateMessage(msg);
    }
}

void BaseUIViewController::startAnimatingBaseThread() { startAnimatingBaseThread(BasicLocalizedString("Loading...")); }

void BaseUIViewController::startAnimatingBaseThread(const std::string& title) {
    if (isSearching_.load()) return;
    std::shared_ptr<UProgressView> existing;
    {
        platform::MutexLock lock(busyMutex_);
        // The test above is just a quick way out. Repeated under the lock, it lets only one of two
        // callers that both saw false go on.
        if (isSearching_.load()) return;
        isSearching_ = true;
        existing = activityView_;
    }
    // The lock is released by now because view() may have to load the view, and that loading can
    // run code that asks for activityView().
    auto& v = view();
    if (!existing) {
        // The target stays empty unless the screen responds to cancel. Both it and the callback
        // hold the screen weakly, because the screen owns the overlay.
        std::weak_ptr<const void> target;
        if (respondsToCancel()) target = std::static_pointer_cast<const ui::ViewController>(shared_from_this());
        auto weak = platform::weakSelf(this);
        auto overlay = UProgressView::create(v->bounds(), title, false, target, [weak] {
            if (auto self = weak.lock()) self->cancel();
        });
        {
            platform::MutexLock lock(busyMutex_);
            activityView_ = overlay;
        }
        v->addSubview(overlay);
    } else {
        // An overlay from an earlier run is used again: it takes the new title and is raised above
        // subviews added since then.
        existing->updateTitle(title);
        v->bringSubviewToFront(existing);
        existing->startAnimating();
    }
    setToolbarTouchable(false);
}

void BaseUIViewController::stopAnimating() {
    // The overlay is kept for the next start. isSearching_ falls last, so a new start is turned
    // away until overlay and toolbar are back at rest. Stopping a screen that was not busy does no
    // harm, as the toolbar is enabled only if this screen disabled it.
    onMain([this] {
        if (auto overlay = activityView()) overlay->stopAnimating();
        setToolbarTouchable(true);
        isSearching_ = false;
    });
}

// While the overlay shows, the stack's toolbar (outside the screen's view, so not covered by the
// overlay) ignores touches: a tap there would start more work on a busy screen.
void BaseUIViewController::setToolbarTouchable(bool touchable) {
    if (!touchable) {
        auto nav = navigationController();
        if (!nav) return;
        auto bar = nav->toolbar();
        if (!bar->isUserInteractionEnabled()) return;  // someone else disabled it; leave it to them
        bar->setUserInteractionEnabled(false);
        // Remembering the bar itself means the same one is enabled again even if the screen has
        // left its navigation controller by then.
        disabledToolbar_ = bar;
    } else if (auto bar = disabledToolbar_.lock()) {
        bar->setUserInteractionEnabled(true);
        disabledToolbar_.reset();
    }
}

void BaseUIViewController::updateTitle(const std::string& title) {
    // Without an overlay, before the first start or after releaseObjectsBaseUI, the text is
    // dropped; the forwards below treat their values the same way.
    if (auto overlay = activityView()) overlay->updateTitle(title);
}

void BaseUIViewController::updateAnimating(const std::string& msg) {
    if (auto overlay = activityView()) overlay->updateMessage(msg);
}

void BaseUIViewController::setProgressTotal(float max) {
    // Converting a negative float to an unsigned type is undefined, so anything not above 0
    // becomes 0: -1 gives 0 and 2.9 gives 2. The overlay gets max unchanged.
    totalSize_ = max > 0 ? static_cast<uint64_t>(max) : 0;
    if (auto overlay = activityView()) overlay->setProgressMax(max);
}

void BaseUIViewController::setProgress(float value) {
    if (auto overlay = activityView()) overlay->setProgress(value);
}

void BaseUIViewController::setProgress(float value, const std::string& msg) {
    if (auto overlay = activityView()) overlay->setProgress(value, msg);
}

void BaseUIViewController::updateProgress(float increment) {
    if (auto overlay = activityView()) overlay->updateProgress(increment);
}

void BaseUIViewController::updateProgress(float increment, const std::string& msg) {
    if (auto overlay = activityView()) overlay->updateProgress(increment, msg);
}

// ---- Notices ----

void BaseUIViewController::showMessage(const std::string& text) {
    // This form, showFailedMessage and showBottomMessage carry the work to the main thread.
    // showSuccessMessage, showFailureMessage and the longer overloads do not, and since they touch
    // views they must be called there.
    onMain([this, &text] { showSuccessMessage(text); });
}

void BaseUIViewController::showFailedMessage(const std::string& text) {
    onMain([this, &text] { showFailureMessage(text); });
}

void BaseUIViewController::showSuccessMessage(const std::string& text) { showMessage(text, true); }

void BaseUIViewController::showFailureMessage(const std::string& text) { showMessage(text, false); }

void BaseUIViewController::showMessage(const std::string& text, bool isOk) { showMessage(text, isOk, true); }

void BaseUIViewController::showBottomMessage(const std::string& text) {
    onMain([this, &text] { showMessage(text, true, false); });
}

void BaseUIViewController::showMessage(const std::string& text, bool isOk, bool isFromTop) {
    auto& v = view();
    // The label is made once and used for later notices, so whatever differs between notices is
    // set again below.
    if (!noticeLbl_) {
        noticeLbl_ = ui::Label::create();
        noticeLbl_->setTextAlignment(ui::TextAlignment::Center);
        noticeLbl_->setAutoresizingMask(ui::FlexibleWidth);
        noticeLbl_->setNumberOfLines(0);
        noticeLbl_->setLineBreakMode(0);  // wrap by words
        noticeLbl_->setBorder(3, Color::rgb(173, 205, 60));
        noticeLbl_->setUserInteractionEnabled(false);  // a notice never keeps a finger from what lies below
        v->addSubview(noticeLbl_);
    }
    auto label = noticeLbl_;
    v->bringSubviewToFront(label);
    bool pad = platform::Device::idiom() == platform::UserInterfaceIdiom::Pad;
    label->setFont(ui::Font::boldSystemFont(pad ? 20 : 15));
    label->setTextColor(isOk ? Color::blackColor() : Color::redColor());
    label->setBackgroundColor(isOk ? Color::rgb(255, 245, 250) : Color::rgb(242, 253, 219));

    double width = v->bounds().width();
    // The label starts just outside the view and moves by its own height. Text 30 high gives a
    // height of 50: from the top it goes from y -50 to 0, and in a view 480 high it comes from the
    // bottom from 480 to 430.
    double height = ui::TextMetrics::sizeOfText(text, label->font(), width).height + 20;
    double startY = isFromTop ? -height : v->bounds().height();
    double shift = isFromTop ? height : -height;
    label->setFrame({0, startY, width, height});
    label->setText(text);
    label->setHidden(false);
    label->setAlpha(1.0);

    // A later notice takes the label over: the earlier one's pending steps then do nothing.
    uint64_t generation = ++noticeGeneration_;
    auto weak = platform::weakSelf(this);
    // Gives null once the screen is gone, the label is released or a newer notice has started. If
    // notice 2 begins while notice 1 pauses, the counter is 2 and notice 1 still holds 1, so its
    // remaining steps cannot hide notice 2.
    auto current = [weak, generation]() -> std::shared_ptr<BaseUIViewController> {
        auto self = weak.lock();
        return self && self->noticeGeneration_ == generation && self->noticeLbl_ ? self : nullptr;
    };
    // Moves the label relative to where it is now, so a slide by -shift undoes the slide by shift
    // even if the label's width has changed in between.
    auto slide = [weak](double dy) {
        if (auto self = weak.lock(); self && self->noticeLbl_) {
            Rect f = self->noticeLbl_->frame();
            f.origin.y += dy;
            self->noticeLbl_->setFrame(f);
        }
    };
    // The animation body captures by reference and so must run before animate returns. The
    // completions run later, which is why they hold copies and a weak screen.
    ui::Animation::animate(
        kNoticeSlideSeconds, [&] { slide(shift); },
        [current, slide, shift](bool finished) {
            auto self = current();
            if (!self) return;
            // A slide-in that was cut short skips the pause and the slide out, and the label is
            // hidden at once.
            if (!finished) {
                self->noticeLbl_->setHidden(true);
                return;
            }
            // The pause, then the slide back out.
            ui::Animation::animate(
                0, {},
                [current, slide, shift](bool) {
                    // Asked again because another notice may have taken the label during the
                    // pause.
                    if (!current()) return;
                    ui::Animation::animate(
                        kNoticeSlideSeconds, [&] { slide(-shift); },
                        [current](bool) {
                            if (auto self = current()) {
                                self->noticeLbl_->setHidden(true);
                                self->noticeLbl_->setText("");
                            }
                        });
                },
                kNoticeShowSeconds);
        });
}

void BaseUIViewController::noticeAnimationDidStop(bool finished) {
    (void)finished;
    // The label stays invisible only until the next notice, which puts its alpha back to 1.
    if (noticeLbl_) noticeLbl_->setAlpha(0);
}

// ---- Buttons and modal screens ----

void BaseUIViewController::createCancel() {
    auto weak = platform::weakSelf(this);
    navigationItem().setLeftBarButtonItem(
        ui::BarButtonItem::withSystemItem(ui::SystemItem::Cancel, [weak](ui::BarButtonItem&) {
            if (auto self = weak.lock()) self->cancelAct();
        }));
}

void BaseUIViewController::createDone() {
    auto weak = platform::weakSelf(this);
    // Uses the same left slot as createCancel, so the later of the two calls decides which button
    // shows; both buttons lead to cancelAct.
    navigationItem().setLeftBarButtonItem(
        ui::BarButtonItem::withSystemItem(ui::SystemItem::Done, [weak](ui::BarButtonItem&) {
            if (auto self = weak.lock()) self->cancelAct();
        }));
}

void BaseUIViewController::cancelAct() {
    onMain([this] { myDismissModalViewControllerAnimated(true); });
}

void BaseUIViewController::myPresentModalViewController(const std::shared_ptr<ui::ViewController>& vc, bool animated) {
    presentViewController(vc, animated);
}

void BaseUIViewController::myDismissModalViewControllerAnimated(bool animated) { dismissViewController(animated); }

void BaseUIViewController::myDismissModalViewControllerAnimatedOnMain(bool animated) {
    onMain([this, animated] { myDismissModalViewControllerAnimated(animated); });
}

bool BaseUIViewController::isModalController() {
    auto presenter = presentingViewController();
    // Having a presenter is not enough: it must name this very screen as the one it presents.
    // Failing that, the screen counts as modal if its navigation controller was presented, however
    // deep in the stack the screen lies.
    if (presenter && presenter->presentedViewController().get() == this) return true;
    if (auto nav = navigationController()) {
        auto navPresenter = nav->presentingViewController();
        if (navPresenter && navPresenter->presentedViewController() == nav) return true;
    }
    return false;
}

// True while this screen presents another one; whether it is presented itself is what
// isModalController answers.
bool BaseUIViewController::isPresentedViewController() { return presentedViewController() != nullptr; }

bool BaseUIViewController::isMoveFromCurrentController() {
    // These flags hold during the transition, so the question makes sense from the disappearing
    // callbacks. The navigation controller is asked too, because a whole stack can leave with this
    // screen inside it.
    if (isBeingDismissed() || isMovingFromParentViewController()) return true;
    auto nav = navigationController();
    return nav && (nav->isBeingDismissed() || nav->isMovingFromParentViewController());
}

bool BaseUIViewController::isPopCurrentController() {
    auto nav = navigationController();
    // Without a navigation controller the answer is false, so a screen that never was in a stack
    // does not count as popped.
    if (!nav) return false;
    const auto& stack = nav->viewControllers();
    if (stack.size() > 1 && stack.back().get() == this) {
        PZ_LOG(kLogClass, __func__, "New view controller was pushed");
        return false;
    }
    // Popped means the navigation controller is still known but no longer lists this screen. For
    // screen S, a stack of R alone gives true, while R, S, T gives false.
    bool inStack = std::any_of(stack.begin(), stack.end(), [this](const auto& vc) { return vc.get() == this; });
    if (!inStack) {
        PZ_LOG(kLogClass, __func__, "View controller was popped");
        return true;
    }
    return false;
}

// ---- Idle timer ----

void BaseUIViewController::unLockScreen() { GlobalUtil::unLockScreen(); }
void BaseUIViewController::lockScreen() { GlobalUtil::lockScreen(); }
// Reads the application's own flag, which is shared by the whole app, so it is also true when
// other code has disabled the idle timer.
bool BaseUIViewController::isUnLockScreen() const { return ui::Application::shared().isIdleTimerDisabled(); }

// ---- Rotation ----

bool BaseUIViewController::shouldAutorotate() { return RotationRule::shouldAutorotate(); }
// The rotation answers all come from RotationRule, so screens that do not override them turn
// alike.
uint32_t BaseUIViewController::supportedInterfaceOrientations() {
    return RotationRule::supportedInterfaceOrientations();
}
bool BaseUIViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return RotationRule::shouldAutorotateToInterfaceOrientation(o);
}
