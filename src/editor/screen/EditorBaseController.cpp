// The editor screen: names, the open sequence and the text its loader reads, the reading position,
// the background job, the highlighter, editing mode, scrolling, the keyboard and the colouring timer.
#include "editor/screen/EditorBaseController.h"

#include <algorithm>
#include <cmath>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/settings/UWebViewUtil.h"
#include "editor/highlight/CodeFormatFactory.h"
#include "editor/screen/EditorKeyboardItems.h"
#include "editor/syntax/FontUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/MainThreadRelease.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/controllers/KeyboardView.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/Toolbar.h"

namespace ui = platform::ui;

namespace {
constexpr const char* kLogClass = "EditorBaseController";
// Posted by the application as the program ends.
constexpr const char* kWillTerminateNotification = "UIApplicationWillTerminateNotification";

// A test's hook on each scan (setHighlightHookForTesting).
struct HighlightHook {
    // A hook may be set on one thread while a scan reads it on another, so both sides take this
    // lock around the field.
    platform::Mutex mutex;
    std::function<void()> hook PZ_GUARDED_BY(mutex);
};

// The one instance is built on first use, which the language makes thread-safe, so a scan thread
// may be the first to ask for it.
HighlightHook& highlightHook() {
    static HighlightHook h;
    return h;
}

// A scan of the text for its colours: what it found goes to the screen once the job has ended.
class HighlightJob : public ScreenJob {
public:
    explicit HighlightJob(std::function<void()> whenEnded) : whenEnded_(std::move(whenEnded)) {}

protected:
    void ended() override { whenEnded_(); }

private:
    std::function<void()> whenEnded_;
};
}  // namespace

// The screen has to be owned by a shared_ptr: scheduleOnMain and loadTextView call
// shared_from_this, and the timer and job callbacks reach the screen through weak references.
std::shared_ptr<EditorBaseController> EditorBaseController::instanceWithPath(const std::string& path) {
    return std::make_shared<EditorBaseController>(path);
}

EditorBaseController::EditorBaseController(std::string path) : filePath_(std::move(path)) {}

// The timer, the job and the action sheet are stopped while the members they use still exist. The
// text view is shared, so it may outlive the screen and has its delegate cleared.
EditorBaseController::~EditorBaseController() {
    if (timer_) platform::RunLoop::main().cancelTimer(timer_);
    timer_ = 0;
    cancelThread();
    menus_.dismissActionSheet();
    if (textView_) textView_->setDelegate({});
}

void EditorBaseController::scheduleOnMain(std::function<void(EditorBaseController&)> fn, bool wait) const {
    // The strong reference captured below keeps the screen alive until `fn` has run.
    // shared_from_this yields a const pointer in this const method, hence the const cast before
    // the cast down to the screen's type.
    auto self =
        std::static_pointer_cast<EditorBaseController>(std::const_pointer_cast<ui::ViewController>(shared_from_this()));
    platform::performOnMain([self, fn] { fn(*self); }, wait);
}

// ---- Names ----

std::string EditorBaseController::fileNameCommon() const {
    // A name given in fileName2_ wins over the one in the path: "notes" with "txt" gives
    // "notes.txt", and with no extension it stays "notes", without a trailing dot.
    if (!fileName2_.empty()) return fileExtension2_.empty() ? fileName2_ : fileName2_ + "." + fileExtension2_;
    return FileUtil::getFileName(filePath_);
}

std::string EditorBaseController::fileNameNoExtension() const {
    return !fileName2_.empty() ? fileName2_ : FileUtil::getFileNameNoExtension(filePath_);
}

std::string EditorBaseController::fileExtension() const {
    return !fileExtension2_.empty() ? fileExtension2_ : FileUtil::getFileExtension(filePath_);
}

// The extension left inside the name once the last one is taken off: "page.html.php" gives "html",
// and "page.php" gives an empty string. The highlighter factory receives it beside the outer
// extension.
std::string EditorBaseController::inFileExtension() const {
    const std::string name = !fileName2_.empty() ? fileName2_ : FileUtil::getFileNameNoExtension(filePath_);
    return FileUtil::getFileExtension(name);
}

