// ConsoleText.cpp — the commands of the keyboard: typing into fields, search bars and text views,
// the caret and selection, delete, undo and redo, Return; and the transcript's echo of them, which
// never shows what goes into a secure field.
#include <algorithm>

#include "platform/console/Console.h"
#include "platform/console/ConsoleCommand.h"
#include "platform/foundation/Ascii.h"
#include "platform/ui/controllers/AlertRegistry.h"
#include "platform/ui/views/DumpText.h"
#include "platform/ui/views/TextField.h"
#include "platform/ui/views/TextMetrics.h"
#include "platform/ui/views/TextView.h"

namespace platform::ui {

namespace {
// Whether plain typing goes to the text view: it has the keyboard, or it is the editable text view
// of a screen without a field to type into (typing then taps it first, as a finger would).
bool typesIntoTextView(TextView* text, TextField* field) {
    if (!text || !text->isEditable() || (field && field->isFirstResponder())) return false;
    return text->isFirstResponder() || !field;
}

// What typing with nothing to type into says (the keyboard is not up: nothing would take the keys).
constexpr const char* kNoField = "there is no field to type into here";

// A word as a command line takes it back: quoted when it has blanks, quotes or escapes.
std::string asWord(const std::string& word) {
    if (!word.empty() && word.find_first_of(" \t\"\\\n\r") == std::string::npos) return word;
    return quotedText(word);
}

// A masked text: one dot per character, as a password field shows it ("" stays "").
std::string dots(const std::string& text) {
    if (text.empty()) return "\"\"";
    std::string out;
    for (size_t i = 0; i < TextMetrics::characterCount(text); ++i) out += "\u2022";
    return out;
}

// "L:C" (both from 1) as a place in the text view; none when it is no such place.
std::optional<uint64_t> placeOf(TextView& view, const std::string& word) {
    const size_t colon = word.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const auto lineNumber = ConsoleCommand::countOf(std::string_view(word).substr(0, colon));
    const auto columnNumber = ConsoleCommand::countOf(std::string_view(word).substr(colon + 1));
    if (!lineNumber || !columnNumber) return std::nullopt;
    const int64_t line = *lineNumber - 1, column = *columnNumber - 1;
    if (line < 0 || column < 0 || size_t(line) >= view.lineCount()) return std::nullopt;
    const uint64_t start = view.lineStart(size_t(line));
    const uint64_t end = size_t(line) + 1 < view.lineCount() ? view.lineStart(size_t(line) + 1) - 1 : view.length();
    // Columns count characters: a character outside the basic plane takes two units.
    uint64_t at = start;
    const auto& t = view.string();
    for (int64_t c = 0; c < column; ++c) {
        if (at >= end) return std::nullopt;
        at += (at + 1 < end && t[at] >= 0xD800 && t[at] <= 0xDBFF) ? 2 : 1;
    }
    return at;
}
}  // namespace

Console::Result Console::type(const ConsoleCommand& cmd) {
    // An alert's own fields take text while it is up; the screen behind it does not.
    const bool alertUp = driver_.topAlert() != nullptr;
    // The text view that has the keyboard takes everything typed, blanks included.
    if (!alertUp) {
        auto field = driver_.fieldForTyping();
        auto text = driver_.textViewForTyping();
        if (typesIntoTextView(text.get(), field.get())) {
            if (!driver_.typeIntoTextView(text, cmd.joinedArgs()))
                return {false, false, "the text view did not take the text"};
            return {};
        }
    }
    if (cmd.args.size() == 1) {
        auto field = driver_.fieldForTyping();
        if (!field && !alertUp) {
            if (auto bar = driver_.searchBarForTyping()) {
                if (driver_.typeIntoSearchBar(bar, cmd.args[0])) return {};
                return {false, false, "the search bar did not take the text"};
            }
        }
        if (!field) {
            if (alertUp) return {false, false, blockedBy()};
            if (!driver_.findReachableView([](View& v) { return dynamic_cast<TextField*>(&v) != nullptr; }))
                return {false, false, kNoField};
            return {false, false, "which field? type FIELD TEXT (FIELD: its placeholder or #TAG)"};
        }
        if (!driver_.typeIntoField(field, cmd.args[0])) return {false, false, "the field did not take the text"};
        return {};
    }
    const std::string& field = cmd.args[0];
    const std::string text = cmd.joinedArgs(1);
    if (const auto tag = Driver::tagOf(field)) {
        if (driver_.typeIntoTag(*tag, text)) return {};
        return {false, false, "there is no field " + field};
    }
    if (driver_.typeInto(field, text)) return {};
    if (!alertUp && !driver_.findReachableView([](View& v) { return dynamic_cast<TextField*>(&v) != nullptr; }))
        return {false, false, kNoField};
    return {false, false, "there is no field " + quotedText(field)};
}

std::shared_ptr<TextView> Console::editedTextView(std::string* why) const {
    auto view = driver_.textViewForTyping();
    if (!view) *why = "there is no text view to edit here";
    return view;
}

Console::Result Console::select(const ConsoleCommand& cmd) {
    std::string why;
    auto view = editedTextView(&why);
    if (!view) return {false, false, why};
    if (cmd.args.size() == 1 && Ascii::lowered(cmd.args[0]) == "all") {
        if (!driver_.selectText(view, {0, view->length()})) return {false, false, "the text view took no selection"};
        return {};
    }
    if (cmd.args.empty() || cmd.args.size() > 2) return {false, false, "select L:C [L:C] or select all"};
    auto from = placeOf(*view, cmd.args[0]);
    auto to = cmd.args.size() == 2 ? placeOf(*view, cmd.args[1]) : from;
    if (!from || !to) return {false, false, "there is no such place in the text (L:C counts lines and columns from 1)"};
    const uint64_t a = std::min(*from, *to), b = std::max(*from, *to);
    if (!driver_.selectText(view, {a, b - a})) return {false, false, "the text view took no selection"};
    return {};
}

Console::Result Console::deleteText(const ConsoleCommand& cmd) {
    std::string why;
    auto view = editedTextView(&why);
    if (!view) return {false, false, why};
    const auto times = cmd.args.size() == 1 ? ConsoleCommand::countOf(cmd.args[0]) : std::nullopt;
    if (cmd.args.size() > 1 || (cmd.args.size() == 1 && !times)) return {false, false, "delete [N]"};
    const int count = times ? static_cast<int>(std::min<int64_t>(*times, 100000)) : 1;
    if (!view->isFirstResponder() || !view->isEditable()) return {false, false, "the text view is not being edited"};
    if (!driver_.deleteBackward(view, count)) return {false, false, "there is nothing to delete before the caret"};
    return {};
}

Console::Result Console::undoRedo(const ConsoleCommand& cmd) {
    std::string why;
    auto view = editedTextView(&why);
    if (!view) return {false, false, why};
    if (!view->isFirstResponder()) return {false, false, "the text view is not being edited"};
    const bool ok = cmd.name == "undo" ? driver_.undoTyping(view) : driver_.redoTyping(view);
    if (!ok) return {false, false, "there is nothing to " + cmd.name};
    return {};
}

Console::Result Console::pressReturn(const ConsoleCommand&) {
    auto field = driver_.fieldForTyping();
    if (!field || !field->isFirstResponder()) return {false, false, "no field is being edited"};
    field->pressReturn();
    return {};
}

std::string Console::echoOf(const std::string& line) const {
    auto cmd = ConsoleCommand::parse(line);
    if (!cmd) return line;
    // Only a field known not to be secure shows its text.
    auto plain = [](View* v) {
        auto f = dynamic_cast<TextField*>(v);
        return f && !f->isSecureTextEntry();
    };
    if (cmd->name == "type" && !driver_.topAlert()) {
        // A text view never hides what is typed into it.
        auto f = driver_.fieldForTyping();
        auto t = driver_.textViewForTyping();
        if (typesIntoTextView(t.get(), f.get())) return line;
    }
    if (cmd->name == "type" && cmd->args.size() == 1) {
        auto f = driver_.fieldForTyping();
        if (!f && !driver_.topAlert() && driver_.searchBarForTyping()) return line;  // a search bar shows its text
        return plain(f.get()) ? line : cmd->word + " " + dots(cmd->args[0]);
    }
    if (cmd->name == "type" && cmd->args.size() > 1) {
        const std::string& name = cmd->args[0];
        const auto tag = Driver::tagOf(name);
        auto f = driver_.findReachableView([&](View& v) {
            auto field = dynamic_cast<TextField*>(&v);
            return field && (tag ? v.tag() == *tag : field->placeholder() == name);
        });
        return plain(f.get()) ? line : cmd->word + " " + asWord(name) + " " + dots(cmd->joinedArgs(1));
    }
    if (cmd->name == "alert" && cmd->args.size() > 1) {
        // Only the texts that fill fields are masked: with no alert up, or one without a secure
        // field, no word can be a secret typed into one. An alert up out of reach (behind the
        // lock) still has the fields the words were meant for.
        auto a = driver_.topAlert();
        if (!a) a = AlertRegistry::shared().top();
        if (!a || std::none_of(a->textFields().begin(), a->textFields().end(),
                               [](const auto& f) { return f->isSecureTextEntry(); }))
            return line;
        // The button's words stand as typed; the texts after them go to the fields in turn. Where
        // the button is not known, neither is where the texts begin: all but the first are masked.
        const auto button = alertButtonNamed(*a, *cmd);
        const size_t words = button ? button->words : 1;
        std::string out = cmd->word;
        for (size_t i = 0; i < words; ++i) out += " " + asWord(cmd->args[i]);
        for (size_t i = words; i < cmd->args.size(); ++i) {
            auto f = button ? a->textFieldAtIndex(i - words) : nullptr;
            out += " " + (plain(f.get()) ? asWord(cmd->args[i]) : dots(cmd->args[i]));
        }
        return out;
    }
    return line;
}

}  // namespace platform::ui
