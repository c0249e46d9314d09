// SettingsRowRecord.h — one row of a data-driven settings table (the Preferences screen, the About
// screen, the Sharing screen): its texts, accessory or control, picture and the operation a tap
// runs. Each field stands for one key of the row dictionaries the settings tables are built from,
// named beside it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/views/IndexPath.h"
#include "platform/ui/views/TableViewCell.h"
#include "platform/ui/views/View.h"

struct SettingsRowRecord {
    // "control_section_title": the section's header, read from its first row only.
    std::optional<std::string> sectionTitle;
    // "control_row_text".
    std::string text;
    // "CONTROL_ROW_DETAIL_TEXT": under the main text, wrapped by words over any number of lines.
    std::optional<std::string> detailText;
    // "control_row_type": the accessory type (0 none ... 4 information button).
    int64_t rowType = 0;
    // "control_row_style": the cell style, applied when the cell is made (3 subtitle).
    int64_t rowStyle = 3;
    // "control_name": a control (a switch) shown in place of the accessory type.
    std::shared_ptr<platform::ui::View> control;
    // "control_content_name": a view added to the row's content.
    std::shared_ptr<platform::ui::View> contentView;
    // "control_image_name": a bundle picture at the row's left, corners rounded to 5 points.
    std::string imageName;
    // "control_event": run with the row's place when the row or its accessory button is tapped.
    std::function<void(const platform::ui::IndexPath&)> event;
    // "control_row_height": the row's height follows its detail text.
    bool heightFollowsDetail = false;

    // A new cell of the record's style with a detail label that wraps by words without limit.
    std::shared_ptr<platform::ui::TableViewCell> makeCell(const std::string& reuseIdentifier) const;
    // Fills `cell`: earlier added content removed, control, content view, texts, accessory type and
    // picture (or none) set.
    void fill(platform::ui::TableViewCell& cell) const;
};
