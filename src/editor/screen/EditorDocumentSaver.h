// EditorDocumentSaver.h — the editor's saving and backups. A save writes the text as UTF-8 over its
// file after a copy of it in the backup folder: a new file under the first free name, never over
// one that appeared meanwhile; a renamed file moved first, never over an existing item. A failed
// write is alerted, naming the copy that holds the text, and the file stays as it was (the alert
// says so only when there is such a file: not for a new file, nor for one that is gone, itself or
// its folder). A text read with U+FFFD for bytes that were not text is saved only once the file as
// it was is kept, and the user is then told where. The saver knows whether the text differs from what was opened or
// last saved, keeps unsaved text in the backup folder when the program ends or the user throws it away, and hands an
// online document's text to the receiver that puts it back.
//
// The saver holds no screen: it asks its Screen for the document and its text, tells it where the
// document lives after a save that moved it, and has it tell the user. Main thread only, but
// handOver, which runs on the screen's job.
#pragma once
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "editor/screen/IEditorSaveReceiver.h"
#include "platform/foundation/Error.h"

class EditorDocumentSaver {
public:
    // The document as the screen names it.
    struct Document {
        std::string path;    // its file (a new file: the name it was offered, nothing on disk yet)
        std::string name;    // the name it is saved under: a rename's, else its file's
        std::string folder;  // the folder it lies in
        bool isNew = false;  // a new file: written under the first free name of base and extension
        bool renamed = false;
        // A new file's name without its extension, and its extension: its free name is made of them.
        std::string base;
        std::string extension;
    };

    class Screen {
    public:
        virtual ~Screen() = default;
        virtual Document document() = 0;
        // The text on screen (none before there is a text view).
        virtual const std::u16string* text() = 0;
        // Whether the text was read (or made, for a new file): only such a text is saved.
        virtual bool isTextLoaded() = 0;
        // Whether the text has edits to undo.
        virtual bool hasEdits() = 0;
        // The document now lives at `path` under that file's name (a new file saved, a rename's move).
        virtual void documentMoved(const std::string& path) = 0;
        // Tells the user, over the screen.
        virtual void tell(const std::string& message) = 0;
    };

    // What an online save hands over, taken on the main thread.
    struct Handover {
        std::string name;     // the name the text is saved under
        std::string oldName;  // the name it was opened under
        std::string folder;
        std::u16string text;
        bool isNew = false;
        std::any object;  // the screen's currentObject
        // The copy it was read from: the copy kept of the text goes where that one's copies go,
        // with its locks ("" none: Documents/"Text files bak").
        std::string path;
    };

    explicit EditorDocumentSaver(Screen& screen) : screen_(screen) {}
    EditorDocumentSaver(const EditorDocumentSaver&) = delete;
    EditorDocumentSaver& operator=(const EditorDocumentSaver&) = delete;

    // The text was read at opening: `replaced`, bytes that were not text show as U+FFFD;
    // `keptCopy`, the copy of the file made in the backup folder then ("" none).
    void opened(bool replaced, std::string keptCopy);
    // The text was read again (another encoding): the copy made at opening stays.
    void readAgain(bool replaced) { readReplaced_ = replaced; }

    // Whether the text differs from what was opened or last saved.
    bool hasUnsavedChanges();
    // Writes the text; the screen stays as it is. False when it was not written (the user was told)
    // or there is no text read to write.
    [[nodiscard]] bool save();
    // The text, when not empty, goes to the backup folder (the user throws it away); whether it did.
    bool keepText();
    // The same, only for unsaved changes (the program ends with them).
    void keepUnsaved();
    // The text in a file of the document's name in a folder of its own among the temporary files
    // (the preview of an online document); "" when it could not be written.
    std::string copyToTemporaryFile();

    // On the screen's job: keeps a copy of the text in the backup folder (where the copies of the
    // text it was read from go, with their locks) and gives it to `receiver`.
    // Whether it was taken; else the user is told why, unless the job was `cancelled` meanwhile.
    // When nothing takes the text back and the copy holds it, the text is saved there: `savedAsCopy`
    // runs before the user is told so.
    static bool handOver(const Handover& handover, const std::shared_ptr<IEditorSaveReceiver>& receiver,
                         const std::function<bool()>& cancelled, const std::function<void()>& savedAsCopy = {});
    // What the user is told when no copy of the text was kept because the copy could not have the
    // text's locks (`why`, AccessGate's error).
    static std::string copyNotLockedNotice(const platform::Error& why);
    // The text was saved as a copy of its own (an online document's, by handOver): closing with
    // this text asks nothing more.
    void savedAsCopy(std::u16string text) { savedText_ = std::move(text); }

private:
    // The text to `path` after its backup under `backupName`; alerts on failure, naming the backup
    // copy that holds the text. With `onlyNew` and `nameTaken`, a name taken meanwhile is no failure
    // to tell: `nameTaken` is set and the caller tries another name.
    bool writeText(const std::string& path, const std::string& backupName, bool onlyNew, bool* nameTaken = nullptr);
    bool writeNew(const Document& document);
    bool renameAndWrite(const Document& document);
    // Before a save of a text read with U+FFFD for bytes that were not text: the file as it was is
    // kept in the backup folder (false, and the user told, when it cannot be).
    bool keepOriginalOfReplaced(const Document& document);
    // After such a save: an alert names the file that keeps the original.
    void tellWhereOriginalIsKept();

    Screen& screen_;
    std::optional<std::u16string> savedText_;  // the text as last saved while the screen stayed open
    // Bytes of the file were not text in the encoding it was read in and show as U+FFFD: a save
    // writes those, so it says where the file as it was is kept.
    bool readReplaced_ = false;
    // The copy of the file made as it was opened, in the backup folder ("" none).
    std::string openBackup_;
};