std::string EditorBaseController::folderPathCommon() const { return FileUtil::getFileDirectory(filePath_); }

// ---- The open sequence ----

void EditorBaseController::viewDidLoad() {
    AppOtherUIViewController::viewDidLoad();
    // The order of the steps below matters: the record is loaded before its font is asked for, the
    // font and the highlighter exist before loadTextView uses them, and the text view exists
    // before it is filled or the loader starts.
    readingPosition_.loadPageInfo();
    if (auto nav = navigationController()) nav->setToolbarHidden(false);
    loader_.setEncoding(std::string(kAutomatic));
    defaultFont_ = readingPosition_.lastPostionFont();
    defaultTextColor_ = platform::Color::blackColor();
    createFormatParser();
    createToolbarItems();
    loadTextView();
    keyBar_.build();
    // A new file has its template at once and counts as loaded, so no background reading is
    // started. Any other file stays read-only until the loader reports back through LoaderScreen.
    if (isAddFile_) {
        textView_->setString(EditorDocumentLoader::templateText(FileUtil::getFileExtension(filePath_)));
        isTextLoaded_ = true;
    } else {
        textView_->setEditable(false);
        loader_.open();
    }
    observe(ui::KeyboardView::kWillShowNotification, [this](const platform::Notification& n) { keyboardWillShow(n); });
    observe(ui::KeyboardView::kWillHideNotification, [this](const platform::Notification& n) { keyboardWillHide(n); });
    setNavigationTitle();
    auto weak = platform::weakSelf(this);
    // The screen owns this item, so a strong capture would make the two keep each other alive; the
    // weak one lets the screen go.
    editItem_ = ui::BarButtonItem::withSystemItem(ui::SystemItem::Edit, [weak](ui::BarButtonItem&) {
        if (auto self = weak.lock()) self->setEditing(!self->isEditing(), true);
    });
    navigationItem().setRightBarButtonItems({menus_.fileMenuItem(), editItem_});
    refreshEditItem();
    // Comes after isTextLoaded_ was set above, because setEditing turns a request to edit an
    // unloaded text into false.
    if (isAddFile_) setEditing(true, false);
    observe(kEncodingChangeNotification, [this](const platform::Notification& n) { loader_.encodingChosen(n); });
    // The program ends (a stop signal, the console's quit) with the text not saved: it goes to the
    // backup folder, as when the user throws changes away at closing.
    observe(kWillTerminateNotification, [this](const platform::Notification&) { saver_.keepUnsaved(); });
}

void EditorBaseController::loadTextView() {
    textStorage_ = std::make_shared<UTextStorage>(formatParser_);
    textStorage_->setIsProcessEditing(true);
    // The storage asks for a scan through this callback, which leads to highlightText. The screen
    // owns the storage, so the callback holds the screen only weakly.
    textStorage_->setScanWanted([weak = platform::weakSelf(this)] {
        if (auto self = weak.lock()) self->highlightText();
    });
    const auto& v = view();
    textView_ = ui::TextView::create(v->bounds(), textStorage_);
    textView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    textView_->setDelegate(std::static_pointer_cast<ui::TextViewDelegate>(
        std::static_pointer_cast<EditorBaseController>(shared_from_this())));
    textView_->setFont(defaultFont_);
    textView_->setTextColor(defaultTextColor_);
    textView_->setSelectable(true);
    textView_->setAutocapitalizationType(0);
    textView_->setAutocorrectionType(1);
    v->addSubview(textView_);
}

void EditorBaseController::LoaderScreen::startReading(std::function<void(ScreenJob&)> body) {
    screen_.startThread([weak = platform::weakSelf(&screen_), body = std::move(body)](ScreenJob& job) {
        // The screen lives while the body reads it; its last hold goes on the main thread.
        auto self = weak.lock();
        // The loader is a member of the screen, so once the screen is gone the body must not run
        // at all.
        if (!self) return;
        body(job);
        platform::releaseOnMain(self);
    });
}

