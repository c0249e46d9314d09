// EditorBaseController.h — the text editor screen: one text or source file, read in a detected or
// chosen encoding, coloured by the highlighter of its extension, read-only until Edit; typing
// with named undo steps (EditorTyping), a keyboard bar of the language at the caret and suggestions
// (their list: EditorSuggestionList); the reading in an encoding (EditorDocumentLoader); saving as UTF-8 with
// backups (EditorDocumentSaver), renaming, asking before changes are thrown away; the menus and
// what their rows do (EditorMenus: the preview, the encoding picker, Open-in, mail, sharing,
// printing, the font size), the reading position and the bookmark (EditorReadingPosition), the position slider.
//
// Opening: a document of the folder tree (its last-open record or bookmark restores the font size
// and place), a new file (`isAddFile`: a free "Untitle.<ext>" path, a template, editing at once),
// or an online document (`isOnline`: a temporary copy whose saves go to the delegate).
//
// A text that never loaded (an unreadable file, one that no encoding decodes, a reading cancelled
// from the busy overlay) is never saved over the file: the screen stays read-only with a notice
// (or closes, for a cancelled reading). Saving writes a temporary file renamed over the original;
// a failed write is alerted and the screen stays open. Renaming checks the new name like every
// other name and never replaces an existing item.
//
// Main thread only, except the reading and the online save, which run on one background job at a
// time (currentThread) and hand their results to the main thread, and the scans of the text for
// its colours, which run on jobs of their own, one at a time (the main thread never scans).
#pragma once
#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Utils/settings/CommonUtil.h"
#include "app/screens/AppOtherUIViewController.h"
#include "app/screens/ScreenJobs.h"
#include "app/shell/IShownItem.h"
#include "editor/highlight/CodeFormatParser.h"
#include "editor/highlight/CodeFormatParserDelegate.h"
#include "editor/screen/EditorDocumentLoader.h"
#include "editor/screen/EditorDocumentSaver.h"
#include "editor/screen/EditorKeyBar.h"
#include "editor/screen/EditorMenus.h"
#include "editor/screen/EditorPositionSlider.h"
#include "editor/screen/EditorReadingPosition.h"
#include "editor/screen/EditorSuggestionList.h"
#include "editor/screen/EditorTyping.h"
#include "editor/screen/IEditorSaveReceiver.h"
#include "editor/screen/UTextStorage.h"
#include "platform/foundation/Thread.h"
#include "platform/ui/ContentLoading.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/views/TableView.h"
#include "platform/ui/views/TextView.h"

class EditCommonButton;
namespace platform::ui {
class ScrollView;
class Toolbar;
}  // namespace platform::ui

