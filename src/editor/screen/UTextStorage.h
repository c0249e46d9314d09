// UTextStorage.h — the editor's text storage: its text is coloured by the highlighter from a scan
// made off the main thread, and painted only when asked (the first pass, and the repaint the
// editor's 1.0-second timer asks for).
//
// A change of the characters is never scanned on the main thread, whatever the text holds. The
// highlighter's last scan follows the change (its ranges move with the text, as the painted
// attributes do), so that its questions (is the caret in a comment, which tag is open) are
// answered at once about the text as it is, and the storage tells its owner that the text wants a
// scan (setScanWanted). The owner runs the scan of scanOfText() off the main thread and hands it
// back (scanned); it is taken only while the text is still the one scanned, and otherwise the
// owner scans the text again. A paint waits for the scan of the text as it is.
//
// The flags make three states: first pass (isProcessEditing: colour once the scan of the text is
// in), idle, repaint (isProcessEditing and isOnlyRender: colour from the last scan, at once when
// it is of the text as it is, else when that scan comes). The plain-text highlighter (plain text,
// and files over the registry's size limit) is never run.
//
// Main thread only; a Scan runs on one thread at a time, any.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "editor/highlight/CodeFormatParser.h"
#include "platform/ui/views/TextStorage.h"

class UTextStorage : public platform::ui::TextStorage {
public:
    // A scan of the text as it was at one version, on a highlighter of its own.
    struct Scan {
        uint64_t version = 0;
        std::shared_ptr<const std::u16string> text;
        std::shared_ptr<CodeFormatParser> parser;
        std::vector<AttributeRun> colours;  // what the scan paints, made by run()
        // Scans the text and makes its colours. Any thread.
        void run();
    };

    explicit UTextStorage(std::shared_ptr<CodeFormatParser> formatParser);

    const std::shared_ptr<CodeFormatParser>& formatParser() const { return formatParser_; }
    // A new highlighter (the text renamed to another language): it answers about the text as it is
    // with nothing found until the scan it wants comes.
    void setFormatParser(std::shared_ptr<CodeFormatParser> parser);
    bool isProcessEditing() const { return isProcessEditing_; }
    void setIsProcessEditing(bool on) { isProcessEditing_ = on; }
    bool isOnlyRender() const { return isOnlyRender_; }
    void setIsOnlyRender(bool on) { isOnlyRender_ = on; }

    // ---- Scans ----
    // Called when the text wants a scan (it changed, or the highlighter did).
    void setScanWanted(std::function<void()> wanted) { scanWanted_ = std::move(wanted); }
    // Whether the highlighter's last scan is of the text as it is.
    bool isScanCurrent() const { return scanCurrent_; }
    // What a scan of the text as it is now needs: the text and a copy of the highlighter.
    Scan scanOfText() const;
    // A scan has ended: its highlighter's findings are taken over when the text is still the one it
    // scanned (and painted when a paint waits for them). Answers whether they were taken.
    bool scanned(Scan& scan);

    // The highlighter's plain attributes (black in the system font of 16 points without one).
    platform::ui::TextAttributes defaultInfos() const;
    // The attributes painted for a style (the style's name goes with them, for the screen dump).
    platform::ui::TextAttributes attributesForStyle(CodeStyle style) const;

    // How many scans were taken and how many passes painted (for tests and benchmarks).
    uint64_t parseCount() const { return parseCount_; }
    uint64_t paintCount() const { return paintCount_; }

protected:
    void processEditing() override;

private:
    // A new text (or highlighter): the scan is no longer of it.
    void textChanged();
    void paintColours();

    std::shared_ptr<CodeFormatParser> formatParser_;
    std::function<void()> scanWanted_;
    std::shared_ptr<const std::u16string> text_ = std::make_shared<const std::u16string>();  // as of the last change
    uint64_t version_ = 0;                                                                   // counts the changes
    bool scanCurrent_ = false;
    std::vector<AttributeRun> colours_;                                              // of the last scan taken
    std::vector<std::pair<platform::Range, platform::ui::TextAttributes>> painted_;  // kept for the next paint
    bool isProcessEditing_ = false;
    bool isOnlyRender_ = false;
    uint64_t parseCount_ = 0;
    uint64_t paintCount_ = 0;
};