void EditorBaseController::LoaderScreen::textOpened(std::u16string text, ui::TextLines lines, bool replaced,
                                                    std::string keptCopy) {
    auto& s = screen_;
    s.saver_.opened(replaced, std::move(keptCopy));
    // The highlighter looks at the text first, since the next line moves the string away into the
    // text view.
    s.formatParser_->checkTag(text);
    s.textView_->setString(std::move(text), std::move(lines));
    s.isTextLoaded_ = true;
    s.refreshEditItem();
    // The flag is set at the end of viewDidAppear, not by viewDidLoad. A text that arrives earlier
    // is positioned by viewDidAppear itself; one that arrives later finds that the first attempt
    // ran without it, so the scroll is repeated here.
    if (s.isViewDidLoad_) s.readingPosition_.gotoLastPosition();
    // The text usually arrives after the screen appeared: the slider button follows it.
    s.positionSlider_.updateButton();
}

// Unlike a first opening, this neither returns to the last reading position nor runs checkTag
// again; it replaces the text and tells the saver about the new reading.
void EditorBaseController::LoaderScreen::textReadAgain(std::u16string text, bool replaced) {
    auto& s = screen_;
    s.saver_.readAgain(replaced);
    s.textView_->setString(std::move(text));
    s.isTextLoaded_ = true;
    s.refreshEditItem();
}

void EditorBaseController::readFailed(bool cancelled) {
    if (cancelled) {
        cancelCurrent();
        return;
    }
    // Nothing was read: the screen shows nothing, takes no edits and can never save over the file.
    isTextLoaded_ = false;
    textView_->setEditable(false);
    // Calls the base class directly: the text view has just been made read-only above, and the
    // edit item is refreshed below.
    if (isEditing()) ViewController::setEditing(false, false);
    refreshEditItem();
    PZ_LOG_WARN(kLogClass, __func__, "{} could not be read as text", filePath_);
    showFailureMessage(BasicLocalizedString("FileNotReadAsText"));
}

void EditorBaseController::refreshEditItem() {
    if (!editItem_) return;
    editItem_->setEnabled(isTextLoaded_);
    editItem_->setTitle(isEditing() ? ui::BarButtonItem::withSystemItem(ui::SystemItem::Done)->title() : "");
}

// ---- The background job ----

void EditorBaseController::startThread(std::function<void(ScreenJob&)> body) {
    // The previous job is cancelled before the overlay goes up, so a reading and an online save
    // never run for the screen at the same time.
    cancelThread();
    startAnimating(BasicLocalizedString("Loading"));
    jobs_.start<ScreenJob>(std::make_shared<ScreenJob>(), platform::weakSelf(this), std::move(body), "editor", false);
}

void EditorBaseController::cancelThread() { jobs_.cancel(); }

void EditorBaseController::cancel() {
    // Has to be read before the cancel, which ends the job. The value separates a stopped first
    // reading, which closes the screen, from a cancelled online save or second reading, where the
    // text is already loaded and the screen stays.
    const bool running = currentThread() != nullptr;
    cancelThread();
    stopAnimating();
    // A reading stopped half-way leaves no text to show or save: the screen goes.
    if (running && !isTextLoaded_ && !isAddFile_) readFailed(true);
}

// ---- The highlighter ----

void EditorBaseController::createFormatParser() {
    const std::string inner = inFileExtension();
    formatParser_ = CodeFormatFactory::codeFormatParserWithExtension(
        fileExtension(), inner.empty() ? std::nullopt : std::optional<std::string>(inner), filePath_);
    formatParser_->setDefaultFont(defaultFont_);
    formatParser_->setAccessoryType(formatParser_->defaultAccessoryType());
}

void EditorBaseController::changeFormatParser(const std::string& extension) {
    if (extension == fileExtension()) return;
    const std::string inner = inFileExtension();
    auto parser = CodeFormatFactory::codeFormatParserWithExtension(
        extension, inner.empty() ? std::nullopt : std::optional<std::string>(inner), filePath_);
    parser->setAccessoryType(parser->defaultAccessoryType());
    formatParser_ = parser;
    // The storage keeps a highlighter of its own, so it must be given the new one too; otherwise
    // the screen and the colouring would work with different languages.
    if (textStorage_) textStorage_->setFormatParser(parser);
    changeInputAccessoryView();
    // The bar's keys follow the new language even while the keyboard is down.
    keyBar_.layOutKeys();
}