class EditorBaseController : public AppOtherUIViewController,
                             public platform::ui::TextViewDelegate,
                             public platform::ui::AlertViewDelegate,
                             public CodeFormatParserDelegate,
                             public IShownItem {
public:
    // The sentinel encoding name: read with detection.
    static constexpr const char* kAutomatic = EditorDocumentLoader::kAutomatic;
    static constexpr const char* kEncodingChangeNotification = "USEncodingChangeNotication";
    // Reading-record keys.
    static constexpr const char* kFontSizeKey = EditorReadingPosition::kFontSizeKey;
    static constexpr const char* kScrollYKey = EditorReadingPosition::kScrollYKey;
    static constexpr const char* kIsSourceKey = EditorReadingPosition::kIsSourceKey;
    static constexpr const char* kTextStartKey = EditorReadingPosition::kTextStartKey;
    // Alert and sheet tags.
    static constexpr int64_t kRenameTag = 1000;
    static constexpr int64_t kSaveChangesTag = 1001;
    static constexpr int64_t kRenameBeforeSaveTag = 1002;
    static constexpr int64_t kEnlargeTag = 110;
    static constexpr int64_t kReduceTag = 111;
    // The default font size (the buttons' limits are the menus').
    static constexpr double kDefaultFontSize = EditorReadingPosition::kDefaultFontSize;
    // The colouring waits for this pause in typing.
    static constexpr double kColourDelay = 1.0;

    static std::shared_ptr<EditorBaseController> instanceWithPath(const std::string& path);
    explicit EditorBaseController(std::string path = {});
    ~EditorBaseController() override;

    // ---- Fields ----
    const std::string& filePath() const { return filePath_; }
    void setFilePath(std::string p) { filePath_ = std::move(p); }
    // The text shown (a new file's free path, a copy out of an archive): the lock guards it as the
    // file's own locks and its folders' do.
    std::string shownItemPath() const override { return filePath_; }
    const std::string& fileName2() const { return fileName2_; }
    const std::string& fileExtension2() const { return fileExtension2_; }
    // "Automatic", the name the text was read with, or none when nothing decoded it.
    const std::optional<std::string>& encodingString() const { return loader_.encoding(); }
    void setEncodingString(std::optional<std::string> e) { loader_.setEncoding(std::move(e)); }
    bool isAddFile() const { return isAddFile_; }
    void setIsAddFile(bool on) { isAddFile_ = on; }
    bool isOnline() const { return isOnline_; }
    void setIsOnline(bool on) { isOnline_ = on; }
    bool isLoadFromBookMark() const { return isLoadFromBookMark_; }
    void setIsLoadFromBookMark(bool on) { isLoadFromBookMark_ = on; }
    bool isHadLoadedPage() const { return isHadLoadedPage_; }
    bool isViewDidLoad() const { return isViewDidLoad_; }
    const platform::ui::Font& defaultFont() const { return defaultFont_; }
    const platform::Color& defaultTextColor() const { return defaultTextColor_; }
    const std::shared_ptr<CodeFormatParser>& formatParser() const { return formatParser_; }
    const std::shared_ptr<UTextStorage>& textStorage() const { return textStorage_; }
    const std::shared_ptr<platform::ui::TextView>& textView() const { return textView_; }
    // The thread of the running reading or online save; none once it ended. Main thread.
    const std::shared_ptr<platform::Thread>& currentThread() const { return jobs_.currentThread(); }
    void setDelegate(std::weak_ptr<IEditorSaveReceiver> d) { delegate_ = std::move(d); }
    std::shared_ptr<IEditorSaveReceiver> delegate() const { return delegate_.lock(); }
    const std::any& currentObject() const { return currentObject_; }
    void setCurrentObject(std::any o) { currentObject_ = std::move(o); }
    // Whether the text was read (or made, for a new file): only such a text may be saved.
    bool isTextLoaded() const { return isTextLoaded_; }

    // ---- Derived names ----
    std::string fileNameCommon() const;
    std::string fileNameNoExtension() const;
    std::string fileExtension() const;
    std::string inFileExtension() const;
    std::string folderPathCommon() const;

    // ---- Opening (viewDidLoad runs the open sequence) ----
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation from) override;
    // Where the reader was: the last-open record and the bookmark.
    EditorReadingPosition& readingPosition() { return readingPosition_; }
    // Runs `body` as the screen's job on a background thread of its own (cancelling the running one,
    // whose results are dropped from then on) with the overlay.
    void startThread(std::function<void(ScreenJob&)> body);
    void cancelThread();
    bool respondsToCancel() const override { return true; }
    void cancel() override;
    void createFormatParser();
    void changeFormatParser(const std::string& extension);
    void setNavigationTitle();
    void setEditing(bool editing, bool animated) override;
    void scrollToVisibleStart(uint64_t index);
    void scrollToVertical(double y);
    double currentOffsetY() const;
    platform::Range visibleRangeOfTextView() const;
    platform::Rect frameOfTextRange(platform::Range range) const;

    // ---- The colouring cycle ----
    void startTimer();
    void stopTimer();
    void formatCodeTimer();
    bool isTimerRunning() const { return timer_ != 0; }
    // Whether a scan of the text runs, or waits to run, off the main thread.
    bool isHighlighting() const { return highlighting_; }
    // A test's hook run on the thread of each scan before it scans (none: nothing runs). Thread-safe.
    static void setHighlightHookForTesting(std::function<void()> hook);

    // ---- Editing, undo and suggestions ----
    bool textViewShouldChangeTextInRange(platform::ui::TextView&, platform::Range range,
                                         const std::u16string& text) override;
    void textViewDidChange(platform::ui::TextView&) override;
    void textViewDidChangeSelection(platform::ui::TextView&) override;
    void textViewDidBeginEditing(platform::ui::TextView&) override;
    void textViewDidEndEditing(platform::ui::TextView&) override;
    void scrollViewDidScroll(platform::ui::ScrollView&) override;
    void scrollViewWillBeginDragging(platform::ui::ScrollView&) override;
    void scrollViewDidEndDragging(platform::ui::ScrollView&, bool willDecelerate) override;
    // What goes in at the caret, the arrow keys and the undo steps.
    EditorTyping& typing() { return typing_; }
    // The highlighter's calls back.
    void onStartTimer() override { startTimer(); }
    platform::Range onSelectedRange() override;
    void onLoadSuggestItems() override { loadSuggestItems(); }
    void onInputString(const std::u16string& text, int64_t diff) override { typing_.inputChars(text, diff); }
    void onReplaceString(const std::u16string& text, int64_t startOffset, int64_t endOffset,
                         int64_t focusDiff) override {
        typing_.replaceWithString(text, startOffset, endOffset, focusDiff);
    }
    // The suggestions: the highlighter's words for the one being typed, shown in the list.
    void loadSuggestItems();
    EditorSuggestionList& suggestions() { return suggestions_; }
    // A suggestion taken completes (or replaces) the word being typed.
    void selectedKeywordsItem(const std::u16string& item, bool isSound);
    // The keyboard bar of the language at the caret.
    void changeInputAccessoryView();
    std::shared_ptr<platform::ui::View> inputAccessoryView() const;

    // ---- Saving, renaming, closing ----
    void cancelAct() override;
    void cancelCurrent();
    void saveAndClose();
    // Writes the text; closes the screen when it was written (or handed over, online).
    void saveToFile();
    void alertViewChangeFileName(int64_t tag);
    void alertViewDidDismissWithButtonIndex(platform::ui::AlertController& alert, int64_t index) override;

    // ---- Menus and toolbar ----
    void createToolbarItems();
    // The file and share menus, their rows and the font size buttons.
    EditorMenus& menus() { return menus_; }
    platform::ui::Font getCurrentFont() const;
    void setCurrentFont(const platform::ui::Font& font);
    // The position slider and its toolbar button.
    EditorPositionSlider& positionSlider() { return positionSlider_; }

    // ---- The keyboard bar ----
    EditorKeyBar& keyBar() { return keyBar_; }
    // The keys' operations (the key is the sender).
    void clickBarItem(EditCommonButton& key);
    void clickBarItem2Char(EditCommonButton& key);
    void clickBarItem2CharFocusEnd(EditCommonButton& key);
    void clickBarItem2CharZeroOffset(EditCommonButton& key);
    void clickBarLongClickBackTag2(EditCommonButton& key);
    void clickHtmlTags(EditCommonButton& key);
    void clickLongGreatChar(EditCommonButton& key);
    void dismissKeyboard();
    // The operation of a key by its name ("clickBarItem:"); none for an unknown name.
    using KeyOperation = std::function<void(EditorBaseController&, EditCommonButton&)>;
    static KeyOperation keyOperation(const std::string& name);

    std::string className() const override { return "EditorBaseController"; }

