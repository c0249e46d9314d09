/*
 * Routes an alert controller's two callbacks to handlers found by tag, the style deciding which
 * callback counts. A tag with neither a handler nor a fallback is dropped silently.
 */
#include "browser/SheetDispatcher.h"

void SheetDispatcher::sheetDismissed(platform::ui::AlertController& sheet, int64_t index) const {
    if (sheet.style() != platform::ui::AlertStyle::ActionSheet) return;  // alerts are answered when pressed
    auto it = sheets_.find(sheet.tag());
    if (it == sheets_.end()) {
        if (otherSheets_) otherSheets_(sheet, index);
        return;
    }
    // With three buttons and Cancel at 2, indexes 0 and 1 yield a title, while -1, 2 and 3 yield
    // none. The handler gets the raw index either way.
    const bool cancelled = index < 0 || index == sheet.cancelButtonIndex() || index >= sheet.numberOfButtons();
    it->second(cancelled ? std::nullopt : std::optional<std::string>(sheet.buttonTitleAtIndex(index)), index);
}

void SheetDispatcher::alertClicked(platform::ui::AlertController& alert, int64_t index) const {
    if (alert.style() == platform::ui::AlertStyle::ActionSheet) return;  // sheets are answered once gone
    auto it = alerts_.find(alert.tag());
    if (it != alerts_.end()) it->second(alert, index);
    else if (otherAlerts_) otherAlerts_(alert, index);
}
