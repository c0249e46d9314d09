// EditSelection.h — what a browser screen's selection becomes as the user edits it: rows tapped
// and untapped, a long press (its item joins the selection while editing, else becomes it), the
// select-all button (every listed item, or none), and the tiles of the icon mode, where a tap
// after an anchor tile selects the whole range between them, or unselects it when all of it was
// selected. The selection keeps the order its items were chosen in and never holds an item twice
// (an action must not see an item twice); it is emptied, with the anchor, whenever edit mode
// starts or ends.
//
// It holds no screen: it reads and changes the screen's selection and anchor through its Screen,
// and the screen draws what changed. Main thread only.
#pragma once
#include <optional>
#include <string>
#include <vector>

class EditSelection {
public:
    // What the selection asks of the screen it serves.
    class Screen {
    public:
        virtual ~Screen() = default;
        // The items selected, in the order they were chosen.
        virtual std::vector<std::string>& selection() = 0;
        virtual bool isEditing() const = 0;
        // The tile a range starts from (none since the mode changed or the range was taken).
        virtual std::optional<std::string> anchor() const = 0;
        virtual void setAnchor(std::optional<std::string> item) = 0;
        // The items listed, by section.
        virtual const std::vector<std::vector<std::string>>& listed() const = 0;
    };

    // What a tap on a tile changed: that tile alone, or a range of tiles.
    enum class TileChange { Tile, Range };

    explicit EditSelection(Screen& screen) : screen_(screen) {}
    EditSelection(const EditSelection&) = delete;
    EditSelection& operator=(const EditSelection&) = delete;

    // Edit mode started or ended: nothing is selected and no tile is the anchor.
    void modeChanged();
    // A prompt or sheet was cancelled: outside edit mode its items are no selection any more.
    void cancelledOutsideEditing();
    // A row tapped: its item joins the selection; a row untapped: its item leaves it.
    void rowTapped(const std::string& item);
    void rowUntapped(const std::string& item);
    // A long press or a tap that opens the sheet on one item: while editing the item joins the
    // selection (last), otherwise it becomes the selection.
    void pressed(const std::string& item);
    // The select-all button: every listed item (of the first section only when `tiles`), or none.
    void selectAll(bool all, bool tiles);
    // A tile tapped while editing. The anchor tapped again stays selected; another tile after an
    // anchor selects the range between them (or unselects it when all of it was selected) and
    // becomes the anchor; a tile with no listed anchor joins and becomes the anchor.
    TileChange tileTapped(const std::string& item);

private:
    void moveToEnd(const std::string& item);

    Screen& screen_;
};
