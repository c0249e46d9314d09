/*
 * Edits the screen's selection in place, through the reference it hands out, so no state is kept
 * here between calls. Single additions either look for the item first or drop it and append it,
 * which keeps entries unique. Only a tile tap reads the anchor; a mode change and select-all clear
 * it, so no range reaches back past them.
 */
#include "browser/EditSelection.h"

#include <algorithm>

namespace {

bool isSelected(const std::vector<std::string>& rows, const std::string& item) {
    return std::find(rows.begin(), rows.end(), item) != rows.end();
}

void drop(std::vector<std::string>& rows, const std::string& item) {
    rows.erase(std::remove(rows.begin(), rows.end(), item), rows.end());
}

}  // namespace

void EditSelection::modeChanged() {
    screen_.selection().clear();
    screen_.setAnchor(std::nullopt);
}

void EditSelection::cancelledOutsideEditing() {
    if (!screen_.isEditing()) screen_.selection().clear();
}

void EditSelection::rowTapped(const std::string& item) {
    if (!isSelected(screen_.selection(), item)) screen_.selection().push_back(item);
}

void EditSelection::rowUntapped(const std::string& item) { drop(screen_.selection(), item); }

void EditSelection::moveToEnd(const std::string& item) {
    auto& rows = screen_.selection();
    drop(rows, item);
    rows.push_back(item);
}

void EditSelection::pressed(const std::string& item) {
    if (screen_.isEditing()) moveToEnd(item);
    else screen_.selection() = {item};
}

void EditSelection::selectAll(bool all, bool tiles) {
    auto& rows = screen_.selection();
    rows.clear();
    if (all) {
        const auto& listed = screen_.listed();
        if (tiles) {
            if (!listed.empty()) rows = listed.front();
        } else {
            for (const auto& section : listed) rows.insert(rows.end(), section.begin(), section.end());
        }
    }
    // Without an anchor the next tile tapped is taken alone and starts a new range.
    screen_.setAnchor(std::nullopt);
}

EditSelection::TileChange EditSelection::tileTapped(const std::string& item) {
    const auto& listed = screen_.listed();
    // Ranges run within the first section only, as select-all does for tiles.
    const std::vector<std::string> first = listed.empty() ? std::vector<std::string>{} : listed.front();
    auto indexIn = [&](const std::string& path) -> std::optional<size_t> {
        auto it = std::find(first.begin(), first.end(), path);
        return it == first.end() ? std::nullopt : std::optional<size_t>(size_t(it - first.begin()));
    };
    auto& rows = screen_.selection();
    const auto anchor = screen_.anchor();
    const auto anchorAt = anchor ? indexIn(*anchor) : std::nullopt;
    const auto itemAt = indexIn(item);
    if (anchorAt && itemAt && *anchor != item) {
        const size_t lo = std::min(*anchorAt, *itemAt), hi = std::max(*anchorAt, *itemAt);
        bool anyUnselected = false;
        // Settled for the whole range before the next loop, whose drops would change the answer.
        for (size_t i = lo; i <= hi; ++i) anyUnselected |= !isSelected(rows, first[i]);
        for (size_t i = lo; i <= hi; ++i) {
            // Dropping first puts the range last in listing order, whichever end was tapped: with
            // a, b, c listed and c the selected anchor, tapping a gives a, b, c; tapping c then
            // unselects all three.
            drop(rows, first[i]);
            if (anyUnselected) rows.push_back(first[i]);
        }
        screen_.setAnchor(item);
        return TileChange::Range;
    }
    // Selected again, but never twice.
    moveToEnd(item);
    // A listed anchor stays when it is tapped again or the item is not in the first section.
    if (!anchorAt) screen_.setAnchor(item);
    return TileChange::Tile;
}
