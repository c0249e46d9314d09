/*
 * Turns a typed line into a lower-cased command name with its arguments, and reads single words as
 * numbers. parse walks the line once, and the other functions work on its result or on one word,
 * sharing no state. Failure comes back as nullopt; parse sets an error text for an open quote
 * alone, so Console::execute can pass over blank lines and comments silently.
 */
#include "platform/console/ConsoleCommand.h"
#include "platform/foundation/Ascii.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace platform::ui {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

std::optional<ConsoleCommand> ConsoleCommand::parse(std::string_view line, std::string* error) {
    if (error) error->clear();
    size_t first = 0;
    while (first < line.size() && isBlank(line[first])) ++first;
    if (first == line.size() || line[first] == '#') return std::nullopt;

    std::vector<std::string> words;
    size_t i = first;
    while (i < line.size()) {
        if (isBlank(line[i])) {
            ++i;
            continue;
        }
        std::string word;
        bool quoted = false;
        // Quotes toggle inside a word instead of delimiting it: a"b c"d is the one word ab cd, and
        // "" is an empty argument.
        for (; i < line.size() && (quoted || !isBlank(line[i])); ++i) {
            char c = line[i];
            if (c == '"') {
                quoted = !quoted;
            } else if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                word += line[++i];
            } else if (c == '\\' && i + 1 < line.size() &&
                       (line[i + 1] == 'n' || line[i + 1] == 'r' || line[i + 1] == 't')) {
                char e = line[++i];
                word += e == 'n' ? '\n' : e == 'r' ? '\r' : '\t';
            } else if (c == '\\' && i + 3 < line.size() && line[i + 1] == 'x' &&
                       std::isxdigit(static_cast<unsigned char>(line[i + 2])) &&
                       std::isxdigit(static_cast<unsigned char>(line[i + 3]))) {
                // \x41 becomes 0x41, the letter A; i stops on the last digit, and the loop's ++i
                // steps past it.
                word += static_cast<char>(std::stoi(std::string(line.substr(i + 2, 2)), nullptr, 16));
                i += 3;
            } else {
                word += c;
            }
        }
        if (quoted) {
            if (error) *error = "a quote is not closed";
            return std::nullopt;
        }
        words.push_back(std::move(word));
    }
    ConsoleCommand cmd;
    cmd.word = words.front();
    cmd.name = words.front();
    cmd.name = platform::Ascii::lowered(cmd.name);
    cmd.args.assign(words.begin() + 1, words.end());
    return cmd;
}

std::string ConsoleCommand::joinedArgs(size_t from) const {
    std::string out;
    for (size_t i = from; i < args.size(); ++i) {
        if (!out.empty()) out += ' ';
        out += args[i];
    }
    return out;
}

std::string ConsoleCommand::targetBefore(size_t values) const {
    // The min keeps the end from falling before begin(): asking for more values than there are
    // arguments gives an empty target.
    ConsoleCommand head{name, word, {args.begin(), args.end() - std::min(values, args.size())}};
    return head.joinedArgs();
}

std::optional<int64_t> ConsoleCommand::countOf(std::string_view word) {
    // Nine digits reach 999999999 at most, so strtoll cannot overflow.
    if (word.empty() || word.size() > 9) return std::nullopt;
    for (char c : word)
        if (c < '0' || c > '9') return std::nullopt;
    return std::strtoll(std::string(word).c_str(), nullptr, 10);
}

std::optional<double> ConsoleCommand::numberOf(const std::string& word) {
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    // Refuses 2x, where strtod stops at the x, and inf or 1e999, which are not finite.
    if (word.empty() || end == word.c_str() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace platform::ui
