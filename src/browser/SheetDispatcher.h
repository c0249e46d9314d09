// SheetDispatcher.h — the one dispatcher of a screen's action sheets and alerts, by their tags. A
// sheet is answered once it has gone, with the title of the row pressed, or with none when it was
// cancelled (its Cancel row, a dismissal from code, a press outside its rows); an alert is answered
// when one of its buttons is pressed, with the button's index. Each kind ignores the other's call,
// and the tags without an answer of their own go to the screen's fallback (where its subclasses
// answer theirs). Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/ui/controllers/AlertController.h"

class SheetDispatcher {
public:
    // A sheet's answer: the title of the row pressed and its index; no title when it was cancelled.
    using SheetAnswer = std::function<void(const std::optional<std::string>& row, int64_t index)>;
    // An alert's answer: the button pressed.
    using AlertAnswer = std::function<void(platform::ui::AlertController& alert, int64_t index)>;

    // The answer of the sheets of `tag`, respectively of the alerts of each of `tags`.
    void onSheet(int64_t tag, SheetAnswer answer) { sheets_[tag] = std::move(answer); }
    void onAlert(std::initializer_list<int64_t> tags, const AlertAnswer& answer) {
        for (int64_t tag : tags) alerts_[tag] = answer;
    }
    // Where the sheets and the alerts of the other tags go.
    void otherwise(AlertAnswer sheets, AlertAnswer alerts) {
        otherSheets_ = std::move(sheets);
        otherAlerts_ = std::move(alerts);
    }

    // The two calls of the alerts' delegate: a sheet has gone, a button of an alert was pressed.
    void sheetDismissed(platform::ui::AlertController& sheet, int64_t index) const;
    void alertClicked(platform::ui::AlertController& alert, int64_t index) const;

private:
    std::map<int64_t, SheetAnswer> sheets_;
    std::map<int64_t, AlertAnswer> alerts_;
    AlertAnswer otherSheets_;
    AlertAnswer otherAlerts_;
};