void EditorBaseController::setNavigationTitle() { setTitle(fileNameCommon()); }

void EditorBaseController::setEditing(bool editing, bool animated) {
    // A text that was never read takes no edits.
    if (editing && !isTextLoaded_) editing = false;
    // The base class gets the corrected flag, so isEditing() and the edit item agree with what the
    // text view allows.
    AppOtherUIViewController::setEditing(editing, animated);
    if (textView_) {
        textView_->setEditable(editing);
        textView_->setInputAccessoryView(inputAccessoryView());
        if (!editing) textView_->resignFirstResponder();
    }
    refreshEditItem();
}

// ---- Scrolling ----

void EditorBaseController::scrollToVisibleStart(uint64_t index) {
    // An index past the end is brought back to it: 500 in a text of 120 characters scrolls to 120.
    // The empty range asks for the place only and selects nothing.
    textView_->scrollRangeToVisible({std::min<uint64_t>(index, textView_->length()), 0});
}

void EditorBaseController::scrollToVertical(double y) {
    // A text shorter than the view may have a negative maximum offset. Raising it to 0 keeps the
    // bounds of std::clamp in order, which it requires. With a maximum of 800, a request for 1000
    // ends at 800.
    const double max = std::max(0.0, textView_->maximumContentOffset().y);
    textView_->setContentOffset({0, std::clamp(y, 0.0, max)}, false);
}

double EditorBaseController::currentOffsetY() const { return textView_ ? textView_->contentOffset().y : 0; }

platform::Range EditorBaseController::visibleRangeOfTextView() const {
    return textView_ ? textView_->visibleRange() : platform::Range{0, 0};
}

// Only the location counts, not the length: location 5 gives the rectangle of character 4. At
// location 0, or for a range not found, it is the rectangle of the empty range at the start.
// Without a text view the origin is infinite and the size zero.
platform::Rect EditorBaseController::frameOfTextRange(platform::Range range) const {
    // The rectangle of the character just before the location.
    if (!textView_ || !range.found() || range.location == 0)
        return textView_ ? textView_->firstRectForRange({0, 0}) : platform::Rect{INFINITY, INFINITY, 0, 0};
    return textView_->firstRectForRange({range.location - 1, 1});
}

// ---- Life cycle ----

void EditorBaseController::viewDidAppear(bool animated) {
    AppOtherUIViewController::viewDidAppear(animated);
    if (!isHadLoadedPage_) {
        isHadLoadedPage_ = true;
        readingPosition_.gotoLastPosition();
    }
    positionSlider_.updateButton();
    isViewDidLoad_ = true;
}

void EditorBaseController::viewDidDisappear(bool animated) {
    AppOtherUIViewController::viewDidDisappear(animated);
    if (!isPresentedViewController()) stopTimer();
}

void EditorBaseController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
    AppOtherUIViewController::didRotateFromInterfaceOrientation(from);
    positionSlider_.updateButton();
}

// ---- Keyboard ----

void EditorBaseController::keyboardWillShow(const platform::Notification& n) {
    if (!textView_ || !isViewLoaded()) return;
    const auto& v = view();
    const platform::Rect keyboard = ui::KeyboardView::endFrame(n);
    // The keyboard's frame is in window coordinates, so its top is converted to the view's before
    // the height is worked out. With the text view at 50 and the keyboard's top at 400 the height
    // is 350; it never goes below 0.
    const double top = v->convertFromWindow({0, keyboard.minY()}).y;
    const platform::Rect b = v->bounds();
    const double y = textView_->frame().minY();
    textView_->setFrame({b.minX(), y, b.width(), std::max(0.0, top - y)});
}

void EditorBaseController::keyboardWillHide(const platform::Notification&) {
    if (!textView_ || !isViewLoaded()) return;
    const platform::Rect b = view()->bounds();
    const double y = textView_->frame().minY();
    textView_->setFrame({0, y, b.width(), std::max(0.0, b.height() - y)});
}

