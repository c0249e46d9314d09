// UTextStorage.h — the editor's text storage: every change of the text is parsed by the
// highlighter at the end of its editing batch; colouring is painted only when asked (the first
// pass, and the repaint the editor's 1.0-second timer asks for).
//
// The flags make three states: first pass (isProcessEditing: parse and colour), idle (parse
// only), repaint (isProcessEditing and isOnlyRender: colour from the last parse without parsing).
// The plain-text highlighter (plain text, and files over the registry's size limit) is never run.
// Main thread only.
#pragma once
#include <cstdint>
#include <memory>

#include "editor/highlight/CodeFormatParser.h"
#include "platform/ui/views/TextStorage.h"

class UTextStorage : public platform::ui::TextStorage {
public:
    explicit UTextStorage(std::shared_ptr<CodeFormatParser> formatParser);

    const std::shared_ptr<CodeFormatParser>& formatParser() const { return formatParser_; }
    void setFormatParser(std::shared_ptr<CodeFormatParser> parser) { formatParser_ = std::move(parser); }
    bool isProcessEditing() const { return isProcessEditing_; }
    void setIsProcessEditing(bool on) { isProcessEditing_ = on; }
    bool isOnlyRender() const { return isOnlyRender_; }
    void setIsOnlyRender(bool on) { isOnlyRender_ = on; }

    // The highlighter's plain attributes (black in the system font of 16 points without one).
    platform::ui::TextAttributes defaultInfos() const;
    // The attributes painted for a style (the style's name goes with them, for the screen dump).
    platform::ui::TextAttributes attributesForStyle(CodeStyle style) const;

    // How many passes parsed and how many painted (for tests and benchmarks).
    uint64_t parseCount() const { return parseCount_; }
    uint64_t paintCount() const { return paintCount_; }

protected:
    void processEditing() override;

private:
    std::shared_ptr<CodeFormatParser> formatParser_;
    bool isProcessEditing_ = false;
    bool isOnlyRender_ = false;
    uint64_t parseCount_ = 0;
    uint64_t paintCount_ = 0;
};
