// EditorMenus.h — the editor's menus and what their rows do. The file menu (the navigation bar's
// Action item): Save, Rename and Preview for a text that was read, Undo and Redo while there is a
// step, ChangeEncoding while nothing was changed (never for a new file), and the text of an HTML
// page kept as a text file in the HTML editor. The share menu (the toolbar's Action item): Open-in,
// mail and sharing, which hand over the file as saved (a new file never saved has none yet, and the
// user is told so), and printing, which prints the text as it stands. Also the font size buttons,
// which stop at their limits.
//
// Tapping a menu's item while its sheet shows closes it. The preview shows the file written first
// (a temporary copy for an online document); the encoding picker reads the file again in the
// encoding chosen (or tells the online document's owner).
//
// The menus hold no screen: they ask their Screen for the document, its text view and highlighter,
// and for what only the screen does (save, rename, undo, the file the preview shows); the items and
// the sheets reach them through a weak pointer tied to the screen's owner. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Font.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/DocumentInteractionController.h"
#include "platform/ui/controllers/PopoverController.h"

class CodeFormatParser;
class UEmail;
namespace platform::ui {
class TextView;
class ViewController;
}  // namespace platform::ui

class EditorMenus : public platform::ui::AlertViewDelegate {
public:
    enum SheetTag : int64_t { kFileMenuTag = 2000, kShareMenuTag = 2001 };
    static constexpr int64_t kShareItemTag = 112;  // the toolbar's Action item (the share menu)
    // The font size buttons' limits and step.
    static constexpr double kMaxFontSize = 60;
    static constexpr double kMinFontSize = 10;
    static constexpr double kFontStep = 2;

    // The document the menus act on, as the screen has it now.
    struct Document {
        std::string path;
        std::string name;  // the file name shown and printed
        bool isAddFile = false;
        bool isOnline = false;
        bool isTextLoaded = false;  // only a text that was read (or made) may be written
        bool isNamed = false;       // a new file given its name already
        std::string encoding;       // the encoding the text was read in ("" when none decoded it)
    };

    class Screen {
    public:
        virtual ~Screen() = default;
        // What owns the menus: the items and the sheets hold it weakly.
        virtual std::shared_ptr<void> owner() = 0;
        // The screen the preview, the encoding picker, the mail and the sharing screen show over.
        virtual std::shared_ptr<platform::ui::ViewController> presenter() = 0;
        virtual Document menuDocument() = 0;
        // The text view (none before it is made) and the highlighter (none for plain text).
        virtual platform::ui::TextView* menuTextView() = 0;
        virtual CodeFormatParser* menuParser() = 0;
        // The rows that are the screen's own doing: save and close, ask for a new name (then save,
        // for a new file saved before it has one), the undo steps.
        virtual void saveAndClose() = 0;
        virtual void askName(bool thenSave) = 0;
        virtual void undo() = 0;
        virtual void redo() = 0;
        // The file the preview shows, written first when it must be; none when it could not be
        // written (the user was told).
        virtual std::optional<std::string> fileToPreview() = 0;
        // The text's font, and a new one for it.
        virtual platform::ui::Font textFont() = 0;
        virtual void setTextFont(const platform::ui::Font& font) = 0;
        // A notice, a failure, and an alert the user answers.
        virtual void tell(const std::string& message) = 0;
        virtual void tellFailure(const std::string& message) = 0;
        virtual void alert(const std::string& message) = 0;
    };

    explicit EditorMenus(Screen& screen) : screen_(screen) {}
    EditorMenus(const EditorMenus&) = delete;
    EditorMenus& operator=(const EditorMenus&) = delete;

    // The navigation bar's item of the file menu and the toolbar's of the share menu (made once).
    const std::shared_ptr<platform::ui::BarButtonItem>& fileMenuItem();
    const std::shared_ptr<platform::ui::BarButtonItem>& shareMenuItem();
    // The file menu, the share menu; either closes the sheet on screen instead.
    void actionItemText();
    void actionItem();
    // Closes the sheet on screen as its Cancel would.
    void dismissActionSheet();
    const std::shared_ptr<platform::ui::AlertController>& actionSheet() const { return actionSheet_; }
    void alertViewDidDismissWithButtonIndex(platform::ui::AlertController& sheet, int64_t index) override;

    // ---- The rows ----
    void viewText();
    bool isSupportView() const;
    void changeEncoding();
    void getHtmlText();
    bool isSupportCopyHtmlText() const;
    bool isHtmlFormat() const;
    // The hand-overs. Whether there is a file to hand over for the row `title`; the user is told
    // when not.
    bool hasSavedFileFor(const std::string& title);
    void openIn();
    void emailFile();
    void printText();
    void shareFile();
    // The Open-in controller for `path`: made on the first Open-in, then given the new file; the
    // controller and the mail of the last hand-over.
    void setupDocumentControllerWithURL(const std::string& path);
    const std::shared_ptr<UEmail>& email() const { return email_; }
    const std::shared_ptr<platform::ui::DocumentInteractionController>& docInteractionController() const {
        return docInteractionController_;
    }

    // ---- The font size buttons ----
    void enlargeFontSize();
    void reduceFontSize();

private:
    std::shared_ptr<EditorMenus> self();
    void showActionSheet(int64_t tag, const std::vector<std::string>& keys,
                         const std::shared_ptr<platform::ui::BarButtonItem>& from);
    void actionSheetChosen(int64_t tag, const std::string& title);
    void presentPreview(const std::string& path);

    Screen& screen_;
    std::shared_ptr<platform::ui::AlertController> actionSheet_;
    std::shared_ptr<platform::ui::BarButtonItem> fileMenuItem_;
    std::shared_ptr<platform::ui::BarButtonItem> shareMenuItem_;
    std::shared_ptr<UEmail> email_;
    std::shared_ptr<platform::ui::DocumentInteractionController> docInteractionController_;
    std::shared_ptr<platform::ui::PopoverController> activityPopover_;
};
