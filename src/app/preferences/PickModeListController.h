// PickModeListController.h — the shape shared by the pickers that build their own list of integer
// values (file order, play mode, export format): a grouped list of the values' texts with a
// checkmark on the stored one. Each member says how it reads, names, stores and announces a value.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/AppTableViewController.h"
#include "platform/foundation/NotificationCenter.h"

class PickModeListController : public AppTableViewController {
public:
    const std::vector<int64_t>& playModeArrays() const { return playModeArrays_; }
    // The row with the checkmark; -1 when none has it.
    int64_t selectedIndex() const { return iSel_; }

    // ---- What a member says ----
    virtual std::vector<int64_t> values() const = 0;
    virtual int64_t currentValue() const = 0;
    virtual std::string textForValue(int64_t value) const = 0;
    // Stores the value and posts the member's notification.
    virtual void storeValue(int64_t value) = 0;
    // Whether a stored value missing from the list puts the checkmark on the first row (else on none).
    virtual bool isFirstRowWhenNotFound() const { return true; }
    // The notification the member observes to recompute and reload after a choice; none when empty.
    virtual std::string changeNotification() const { return {}; }

    // The row of the stored value.
    void computeSelectedIndex();
    // Stores the tapped row's value.
    virtual void setCurrentSelected(platform::ui::TableView& table, const platform::ui::IndexPath& ip);
    // The observed notification: recompute, then reload.
    void playModeChange(const platform::Notification&);

    void viewDidLoad() override;
    void viewDidUnload() override;
    void setDefaultTableViewStyle() override { setTableViewStyle(kTableStyleGrouped); }
    int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override {
        return int64_t(playModeArrays_.size());
    }
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                       const platform::ui::IndexPath&) override;
    void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;

protected:
    void setSelectedIndex(int64_t i) { iSel_ = i; }

private:
    std::vector<int64_t> playModeArrays_;
    int64_t iSel_ = 0;
};
