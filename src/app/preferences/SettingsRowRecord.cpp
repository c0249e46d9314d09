/*
 * Turns a row's plain data into a table cell in two steps. makeCell builds an empty cell whose
 * style is fixed from then on, and fill writes the record's values into it. Because fill also
 * resets what the record leaves out, one cell can be filled again and again as rows are reloaded.
 */
#include "app/preferences/SettingsRowRecord.h"

#include <algorithm>

#include "platform/ui/views/ImageView.h"
#include "platform/ui/views/Label.h"

namespace ui = platform::ui;

namespace {
constexpr double kImageCornerRadius = 5;
}

std::shared_ptr<ui::TableViewCell> SettingsRowRecord::makeCell(const std::string& reuseIdentifier) const {
    // The clamp comes before the cast, so a number outside the styles still gives a usable one: 7
    // becomes 3.
    auto style = static_cast<ui::CellStyle>(std::clamp<int64_t>(rowStyle, 0, 3));
    auto cell = ui::TableViewCell::create(style, reuseIdentifier);
    if (auto& detail = cell->detailTextLabel()) {
        detail->setNumberOfLines(0);
        detail->setLineBreakMode(0);  // by words
    }
    return cell;
}

void SettingsRowRecord::fill(ui::TableViewCell& cell) const {
    // What an earlier fill added to the content goes; the standard labels and picture stay.
    auto& content = cell.contentView();
    // Gathered first and removed in a second loop, so the list of subviews does not change while
    // it is being walked.
    std::vector<std::shared_ptr<ui::View>> added;
    for (auto& sub : content->subviews())
        if (sub != cell.textLabel() && sub != cell.detailTextLabel() && sub != cell.imageView()) added.push_back(sub);
    for (auto& sub : added) sub->removeFromSuperview();

    cell.setAccessoryView(control);
    if (contentView) content->addSubview(contentView);
    cell.textLabel()->setText(text);
    if (cell.detailTextLabel()) cell.detailTextLabel()->setText(detailText.value_or(""));
    cell.setAccessoryType(static_cast<ui::AccessoryType>(std::clamp<int64_t>(rowType, 0, 4)));
    if (imageName.empty()) {
        // A reused cell may still show an earlier picture and its rounding, so both are cleared.
        cell.imageView()->setImage({});
        cell.imageView()->setCornerRadius(0);
    } else {
        cell.imageView()->setImage(ui::ImageRef::named(imageName));
        cell.imageView()->setCornerRadius(kImageCornerRadius);
        cell.imageView()->setClipsToBounds(true);
    }
}
