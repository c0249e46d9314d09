// ConsoleScreen.cpp — what the console shows: the screen with the numbers to tap, and the
// help written from the command table.
#include <algorithm>

#include "platform/console/Console.h"
#include "platform/console/ConsoleCommand.h"
#include "platform/ui/views/DumpText.h"
#include "platform/ui/views/TableViewCell.h"

namespace platform::ui {

namespace {
// Returns the line without its leading blanks and leaves their count in indent. A line of blanks
// alone gives an empty text and its whole length as indent, so the substr never starts past the
// end.
std::string trimmedLeft(const std::string& line, size_t* indent) {
    size_t i = line.find_first_not_of(' ');
    if (i == std::string::npos) i = line.size();
    *indent = i;
    return line.substr(i);
}
}  // namespace

// Reports plain success with no text of its own, the same empty result a tap that worked returns.
Console::Result Console::screen(const ConsoleCommand&) { return {}; }

Console::Result Console::help(const ConsoleCommand&) { return {true, false, helpText()}; }

// Walks commands() in table order, so a command added there gets its help from its forms; the
// legend below is fixed text and has to be kept in step with what screenText writes.
std::string Console::helpText() {
    constexpr size_t kColumn = 27;
    std::string out =
        "Commands (N is a row's number as shown, S.R a section and row; words with blanks go in \"quotes\"):\n";
    for (const auto& command : commands())
        for (const auto& [form, what] : command.forms) {
            std::string line = "  " + form;
            // A short form is padded to the column, and a long one still gets one blank before its
            // explanation: 12 characters grow to 27, 32 grow to 33.
            line.resize(std::max(line.size() + 1, kColumn), ' ');
            // A long explanation goes on in the column of its first line.
            size_t start = 0;
            // Writes every line of the explanation but the last, which the statement after the
            // loop adds. For "a\nb" the form stands before a, and 27 blanks stand before b.
            for (size_t nl; (nl = what.find('\n', start)) != std::string::npos; start = nl + 1) {
                out += line + what.substr(start, nl - start) + "\n";
                line.assign(kColumn, ' ');
            }
            out += line + what.substr(start) + "\n";
        }
    out +=
        "On the screen:\n"
        "  1) 2) ...                the rows you can tap; with several sections they read 1.1) 1.2) 2.1) ...,\n"
        "                           and tap N still counts the rows across all sections (1.1 1.2 2.1 are 1 2 3)\n"
        "  *                        the selected row, tab ([*Photos*]) or segment\n"
        "  >                        the row opens another screen\n"
        "  (i)                      the row has a detail button (detail N taps it)\n"
        "  N more below / above     rows out of sight: scroll down (or up) brings them; a command\n"
        "                           that names a row or tile by its number or title reaches them too\n"
        "  \u2713                        the row is checked: the current choice\n"
        "  <[Title]                 the back button (back); [Title] a bar item or button (tap Title)\n"
        "  ~ _                      flexible and fixed spaces between toolbar items\n"
        "  Toolbar (under the keyboard)\n"
        "                           the keyboard hides the toolbar: put the keyboard away to reach it\n"
        "  #N                       the tag of the view or bar item it follows (tap #N, type #N TEXT)\n"
        "  [Text]                   an empty field with that placeholder; \"\u2022\u2022\u2022\" a password, never "
        "shown\n"
        "  (editing)                the field whose text a plain `type TEXT` replaces, or the text view\n"
        "                           that has the keyboard\n"
        "  12 | text\u2038             a text view's visible lines, numbered, with the caret \u2038 and a selection\n"
        "     | kkk  cc             in \u00ab \u00bb; under a line, the first letter of the colouring of each\n"
        "                           character (k keyword, c comment, q quote, a attribute, o other)\n"
        "Typing replaces a field's whole text. An alert's fields are filled with alert BUTTON TEXT...\n"
        "(or with type TEXT while it is up). Lines starting with # are comments.\n";
    return out;
}

// Builds the text in two passes: the table's visible rows are gathered with their paths and
// descriptions, then the dump is copied line by line, with numbers and markers added where those
// descriptions turn up.
std::string Console::screenText() const {
    std::string dump = driver_.dumpScreen();
    // The rows of the top screen's table get the numbers that `tap` takes. Its cell lines are found
    // in the dump in index-path order, after the table's own line.
    if (auto t = driver_.table()) {
        std::vector<std::pair<IndexPath, std::string>> rows;
        auto cells = t->visibleCells();
        auto paths = t->indexPathsForVisibleRows();
        // Rows are matched strictly in turn, so an entry without a line in the dump would hold up
        // the numbering of all rows after it. Hidden and nearly transparent cells are therefore
        // left out.
        for (size_t i = 0; i < cells.size() && i < paths.size(); ++i)
            if (!cells[i]->isHidden() && cells[i]->alpha() >= 0.01)
                rows.emplace_back(paths[i], cells[i]->describeSelf());
        const bool sections = t->numberOfSections() > 1;
        const std::string tableLine = t->describeSelf();
        // The rows out of sight, counted across the sections: a marker says that they are there
        // and that `scroll` brings them (`tap N` scrolls to them too).
        int64_t total = 0, first = -1, last = -1;
        // While section s is handled, total is the number of rows before it, so total + ip.row is
        // a row's place from 0 across the whole table. With sections of 3 and 4 rows, row 2.1 is
        // at 3.
        for (int64_t s = 0; s < t->numberOfSections(); ++s) {
            for (const auto& [ip, text] : rows) {
                if (ip.section != s) continue;
                const int64_t at = total + ip.row;
                if (first < 0 || at < first) first = at;
                last = std::max(last, at);
            }
            total += t->numberOfRowsInSection(s);
        }
        // If those 7 rows show 1.2 to 2.2, first is 1 and last is 4: 1 row is above and 7 - 1 - 4
        // = 2 are below. With no visible row both counts are 0 and no marker is written.
        const int64_t above = first < 0 ? 0 : first, below = first < 0 ? 0 : total - 1 - last;
        std::string out;
        bool inTable = false, belowWritten = below == 0;
        size_t next = 0, pos = 0, rowIndent = 0;
        auto marker = [](size_t indent, int64_t count, const char* where, const char* way) {
            return std::string(indent, ' ') + std::to_string(count) + " more " + where + " (scroll " + way + ")\n";
        };
        while (pos < dump.size()) {
            size_t end = dump.find('\n', pos);
            if (end == std::string::npos) end = dump.size();
            std::string line = dump.substr(pos, end - pos);
            // Steps over the newline; after a last line without one, pos passes the end and the
            // loop stops.
            pos = end + 1;
            size_t indent;
            std::string text = trimmedLeft(line, &indent);
            // The last row's own lines end where a line is no deeper than the row.
            if (inTable && next == rows.size() && !belowWritten && indent <= rowIndent) {
                // Written ahead of the line that closes the last row, so the marker follows that
                // row's deeper lines and stands at the row's own indent.
                out += marker(rowIndent, below, "below", "down");
                belowWritten = true;
            }
            // Matching starts only after the table's line, so an equal text earlier in the dump
            // gets no number.
            if (!inTable && text == tableLine) {
                inTable = true;
            } else if (inTable && next < rows.size() && text == rows[next].second) {
                if (next == 0 && above > 0) out += marker(indent, above, "above", "up");
                // Moving next on at each match gives two rows with the same description their own
                // numbers.
                const IndexPath& ip = rows[next++].first;
                // Paths count from 0 and labels from 1: section 1, row 0 reads 2.1, or just the
                // row number when the table has one section.
                std::string label = sections ? std::to_string(ip.section + 1) + "." + std::to_string(ip.row + 1)
                                             : std::to_string(ip.row + 1);
                line = line.substr(0, indent) + label + ") " + text;
                rowIndent = indent;
            }
            out += line + "\n";
        }
        // When the last row's lines end the dump, no shallower line came to trigger the marker in
        // the loop.
        if (inTable && next == rows.size() && !belowWritten) out += marker(rowIndent, below, "below", "down");
        dump = std::move(out);
    }
    // Added outside the table branch, so a pending question shows on any screen; touchID() clears
    // it before passing the answer on.
    if (touchID_) dump += "TouchID " + quotedText(touchID_->reason) + " (y/n)\n";
    return dump;
}

}  // namespace platform::ui