// ---- The colouring cycle ----

void EditorBaseController::startTimer() {
    // Each call drops the pending timer and starts the delay again, so colouring waits for a
    // pause. stopTimer also turns the storage's process-editing flag off, and it stays off until
    // formatCodeTimer turns it on.
    stopTimer();
    auto weak = platform::weakSelf(this);
    timer_ = platform::RunLoop::main().addTimer(kColourDelay, false, [weak] {
        if (auto self = weak.lock()) self->formatCodeTimer();
    });
}

void EditorBaseController::stopTimer() {
    if (textStorage_) textStorage_->setIsProcessEditing(false);
    if (timer_) platform::RunLoop::main().cancelTimer(timer_);
    timer_ = 0;
}

void EditorBaseController::formatCodeTimer() {
    // The timer does not repeat and has just fired, so its id is forgotten; isTimerRunning then
    // answers false and nobody cancels a spent timer.
    timer_ = 0;
    if (!textStorage_ || textStorage_->length() == 0) return;
    textStorage_->setIsOnlyRender(true);
    textStorage_->setIsProcessEditing(true);
    // Without the scan of the text as it is, the text keeps its colours until that scan paints.
    if (!textStorage_->isScanCurrent()) return;
    textStorage_->beginEditing();
    // The default attributes go over the whole text, between beginEditing and endEditing so that
    // it is a single edit of the storage. This is reached only when the storage holds a current
    // scan.
    textStorage_->setAttributes(textStorage_->defaultInfos(), {0, textStorage_->length()});
    textStorage_->endEditing();
}

void EditorBaseController::setHighlightHookForTesting(std::function<void()> hook) {
    auto& h = highlightHook();
    platform::MutexLock lock(h.mutex);
    h.hook = std::move(hook);
}

void EditorBaseController::highlightText() {
    const auto& parser = textStorage_ ? textStorage_->formatParser() : nullptr;
    if (!parser || parser->isPlainText()) {
        colourWait_.reset();  // plain text has no colours to wait for
        return;
    }
    // Made once and kept through repeated scans, so the screen counts as still loading until a
    // scan matches the text or the text turns out to be plain.
    if (!colourWait_) colourWait_ = std::make_unique<ui::ContentLoading::Wait>();
    // One scan at a time: the one running sees, as it ends, that the text changed since.
    if (highlighting_) return;
    // Set before the job starts and cleared only in highlightEnded. Requests made meanwhile return
    // above and are not lost, because the finished scan is then found out of date and another is
    // started.
    highlighting_ = true;
    // The scan is taken from the storage here, before the job starts, and the job works on it
    // instead of the storage. The job's body and its ending callback share the same object, which
    // carries the result back.
    auto scan = std::make_shared<UTextStorage::Scan>(textStorage_->scanOfText());
    auto job = std::make_shared<HighlightJob>([weak = platform::weakSelf(this), scan] {
        if (auto self = weak.lock()) self->highlightEnded(*scan);
    });
    // These jobs have a runner of their own, so starting or cancelling a reading or a save through
    // jobs_ leaves the scan alone.
    highlightJobs_.start<HighlightJob>(
        job, platform::weakSelf(this),
        [scan](HighlightJob&) {
            std::function<void()> hook;
            {
                auto& h = highlightHook();
                platform::MutexLock lock(h.mutex);
                // The hook is copied under the lock and called after its release, so a hook that
                // blocks does not hold up setHighlightHookForTesting, and one that sets another
                // hook does not deadlock.
                hook = h.hook;
            }
            if (hook) hook();
            scan->run();
        },
        "highlight");
}

void EditorBaseController::highlightEnded(UTextStorage::Scan& scan) {
    // Cleared first, since highlightText below returns at once while it is set and the changed
    // text would never be scanned again.
    highlighting_ = false;
    if (!textStorage_) return;
    if (!textStorage_->scanned(scan)) {
        // The text (or its highlighter) changed while it was scanned: its colours are still on their way.
        highlightText();
        return;
    }
    colourWait_.reset();
}
