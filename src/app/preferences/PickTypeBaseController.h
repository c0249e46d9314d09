// PickTypeBaseController.h — the base of the single-choice pickers whose values and texts come from
// a settings accessor: a grouped list of the values with a checkmark on the current one; a tap
// moves the checkmark, lets the member store the value and closes the picker.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/AppTableViewController.h"
#include "platform/foundation/Value.h"

class PickTypeBaseController : public AppTableViewController {
public:
    const std::vector<platform::Value>& objectsArray() const { return objectsArray_; }
    void setObjectsArray(std::vector<platform::Value> v) { objectsArray_ = std::move(v); }
    const std::vector<std::string>& stringsArray() const { return stringsArray_; }
    void setStringsArray(std::vector<std::string> v) { stringsArray_ = std::move(v); }
    const std::optional<platform::Value>& defaultType() const { return defaultType_; }
    void setDefaultType(std::optional<platform::Value> v) { defaultType_ = std::move(v); }
    // The row that carries the checkmark.
    uint64_t selectedIndex() const { return iSel_; }

    // ---- Hooks for members (empty here) ----
    // Sets defaultType from the settings.
    virtual void getDefaultTypeObj() {}
    // Sets objectsArray and stringsArray.
    virtual void loadObjectsAndStrings() {}
    virtual void setNavigationTitle() {}

    // The row of the first value equal to defaultType, 0 when none is; unchanged without one.
    void computeSelectedIndex();
    // Moves the checkmark to the tapped row; members then store the value and announce it.
    virtual void setCurrentSelected(platform::ui::TableView& table, const platform::ui::IndexPath& ip);
    // The value at the row.
    platform::Value getItem(const platform::ui::IndexPath& ip) const;

    void viewDidLoad() override;
    void setDefaultTableViewStyle() override { setTableViewStyle(kTableStyleGrouped); }
    int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override { return int64_t(objectsArray_.size()); }
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                       const platform::ui::IndexPath&) override;
    // Stores the choice, then the picker closes.
    void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
    std::string className() const override { return "PickTypeBaseController"; }

private:
    std::vector<platform::Value> objectsArray_;
    std::vector<std::string> stringsArray_;
    std::optional<platform::Value> defaultType_;
    uint64_t iSel_ = 0;
};