private:
    struct ReadResult;
    void loadTextView();
    void readFailed(bool cancelled);
    void keyboardWillShow(const platform::Notification& n);
    void keyboardWillHide(const platform::Notification& n);
    void refreshEditItem();
    bool setBusy();
    void clearBusy();
    // The online save, on the screen's job: the text goes to the delegate.
    void saveToFileByOnline(ScreenJob& job);
    void applyRename(const std::string& name, const std::string& extension);
    void showAlert(const std::string& message);
    void scheduleOnMain(std::function<void(EditorBaseController&)> fn, bool wait) const;
    // The text storage's text wants a scan: one runs off the main thread at a time, and the text
    // changed meanwhile is scanned again when it ends.
    void highlightText();
    void highlightEnded(UTextStorage::Scan& scan);

    std::string filePath_;
    std::string fileName2_;
    std::string fileExtension2_;
    bool isAddFile_ = false;
    bool isOnline_ = false;
    bool isLoadFromBookMark_ = false;
    bool isHadLoadedPage_ = false;
    bool isViewDidLoad_ = false;
    bool isTextLoaded_ = false;
    platform::ui::Font defaultFont_ = platform::ui::Font::systemFont(kDefaultFontSize);
    platform::Color defaultTextColor_ = platform::Color::blackColor();
    std::shared_ptr<CodeFormatParser> formatParser_;
    std::shared_ptr<UTextStorage> textStorage_;
    std::shared_ptr<platform::ui::TextView> textView_;
    std::weak_ptr<IEditorSaveReceiver> delegate_;
    std::any currentObject_;
    std::atomic<bool> busy_{false};                     // the suggestion exchange with the highlighter
    std::weak_ptr<CodeFormatParser> suggestingParser_;  // the highlighter answering a change, meanwhile

    // Colouring.
    uint64_t timer_ = 0;
    bool highlighting_ = false;
    // Held while the text's colours are on their way: the console shows the screen once they came.
    std::unique_ptr<platform::ui::ContentLoading::Wait> colourWait_;
    // The screen as its typing sees it: the text view, the highlighter told, the list's arrows.
    class TypingScreen : public EditorTyping::Screen {
    public:
        explicit TypingScreen(EditorBaseController& screen) : screen_(screen) {}
        platform::ui::TextView* typingView() override { return screen_.textView_.get(); }
        void typed(const std::u16string& text) override {
            if (screen_.formatParser_) screen_.formatParser_->setLastInputString(text);
        }
        bool arrowTaken(EditorTyping::Arrow arrow) override;

    private:
        EditorBaseController& screen_;
    };
    TypingScreen typingScreen_{*this};
    EditorTyping typing_{typingScreen_};
    // The screen as its suggestion list sees it: the view it lies over, the caret, a row taken.
    class SuggestionScreen : public EditorSuggestionList::Screen {
    public:
        explicit SuggestionScreen(EditorBaseController& screen) : screen_(screen) {}
        std::shared_ptr<platform::ui::View> suggestionHost() override { return screen_.view(); }
        std::optional<EditorSuggestionList::Caret> suggestionCaret() override;
        void suggestionTaken(const std::u16string& item, bool withClick) override {
            screen_.selectedKeywordsItem(item, withClick);
        }

    private:
        EditorBaseController& screen_;
    };
    SuggestionScreen suggestionScreen_{*this};
    EditorSuggestionList suggestions_{suggestionScreen_};
    // The screen as its position slider sees it: the view it lies over, the text shown, a scroll.
    class SliderScreen : public EditorPositionSlider::Screen {
    public:
        explicit SliderScreen(EditorBaseController& screen) : screen_(screen) {}
        std::shared_ptr<void> owner() override { return screen_.weak_from_this().lock(); }
        std::shared_ptr<platform::ui::View> sliderHost() override { return screen_.view(); }
        std::optional<EditorPositionSlider::Visible> visibleText() override;
        void scrollToCharacter(uint64_t index) override { screen_.scrollToVisibleStart(index); }

    private:
        EditorBaseController& screen_;
    };
    SliderScreen sliderScreen_{*this};
    EditorPositionSlider positionSlider_{sliderScreen_};
    // The screen as its loader sees it: the file, its job, the text read or not.
    class LoaderScreen : public EditorDocumentLoader::Screen {
    public:
        explicit LoaderScreen(EditorBaseController& screen) : screen_(screen) {}
        std::shared_ptr<void> owner() override { return screen_.weak_from_this().lock(); }
        std::string documentPath() override { return screen_.filePath_; }
        void startReading(std::function<void(ScreenJob&)> body) override;
        void readingEnded() override { screen_.stopAnimating(); }
        void textOpened(std::u16string text, platform::ui::TextLines lines, bool replaced,
                        std::string keptCopy) override;
        void textReadAgain(std::u16string text, bool replaced) override;
        void textUnreadable() override { screen_.readFailed(false); }
        void tell(const std::string& message) override { screen_.showFailureMessage(message); }

    private:
        EditorBaseController& screen_;
    };
    LoaderScreen loaderScreen_{*this};
    EditorDocumentLoader loader_{loaderScreen_};
    // The screen as its saver sees it: the document, its text, a move, a message.
    class SaverScreen : public EditorDocumentSaver::Screen {
    public:
        explicit SaverScreen(EditorBaseController& screen) : screen_(screen) {}
        EditorDocumentSaver::Document document() override;
        const std::u16string* text() override { return screen_.textView_ ? &screen_.textView_->string() : nullptr; }
        bool isTextLoaded() override { return screen_.isTextLoaded_; }
        bool hasEdits() override { return screen_.textView_ && screen_.textView_->undoManager().canUndo(); }
        void documentMoved(const std::string& path) override;
        void tell(const std::string& message) override { screen_.showAlert(message); }

    private:
        EditorBaseController& screen_;
    };
    SaverScreen saverScreen_{*this};
    EditorDocumentSaver saver_{saverScreen_};
    // The screen as its reading position sees it: the document, the font size, what shows, a scroll.
    class PositionScreen : public EditorReadingPosition::Screen {
    public:
        explicit PositionScreen(EditorBaseController& screen) : screen_(screen) {}
        EditorReadingPosition::Document positionDocument() override {
            return {screen_.filePath_, !screen_.isAddFile_ && !screen_.isOnline_, screen_.isLoadFromBookMark_};
        }
        double fontSize() override { return screen_.getCurrentFont().pointSize; }
        double offsetY() override { return screen_.currentOffsetY(); }
        platform::Range visibleText() override { return screen_.visibleRangeOfTextView(); }
        void scrollToCharacter(uint64_t index) override { screen_.scrollToVisibleStart(index); }
        void scrollToOffset(double y) override { screen_.scrollToVertical(y); }
        void tell(const std::string& message) override { screen_.showMessage(message); }

    private:
        EditorBaseController& screen_;
    };
    PositionScreen positionScreen_{*this};
    EditorReadingPosition readingPosition_{positionScreen_};
    // The screen as its menus see it: the document, its text view and highlighter, the rows that
    // are the screen's own doing.
    class MenusScreen : public EditorMenus::Screen {
    public:
        explicit MenusScreen(EditorBaseController& screen) : screen_(screen) {}
        std::shared_ptr<void> owner() override { return screen_.weak_from_this().lock(); }
        std::shared_ptr<platform::ui::ViewController> presenter() override;
        EditorMenus::Document menuDocument() override;
        platform::ui::TextView* menuTextView() override { return screen_.textView_.get(); }
        CodeFormatParser* menuParser() override { return screen_.formatParser_.get(); }
        void saveAndClose() override { screen_.saveAndClose(); }
        void askName(bool thenSave) override {
            screen_.alertViewChangeFileName(thenSave ? kRenameBeforeSaveTag : kRenameTag);
        }
        void undo() override { screen_.typing_.undoAction(); }
        void redo() override { screen_.typing_.redoAction(); }
        std::optional<std::string> fileToPreview() override;
        platform::ui::Font textFont() override { return screen_.getCurrentFont(); }
        void setTextFont(const platform::ui::Font& font) override { screen_.setCurrentFont(font); }
        void tell(const std::string& message) override { screen_.showMessage(message); }
        void tellFailure(const std::string& message) override { screen_.showFailureMessage(message); }
        void alert(const std::string& message) override { screen_.showAlert(message); }

    private:
        EditorBaseController& screen_;
    };
    MenusScreen menusScreen_{*this};
    EditorMenus menus_{menusScreen_};
    std::shared_ptr<platform::ui::BarButtonItem> editItem_;
    std::shared_ptr<platform::ui::BarButtonItem> addBookMarkItem_;
    bool dragging_ = false;
    // The screen as its keyboard bar sees it: its width, the keys under the caret, the key that
    // puts the keyboard away.
    class KeyBarScreen : public EditorKeyBar::Screen {
    public:
        explicit KeyBarScreen(EditorBaseController& screen) : screen_(screen) {}
        std::shared_ptr<void> owner() override { return screen_.weak_from_this().lock(); }
        double keyBarWidth() override { return screen_.view()->bounds().width(); }
        std::vector<std::shared_ptr<platform::ui::View>> keysUnderCaret() override;
        void putKeyboardAway() override { screen_.dismissKeyboard(); }

    private:
        EditorBaseController& screen_;
    };
    KeyBarScreen keyBarScreen_{*this};
    EditorKeyBar keyBar_{keyBarScreen_};
    // The scans of the text, beside the reading and saving of jobs_.
    ScreenJobs highlightJobs_{"EditorBaseController colours", ScreenJob::Replaced::Dropped};
    ScreenJobs jobs_{"EditorBaseController", ScreenJob::Replaced::Dropped};  // last: its jobs are cancelled first
};
