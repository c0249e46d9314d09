// ConsoleCommand.h — one command line of the console split into its command word and arguments.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

struct ConsoleCommand {
    std::string name;               // the first word, lower-cased
    std::string word;               // the first word, as typed
    std::vector<std::string> args;  // the other words, as typed

    // Splits `line` at blanks; "double quotes" keep blanks inside a word. A backslash escapes a
    // quote or a backslash, and \n, \r, \t and \xHH stand for those characters, as the screen dump
    // writes them.
    // None for a blank line or a comment (first non-blank character '#'), and for an unterminated
    // quote, which sets `error`.
    static std::optional<ConsoleCommand> parse(std::string_view line, std::string* error = nullptr);
    // The arguments from `from` on, joined with single blanks (a title typed without quotes).
    std::string joinedArgs(size_t from = 0) const;
    // The arguments before the last `values` ones, joined as joinedArgs does: the target of a
    // command that ends in values ("pan TARGET DX DY").
    std::string targetBefore(size_t values) const;

    // A word read as a count: digits only, at most nine of them ("3"); none otherwise.
    static std::optional<int64_t> countOf(std::string_view word);
    // A word read as a finite number ("0.5", "-2"); none otherwise.
    static std::optional<double> numberOf(const std::string& word);
};

}  // namespace platform::ui
