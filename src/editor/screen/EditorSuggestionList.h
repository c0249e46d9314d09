// EditorSuggestionList.h — the editor's suggestion list: the words that may complete the one being
// typed, in a list laid over the text under the caret (above it when there is more room there),
// its first row selected. The arrow keys move the selection while the list shows (to the next or
// previous row, or to the last or first), and Return or a tap takes a row; a row taken, the list
// hides. A list with nothing to show, or shown while nobody types, hides.
//
// The list holds no screen: it asks its Screen where the caret is and what the list lies over, and
// hands the row taken back to it. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/views/TableView.h"

class EditorSuggestionList {
public:
    // The list's width.
    static constexpr double kWidth = 240;

    // Where the caret is, in the coordinates of the view the list lies over.
    struct Caret {
        platform::Rect line;  // the caret's line box (x 0 when the caret has no place yet)
        double areaTop = 0;   // the top and bottom of the text's area on screen
        double areaBottom = 0;
        double hostWidth = 0;  // the width of the view the list lies over
    };

    // What the list asks of the screen it serves.
    class Screen {
    public:
        virtual ~Screen() = default;
        // The view the list lies over.
        virtual std::shared_ptr<platform::ui::View> suggestionHost() = 0;
        // Where the caret is while the user types (none otherwise: the list hides).
        virtual std::optional<Caret> suggestionCaret() = 0;
        // A row was taken: `item` completes the word being typed; `withClick`: a tap took it.
        virtual void suggestionTaken(const std::u16string& item, bool withClick) = 0;
    };

    explicit EditorSuggestionList(Screen& screen) : screen_(screen) {}
    EditorSuggestionList(const EditorSuggestionList&) = delete;
    EditorSuggestionList& operator=(const EditorSuggestionList&) = delete;

    // Shows `items` under (or over) the caret with the first selected; hides when there are none
    // or nobody types.
    void show(std::vector<std::u16string> items);
    void hide();
    bool isShown() const;
    const std::vector<std::u16string>& items() const { return items_; }
    const std::shared_ptr<platform::ui::TableView>& tableView() const { return table_; }
    // The height of a row: taller on a tablet.
    static double rowHeight();

    // The arrow keys: false when the list does not show (the key then moves the caret).
    bool selectNext();
    bool selectPrevious();
    bool selectLast();
    bool selectFirst();
    // Return: takes the selected row (the first when none is); false when the list does not show.
    bool takeSelected();
    // Takes row `row` (nothing for a row that is not there) and hides the list.
    void take(int64_t row, bool withClick);

private:
    class Rows;
    // The list's frame for `caret`: under the caret line when there is at least as much room
    // below it as above, over it otherwise, as tall as its rows or the room allows.
    platform::Rect frameFor(const Caret& caret) const;
    void place(const platform::Rect& frame);
    void select(int64_t row, platform::ui::ScrollPosition position);
    std::optional<int64_t> selectedRow() const;
    bool canMove() const { return isShown() && !items_.empty(); }

    Screen& screen_;
    std::vector<std::u16string> items_;
    std::shared_ptr<platform::ui::TableView> table_;
    std::shared_ptr<Rows> rows_;  // the table's data source and delegate
};
