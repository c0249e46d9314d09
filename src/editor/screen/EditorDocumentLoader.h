// EditorDocumentLoader.h — the editor's reading of its file: the text in the encoding chosen, or
// detected ("Automatic", and where the chosen one decodes nothing; UTF-8 chosen by name never fails:
// what is not UTF-8 shows as U+FFFD), what decoded it, and whether bytes that were not text show as
// U+FFFD. At opening the file is read on the screen's job, and a copy of it is kept in the backup
// folder (unless it lies there); when the user picks another encoding it is read again, and a
// reading that gives nothing never replaces the text shown. A new file starts from the template of
// its extension.
//
// The loader holds no screen: it asks its Screen for the file and to run the reading as its job,
// and hands it the text or the failure. Main thread only, but read, which runs on any thread.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/views/TextLines.h"

class ScreenJob;

class EditorDocumentLoader {
public:
    // The encoding name that reads with detection.
    static constexpr const char* kAutomatic = "Automatic";

    // What a reading gave.
    struct Reading {
        std::optional<std::u16string> text;   // none: the file could not be read, or nothing decoded it
        std::optional<std::string> encoding;  // what decoded it (none when nothing did)
        bool replaced = false;                // bytes that were not text show as U+FFFD
    };

    class Screen {
    public:
        virtual ~Screen() = default;
        // What owns the loader: a hop to the main thread holds it weakly.
        virtual std::shared_ptr<void> owner() = 0;
        virtual std::string documentPath() = 0;
        // Runs `body` as the screen's job, its busy overlay up; the screen lives while it runs.
        virtual void startReading(std::function<void(ScreenJob&)> body) = 0;
        // The job's reading ended (its job's thread): the overlay goes.
        virtual void readingEnded() = 0;
        // The text read at opening with its lines (counted on the job, which a text of millions of
        // lines keeps busy a while); `keptCopy`: the copy of the file kept in the backup folder ("" none).
        virtual void textOpened(std::u16string text, platform::ui::TextLines lines, bool replaced,
                                std::string keptCopy) = 0;
        // The text read again in another encoding, in place of the one shown.
        virtual void textReadAgain(std::u16string text, bool replaced) = 0;
        // Nothing was read at opening.
        virtual void textUnreadable() = 0;
        // Tells the user, over the screen.
        virtual void tell(const std::string& message) = 0;
    };

    explicit EditorDocumentLoader(Screen& screen) : screen_(screen) {}
    EditorDocumentLoader(const EditorDocumentLoader&) = delete;
    EditorDocumentLoader& operator=(const EditorDocumentLoader&) = delete;

    // "Automatic", the name the text was read with, or none when nothing decoded it.
    const std::optional<std::string>& encoding() const { return encoding_; }
    void setEncoding(std::optional<std::string> encoding) { encoding_ = std::move(encoding); }

    // The text of `path` in `encoding`. Any thread; a job's cancel stops a long reading.
    static Reading read(const std::string& path, const std::optional<std::string>& encoding);
    // The template of a new file with `extension` ("" none).
    static std::u16string templateText(const std::string& extension);

    // Reads the document on the screen's job, in the encoding set.
    void open();
    // Reads the document again in `encoding` (none: detected), on the main thread.
    void readAgain(std::optional<std::string> encoding);
    // The encoding picker's announcement: the name chosen, read again. Any thread.
    void encodingChosen(const platform::Notification& notification);

private:
    void opened(Reading reading, platform::ui::TextLines lines, std::string keptCopy);

    Screen& screen_;
    std::optional<std::string> encoding_ = std::string(kAutomatic);
};
